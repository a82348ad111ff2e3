#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

const char* kKeyClass = "CoreKeyWindow";

void press(HWND hwnd, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* w = platform::detail::window_widget(hwnd);
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

// The program's loop: the accelerator table goes to the first watched top-level window that
// contains the message's window, else to the main window.
void run_loop(HWND watched, HWND main_window, HACCEL table) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        const HWND target = IsChild(watched, msg.hwnd) ? watched : main_window;
        if (TranslateAcceleratorA(target, table, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<WPARAM> commands_to(HWND hwnd) {
    std::vector<WPARAM> out;
    for (const Seen& s : seen())
        if (s.hwnd == hwnd && s.msg == WM_COMMAND) out.push_back(s.wparam);
    return out;
}

TEST(Keyboard, TabAndShiftTabBecomeCommandsForTheWindowThatHoldsTheFocus) {
    seen().clear();
    register_class(kKeyClass);
    const HWND main_window = make_top_level(kKeyClass);
    const HWND wizard = make_top_level(kKeyClass);
    const HWND control = make_child(kKeyClass, wizard, 10, 0, 0, 50, 20);
    ShowWindow(wizard, SW_SHOW);
    const HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(100));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(100)), table);

    answer() = [&](HWND, UINT msg, WPARAM, LPARAM, bool&) -> LRESULT {
        if (msg == WM_COMMAND && commands_to(wizard).size() == 2 && commands_to(main_window).size() == 1)
            PostQuitMessage(0);
        return 0;
    };
    press(control, Qt::Key_Tab, Qt::NoModifier, "\t");
    press(control, Qt::Key_Backtab, Qt::ShiftModifier, "");
    press(wizard, Qt::Key_Tab, Qt::NoModifier, "\t");
    // The loop's way out if the commands never come; it goes with the test, so it cannot end a
    // later test's loop.
    QObject scope;
    QTimer::singleShot(3000, &scope, [] { PostQuitMessage(1); });
    run_loop(wizard, main_window, table);

    EXPECT_EQ(commands_to(wizard), (std::vector<WPARAM>{MAKEWPARAM(134, 1), MAKEWPARAM(135, 1)}));
    EXPECT_EQ(commands_to(main_window), (std::vector<WPARAM>{MAKEWPARAM(134, 1)}))
        << "a key on the top-level window itself goes to the main window";
    for (const Seen& s : seen())
        EXPECT_FALSE((s.msg == WM_KEYDOWN || s.msg == WM_CHAR) && s.wparam == VK_TAB) << "accelerator keys are not dispatched";
    EXPECT_GE(count(control, WM_KEYUP), 2) << "the releases are dispatched";
}

TEST(Keyboard, AcceleratorModifiersMustMatchExactly) {
    seen().clear();
    register_class(kKeyClass);
    const HWND top = make_top_level(kKeyClass);
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 500}, {0, 'q', 501}};
    const HACCEL table = CreateAcceleratorTableA(entries, 2);
    MSG plain_s{top, WM_KEYDOWN, 'S', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(top, table, &plain_s), 0) << "Ctrl is missing";
    MSG char_q{top, WM_CHAR, 'q', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(top, table, &char_q), 1);
    EXPECT_EQ(commands_to(top), (std::vector<WPARAM>{MAKEWPARAM(501, 1)}));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(TranslateAcceleratorA(top, table, &char_q), 0);
}

LRESULT CALLBACK plain_edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(hwnd, msg, wp, lp);
}

WNDPROC g_edit_previous = nullptr;
LRESULT CALLBACK no_x_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    seen().push_back({hwnd, msg, wp, lp});
    if (msg == WM_CHAR && wp == 'x') return 0;  // eaten: the edit never types it
    return CallWindowProcA(g_edit_previous, hwnd, msg, wp, lp);
}

// Typed keys go through the loop to the control's procedure chain and reach the Qt widget only
// through the default procedure.
TEST(Keyboard, TypedKeysReachASystemControlThroughItsProcedureChain) {
    seen().clear();
    register_class(kKeyClass);
    platform::detail::SystemClass edit_class{"CoreTestEdit", plain_edit_proc,
                                             [](HWND, const CREATESTRUCTA&, QWidget* parent) -> QWidget* {
                                                 return new QLineEdit(parent);
                                             }};
    platform::detail::register_system_class(edit_class);
    const HWND top = make_top_level(kKeyClass);
    const HWND edit = make_child("coretestedit", top, 11, 0, 0, 100, 20);
    ASSERT_NE(edit, nullptr) << "class names compare without case";
    g_edit_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(no_x_proc)));
    auto* line = qobject_cast<QLineEdit*>(platform::detail::window_widget(edit));
    ASSERT_NE(line, nullptr);

    press(edit, Qt::Key_A, Qt::NoModifier, "a");
    press(edit, Qt::Key_X, Qt::NoModifier, "x");
    press(edit, Qt::Key_B, Qt::NoModifier, "b");
    press(edit, Qt::Key_Left, Qt::NoModifier, "");
    press(edit, Qt::Key_C, Qt::NoModifier, "c");
    ASSERT_TRUE(pump_until([&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return line->text().size() >= 3;
    }));
    EXPECT_EQ(line->text(), "acb") << "x eaten by the subclass, Left moved the cursor";
    std::vector<std::pair<UINT, WPARAM>> first;
    for (const Seen& s : seen())
        if (s.hwnd == edit && (s.msg == WM_KEYDOWN || s.msg == WM_CHAR) && first.size() < 2) first.emplace_back(s.msg, s.wparam);
    EXPECT_EQ(first, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}));

    // A character the program sends itself types too.
    SendMessageA(edit, WM_CHAR, 'z', 0);
    EXPECT_EQ(line->text(), "aczb");
}

} // namespace
