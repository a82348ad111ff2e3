// Bitmap work through device-independent copies: the 24-bit writer and the quarter turn.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/bitmap_files.h"

namespace {

std::size_t stride_24(LONG width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

BITMAPINFO info_24(LONG width, LONG height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The bitmap's pixels as 24-bit bottom-up rows padded to four bytes; false when it cannot be read.
bool read_24(HBITMAP bitmap, BITMAP* description, std::vector<std::uint8_t>* rows) {
    if (!bitmap || GetObjectA(bitmap, sizeof(BITMAP), description) == 0) return false;
    if (description->bmWidth <= 0 || description->bmHeight <= 0) return false;
    rows->assign(stride_24(description->bmWidth) * static_cast<std::size_t>(description->bmHeight), 0);
    BITMAPINFO info = info_24(description->bmWidth, description->bmHeight);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(description->bmHeight), rows->data(), &info,
                                DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return lines == description->bmHeight;
}

} // namespace

bool save_bitmap_24(HBITMAP bitmap, const char* path) {
    BITMAP description{};
    std::vector<std::uint8_t> rows;
    if (!path || !read_24(bitmap, &description, &rows)) return false;
    const std::vector<std::uint8_t> file = bmp_file_bottom_up_24(description.bmWidth, description.bmHeight, rows.data());
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && written;
}

HBITMAP bitmap_rotate_90(HBITMAP source) {
    BITMAP description{};
    std::vector<std::uint8_t> rows;
    if (!read_24(source, &description, &rows)) return nullptr;
    const LONG w = description.bmWidth, h = description.bmHeight;
    // Result width h, height w; bottom-up rows on both sides.
    const std::size_t src_stride = stride_24(w), dst_stride = stride_24(h);
    std::vector<std::uint8_t> turned(dst_stride * static_cast<std::size_t>(w), 0);
    for (LONG y = 0; y < h; ++y) {       // y counted from the top of the source
        for (LONG x = 0; x < w; ++x) {
            const std::size_t from = static_cast<std::size_t>(h - 1 - y) * src_stride + static_cast<std::size_t>(x) * 3;
            // Clockwise: source (x, y) goes to result (h - 1 - y, x), row x from the top.
            const std::size_t to = static_cast<std::size_t>(w - 1 - x) * dst_stride +
                                   static_cast<std::size_t>(h - 1 - y) * 3;
            std::memcpy(&turned[to], &rows[from], 3);
        }
    }
    HDC screen = GetDC(nullptr);
    HBITMAP result = CreateCompatibleBitmap(screen, h, w);
    BITMAPINFO info = info_24(h, w);
    if (result) SetDIBits(screen, result, 0, static_cast<UINT>(w), turned.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return result;
}
