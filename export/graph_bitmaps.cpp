// The report graph renderers: the result windows' page painters draw into a memory canvas, which
// is turned a quarter clockwise and handed on as a file or a pixel buffer.
#include "export/graph_bitmaps.h"

#include <functional>

#include "app/bitmap_files.h"
#include "app/ui_fonts.h"
#include "graphs/flicker_graphs.h"
#include "graphs/harm_bars.h"
#include "graphs/harm_loss_page.h"
#include "panes/waveform_graph.h"
#include "platform/winapi.h"

namespace {

using Painter = std::function<void(HDC, const RECT*)>;

constexpr int kOverlayFont = 14;
constexpr COLORREF kOverlayColour = RGB(186, 186, 186);
constexpr int kPdfWidth = 533, kPdfHeight = 732;    // the turned picture
constexpr int kPdfFlatWidth = 600, kPdfFlatHeight = 800;
constexpr int kFlatWidth = 611, kFlatHeight = 450;  // Excel canvases without turning

struct Canvas {
    int width, height;
};

// Steps 1 to 7: paint, overlay, turn, and read the picture's 32-bit pixels top row first.
std::vector<std::uint8_t> render(const Painter& painter, Canvas canvas, bool turn, bool overlay, BITMAP& picture) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, canvas.width, canvas.height);
    HGDIOBJ previous_bitmap = SelectObject(memory, bitmap);
    RECT rect = {0, 0, canvas.width, canvas.height};
    FillRect(memory, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    painter(memory, &rect);
    if (overlay) {
        RECT band = rect;
        band.top += canvas.height / 4;
        band.bottom -= canvas.height / 4;
        HGDIOBJ previous_font = SelectObject(memory, g_fonts[kOverlayFont]);
        SetTextColor(memory, kOverlayColour);
        SetBkMode(memory, TRANSPARENT);
        DrawTextA(memory, "SIMULATION", -1, &band, DT_CENTER | DT_TOP | DT_SINGLELINE);
        SelectObject(memory, previous_font);
    }
    SelectObject(memory, previous_bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (turn) {
        HBITMAP turned = bitmap_rotate_90(bitmap);
        DeleteObject(bitmap);
        bitmap = turned;
    }
    GetObjectA(bitmap, sizeof picture, &picture);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture.bmWidthBytes) * picture.bmHeight);
    GetBitmapBits(bitmap, static_cast<LONG>(pixels.size()), pixels.data());
    DeleteObject(bitmap);
    return pixels;
}

void render_excel(const char* path, const Painter& painter, Canvas turned_canvas, bool turn, bool overlay) {
    BITMAP picture{};
    const Canvas canvas = turn ? turned_canvas : Canvas{kFlatWidth, kFlatHeight};
    const std::vector<std::uint8_t> pixels = render(painter, canvas, turn, overlay, picture);
    write_bitmap_file(path, &picture, pixels.data());
}

// Blue, green, red and a spare byte become red, green, blue.
std::vector<std::uint8_t> render_pdf(const Painter& painter, bool turn) {
    BITMAP picture{};
    const Canvas canvas = turn ? Canvas{kPdfHeight, kPdfWidth} : Canvas{kPdfFlatWidth, kPdfFlatHeight};
    const std::vector<std::uint8_t> pixels = render(painter, canvas, turn, false, picture);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.bmWidth) * picture.bmHeight * 3);
    std::size_t out = 0;
    for (LONG y = 0; y < picture.bmHeight; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * picture.bmWidthBytes;
        for (LONG x = 0; x < picture.bmWidth; ++x) {
            rgb[out++] = row[4 * x + 2];
            rgb[out++] = row[4 * x + 1];
            rgb[out++] = row[4 * x];
        }
    }
    return rgb;
}

} // namespace

void graph_bitmap_harmonics_excel(const char* path, bool turn, bool overlay) {
    render_excel(path, harm_page_draw, {1008, 612}, turn, overlay);
}
void graph_bitmap_harmonics_excel(const char* path, bool turn, bool overlay, const HarmGraphView& view) {
    render_excel(path, [&view](HDC dc, const RECT* rect) { harm_page_draw_view(dc, rect, view); }, {1008, 612}, turn,
                 overlay);
}
void graph_bitmap_harmonics2_excel(const char* path, bool turn, bool overlay, const HarmGraphView& view) {
    render_excel(path, [&view](HDC dc, const RECT* rect) { harm_page_draw_loss_view(dc, rect, view); }, {1009, 611},
                 turn, overlay);
}
void graph_bitmap_flicker_excel(const char* path, bool turn, bool overlay, int phase) {
    render_excel(path, [phase](HDC dc, const RECT* rect) { flicker_page_pst_sum_of(dc, rect, phase); }, {1009, 611},
                 turn, overlay);
}
void graph_bitmap_waveform_excel(const char* path, bool turn, bool overlay) {
    render_excel(path, waveform_paint_report, {1009, 611}, turn, overlay);
}

std::vector<std::uint8_t> graph_bitmap_waveform_pdf(bool turn) { return render_pdf(waveform_paint_report, turn); }
std::vector<std::uint8_t> graph_bitmap_harmonics_pdf(bool turn) { return render_pdf(harm_page_draw, turn); }
std::vector<std::uint8_t> graph_bitmap_harmonics_pdf(bool turn, const HarmGraphView& view) {
    return render_pdf([&view](HDC dc, const RECT* rect) { harm_page_draw_view(dc, rect, view); }, turn);
}
std::vector<std::uint8_t> graph_bitmap_flicker_pdf(bool turn) { return render_pdf(flicker_page_pst_sum, turn); }
std::vector<std::uint8_t> graph_bitmap_flicker_pdf(bool turn, int phase) {
    return render_pdf([phase](HDC dc, const RECT* rect) { flicker_page_pst_sum_of(dc, rect, phase); }, turn);
}

std::string graph_bitmap_temp_path(const char* name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}
