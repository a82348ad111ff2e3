// The "msctls_progress32" class: a progress bar with a range, a step and a marquee mode.
#include <QProgressBar>

#include <algorithm>

#include "platform/win/controls/control_support.h"

namespace platform::detail {
namespace {

// Keeps a progress bar's range, position and step in plain fields and copies them to a
// QProgressBar. Messages reach progress_proc, which finds the window's widget and changes the
// fields, mostly through set_range, step_it and set_pos. show_values is the one place that writes
// range and value to the Qt bar, so the fields stay correct while a marquee hides them, and
// queries are answered from them.
class ProgressWidget : public QProgressBar {
public:
    ProgressWidget(LONG style, QWidget* parent) : QProgressBar(parent) {
        setTextVisible(false);
        setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        show_values();
    }

    // A marquee shows Qt's busy bar, which has an empty range.
    void show_values() {
        if (marquee) {
            setRange(0, 0);
            return;
        }
        // The range goes in first, since QProgressBar ignores a value outside the range it has at
        // that moment.
        setRange(low, std::max(low, high));
        setValue(std::clamp(pos, low, std::max(low, high)));
    }

    // Returns the previous position; the position stays inside the range.
    int set_pos(int value) {
        const int previous = pos;
        pos = std::clamp(value, std::min(low, high), std::max(low, high));
        show_values();
        return previous;
    }

    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    bool marquee = false;
};

LRESULT set_range(ProgressWidget& p, int low, int high) {
    const LRESULT previous = MAKELONG(p.low, p.high);
    p.low = low;
    p.high = high;
    // Setting the old position again pulls it into the new range: 80 becomes 50 when the range
    // shrinks to 0..50.
    p.set_pos(p.pos);
    return previous;
}

// Stepping past the end starts again from the bottom, as Windows does.
LRESULT step_it(ProgressWidget& p) {
    int next = p.pos + p.step;
    // With range 0..100, position 95 and step 10, next is 105 and becomes 0 + 5 = 5. A step of -10
    // from 5 gives -5 and becomes 95.
    if (next > p.high) next = p.low + (next - p.high);
    if (next < p.low) next = p.high - (p.low - next);
    return p.set_pos(next);
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* p = control_widget<ProgressWidget>(hwnd);
    if (!p) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case PBM_SETRANGE:
        return set_range(*p, LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32:
        return set_range(*p, static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_GETRANGE:
        if (auto* out = reinterpret_cast<PBRANGE*>(lparam)) *out = PBRANGE{p->low, p->high};
        return wparam ? p->low : p->high;
    case PBM_SETPOS:
        return p->set_pos(static_cast<int>(wparam));
    case PBM_DELTAPOS:
        return p->set_pos(p->pos + static_cast<int>(wparam));
    case PBM_GETPOS:
        return p->pos;
    case PBM_SETSTEP: {
        const int previous = p->step;
        p->step = static_cast<int>(wparam);
        return previous;
    }
    case PBM_STEPIT:
        return step_it(*p);
    case PBM_SETMARQUEE:
        // The window needs the PBS_MARQUEE style as well. Turning the marquee off brings back the
        // stored range and position.
        p->marquee = wparam && (control_style(hwnd) & PBS_MARQUEE);
        p->show_values();
        return TRUE;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

SystemClass progress_class() {
    return {"msctls_progress32", progress_proc,
            [](HWND, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* { return new ProgressWidget(cs.style, parent); },
            0, nullptr};
}

} // namespace platform::detail
