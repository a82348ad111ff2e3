#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <map>
#include <thread>

#include "platform/win/ui_thread.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

const char* kQueueClass = "CoreQueueWindow";

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        register_class(kQueueClass);
        hwnd = make_top_level(kQueueClass);
        ASSERT_NE(hwnd, nullptr);
    }
    HWND hwnd = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesKeepTheirOrderAcrossThreads) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, static_cast<WPARAM>(t), i));
        });
    for (int i = 0; i < kEach; ++i) PostMessageA(hwnd, WM_USER + 1, kThreads, i);
    for (auto& w : workers) w.join();
    // The quit comes once everything posted before it has been read.
    std::thread([] { PostQuitMessage(7); }).join();

    std::map<WPARAM, LPARAM> next;
    int read = 0;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ASSERT_EQ(msg.hwnd, hwnd);
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
        EXPECT_EQ(msg.lParam, next[msg.wParam]++) << "sender " << msg.wParam;
        DispatchMessageA(&msg);
        ++read;
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(read, (kThreads + 1) * kEach);
    EXPECT_EQ(count(hwnd, WM_USER + 1), read);
}

TEST_F(MessageQueueTest, PeekFiltersAndLeavesTheRestQueued) {
    const HWND other = make_top_level(kQueueClass);
    PostMessageA(other, WM_USER + 1, 1, 0);
    PostMessageA(hwnd, WM_USER + 2, 2, 0);
    PostMessageA(hwnd, WM_USER + 3, 3, 0);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(other);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u) << "messages of a destroyed window are dropped";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A worker sends to a window while the user-interface thread sits in a real message box; the
// box's loop answers it and goes on delivering posted messages, in order.
TEST_F(MessageQueueTest, SentAndPostedMessagesAreServedInsideAModalLoop) {
    std::vector<int> posted_during_box;
    std::atomic<bool> box_open{false};
    std::thread::id answered_on;
    answer() = [&](HWND, UINT msg, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
        if (msg == WM_USER + 1) {
            if (box_open) posted_during_box.push_back(static_cast<int>(wp));
            handled = true;
        }
        if (msg == WM_USER + 2) {
            answered_on = std::this_thread::get_id();
            handled = true;
            return 42;
        }
        return 0;
    };
    std::atomic<bool> worker_done{false};
    LRESULT sent_result = 0;
    std::thread worker;
    QTimer::singleShot(0, [&] {
        box_open = true;
        worker = std::thread([&] {
            for (int i = 0; i < 5; ++i) PostMessageA(hwnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
            sent_result = SendMessageA(hwnd, WM_USER + 2, 0, 0);
            worker_done = true;
        });
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!worker_done || posted_during_box.size() < 5) return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box_open = false;
            box->done(0);
        }
    });
    closer.start(5);
    const int result = MessageBoxA(hwnd, "Waiting", "Box", MB_OK);
    worker.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sent_result, 42);
    EXPECT_EQ(answered_on, std::this_thread::get_id()) << "answered on the user-interface thread";
    EXPECT_EQ(posted_during_box, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The user-interface thread, itself in the middle of a send, waits for a worker that first needs
// its own SendMessageA answered: the wait serves it, so neither side blocks the other.
TEST_F(MessageQueueTest, SendsAreServedWhileTheUiThreadIsItselfSending) {
    const HWND label = make_top_level(kQueueClass);
    std::string label_text;
    std::atomic<bool> worker_done{false};
    answer() = [&](HWND target, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (target != hwnd || msg != WM_USER + 5) return 0;
        handled = true;
        std::thread worker([&] {
            SetWindowTextA(label, "set by the worker");
            worker_done = true;
            platform::ui_thread::wake_waiters();
        });
        const bool finished = platform::ui_thread::wait_serving([&] { return worker_done.load(); }, 5000);
        worker.join();
        char text[64];
        GetWindowTextA(label, text, sizeof text);
        label_text = text;
        return finished ? 1 : 0;
    };
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 5, 0, 0), 1);
    EXPECT_EQ(label_text, "set by the worker");
}

TEST_F(MessageQueueTest, GetMessageWakesForAWorkersPostAndServesItsSends) {
    std::thread worker([&] {
        EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 3);
        PostMessageA(hwnd, WM_USER + 9, 0, 0);
    });
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    worker.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(msg.hwnd, hwnd);
}

// Posted messages come before paints, in GetMessageA and PeekMessageA alike: a stream posted
// faster than it is handled is painted once it has drained, not once per message.
TEST_F(MessageQueueTest, PaintsWaitUntilNoPostedMessageIsWaiting) {
    ShowWindow(hwnd, SW_SHOW);
    for (const bool peek : {false, true}) {
        SCOPED_TRACE(peek ? "PeekMessageA" : "GetMessageA");
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        seen().clear();
        constexpr int kPosted = 20;
        int handled = 0;
        answer() = [&](HWND, UINT m, WPARAM, LPARAM, bool& done) -> LRESULT {
            if (m != WM_USER + 2) return 0;
            // Each one asks for a repaint, as a table taking in a row does.
            InvalidateRect(hwnd, nullptr, TRUE);
            EXPECT_EQ(count(hwnd, WM_PAINT), 0) << "message " << handled;
            ++handled;
            done = true;
            return 0;
        };
        for (int i = 0; i < kPosted; ++i) PostMessageA(hwnd, WM_USER + 2, static_cast<WPARAM>(i), 0);
        if (peek) {
            while (handled < kPosted && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        } else {
            PostQuitMessage(0);
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        }
        EXPECT_EQ(handled, kPosted);
        EXPECT_EQ(count(hwnd, WM_PAINT), 0);
        // Drained: the next look at the queue paints.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_GE(count(hwnd, WM_PAINT), 1);
        answer() = nullptr;
    }
}

} // namespace
