// A white memory DC for drawing tests, with helpers to read back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi.h"

namespace gdi_test {

constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_red = RGB(255, 0, 0);

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
        old_ = SelectObject(dc_, bitmap_);
        clear();
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(COLORREF colour = k_white) {
        RECT all{0, 0, width_, height_};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }

    // The bitmap's pixels, read past the DC's origin and clip.
    struct Pixels {
        std::vector<BYTE> bytes;
        int width;
        COLORREF operator()(int x, int y) const {
            const BYTE* p = &bytes[static_cast<std::size_t>((y * width + x) * 4)];
            return RGB(p[2], p[1], p[0]);
        }
    };
    Pixels pixels() const {
        Pixels p{std::vector<BYTE>(static_cast<std::size_t>(width_ * height_ * 4)), width_};
        GetBitmapBits(bitmap_, static_cast<LONG>(p.bytes.size()), p.bytes.data());
        return p;
    }

    COLORREF at(int x, int y) const { return pixels()(x, y); }

    // One row from x0 to x1 (excluded): '#' black, '.' white, 'r' red, '?' anything else.
    std::string row(int y, int x0, int x1) const {
        const Pixels p = pixels();
        std::string s;
        for (int x = x0; x < x1; ++x) s += symbol(p(x, y));
        return s;
    }
    std::string column(int x, int y0, int y1) const {
        const Pixels p = pixels();
        std::string s;
        for (int y = y0; y < y1; ++y) s += symbol(p(x, y));
        return s;
    }

    // The bounding box of every pixel that is not background; empty when nothing was drawn.
    RECT ink(COLORREF background = k_white) const {
        const Pixels p = pixels();
        RECT box{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (p(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right == 0) box = RECT{0, 0, 0, 0};
        return box;
    }

private:
    static char symbol(COLORREF c) {
        if (c == k_black) return '#';
        if (c == k_white) return '.';
        if (c == k_red) return 'r';
        return '?';
    }
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

} // namespace gdi_test
