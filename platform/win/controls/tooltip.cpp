// "tooltips_class32": a popup that shows a tool's text when the mouse rests over the tool.
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/notify.h"
#include "platform/win/dc_internal.h"
#include "platform/win/system_class.h"

namespace platform::detail {
namespace {

// Shows a tool's text in a popup label near the mouse. An event filter on the tools' widgets
// passes mouse moves through tool_at to hover(), which starts the initial_ timer; when that runs
// out, show_pending calls show_tool, which fetches the text, places and shows the window and
// starts the autopop_ timer. Qt's ToolTip event leads to show_tool directly. pop() stops both
// timers and hides the tip. pending_ and shown_ are indexes into tools_, with -1 for none.
constexpr int kDefaultInitialMs = 500;  // the double-click time, as the desktop's default
constexpr int kCursorGap = 20;          // the tip sits under the cursor

// hwnd and id together identify a tool. With TTF_IDISHWND the id is itself a window handle and the
// tool is that whole window; otherwise rect bounds it in client coordinates of hwnd. watched turns
// null by itself when the widget is destroyed.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::string text;
    bool callback = false;
    LPARAM data = 0;
    QPointer<QWidget> watched;
};

class Tooltip : public QLabel {
public:
    Tooltip(HWND hwnd, const CREATESTRUCTA& create, QWidget* parent) : QLabel(parent), hwnd_(hwnd) {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setMargin(4);
        const bool balloon = create.style & TTS_BALLOON;
        setStyleSheet(balloon ? QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; border-radius: 6px; padding: 4px; }")
                              : QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; }"));
        // Both timers fire once per start, so a tip is shown or hidden a single time for each rest
        // of the mouse.
        initial_.setSingleShot(true);
        autopop_.setSingleShot(true);
        QObject::connect(&initial_, &QTimer::timeout, this, [this] { show_pending(); });
        QObject::connect(&autopop_, &QTimer::timeout, this, [this] { pop(); });
    }

    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The pointer goes into tools_ and is good only until a tool is added or removed.
    Tool* find_tool(HWND owner, UINT_PTR id) {
        for (Tool& t : tools_)
            if (t.hwnd == owner && t.id == id) return &t;
        return nullptr;
    }

    BOOL add_tool(const TOOLINFOA& ti);
    BOOL delete_tool(const TOOLINFOA& ti);
    BOOL get_tool(TOOLINFOA& ti);
    void set_tool_text(Tool& tool, LPSTR text);
    std::string text_of(const Tool& tool);
    void watch(Tool& tool);
    // The tool under a point of the watched widget, or -1.
    int tool_at(QWidget* widget, const QPoint& widget_pos) const;
    void hover(int tool, const QPoint& global);
    void show_pending();
    void show_tool(int tool, const QPoint& global);
    void pop();
    void set_delay(WPARAM which, int ms);

    HWND hwnd_;
    std::vector<Tool> tools_;
    bool active_ = true;
    int max_width_ = -1;
    int initial_ms_ = kDefaultInitialMs;
    // With the 500 ms default a tip stays for 5000 ms, and the next tool's tip follows after 100
    // ms.
    int autopop_ms_ = 10 * kDefaultInitialMs;
    int reshow_ms_ = kDefaultInitialMs / 5;
    std::string title_;
    QTimer initial_;
    QTimer autopop_;
    int pending_ = -1;  // the tool the mouse rests on
    QPoint pending_at_;
    int shown_ = -1;  // the tool whose tip is up
};

void Tooltip::set_tool_text(Tool& tool, LPSTR text) {
    // LPSTR_TEXTCALLBACKA is a marker value and not a string, so it is compared before anything is
    // read. A null pointer or resource number leaves the text empty, and show_tool shows no tip
    // for that.
    tool.callback = text == LPSTR_TEXTCALLBACKA;
    tool.text = tool.callback || !text || IS_INTRESOURCE(text) ? std::string() : std::string(text);
}

