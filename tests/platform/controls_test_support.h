// Shared fixture of the basic control tests: a parent window that records the notifications
// its controls send, mouse clicks on a control's widget and pixels of a rendered window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

#include "platform/platform.h"
#include "platform/win/controls_basic.h"
#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

namespace controls_test {

// One shape for both kinds of message: a WM_COMMAND entry is unpacked from wParam and lParam, a
// WM_NOTIFY entry from the NMHDR.
struct Notification {
    HWND control;
    int id;
    int code;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list of seen messages is shared beyond this fixture, so what an earlier test left in
        // it is dropped first.
        window_test::seen().clear();
        window_test::answer() = [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) -> LRESULT {
            // top is still null while the parent is being created, so messages from that time are
            // not recorded either.
            if (hwnd != top) return 0;
            // The low word of wParam is the control's id and the high word its code. Going through
            // short keeps the sign: 0xFFFE is recorded as -2, not 65534.
            if (msg == WM_COMMAND)
                commands.push_back({reinterpret_cast<HWND>(lp), LOWORD(wp), static_cast<int>(static_cast<short>(HIWORD(wp)))});
            if (msg == WM_NOTIFY) {
                const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
                notifications.push_back({hdr->hwndFrom, static_cast<int>(hdr->idFrom), static_cast<int>(hdr->code)});
            }
            // Recording comes first, so a test's own parent_answer can handle a message without
            // hiding it from commands or notifications.
            if (parent_answer) return parent_answer(hwnd, msg, wp, lp, handled);
            return 0;
        };
        window_test::register_class("ControlsTestParent");
        top = window_test::make_top_level("ControlsTestParent", WS_POPUP, 0, 0, 420, 300);
        ShowWindow(top, SW_SHOW);
    }

    void TearDown() override {
        // The window goes before the handler, so messages sent during destruction still find it;
        // the handler captures this and must not outlive the fixture.
        DestroyWindow(top);
        window_test::answer() = nullptr;
    }

    // For a child window the menu argument carries the control id, which is why id is widened to
    // pointer size and passed as an HMENU.
    HWND make(const char* cls, DWORD style, int id, int x, int y, int w, int h, const char* text = "",
              DWORD ex_style = 0) {
        return CreateWindowExA(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    }

    // The notification codes a control sent its parent by WM_COMMAND.
    std::vector<int> commands_from(HWND control) const {
        std::vector<int> codes;
        for (const Notification& n : commands)
            if (n.control == control) codes.push_back(n.code);
        return codes;
    }

    // Delivers the events straight to the widget, so the result does not depend on where the real
    // pointer is. It returns void because ASSERT_NE needs that, and it leaves queued messages to
    // pump_messages().
    static void click(HWND control, QPoint at, bool twice = false) {
        QWidget* w = platform::detail::window_widget(control);
        ASSERT_NE(w, nullptr);
        const QPoint global = w->mapToGlobal(at);
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(global), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
        if (twice) {
            // Follows Qt's order for a double click: press, release, double click, release. The
            // second press is replaced by the DblClick event.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(global), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &dbl);
            QCoreApplication::sendEvent(w, &up);
        }
    }

    // Runs the key messages the layer queued from Qt key events.
    static void pump_messages() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // Gives a control the focus and forgets the notifications that brings.
    void focus(HWND control) {
        SetFocus(control);
        pump_messages();
        // Empties the WM_COMMAND record; WM_NOTIFY entries stay in notifications.
        commands.clear();
    }

    // Sends to the given control whether or not it has the focus. Both events are in before the
    // pump runs, so the messages made from them are handled by the time this returns.
    static void key(HWND control, Qt::Key k, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(platform::detail::window_widget(control), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(platform::detail::window_widget(control), &release);
        pump_messages();
    }

    // The whole top-level window as rendered, and the pixel of a control's client point in it.
    QImage render() const {
        // The folder is deleted on return, which is harmless as QImage has read the pixels into
        // memory by then.
        QTemporaryDir dir;
        const std::string path = dir.filePath("controls.png").toStdString();
        EXPECT_TRUE(platform::render_window_png(top, path));
        return QImage(QString::fromStdString(path));
    }

    // The fixture places top at 0, 0 without a caption, so screen coordinates can index the
    // rendered image directly.
    static QRgb pixel(const QImage& image, HWND control, int x, int y) {
        POINT p{x, y};
        ClientToScreen(control, &p);
        // Drops the alpha byte, so opaque red 0xFFC80000 compares equal to 0xC80000.
        return image.pixel(p.x, p.y) & 0xFFFFFF;
    }

    HWND top = nullptr;
    std::vector<Notification> commands;
    std::vector<Notification> notifications;
    window_test::Answer parent_answer;
};

// Texts are cut at 511 characters, which leaves room for the terminating zero.
inline std::string window_text(HWND hwnd) {
    char buffer[512] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

} // namespace controls_test
