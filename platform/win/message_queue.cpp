// The posted-message queue of the user-interface thread and the loop functions that read it.
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

struct Queued {
    MSG msg;
    KeyOrigin origin;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_lock = *new std::mutex;
std::deque<Queued>& g_queue = *new std::deque<Queued>;
bool g_quit = false;
int g_quit_code = 0;
std::atomic<bool> g_wake_pending{false};

// The loop levels of the GetMessageA calls waiting right now, innermost last.
std::vector<int>& g_wait_levels = *new std::vector<int>;
std::vector<QEventLoop*>& g_wait_loops = *new std::vector<QEventLoop*>;

// Key messages recently taken from the queue, so DispatchMessageA and TranslateMessage find the
// Qt key event behind the MSG the program hands them back.
std::deque<Queued>& g_retrieved = *new std::deque<Queued>;
constexpr size_t kRetrievedKept = 32;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

int loop_level() {
    return QThread::currentThread()->loopLevel();
}

DWORD message_time() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool is_key_message(UINT m) {
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

bool matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

void remember_retrieved(const Queued& q) {
    if (!is_key_message(q.msg.message)) return;
    g_retrieved.push_back(q);
    if (g_retrieved.size() > kRetrievedKept) g_retrieved.pop_front();
}

// Takes the first message that passes the filter; WM_QUIT comes once nothing else is waiting.
bool take(MSG* out, HWND hwnd, UINT min, UINT max, bool remove) {
    Queued found;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_queue.begin();
        while (it != g_queue.end()) {
            if (it->msg.hwnd && !window_is_live(it->msg.hwnd)) {
                it = g_queue.erase(it);
                continue;
            }
            if (matches(it->msg, hwnd, min, max)) break;
            ++it;
        }
        if (it != g_queue.end()) {
            found = *it;
            if (remove) g_queue.erase(it);
        } else if (g_quit) {
            found.msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0, message_time(), POINT{}};
            if (remove) g_quit = false;
        } else {
            return false;
        }
    }
    *out = found.msg;
    if (remove) {
        remember_retrieved(found);
        key_message_retrieved(found.msg);
    }
    return true;
}

bool queue_has(HWND hwnd, UINT min, UINT max) {
    MSG m;
    return take(&m, hwnd, min, max, false);
}

void dispatch_in_modal_loop() {
    for (;;) {
        // Sent messages come before posted ones, as in GetMessageA.
        ui_thread::serve_sent_calls();
        Queued next;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            auto it = g_queue.begin();
            while (it != g_queue.end() && !(it->msg.hwnd && window_is_live(it->msg.hwnd))) {
                // Messages of dead windows are dropped; thread messages wait for the program's loop.
                if (it->msg.hwnd) it = g_queue.erase(it);
                else ++it;
            }
            if (it == g_queue.end()) return;
            next = *it;
            g_queue.erase(it);
        }
        remember_retrieved(next);
        key_message_retrieved(next.msg);
        DispatchMessageA(&next.msg);
    }
}

// Wakes GetMessageA when it is the innermost loop; in any other loop (a message box, a dialog)
// it delivers the posted messages itself, in their order.
class QueueWaker : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        // An exchange, not a store: reading the raised flag orders this delivery after the
        // event was made on the waking thread.
        g_wake_pending.exchange(false);
        if (!g_wait_levels.empty() && loop_level() == g_wait_levels.back()) g_wait_loops.back()->quit();
        else if (foreign_loop_running()) dispatch_in_modal_loop();
        return true;
    }
};

QueueWaker* g_waker = nullptr;

void wake() {
    if (!g_waker || g_wake_pending.load()) return;
    // Made before the flag is raised, so whoever lowers the flag sees the event whole.
    auto event = std::make_unique<QEvent>(kWakeEvent);
    if (!g_wake_pending.exchange(true)) QCoreApplication::postEvent(g_waker, event.release());
}

