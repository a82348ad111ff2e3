// The "ScrollBar" class and the scroll functions. The program moves the thumb: the user's
// scrolling only reports WM_HSCROLL/WM_VSCROLL to the parent, except while the thumb is dragged.
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <map>

#include "platform/win/controls/control_support.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Holds the range, page, position and drag position of scroll bars as ScrollValues; apply_info and
// read_info move them from and to a SCROLLINFO. A ScrollBar control keeps its values in a
// ScrollWidget, which turns user input into messages to the parent and then puts the thumb back at
// the stored position. The standard bars of other windows are values only, kept in the map behind
// window_bar. The public functions choose between the two: SB_CTL goes to the control as a
// message, SB_HORZ and SB_VERT go to the map through ui_thread::call.
struct ScrollValues {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
};

// The highest position the page allows.
int top_position(const ScrollValues& v) {
    // The page takes up its own length of the range: 0..100 with a page of 10 stops at 100 - 9 =
    // 91, and with no page at 100. A page longer than the range gives min.
    const int span = v.page > 0 ? static_cast<int>(v.page) - 1 : 0;
    return std::max(v.min, v.max - span);
}

// Applies the fields of info that fMask names; returns the position afterwards.
int apply_info(ScrollValues& v, const SCROLLINFO& info) {
    // Range, then page, then position, since each is limited by the ones before it. A maximum
    // below the minimum is raised to it.
    if (info.fMask & SIF_RANGE) {
        v.min = info.nMin;
        v.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) v.page = std::min<UINT>(info.nPage, static_cast<UINT>(v.max - v.min + 1));
    if (info.fMask & SIF_POS) v.pos = info.nPos;
    // Runs without SIF_POS too, so a smaller range or larger page also moves the position: 95
    // becomes 91 once 0..100 gets a page of 10.
    v.pos = std::clamp(v.pos, v.min, top_position(v));
    return v.pos;
}

// Writes only the fields that fMask names; the rest of the caller's record stays as it was.
void read_info(const ScrollValues& v, SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        info.nMin = v.min;
        info.nMax = v.max;
    }
    if (info.fMask & SIF_PAGE) info.nPage = v.page;
    if (info.fMask & SIF_POS) info.nPos = v.pos;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = v.track;
}

class ScrollWidget : public QScrollBar {
public:
    ScrollWidget(HWND hwnd, LONG style, QWidget* parent)
        : QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent), hwnd_(hwnd) {
        show_values();
        QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { acted(action); });
        QObject::connect(this, &QAbstractSlider::sliderMoved, this, [this](int value) {
            // Stored before the report, so a parent that asks for SIF_TRACKPOS while handling
            // SB_THUMBTRACK reads the current value.
            values.track = value;
            report(SB_THUMBTRACK, value);
        });
        QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            report(SB_THUMBPOSITION, values.track);
        });
    }

    // Copies the stored values into the Qt bar. Signals are blocked so that values set by the
    // program do not come back to the parent as user scrolling.
    void show_values() {
        const QSignalBlocker block(this);
        setRange(values.min, top_position(values));
        setPageStep(std::max(1, static_cast<int>(values.page)));
        setSingleStep(1);
        setValue(values.pos);
        setSliderPosition(values.pos);
    }

    ScrollValues values;

protected:
    // The base class goes first: ending a drag emits sliderReleased, so SB_THUMBPOSITION reaches
    // the parent before SB_ENDSCROLL. show_values then puts the thumb where the parent has set it
    // by now, or back where it was if the parent set nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QScrollBar::mouseReleaseEvent(e);
        report(SB_ENDSCROLL, 0);
        show_values();
    }

