// Monitors and system metrics.
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Monitor handles are the screen's position in Qt's list plus one.
HMONITOR handle_of(int index) {
    return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(index + 1));
}

QScreen* screen_of(HMONITOR monitor) {
    const auto screens = QGuiApplication::screens();
    const auto index = static_cast<qsizetype>(reinterpret_cast<ULONG_PTR>(monitor)) - 1;
    return index >= 0 && index < screens.size() ? screens[index] : nullptr;
}

QRect primary_geometry() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

long overlap(const QRect& a, const QRect& b) {
    const QRect i = a & b;
    return i.isEmpty() ? 0 : static_cast<long>(i.width()) * i.height();
}

long distance_to(const QRect& r, const QPoint& p) {
    const long dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const long dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

HMONITOR monitor_for(const QRect& r, DWORD flags) {
    const auto screens = QGuiApplication::screens();
    int best = -1;
    long best_area = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const long a = overlap(screens[i]->geometry(), r);
        if (a > best_area) {
            best_area = a;
            best = i;
        }
    }
    if (best >= 0) return handle_of(best);
    if (flags == MONITOR_DEFAULTTONULL || screens.isEmpty()) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return handle_of(static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
    long nearest = -1;
    for (int i = 0; i < screens.size(); ++i) {
        const long d = distance_to(screens[i]->geometry(), r.center());
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return handle_of(best);
}

RECT to_rect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace
} // namespace platform::detail

using namespace platform;

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return nullptr;
    return ui_thread::call([&] {
        const QRect r(QPoint(rect->left, rect->top), QSize(std::max(1, static_cast<int>(rect->right - rect->left)),
                                                           std::max(1, static_cast<int>(rect->bottom - rect->top))));
        return detail::monitor_for(r, flags);
    });
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) {
        if (flags == MONITOR_DEFAULTTONULL) return nullptr;
        return ui_thread::call([] { return detail::monitor_for(detail::primary_geometry(), MONITOR_DEFAULTTOPRIMARY); });
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (!monitor || !info) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        QScreen* s = detail::screen_of(monitor);
        if (!s) return FALSE;
        info->rcMonitor = detail::to_rect(s->geometry());
        info->rcWork = detail::to_rect(s->availableGeometry());
        info->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
        return TRUE;
    });
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CYSMCAPTION: return 17;
    case SM_CXSIZE:
    case SM_CYSIZE: return 22;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    default: break;
    }
    return ui_thread::call([&]() -> int {
        const QRect screen = detail::primary_geometry();
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRect work = primary ? primary->availableGeometry() : screen;
        QRect virtual_screen = screen;
        for (QScreen* s : QGuiApplication::screens()) virtual_screen |= s->geometry();
        switch (index) {
        case SM_CXSCREEN: return screen.width();
        case SM_CYSCREEN: return screen.height();
        case SM_CXFULLSCREEN: return work.width();
        case SM_CYFULLSCREEN: return work.height() - GetSystemMetrics(SM_CYCAPTION);
        case SM_CXMAXIMIZED: return work.width() + 2 * GetSystemMetrics(SM_CXFRAME);
        case SM_CYMAXIMIZED: return work.height() + 2 * GetSystemMetrics(SM_CYFRAME);
        case SM_CXMAXTRACK: return virtual_screen.width() + 2 * GetSystemMetrics(SM_CXFRAME);
        case SM_CYMAXTRACK: return virtual_screen.height() + 2 * GetSystemMetrics(SM_CYFRAME);
        case SM_XVIRTUALSCREEN: return virtual_screen.left();
        case SM_YVIRTUALSCREEN: return virtual_screen.top();
        case SM_CXVIRTUALSCREEN: return virtual_screen.width();
        case SM_CYVIRTUALSCREEN: return virtual_screen.height();
        case SM_CMONITORS: return static_cast<int>(QGuiApplication::screens().size());
        default: return 0;
        }
    });
}