void enqueue(const MSG& msg, const KeyOrigin& origin, bool front) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (front) g_queue.push_front(Queued{msg, origin});
        else g_queue.push_back(Queued{msg, origin});
    }
    wake();
}

MSG make_msg(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    MSG m{hwnd, msg, wparam, lparam, message_time(), POINT{}};
    if (ui_thread::is_current()) {
        const QPoint p = QCursor::pos();
        m.pt = POINT{p.x(), p.y()};
    }
    return m;
}

// Waits in a Qt event loop until the queue has a message for the filter.
void wait_for_message(HWND hwnd, UINT min, UINT max) {
    for (;;) {
        ui_thread::serve_sent_calls();
        if (queue_has(hwnd, min, max)) return;
        QEventLoop loop;
        g_wait_levels.push_back(loop_level() + 1);
        g_wait_loops.push_back(&loop);
        struct Pop {
            ~Pop() {
                g_wait_levels.pop_back();
                g_wait_loops.pop_back();
            }
        } pop;
        // A wake posted before the loop started is still in Qt's queue and quits it.
        if (queue_has(hwnd, min, max)) return;
        loop.exec();
    }
}

} // namespace

bool foreign_loop_running() {
    const int base = g_wait_levels.empty() ? 0 : g_wait_levels.back();
    return loop_level() > base;
}

void install_message_queue() {
    if (!g_waker) g_waker = new QueueWaker;
    wake();
}

void post_key_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, std::shared_ptr<QEvent> key,
                      QPointer<QWidget> receiver) {
    enqueue(make_msg(hwnd, msg, wparam, lparam), KeyOrigin{std::move(key), std::move(receiver)}, false);
}

void post_front(const MSG& msg, const KeyOrigin& origin) {
    enqueue(msg, origin, true);
}

KeyOrigin key_origin_of(const MSG& msg) {
    for (auto it = g_retrieved.rbegin(); it != g_retrieved.rend(); ++it) {
        const MSG& m = it->msg;
        if (m.hwnd == msg.hwnd && m.message == msg.message && m.wParam == msg.wParam && m.lParam == msg.lParam &&
            m.time == msg.time)
            return it->origin;
    }
    return KeyOrigin{};
}

} // namespace platform::detail

using namespace platform;

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (hwnd && !detail::window_is_live(hwnd)) return FALSE;
    detail::enqueue(detail::make_msg(hwnd, msg, wparam, lparam), detail::KeyOrigin{}, false);
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    {
        std::lock_guard<std::mutex> hold(detail::g_lock);
        detail::g_quit = true;
        detail::g_quit_code = exit_code;
    }
    detail::wake();
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
    if (!msg || !ui_thread::is_current()) return -1;
    if (hwnd && !detail::find_window(hwnd)) return -1;
    for (;;) {
        detail::wait_for_message(hwnd, filter_min, filter_max);
        if (detail::take(msg, hwnd, filter_min, filter_max, true)) return msg->message == WM_QUIT ? 0 : 1;
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
    if (!msg || !ui_thread::is_current()) return FALSE;
    ui_thread::serve_sent_calls();
    const bool take_it = (remove & PM_REMOVE) != 0;
    // Posted messages come before input, paints and timers: Qt's events run only when none is
    // waiting, so a stream of posts is painted once it drains, not once per message.
    if (detail::take(msg, hwnd, filter_min, filter_max, take_it)) return TRUE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return detail::take(msg, hwnd, filter_min, filter_max, take_it) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    if (!ui_thread::is_current()) return FALSE;
    detail::wait_for_message(nullptr, 0, 0);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return ui_thread::call([&]() -> LRESULT {
        const detail::KeyOrigin origin = detail::key_origin_of(*msg);
        if (!origin.event) return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        return detail::send_for_event(msg->hwnd, msg->message, msg->wParam, msg->lParam, origin.event.get(),
                                      detail::key_replay(origin, msg->message))
            .result;
    });
}
