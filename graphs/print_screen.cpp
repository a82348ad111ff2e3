// Print Screen: the picture of the shown view on a white bitmap, the dialog, the turn, the .bmp
// and the spreadsheet.
#include "graphs/print_screen.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bitmap_files.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "export/export_job.h"
#include "graphs/flicker_graphs.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "testrun/finished_test_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"

namespace {

constexpr int PRINT_WIDTH = 1009;
constexpr int PRINT_HEIGHT = 611;

// What a press asks for, taken on the window's thread as the button is pressed: the picture of
// the view shown then, its phase and the export settings. The window may step to another test
// while the dialog is open or the page is written; the thread reads nothing the window changes.
struct PrintScreenRequest {
    HWND window = nullptr;
    HBITMAP picture = nullptr;
    int phase = 0;
    std::string shows;  // the test the picture is of, named on the page
    ExportOptions options{};
};
std::atomic<bool> g_print_screen_busy{false};

// The family's shown view drawn by its print painter on a white bitmap, on the calling thread.
HBITMAP paint_view(HWND window, int family) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, PRINT_WIDTH, PRINT_HEIGHT);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT area{0, 0, PRINT_WIDTH, PRINT_HEIGHT};
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (family == PRINT_SCREEN_HARMONICS)
        harm_paint_for_print(dc, &area);
    else
        flicker_paint_for_print(window, dc, &area);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// The harmonics test the window shows, named as the report's pages name it; nothing before the
// first test.
std::string harmonics_shown_test() {
    const int n = g_harm_current_test_index;
    if (n < 1) return {};
    return harm_test_page_name(n, g_test_view == HTV_GRAPH, g_test_view == HTV_GRAPH && g_harm_graph_mode == HGM_SOURCE);
}

// The picture turned upright and written as a .bmp at `path`; false when it could not be written.
bool write_picture(HBITMAP picture, const std::string& path) {
    HBITMAP turned = bitmap_rotate_90(picture);
    if (!turned) return false;
    BITMAP header{};
    GetObjectA(turned, sizeof header, &header);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(header.bmWidthBytes) * static_cast<std::size_t>(header.bmHeight));
    GetBitmapBits(turned, static_cast<LONG>(pixels.size()), pixels.data());
    DeleteObject(turned);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    write_bitmap_file(path.c_str(), &header, pixels.data());
    return std::filesystem::exists(path);
}

DWORD WINAPI print_screen_thread(LPVOID parameter) {
    const std::unique_ptr<PrintScreenRequest> request(static_cast<PrintScreenRequest*>(parameter));
    const INT_PTR answer = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(PRINT_SCREEN_FORMAT_DIALOG), request->window,
                                           dlg_print_screen_format, 0);
    if (answer == IDOK) {
        const std::string path = print_screen_path();
        ExportOptions options = request->options;
        options.page_format = g_page_format;  // as the dialog just chose
        if (write_picture(request->picture, path))
            excel_print_screen(path.c_str(), options, request->phase, request->shows.c_str());
    }
    DeleteObject(request->picture);
    g_print_screen_busy = false;
    return 0;
}

} // namespace

std::string print_screen_path() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "print_graph.bmp";
}

bool print_screen_write_bitmap(HWND window, int family, const std::string& path) {
    HBITMAP picture = paint_view(window, family);
    const bool written = write_picture(picture, path);
    DeleteObject(picture);
    return written;
}

void print_screen_start(HWND window, int family) {
    if (g_print_screen_busy.exchange(true)) return;
    auto request = std::make_unique<PrintScreenRequest>();
    request->window = window;
    request->picture = paint_view(window, family);
    request->phase = g_shown_phase;
    if (family == PRINT_SCREEN_HARMONICS) request->shows = harmonics_shown_test();
    request->options = g_export_options;
    HANDLE thread = CreateThread(nullptr, 0, print_screen_thread, request.get(), 0, nullptr);
    if (!thread) {
        DeleteObject(request->picture);
        g_print_screen_busy = false;
        return;
    }
    request.release();  // the thread's now
    CloseHandle(thread);
}

bool print_screen_running() { return g_print_screen_busy; }