private:
    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value. Resetting the position at the end therefore cancels Qt's own step and keeps whatever
    // the parent set during report().
    void acted(int action) {
        switch (action) {
        case SliderSingleStepSub: report(SB_LINEUP, 0); break;
        case SliderSingleStepAdd: report(SB_LINEDOWN, 0); break;
        case SliderPageStepSub: report(SB_PAGEUP, 0); break;
        case SliderPageStepAdd: report(SB_PAGEDOWN, 0); break;
        case SliderToMinimum: report(SB_TOP, 0); break;
        case SliderToMaximum: report(SB_BOTTOM, 0); break;
        default: return;  // moves of the thumb are reported by sliderMoved
        }
        // Windows leaves the thumb where the program puts it.
        setSliderPosition(values.pos);
    }

    // MAKEWPARAM keeps 16 bits of the position, so 70000 arrives as 4464; during a drag the full
    // number is in values.track.
    void report(int code, int position) {
        const HWND parent = GetParent(hwnd_);
        if (!parent) return;
        const UINT msg = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        SendMessageA(parent, msg, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(hwnd_));
    }

    HWND hwnd_;
};

LRESULT set_info(ScrollWidget& s, WPARAM redraw, const SCROLLINFO* info) {
    if (!info) return s.values.pos;
    const int pos = apply_info(s.values, *info);
    // During a drag the thumb stays with the mouse; the new values are stored now and shown on
    // release.
    if (!s.isSliderDown()) s.show_values();
    if (redraw) s.update();
    return pos;
}

LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* s = control_widget<ScrollWidget>(hwnd);
    if (!s) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case SBM_SETSCROLLINFO:
        return set_info(*s, wparam, reinterpret_cast<const SCROLLINFO*>(lparam));
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lparam);
        if (!info) return FALSE;
        read_info(s->values, *info);
        return TRUE;
    }
    case SBM_SETPOS: {
        const int previous = s->values.pos;
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wparam), 0};
        // lParam is the redraw flag of SBM_SETPOS. The answer is the position before the change,
        // not the one set_info returns.
        set_info(*s, lparam, &info);
        return previous;
    }
    case SBM_GETPOS:
        return s->values.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int previous = s->values.pos;
        SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wparam), static_cast<int>(lparam), 0, 0, 0};
        set_info(*s, msg == SBM_SETRANGEREDRAW, &info);
        return previous;
    }
    case SBM_GETRANGE:
        if (auto* out = reinterpret_cast<int*>(wparam)) *out = s->values.min;
        if (auto* out = reinterpret_cast<int*>(lparam)) *out = s->values.max;
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// Windows of registered classes keep their standard bars' values here; the layer draws no
// standard scroll bars.
std::map<std::pair<HWND, int>, ScrollValues>& window_bars() {
    static std::map<std::pair<HWND, int>, ScrollValues> bars;
    return bars;
}

// Makes the entry on first use, so a bar that was never set reads as 0..100 at position 0. The
// pointer stays good when other bars are added, as std::map does not move its entries.
ScrollValues* window_bar(HWND hwnd, int bar) {
    if (!window_is_live(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return &window_bars()[{hwnd, bar}];
}

} // namespace

SystemClass scrollbar_class() {
    return {"ScrollBar", scrollbar_proc,
            [](HWND hwnd, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* { return new ScrollWidget(hwnd, cs.style, parent); },
            CS_DBLCLKS, nullptr};
}

} // namespace platform::detail

using namespace platform;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!hwnd || !info) return 0;
    if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    return ui_thread::call([&]() -> int {
        detail::ScrollValues* v = detail::window_bar(hwnd, bar);
        return v ? detail::apply_info(*v, *info) : 0;
    });
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!hwnd || !info) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    return ui_thread::call([&]() -> BOOL {
        detail::ScrollValues* v = detail::window_bar(hwnd, bar);
        if (!v) return FALSE;
        detail::read_info(*v, *info);
        return TRUE;
    });
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    // Fetches the position to return and checks that the bar can be read. A result of 0 can
    // therefore mean a failure or a previous position of 0.
    if (!GetScrollInfo(hwnd, bar, &info)) return 0;
    const int previous = info.nPos;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw) {
    SCROLLINFO info{sizeof info, SIF_RANGE, min_pos, max_pos, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
    info.fMask = SIF_RANGE;
    // GetScrollInfo has just written the old limits over nMin and nMax, so the new ones have to go
    // in again.
    info.nMin = min_pos;
    info.nMax = max_pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos) {
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
    if (min_pos) *min_pos = info.nMin;
    if (max_pos) *max_pos = info.nMax;
    return TRUE;
}
