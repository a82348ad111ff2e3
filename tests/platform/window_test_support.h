// Shared helpers of the window tests: a window class whose procedure records what it gets and
// lets each test answer the messages it cares about.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/ui_thread.h"
#include "platform/winapi.h"

namespace window_test {

// A test's helper thread that finds, reads or presses windows: each such call waits for the window
// thread to answer it, so the window thread joins it while still answering. A plain join, made
// while the helper was inside one of those calls, waited for a thread that waited for it.
class AnsweredThread {
public:
    AnsweredThread() = default;
    template <typename Work>
    explicit AnsweredThread(Work work)
        : done_(std::make_shared<std::atomic<bool>>(false)), thread_([work = std::move(work), done = done_]() mutable {
              work();
              *done = true;
          }) {}
    AnsweredThread(AnsweredThread&&) = default;
    AnsweredThread& operator=(AnsweredThread&& other) {
        join();
        done_ = std::move(other.done_);
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~AnsweredThread() { join(); }

    bool joinable() const { return thread_.joinable(); }
    void join() {
        if (!thread_.joinable()) return;
        platform::ui_thread::wait_serving([done = done_] { return done->load(); }, INFINITE);
        thread_.join();
    }

private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

// Answers a message and sets handled; unhandled messages go to DefWindowProcA.
using Answer = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool& handled)>;

inline std::vector<Seen>& seen() {
    static std::vector<Seen> list;
    return list;
}

inline Answer& answer() {
    static Answer a;
    return a;
}

inline LRESULT CALLBACK recording_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    seen().push_back({hwnd, msg, wparam, lparam});
    bool handled = false;
    if (answer()) {
        const LRESULT r = answer()(hwnd, msg, wparam, lparam, handled);
        if (handled) return r;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Registers a class of recording_proc with a background of system colour index + 1 (0: none).
inline const char* register_class(const char* name, int background_colour = COLOR_BTNFACE + 1, UINT style = 0,
                                  WNDPROC proc = recording_proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<LONG_PTR>(background_colour));
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    return name;
}

inline std::vector<UINT> messages_to(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : seen())
        if (s.hwnd == hwnd) out.push_back(s.msg);
    return out;
}

inline int count(HWND hwnd, UINT msg) {
    int n = 0;
    for (const Seen& s : seen())
        if (s.hwnd == hwnd && s.msg == msg) ++n;
    return n;
}

// Runs Qt events until done() holds or the time runs out.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Top-level windows made by make_top_level and not yet destroyed.
inline std::vector<HWND>& made_windows() {
    static std::vector<HWND> list;
    return list;
}

inline HWND make_top_level(const char* cls, DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 50, int w = 400,
                           int h = 300) {
    const HWND made = CreateWindowExA(0, cls, "Top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    if (made) made_windows().push_back(made);
    return made;
}

// Destroys what make_top_level made and lets the widgets go now: a window left shown stays
// active and under the mouse, and widgets left to a later event loop are deleted inside whatever
// modal loop a later test runs; either closed that test's popup menu at once.
inline void destroy_made_windows() {
    answer() = nullptr;  // the test's answers may hold what the test has let go
    for (const HWND made : made_windows())
        if (IsWindow(made)) DestroyWindow(made);
    made_windows().clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline HWND make_child(const char* cls, HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE,
                       DWORD ex_style = 0) {
    return CreateWindowExA(ex_style, cls, "Child", style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
}

} // namespace window_test