// A callback tool has no stored text: its window is asked with TTN_GETDISPINFOA each time, and the
// answer is copied before info goes out of scope.
std::string Tooltip::text_of(const Tool& tool) {
    if (!tool.callback) return tool.text;
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = hwnd_;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_GETDISPINFOA;
    // Points at the built-in buffer from the start, so a handler may fill szText alone or set
    // lpszText to a string of its own.
    info.lpszText = info.szText;
    info.uFlags = tool.flags;
    info.lParam = tool.data;
    SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (!info.lpszText || IS_INTRESOURCE(info.lpszText)) return {};
    // The buffer may be full with no terminator, so the length is bounded by its size.
    if (info.lpszText == info.szText) return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
    return info.lpszText;
}

// Only tools with TTF_SUBCLASS get the event filter. Several tools can share one widget; Qt keeps
// a single entry when the same filter is installed again.
void Tooltip::watch(Tool& tool) {
    if (!(tool.flags & TTF_SUBCLASS)) return;
    const HWND target = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    tool.watched = window_widget(target);
    if (tool.watched) tool.watched->installEventFilter(this);
}

BOOL Tooltip::add_tool(const TOOLINFOA& ti) {
    // Adding a tool again replaces it.
    delete_tool(ti);
    Tool tool;
    tool.flags = ti.uFlags;
    tool.hwnd = ti.hwnd;
    tool.id = ti.uId;
    tool.rect = ti.rect;
    tool.data = ti.lParam;
    set_tool_text(tool, ti.lpszText);
    watch(tool);
    tools_.push_back(std::move(tool));
    return TRUE;
}

BOOL Tooltip::delete_tool(const TOOLINFOA& ti) {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].hwnd != ti.hwnd || tools_[i].id != ti.uId) continue;
        // Done before the erase, while the index still refers to this tool.
        if (static_cast<int>(i) == shown_ || static_cast<int>(i) == pending_) pop();
        // A copy, because the erase destroys the tool and the widget is still needed afterwards.
        QPointer<QWidget> watched = tools_[i].watched;
        tools_.erase(tools_.begin() + static_cast<std::ptrdiff_t>(i));
        // The filter stays on as long as another tool uses the same widget; removing it earlier
        // would silence that tool.
        const bool still_watched = std::any_of(tools_.begin(), tools_.end(), [&](const Tool& t) { return t.watched == watched; });
        if (watched && !still_watched) watched->removeEventFilter(this);
        return TRUE;
    }
    return FALSE;
}

// The text goes into the caller's buffer whole, as the desktop's control does.
BOOL Tooltip::get_tool(TOOLINFOA& ti) {
    Tool* tool = find_tool(ti.hwnd, ti.uId);
    if (!tool) return FALSE;
    ti.uFlags = tool->flags;
    ti.rect = tool->rect;
    ti.lParam = tool->data;
    if (ti.lpszText && !IS_INTRESOURCE(ti.lpszText) && ti.lpszText != LPSTR_TEXTCALLBACKA) {
        if (tool->callback) {
            // A callback tool hands back the marker in place of text, and the caller's buffer is
            // not written.
            ti.lpszText = LPSTR_TEXTCALLBACKA;
        } else {
            std::memcpy(ti.lpszText, tool->text.c_str(), tool->text.size() + 1);
        }
    }
    return TRUE;
}

// The first match in the order of tools_ wins where rectangles overlap.
int Tooltip::tool_at(QWidget* widget, const QPoint& widget_pos) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        const Tool& t = tools_[i];
        if (t.watched != widget) continue;
        if (t.flags & TTF_IDISHWND) return static_cast<int>(i);
        // rect belongs to the tool's window, which need not be the watched widget, so the point
        // goes through screen coordinates. Right and bottom are outside: with a rect of 0..100, x
        // = 99 hits and x = 100 does not.
        POINT client{static_cast<LONG>(widget->mapToGlobal(widget_pos).x()), static_cast<LONG>(widget->mapToGlobal(widget_pos).y())};
        ScreenToClient(t.hwnd, &client);
        if (client.x >= t.rect.left && client.x < t.rect.right && client.y >= t.rect.top && client.y < t.rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Answers false for nearly everything, so the watched widget still gets its events. A ToolTip
// event that was used is the exception: true keeps it from going on to the widget.
bool Tooltip::eventFilter(QObject* watched, QEvent* e) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (e->type()) {
    // A widget without mouse tracking sends moves only while a button is held; for such widgets
    // the ToolTip event below brings up the tip.
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        hover(tool_at(widget, me->position().toPoint()), me->globalPosition().toPoint());
        break;
    }
    case QEvent::ToolTip: {
        // Qt's own resting-mouse event: show at once.
        auto* he = static_cast<QHelpEvent*>(e);
        const int tool = tool_at(widget, he->pos());
        if (tool >= 0 && active_) {
            show_tool(tool, he->globalPos());
            return true;
        }
        break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::Hide:
        pop();
        break;
    default:
        break;
    }
    return false;
}

