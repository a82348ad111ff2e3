#include "tests/platform/controls_test_support.h"

using namespace controls_test;

namespace {

class StaticTest : public ControlsTest {};

TEST_F(StaticTest, ImagesSwapAndReturnThePreviousHandle) {
    const HWND icon = make("STATIC", SS_ICON | SS_CENTERIMAGE, 10, 10, 10, 32, 32);
    const HICON first = LoadIconA(nullptr, IDI_APPLICATION);
    const HICON second = LoadIconA(nullptr, IDI_WARNING);
    EXPECT_EQ(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(first), 0), 0);
    EXPECT_EQ(SendMessageA(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(second)), reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(SendMessageA(icon, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

TEST_F(StaticTest, OnlySsNotifyStaticsTakeTheMouseAndReportClicks) {
    const HWND plain = make("Static", SS_LEFT, 11, 10, 10, 100, 20, "Plain");
    const HWND notify = make("Static", SS_NOTIFY | SS_RIGHT, 12, 10, 40, 100, 20, "Notify");
    POINT p{5, 5};
    ClientToScreen(plain, &p);
    EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTTRANSPARENT);
    p = POINT{5, 5};
    ClientToScreen(notify, &p);
    EXPECT_EQ(SendMessageA(notify, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
    click(plain, QPoint(5, 5));
    click(notify, QPoint(5, 5));
    EXPECT_TRUE(commands_from(plain).empty());
    EXPECT_EQ(commands_from(notify), std::vector<int>{STN_CLICKED});
    SetWindowTextA(notify, "Line 1\r\nLine 2");
    EXPECT_EQ(window_text(notify), "Line 1\r\nLine 2");
}

TEST_F(StaticTest, ParentColoursFillTheLabel) {
    const HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    const HWND label = make("Static", SS_CENTER, 13, 10, 10, 200, 40, "Label");
    parent_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM lp, bool& handled) -> LRESULT {
        if (msg != WM_CTLCOLORSTATIC || reinterpret_cast<HWND>(lp) != label) return 0;
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 255));
        handled = true;
        return reinterpret_cast<LRESULT>(yellow);
    };
    const QImage image = render();
    EXPECT_EQ(pixel(image, label, 2, 35), 0xFFFF00u);
    bool blue_text = false;
    for (int x = 60; x < 140 && !blue_text; ++x)
        for (int y = 0; y < 20 && !blue_text; ++y) blue_text = pixel(image, label, x, y) == 0x0000FFu;
    EXPECT_TRUE(blue_text) << "the caption in the parent's text colour";
    DeleteObject(yellow);
}

} // namespace
