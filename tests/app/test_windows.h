// Plain windows and image device contexts for the shell's window tests.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

namespace test_windows {

inline const char* plain_class() {
    // The static initialiser runs once per process, on first use, because registering the same
    // class name a second time would fail.
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        // A class brush given as a system colour is the colour number plus one, so that colour 0
        // is not mistaken for no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "ShellTestPlain";
        RegisterClassExA(&wc);
        return "ShellTestPlain";
    }();
    return name;
}

inline HWND make_top(int width, int height) {
    // Without WS_VISIBLE the window stays hidden until a test shows it. Width and height include
    // the frame, so the client area is smaller.
    return CreateWindowExA(0, plain_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

inline HWND make_child(HWND parent, int x, int y, int width, int height, int id = 0) {
    // For a child window the menu argument carries the control id.
    return CreateWindowExA(0, plain_class(), "", WS_CHILD, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// A window's rectangle in its parent's client coordinates.
inline RECT rect_in_parent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The rectangle is converted as two points, its top left and bottom right corners. A null
    // source window means screen coordinates.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A memory DC over a 32-bit image, filled with one colour.
class ImageDc {
public:
    ImageDc(int width, int height, COLORREF fill) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, which pixels() relies on.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~ImageDc() {
        // The bitmap must be out of the device context before it can be deleted, so the old one
        // goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Top-down rows of 0x00RRGGBB pixels.
    const std::uint32_t* pixels() const { return static_cast<const std::uint32_t*>(bits_); }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    // Belongs to bitmap_ and is valid only as long as that exists.
    void* bits_ = nullptr;
};

} // namespace test_windows
