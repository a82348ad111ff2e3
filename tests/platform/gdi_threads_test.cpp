// Worker threads paint graph pictures into their own memory DCs at the same time as others, and
// get the same pixels as the user-interface thread. Also renders a picture to look at.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/winapi.h"

namespace {

constexpr int k_width = 400;
constexpr int k_height = 300;

void text_at(HDC dc, int x, int y, const char* text) {
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

SIZE extent(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

HFONT font(int height, int weight, int escapement) {
    return CreateFontA(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Microsoft Sans Serif");
}

// A small graph page: a dotted grid, axes, a curve, a box, titles (two of them turned) and a
// centred multi-line label.
void paint_graph(HDC dc) {
    RECT all{0, 0, k_width, k_height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT plot{60, 40, 340, 240};

    HPEN grid = CreatePen(PS_DOT, 1, RGB(85, 85, 85));
    HGDIOBJ old_pen = SelectObject(dc, grid);
    SetBkMode(dc, TRANSPARENT);
    for (int x = plot.left; x <= plot.right; x += 40) {
        MoveToEx(dc, x, plot.top, nullptr);
        LineTo(dc, x, plot.bottom);
    }
    for (int y = plot.top; y <= plot.bottom; y += 40) {
        MoveToEx(dc, plot.left, y, nullptr);
        LineTo(dc, plot.right, y);
    }

    HPEN axis = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    SelectObject(dc, axis);
    MoveToEx(dc, plot.left, plot.top, nullptr);
    LineTo(dc, plot.left, plot.bottom);
    LineTo(dc, plot.right, plot.bottom);

    HPEN curve = CreatePen(PS_SOLID, 3, RGB(0, 225, 0));
    SelectObject(dc, curve);
    POINT points[8];
    for (int i = 0; i < 8; ++i) points[i] = POINT{plot.left + 40 * i, plot.bottom - 20 - (i * i * 3)};
    Polyline(dc, points, 8);

    HPEN box = CreatePen(PS_SOLID, 1, RGB(250, 0, 0));
    SelectObject(dc, box);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 250, 60, 330, 100);

    HFONT title = font(-19, FW_BOLD, 0);
    HGDIOBJ old_font = SelectObject(dc, title);
    RECT title_rect{0, 5, k_width, 35};
    DrawTextA(dc, "Harmonic Current", -1, &title_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    HFONT small = font(-12, FW_NORMAL, 0);
    SelectObject(dc, small);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    char label[8];
    for (int i = 0; i <= 7; ++i) {
        std::snprintf(label, sizeof label, "%d", i * 5);
        text_at(dc, plot.left + 40 * i, plot.bottom + 4, label);
    }
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT box_text{250, 60, 330, 100};
    SetTextColor(dc, RGB(250, 0, 0));
    DrawTextA(dc, "Phase1: Pass\nPST 0.81", -1, &box_text, DT_CENTER);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT units{345, 40, 395, 120};
    DrawTextA(dc, "\nPO\nHC\n%", -1, &units, DT_CENTER);

    // Axis titles running up the left edge and down the right edge.
    HFONT up = font(-19, FW_BOLD, 900);
    SelectObject(dc, up);
    const SIZE up_size = extent(dc, "Current (A)");
    text_at(dc, 10, (plot.top + plot.bottom) / 2 + up_size.cx / 2, "Current (A)");
    HFONT down = font(-19, FW_BOLD, 2700);
    SelectObject(dc, down);
    const SIZE down_size = extent(dc, "IFS (PST2)");
    SetTextColor(dc, RGB(0, 205, 0));
    text_at(dc, k_width - 5, (plot.top + plot.bottom) / 2 - down_size.cx / 2, "IFS (PST2)");

    SelectObject(dc, old_font);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(grid), static_cast<HGDIOBJ>(axis), static_cast<HGDIOBJ>(curve),
                           static_cast<HGDIOBJ>(box), static_cast<HGDIOBJ>(title), static_cast<HGDIOBJ>(small),
                           static_cast<HGDIOBJ>(up), static_cast<HGDIOBJ>(down)})
        DeleteObject(object);
}

// Paints the graph into a fresh 24-bit bottom-up DIB section, as the report renderers read it.
std::vector<BYTE> render_graph() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = k_width;
    info.bmiHeader.biHeight = k_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) return {};
    HGDIOBJ old = SelectObject(dc, dib);
    paint_graph(dc);
    const int stride = ((k_width * 24 + 31) / 32) * 4;
    std::vector<BYTE> result(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * k_height);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return result;
}

TEST(GdiThreads, WorkersPaintTheSamePicturesAtOnce) {
    const std::vector<BYTE> reference = render_graph();
    ASSERT_FALSE(reference.empty());
    constexpr int k_threads = 4;
    constexpr int k_rounds = 5;
    std::vector<int> mismatches(k_threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < k_threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < k_rounds; ++round)
                if (render_graph() != reference) ++mismatches[static_cast<std::size_t>(t)];
        });
    }
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < k_threads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// Writes the picture as a PNG in the temporary folder, for a person to look at.
TEST(GdiThreads, RendersAPictureToLookAt) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, k_width, k_height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    paint_graph(dc);
    SelectObject(dc, old);
    const auto path = std::filesystem::temp_directory_path() / "caldrix-gdi-picture.png";
    EXPECT_TRUE(platform::detail::bitmap_to_qimage(bitmap).save(QString::fromStdString(path.string())));
    std::printf("picture: %s\n", path.c_str());
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