void Tooltip::hover(int tool, const QPoint& global) {
    if (!active_ || tool < 0) {
        if (tool != shown_) pop();
        return;
    }
    // Moving about inside the tool whose tip is up neither moves the tip nor starts its time
    // again.
    if (tool == shown_) return;
    // Moving from one tool to another shows the next one after the shorter reshow delay.
    const int delay = shown_ >= 0 ? reshow_ms_ : initial_ms_;
    // Comes after the delay was chosen, since pop() clears shown_, and before pending_ is set,
    // since pop() clears that too.
    if (shown_ >= 0) pop();
    pending_ = tool;
    pending_at_ = global;
    // Starting a running timer begins the wait again, so each move over the tool puts the tip off
    // until the mouse rests.
    initial_.start(std::max(0, delay));
}

void Tooltip::show_pending() {
    // The index is checked again because tools may have been removed while the timer ran.
    if (pending_ >= 0 && pending_ < static_cast<int>(tools_.size())) show_tool(pending_, pending_at_);
}

void Tooltip::show_tool(int tool, const QPoint& global) {
    // tool must be a valid index. Fetching the text can send a message to the tool's window, so
    // this may run the program's own code.
    const std::string text = text_of(tools_[static_cast<size_t>(tool)]);
    if (text.empty() || !active_) return;
    QString shown = QString::fromLocal8Bit(text.c_str());
    if (!title_.empty()) shown = QString::fromLocal8Bit(title_.c_str()) + QLatin1Char('\n') + shown;
    setText(shown);
    // A maximum width of zero or less means no limit: the text then stays unwrapped, apart from
    // its own line breaks.
    setWordWrap(max_width_ > 0);
    if (max_width_ > 0) setMaximumWidth(max_width_);
    const QSize size = sizeHint().boundedTo(max_width_ > 0 ? QSize(max_width_, 10000) : QSize(10000, 10000));
    // Under a cursor at y = 300 the tip starts at 320. SWP_NOACTIVATE here and SW_SHOWNOACTIVATE
    // below leave the active window as it is.
    SetWindowPos(hwnd_, HWND_TOPMOST, global.x(), global.y() + kCursorGap, size.width(), size.height(), SWP_NOACTIVATE);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    shown_ = tool;
    pending_ = -1;
    // Needed when Qt's ToolTip event came first: the timer may still be running and would
    // otherwise fire later.
    initial_.stop();
    autopop_.start(std::max(0, autopop_ms_));
    NMHDR nm{};
    nm.hwndFrom = hwnd_;
    nm.idFrom = tools_[static_cast<size_t>(tool)].id;
    nm.code = TTN_SHOW;
    SendMessageA(tools_[static_cast<size_t>(tool)].hwnd, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// May be called at any time, also with no tip up; it then just drops the pending tool. shown_ is
// cleared before the window is hidden.
void Tooltip::pop() {
    initial_.stop();
    autopop_.stop();
    pending_ = -1;
    if (shown_ < 0) return;
    shown_ = -1;
    ShowWindow(hwnd_, SW_HIDE);
}

void Tooltip::set_delay(WPARAM which, int ms) {
    const bool reset = ms < 0;
    switch (which) {
    case TTDT_AUTOMATIC:
        // A value of 200 gives 200, 2000 and 40 ms for initial, autopop and reshow. A negative one
        // restores 500, 5000 and 100.
        initial_ms_ = reset ? kDefaultInitialMs : ms;
        autopop_ms_ = 10 * initial_ms_;
        reshow_ms_ = initial_ms_ / 5;
        break;
    case TTDT_INITIAL: initial_ms_ = reset ? kDefaultInitialMs : ms; break;
    case TTDT_AUTOPOP: autopop_ms_ = reset ? 10 * kDefaultInitialMs : ms; break;
    case TTDT_RESHOW: reshow_ms_ = reset ? kDefaultInitialMs / 5 : ms; break;
    default: break;
    }
}

LRESULT Tooltip::message(UINT msg, WPARAM wp, LPARAM lp) {
    // lp is a TOOLINFOA only for the tool messages; the other cases must not read through ti.
    auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
    switch (msg) {
    case TTM_ADDTOOLA: return ti ? add_tool(*ti) : FALSE;
    case TTM_DELTOOLA: return ti ? delete_tool(*ti) : 0;
    case TTM_GETTOOLINFOA: return ti ? get_tool(*ti) : FALSE;
    case TTM_SETTOOLINFOA:
        if (Tool* tool = ti ? find_tool(ti->hwnd, ti->uId) : nullptr) {
            tool->flags = ti->uFlags;
            tool->rect = ti->rect;
            tool->data = ti->lParam;
            set_tool_text(*tool, ti->lpszText);
        }
        return 0;
    case TTM_NEWTOOLRECTA:
        if (Tool* tool = ti ? find_tool(ti->hwnd, ti->uId) : nullptr) tool->rect = ti->rect;
        return 0;
    case TTM_UPDATETIPTEXTA:
        if (Tool* tool = ti ? find_tool(ti->hwnd, ti->uId) : nullptr) {
            set_tool_text(*tool, ti->lpszText);
            if (shown_ >= 0 && &tools_[static_cast<size_t>(shown_)] == tool) setText(QString::fromLocal8Bit(text_of(*tool).c_str()));
        }
        return 0;
    case TTM_GETTEXTA:
        if (Tool* tool = ti ? find_tool(ti->hwnd, ti->uId) : nullptr; tool && ti->lpszText) {
            const std::string text = text_of(*tool);
            // wParam carries the buffer size in characters.
            const size_t n = wp ? std::min(text.size(), static_cast<size_t>(wp) - 1) : text.size();
            // A buffer size of 80 allows 79 characters, with the terminator at index 79.
            std::memcpy(ti->lpszText, text.data(), n);
            ti->lpszText[n] = '\0';
        }
        return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tools_.size());
    case TTM_ACTIVATE:
        active_ = wp != 0;
        // Turning the control off also hides a tip that is up and cancels one that is waiting.
        if (!active_) pop();
        return 0;
    case TTM_POP: pop(); return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = max_width_;
        // Takes effect when the next tip is shown, as show_tool is where the width is applied.
        max_width_ = static_cast<int>(lp);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return max_width_;
    // The low word is read as signed, so 0xFFFF becomes -1 and resets the delay; the longest delay
    // is 32767 ms.
    case TTM_SETDELAYTIME: set_delay(wp, static_cast<int>(static_cast<short>(LOWORD(lp)))); return 0;
    case TTM_GETDELAYTIME:
        switch (wp) {
        case TTDT_INITIAL: return initial_ms_;
        case TTDT_AUTOPOP: return autopop_ms_;
        case TTDT_RESHOW: return reshow_ms_;
        default: return 0;
        }
    case TTM_SETTITLEA:
        // A null pointer removes the title. show_tool puts a title on a line of its own above the
        // text.
        title_ = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        return TRUE;
    default: return DefWindowProcA(hwnd_, msg, wp, lp);
    }
}

} // namespace

SystemClass tooltip_class() {
    return SystemClass{TOOLTIPS_CLASSA, widget_procedure<Tooltip>,
                       [](HWND hwnd, const CREATESTRUCTA& create, QWidget* parent) -> QWidget* {
                           // The creation record is handed on because the constructor takes the
                           // balloon look from its style.
                           return new Tooltip(hwnd, create, parent);
                       },
                       0, nullptr};
}

} // namespace platform::detail
