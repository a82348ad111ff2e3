// The graph panes' scroll-bar moves: the position each scroll code asks for, kept in range.
#include <gtest/gtest.h>

#include "graphs/scroll_bar_moves.h"

namespace {

TEST(ScrollBarMoves, EachCodeAsksItsPositionInsideTheRange) {
    HWND bar = CreateWindowExA(0, "ScrollBar", "", SBS_HORZ, 0, 0, 100, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Case {
        int start;
        int page;  // the bar keeps its thumb at most a page before the maximum
        int code;
        int line_step;
        bool moves;
        int expected;
    } cases[] = {
        {5, 0, SB_LINELEFT, 2, true, 3},   {5, 0, SB_LINERIGHT, 2, true, 7}, {5, 3, SB_PAGELEFT, 1, true, 2},
        {5, 3, SB_PAGERIGHT, 1, true, 8},  {5, 0, SB_LEFT, 1, true, 0},      {5, 0, SB_RIGHT, 1, true, 10},
        {9, 0, SB_LINERIGHT, 5, true, 10}, {1, 3, SB_PAGELEFT, 1, true, 0},  {10, 0, SB_RIGHT, 1, false, 0},
        {0, 0, SB_LINELEFT, 1, false, 0},  {5, 0, SB_ENDSCROLL, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 10;
        info.nPage = static_cast<UINT>(c.page);
        info.nPos = c.start;
        SetScrollInfo(bar, SB_CTL, &info, FALSE);
        int position = -1;
        EXPECT_EQ(scroll_bar_asked_position(bar, c.code, c.line_step, &position), c.moves) << c.code << " from " << c.start;
        if (!c.moves) continue;
        EXPECT_EQ(position, c.expected) << c.code << " from " << c.start;
        scroll_bar_move_to(bar, position, false);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.expected);
    }
    EXPECT_FALSE(scroll_bar_asked_position(nullptr, SB_LEFT, 1, nullptr));
    DestroyWindow(bar);
}

}  // namespace
