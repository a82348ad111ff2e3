// Cross-thread calls to the user-interface thread, served by Qt's loops and by the layer's own waits.
#include "platform/win/ui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace platform::ui_thread {
namespace {

struct SentCall {
    std::function<void()> fn;
    bool done = false;  // under g_lock
    std::exception_ptr error;
    // The sender's own: with one signal for all, each call served woke every thread still
    // waiting, and a user-interface thread held up for seconds can have hundreds of senders.
    std::condition_variable finished;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;
std::deque<std::shared_ptr<SentCall>>& g_queue = *new std::deque<std::shared_ptr<SentCall>>;
std::thread::id g_ui_thread_id;

const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Wakes whichever Qt event loop the user-interface thread is in, so queued calls run there too.
class Waker : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kServeEvent) {
            serve_sent_calls();
            return true;
        }
        return QObject::event(e);
    }
};

Waker* g_waker = nullptr;

} // namespace

void bind_to_current_thread() {
    g_ui_thread_id = std::this_thread::get_id();
    if (!g_waker) g_waker = new Waker;
}

bool is_current() {
    return std::this_thread::get_id() == g_ui_thread_id;
}

void run(const std::function<void()>& fn) {
    if (is_current() || !g_waker) {
        fn();
        return;
    }
    auto call = std::make_shared<SentCall>();
    call->fn = fn;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_queue.push_back(call);
    }
    g_changed.notify_all();
    QCoreApplication::postEvent(g_waker, new QEvent(kServeEvent));
    std::unique_lock<std::mutex> hold(g_lock);
    call->finished.wait(hold, [&] { return call->done; });
    if (call->error) std::rethrow_exception(call->error);
}

void serve_sent_calls() {
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            if (g_queue.empty()) return;
            call = g_queue.front();
            g_queue.pop_front();
        }
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(g_lock);
            call->done = true;
        }
        call->finished.notify_one();
        g_changed.notify_all();
    }
}

bool wait_serving(const std::function<bool()>& ready, DWORD timeout_ms) {
    using clock = std::chrono::steady_clock;
    const bool unbounded = timeout_ms == INFINITE;
    const auto deadline = clock::now() + std::chrono::milliseconds(unbounded ? 0 : timeout_ms);
    const bool serve = is_current();
    for (;;) {
        if (serve) serve_sent_calls();
        if (ready()) return true;
        if (!unbounded && clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> hold(g_lock);
        if (serve && !g_queue.empty()) continue;
        // A short slice bounds the cost of a condition changed without wake_waiters.
        auto slice = clock::now() + std::chrono::milliseconds(5);
        if (!unbounded && deadline < slice) slice = deadline;
        g_changed.wait_until(hold, slice);
    }
}

void wake_waiters() {
    { std::lock_guard<std::mutex> hold(g_lock); }
    g_changed.notify_all();
}

} // namespace platform::ui_thread
