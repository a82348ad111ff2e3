// DIB sections keep Windows' memory layout; DIB transfers and blits move the right pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <QImage>

#include "platform/win/dc_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace gdi_test;

namespace {

BITMAPINFO dib_info(int width, int height, int bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

int stride_of(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Offset of pixel (x, y) (y counted from the top of the picture) in a DIB's memory.
std::size_t offset_of(int x, int y, int width, int height, int bits) {
    const int abs_height = height < 0 ? -height : height;
    const int row = height > 0 ? abs_height - 1 - y : y;
    return static_cast<std::size_t>(row * stride_of(width, bits) + x * bits / 8);
}

struct DibCase {
    int bits;
    int height;  // negative: top-down
};

const DibCase k_dib_cases[] = {{24, 4}, {24, -4}, {32, 4}, {32, -4}};

TEST(GdiDibSection, DrawingAndMemoryShareOneLayout) {
    constexpr int width = 3;  // 24-bit rows of 9 bytes are padded to 12
    for (const DibCase& c : k_dib_cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, height " << c.height);
        BITMAPINFO info = dib_info(width, c.height, c.bits);
        void* memory = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(memory, nullptr);
        auto* bytes = static_cast<BYTE*>(memory);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);

        // Drawing shows in memory: B, G, R order, at the row Windows uses.
        SetPixel(dc, 1, 0, RGB(10, 20, 30));
        const BYTE* top = bytes + offset_of(1, 0, width, c.height, c.bits);
        EXPECT_EQ(top[0], 30);
        EXPECT_EQ(top[1], 20);
        EXPECT_EQ(top[2], 10);

        // Writes to memory show in later drawing calls.
        BYTE* bottom_right = bytes + offset_of(2, 3, width, c.height, c.bits);
        bottom_right[0] = 200;  // blue
        bottom_right[1] = 100;
        bottom_right[2] = 50;
        EXPECT_EQ(GetPixel(dc, 2, 3), RGB(50, 100, 200));
        const RECT left_column{0, 0, 1, 4};
        FillRect(dc, &left_column, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(GetPixel(dc, 2, 3), RGB(50, 100, 200)) << "a fill elsewhere keeps the memory write";
        EXPECT_EQ(bytes[offset_of(0, 3, width, c.height, c.bits)], 255);

        DIBSECTION ds{};
        EXPECT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBits, memory);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, stride_of(width, c.bits));
        EXPECT_EQ(ds.dsBm.bmHeight, 4);
        EXPECT_EQ(ds.dsBmih.biHeight, c.height);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);

        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

TEST(GdiDibSection, RefusesWhatItCannotHold) {
    BITMAPINFO info = dib_info(4, 4, 8);
    void* memory = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
    EXPECT_EQ(memory, nullptr);
    info = dib_info(0, 4, 24);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
    info = dib_info(4, std::numeric_limits<LONG>::min(), 24);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
    info = dib_info(1 << 20, 1 << 20, 32);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
}

TEST(GdiDibTransfer, GetAndSetDibitsRoundTripInBothOrientations) {
    Canvas source(5, 3);
    SetPixel(source.dc(), 0, 0, RGB(1, 2, 3));     // top left
    SetPixel(source.dc(), 4, 2, RGB(40, 50, 60));  // bottom right

    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(source.dc(), source.bitmap(), 0, 3, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 5);
    EXPECT_EQ(query.bmiHeader.biHeight, 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);

    for (const DibCase& c : {DibCase{24, 3}, DibCase{24, -3}, DibCase{32, 3}, DibCase{32, -3}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, height " << c.height);
        BITMAPINFO info = dib_info(5, c.height, c.bits);
        std::vector<BYTE> bits(static_cast<std::size_t>(stride_of(5, c.bits) * 3), 0xEE);
        ASSERT_EQ(GetDIBits(source.dc(), source.bitmap(), 0, 3, bits.data(), &info, DIB_RGB_COLORS), 3);
        const BYTE* first = &bits[offset_of(0, 0, 5, c.height, c.bits)];
        EXPECT_EQ(first[0], 3);
        EXPECT_EQ(first[2], 1);
        const BYTE* last = &bits[offset_of(4, 2, 5, c.height, c.bits)];
        EXPECT_EQ(last[0], 60);
        EXPECT_EQ(last[2], 40);
        if (c.bits == 32) {
            EXPECT_EQ(last[3], 0) << "the fourth byte is left zero";
        }

        Canvas target(5, 3);
        ASSERT_EQ(SetDIBits(target.dc(), target.bitmap(), 0, 3, bits.data(), &info, DIB_RGB_COLORS), 3);
        EXPECT_EQ(target.at(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(target.at(4, 2), RGB(40, 50, 60));
        EXPECT_EQ(target.at(2, 1), k_white);
    }
}

TEST(GdiDibTransfer, BitmapBitsAreTopDownRowsOfTheBitmapsDepth) {
    Canvas canvas(3, 2);
    SetPixel(canvas.dc(), 2, 1, RGB(7, 8, 9));
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(canvas.bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBits, nullptr);
    std::vector<BYTE> bits(24);
    EXPECT_EQ(GetBitmapBits(canvas.bitmap(), 24, bits.data()), 24);
    EXPECT_EQ(bits[12 + 8], 9);
    EXPECT_EQ(bits[12 + 10], 7);

    // A 24-bit device bitmap keeps rows of an even number of bytes.
    const BYTE pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0,  // row 0: three pixels and a pad byte
                           10, 20, 30, 40, 50, 60, 70, 80, 90, 0};
    HBITMAP deep = CreateBitmap(3, 2, 1, 24, pixels);
    ASSERT_EQ(GetObjectA(deep, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidthBytes, 10);
    std::vector<BYTE> back(sizeof pixels);
    EXPECT_EQ(GetBitmapBits(deep, static_cast<LONG>(back.size()), back.data()), static_cast<LONG>(sizeof pixels));
    EXPECT_EQ(0, std::memcmp(back.data(), pixels, sizeof pixels));
    DeleteObject(deep);
}

TEST(GdiDibTransfer, ImagesBecomeBitmapsOfTheAskedDepthAndBack) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(1, 1, qRgb(40, 50, 60));
    HBITMAP bitmap = platform::detail::bitmap_from_qimage(image, 24);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidthBytes, 6);
    BYTE bits[12] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 12);
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[9], 60);
    EXPECT_EQ(platform::detail::bitmap_to_qimage(bitmap).pixel(1, 1), qRgb(40, 50, 60));
    EXPECT_TRUE(platform::detail::bitmap_to_qimage(nullptr).isNull());
    EXPECT_EQ(platform::detail::bitmap_from_qimage(image, 8), nullptr);
    DeleteObject(bitmap);
}

// Bitmaps of one size are made and freed at every paint; a new one starts black even where the
// one freed before it was drawn on.
TEST(GdiBitmap, ANewBitmapStartsBlackAfterAFreedOneOfItsSize) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (int round = 0; round < 3; ++round) {
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 64, 32);
        ASSERT_NE(bitmap, nullptr);
        std::vector<BYTE> bytes(64 * 32 * 4, 0xAB);
        ASSERT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(bytes.size()), bytes.data()), static_cast<LONG>(bytes.size()));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size())) << "round " << round;
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 64, 32};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
}

