// Print Screen: the dialog, the drawing on a white bitmap, the turn, the .bmp and the spreadsheet.
#include "graphs/print_screen.h"

#include <atomic>
#include <filesystem>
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

namespace {

constexpr int PRINT_WIDTH = 1009;
constexpr int PRINT_HEIGHT = 611;

// The request travels by value; a second press while a Print Screen runs would race for the file.
struct PrintScreenRequest {
    HWND window;
    int family;
};
std::atomic<bool> g_print_screen_busy{false};

DWORD WINAPI print_screen_thread(LPVOID parameter) {
    const PrintScreenRequest request = *static_cast<PrintScreenRequest*>(parameter);
    delete static_cast<PrintScreenRequest*>(parameter);
    const INT_PTR answer = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(PRINT_SCREEN_FORMAT_DIALOG), request.window,
                                           dlg_print_screen_format, 0);
    if (answer == IDOK) {
        const std::string path = print_screen_path();
        const int phase = g_shown_phase;  // the phase the picture shows
        ExportOptions options = g_export_options;
        options.page_format = g_page_format;  // as the dialog just chose
        if (print_screen_write_bitmap(request.window, request.family, path)) excel_print_screen(path.c_str(), options, phase);
    }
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

    HBITMAP turned = bitmap_rotate_90(bitmap);
    DeleteObject(bitmap);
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

void print_screen_start(HWND window, int family) {
    if (g_print_screen_busy.exchange(true)) return;
    auto* request = new PrintScreenRequest{window, family};
    HANDLE thread = CreateThread(nullptr, 0, print_screen_thread, request, 0, nullptr);
    if (!thread) {
        delete request;
        g_print_screen_busy = false;
        return;
    }
    CloseHandle(thread);
}
