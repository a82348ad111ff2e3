// Scroll-bar moves of the graph panes: the asked position, clamped, and the thumb set there.
#include "graphs/scroll_bar_moves.h"

#include <algorithm>

bool scroll_bar_asked_position(HWND bar, int code, int line_step, int* position) {
    if (!bar) return false;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    int asked = info.nPos;
    switch (code) {
    case SB_LINELEFT: asked -= line_step; break;
    case SB_LINERIGHT: asked += line_step; break;
    case SB_PAGELEFT: asked -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: asked += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: asked = info.nTrackPos; break;
    case SB_LEFT: asked = info.nMin; break;
    case SB_RIGHT: asked = info.nMax; break;
    default: return false;
    }
    // An empty range (maximum below minimum) keeps the thumb at the minimum.
    asked = std::clamp(asked, info.nMin, std::max(info.nMin, info.nMax));
    if (asked == info.nPos) return false;
    *position = asked;
    return true;
}

void scroll_bar_move_to(HWND bar, int position, bool redraw) {
    SCROLLINFO update{};
    update.cbSize = sizeof update;
    update.fMask = SIF_POS;
    update.nPos = position;
    SetScrollInfo(bar, SB_CTL, &update, redraw ? TRUE : FALSE);
}
