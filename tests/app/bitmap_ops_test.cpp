// The 24-bit .bmp writer and the quarter turn, through real bitmaps of the drawing layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/bitmap_files.h"

namespace {

// A bitmap whose every pixel has its own colour: red = x * 40, green = y * 40, blue = 7.
HBITMAP make_bitmap(int w, int h) {
    // The screen's device context gives the new bitmap its colour format.
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(((w * 3 + 3) & ~3) * h));
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are stored bottom-up, so y = 0 goes last. For a 3 by 2 bitmap the stride is 12,
            // and pixel (0, 0) starts at byte (2 - 1 - 0) * 12 = 12.
            std::uint8_t* p = &rows[static_cast<std::size_t>((h - 1 - y) * stride + x * 3)];
            p[0] = 7;
            // Cut to one byte: row 63 gives 2520, which is stored as 216.
            p[1] = static_cast<std::uint8_t>(y * 40);
            p[2] = static_cast<std::uint8_t>(x * 40);
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height declares the rows bottom-up, matching the order they were filled in above.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    SetDIBits(screen, bm, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bm;
}

COLORREF pixel(HBITMAP bm, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const COLORREF c = GetPixel(dc, x, y);
    // The bitmap has to be out of the device context before its owner can delete it, so the old
    // object goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(BitmapOpsTest, RotationTurnsClockwise) {
    HBITMAP src = make_bitmap(3, 2);
    HBITMAP turned = bitmap_rotate_90(src);
    ASSERT_NE(turned, nullptr);
    BITMAP bm{};
    GetObjectA(turned, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(pixel(turned, 0, 0), pixel(src, 0, 1)); // top-left comes from the bottom-left
    EXPECT_EQ(pixel(turned, 1, 0), pixel(src, 0, 0)); // top-right comes from the top-left
    // In general target (x, y) comes from source (y, h - 1 - x): with h = 2, (0, 2) reads (2, 1).
    EXPECT_EQ(pixel(turned, 0, 2), pixel(src, 2, 1));
    DeleteObject(src);
    DeleteObject(turned);
}

TEST(BitmapOpsTest, Save24PadsRowsAndWritesTheWholeFile) {
    const std::string path = "/tmp/bitmap_ops_" + std::to_string(::getpid()) + ".bmp";
    // Width 64 needs 192 bytes a row and no padding; width 63 needs 189, padded to 192. Both files
    // come to 54 + 192 * 64 = 12342 bytes.
    for (int w : {64, 63}) {
        HBITMAP bm = make_bitmap(w, 64);
        ASSERT_TRUE(save_bitmap_24(bm, path.c_str()));
        EXPECT_EQ(std::filesystem::file_size(path), 12'342u);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Bottom row first: pixel (0, 63) starts the pixel data, blue green red.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[54]), 7);
        // Green carries the row number: 216 for row 63, where a file written top row first would
        // have 0.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[55]), static_cast<std::uint8_t>(63 * 40));
        DeleteObject(bm);
    }
    std::remove(path.c_str());
    EXPECT_FALSE(save_bitmap_24(nullptr, path.c_str()));
    HBITMAP bm = make_bitmap(2, 2);
    // The folder does not exist, so the file cannot be created and the failure must come back as
    // false.
    EXPECT_FALSE(save_bitmap_24(bm, "/nonexistent-folder/x.bmp"));
    DeleteObject(bm);
}

} // namespace
