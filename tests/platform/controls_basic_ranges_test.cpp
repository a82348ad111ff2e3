// Scroll bars, progress bars and up-down controls.
#include <QProgressBar>

#include "tests/platform/controls_test_support.h"

using namespace controls_test;

namespace {

class RangesTest : public ControlsTest {
protected:
    struct Scroll {
        UINT msg;
        int code;
        int pos;
        HWND from;
    };
    std::vector<Scroll> scrolls() const {
        std::vector<Scroll> out;
        for (const window_test::Seen& s : window_test::seen())
            if (s.hwnd == top && (s.msg == WM_HSCROLL || s.msg == WM_VSCROLL))
                out.push_back({s.msg, LOWORD(s.wparam), static_cast<short>(HIWORD(s.wparam)), reinterpret_cast<HWND>(s.lparam)});
        return out;
    }
};

TEST_F(RangesTest, ScrollInfoIsKeptAndClampedToThePage) {
    const HWND bar = make("ScrollBar", SBS_HORZ, 10, 10, 10, 200, 18);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 99, 10, 95, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 90) << "the last page starts at max - page + 1";
    SCROLLINFO back{sizeof back, SIF_ALL, -1, -1, 0, -1, -1};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &back));
    EXPECT_EQ(back.nMin, 0);
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 10u);
    EXPECT_EQ(back.nPos, 90);
    // Range and position without the page leave the page alone.
    SCROLLINFO some{sizeof some, SIF_RANGE | SIF_POS, 0, 19, 0, 0, 0};
    SetScrollInfo(bar, SB_CTL, &some, FALSE);
    back.fMask = SIF_PAGE;
    GetScrollInfo(bar, SB_CTL, &back);
    EXPECT_EQ(back.nPage, 10u);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 4, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    int low = -1, high = -1;
    SetScrollRange(bar, SB_CTL, 2, 50, TRUE);
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 50);
    EXPECT_TRUE(scrolls().empty()) << "setters send no scroll messages";

    // A window's standard bars keep their values too.
    EXPECT_EQ(SetScrollInfo(top, SB_VERT, &info, TRUE), 90);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 90);
    EXPECT_EQ(GetScrollPos(top, SB_HORZ), 0);
}

TEST_F(RangesTest, UserScrollingReportsToTheParentAndLeavesThePosition) {
    const HWND bar = make("ScrollBar", SBS_VERT, 11, 10, 10, 18, 200);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 99, 10, 50, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    click(bar, QPoint(9, 195));  // the down arrow
    const std::vector<Scroll> got = scrolls();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front().msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(got.front().code, SB_LINEDOWN);
    EXPECT_EQ(got.front().from, bar);
    EXPECT_EQ(got.back().code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50) << "the program moves the thumb";
}

TEST_F(RangesTest, ProgressPositionsStayInTheRange) {
    const HWND bar = make("msctls_progress32", PBS_SMOOTH | WS_BORDER, 12, 10, 10, 200, 20);
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100)), MAKELONG(0, 100));
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 40, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 101, 0), 40) << "returns the previous position";
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 100) << "clamped";
    EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, static_cast<WPARAM>(-30), 0), 100);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 70);
    SendMessageA(bar, PBM_SETSTEP, 40, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10) << "stepping past the end wraps";
    SendMessageA(bar, PBM_SETRANGE32, 5, 500);
    PBRANGE range{};
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 500);
    EXPECT_EQ(range.iLow, 5);

    auto* widget = qobject_cast<QProgressBar*>(platform::detail::window_widget(bar));
    ASSERT_NE(widget, nullptr);
    SendMessageA(bar, PBM_SETMARQUEE, TRUE, 30);
    EXPECT_NE(widget->maximum(), 0) << "no marquee without PBS_MARQUEE";
    SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | PBS_MARQUEE);
    SendMessageA(bar, PBM_SETMARQUEE, TRUE, 30);
    EXPECT_EQ(widget->maximum(), 0) << "the busy bar";
    SendMessageA(bar, PBM_SETMARQUEE, FALSE, 0);
    EXPECT_EQ(widget->maximum(), 500);
}

TEST_F(RangesTest, UpDownStepsItsBuddyAndTellsTheParent) {
    const HWND edit = make("Edit", ES_NUMBER | WS_BORDER, 13, 10, 10, 100, 24, "");
    const HWND spin = make("msctls_updown32", UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 14,
                           0, 0, 16, 24);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0), 0);
    EXPECT_EQ(SendMessageA(spin, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
    RECT e{}, s{};
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &s);
    EXPECT_EQ(s.left, e.right) << "the arrows sit at the buddy's right edge";
    EXPECT_EQ(s.right - e.left, 100);

    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(417, 2));
    EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(417, 2));
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(416, 0));
    EXPECT_EQ(window_text(edit), "416");
    EXPECT_TRUE(notifications.empty());

    click(spin, QPoint(8, 3));
    click(spin, QPoint(8, 3));
    EXPECT_EQ(window_text(edit), "417") << "the range's top holds";
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(notifications[0].code, static_cast<int>(UDN_DELTAPOS));
    EXPECT_EQ(notifications[0].id, 14);
    const std::vector<Scroll> got = scrolls();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(got.front().code, SB_THUMBPOSITION);
    EXPECT_EQ(got.front().pos, 417);
    EXPECT_EQ(got.front().from, spin);

    SetWindowTextA(edit, "10");
    EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 10) << "read back from the buddy";
    parent_answer = [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == WM_NOTIFY;
        return handled ? 1 : 0;  // refuse the change
    };
    click(spin, QPoint(8, 20));
    EXPECT_EQ(window_text(edit), "10");
    parent_answer = nullptr;
    click(spin, QPoint(8, 20));
    EXPECT_EQ(window_text(edit), "9");

    SetWindowLongA(spin, GWL_STYLE, GetWindowLongA(spin, GWL_STYLE) & ~UDS_NOTHOUSANDS);
    SendMessageA(spin, UDM_SETRANGE32, 0, 5000);
    SendMessageA(spin, UDM_SETPOS32, 0, 1234);
    EXPECT_EQ(window_text(edit), "1,234");
    focus(edit);
    key(edit, Qt::Key_Up);
    EXPECT_EQ(window_text(edit), "1,235") << "UDS_ARROWKEYS steps from the buddy";

    EXPECT_TRUE(DestroyWindow(spin));
    EXPECT_FALSE(IsWindow(spin));
    SetWindowTextA(edit, "7");
    EXPECT_EQ(window_text(edit), "7") << "the buddy lives on";
}

} // namespace
