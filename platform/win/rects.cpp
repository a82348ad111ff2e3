// Rectangle arithmetic; right and bottom edges lie outside a rectangle.
#include <algorithm>

#include "platform/win/gdi.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT destination, const RECT* source) {
    if (!destination || !source) return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->top += dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL IntersectRect(LPRECT destination, const RECT* first, const RECT* second) {
    if (!destination || !first || !second) return FALSE;
    const RECT r{std::max(first->left, second->left), std::max(first->top, second->top),
                 std::min(first->right, second->right), std::min(first->bottom, second->bottom)};
    if (IsRectEmpty(&r)) {
        *destination = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *destination = r;
    return TRUE;
}

BOOL UnionRect(LPRECT destination, const RECT* first, const RECT* second) {
    if (!destination || !first || !second) return FALSE;
    // An empty rectangle adds nothing to the union.
    if (IsRectEmpty(first)) {
        *destination = IsRectEmpty(second) ? RECT{0, 0, 0, 0} : *second;
    } else if (IsRectEmpty(second)) {
        *destination = *first;
    } else {
        *destination = RECT{std::min(first->left, second->left), std::min(first->top, second->top),
                            std::max(first->right, second->right), std::max(first->bottom, second->bottom)};
    }
    return !IsRectEmpty(destination);
}

BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(const RECT* first, const RECT* second) {
    return first && second && first->left == second->left && first->top == second->top &&
           first->right == second->right && first->bottom == second->bottom;
}