TEST(GdiBlit, BitBltCopiesAndCombinesRectangles) {
    Canvas source(8, 8);
    Canvas target(8, 8);
    SetPixel(source.dc(), 2, 3, k_red);
    SetPixel(source.dc(), 3, 3, k_black);
    EXPECT_TRUE(BitBlt(target.dc(), 4, 0, 3, 2, source.dc(), 1, 2, SRCCOPY));
    EXPECT_EQ(target.row(1, 0, 8), ".....r#.");
    EXPECT_EQ(target.row(0, 0, 8), "........");
    EXPECT_EQ(target.row(2, 0, 8), "........");

    // XOR twice restores; DSTINVERT and BLACKNESS need no source.
    EXPECT_TRUE(BitBlt(target.dc(), 0, 0, 8, 8, source.dc(), 0, 0, SRCINVERT));
    EXPECT_EQ(target.at(5, 1), RGB(0, 255, 255)) << "red over white";
    EXPECT_TRUE(BitBlt(target.dc(), 0, 0, 8, 8, source.dc(), 0, 0, SRCINVERT));
    EXPECT_EQ(target.row(1, 0, 8), ".....r#.");
    EXPECT_TRUE(BitBlt(target.dc(), 0, 4, 2, 1, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(target.row(4, 0, 3), "##.");
    EXPECT_TRUE(BitBlt(target.dc(), 0, 5, 2, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(target.row(5, 0, 3), "##.");
    EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBlit, StretchBltScalesAndMirrors) {
    Canvas source(2, 1);
    SetPixel(source.dc(), 0, 0, k_black);
    SetPixel(source.dc(), 1, 0, k_red);
    Canvas target(8, 4);
    SetStretchBltMode(target.dc(), COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(target.row(0, 0, 5), "##rr.");
    EXPECT_EQ(target.row(1, 0, 5), "##rr.");
    EXPECT_EQ(target.row(2, 0, 5), ".....");
    // A negative destination width mirrors the picture.
    EXPECT_TRUE(StretchBlt(target.dc(), 8, 3, -2, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(target.row(3, 5, 8), ".r#");
}

TEST(GdiBlit, StretchDibitsReadsBottomUpSources) {
    // Two rows, bottom-up: the first row in memory is the bottom of the picture.
    BITMAPINFO info = dib_info(1, 2, 24);
    const BYTE bits[] = {0, 0, 255, 0, /* bottom: red */ 0, 0, 0, 0 /* top: black */};
    Canvas target(2, 2);
    EXPECT_EQ(StretchDIBits(target.dc(), 0, 0, 1, 2, 0, 0, 1, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(target.column(0, 0, 2), "#r");
}

} // namespace
