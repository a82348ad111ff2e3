/*
 * Opens modal and modeless dialogs from templates in memory and checks what their procedure, owner
 * and caller observe. A test puts a lambda into run().on, and test_dialog_proc, the plain function
 * given to the dialog calls, forwards messages to it. Work that needs the dialog fully open is put
 * off: the handler posts WM_APP from WM_INITDIALOG and carries on when the dialog's loop delivers
 * it. Results go into locals captured by reference and are asserted after the blocking call
 * returns, so a modal handler has to reach EndDialog or the test never gets that far.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

#include "platform/win/system_class.h"
#include "platform/win/window_internal.h"
#include "resources/dialog_templates.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/desktop_input.h"
#include "tests/support/drawn_colours.h"

using namespace window_test;

namespace {

// A control class of the test's own, so the dialog machinery is tried apart from the real controls.
constexpr const char* kControl = "DialogTestControl";

// WS_TABSTOP is what lets Tab stop at an item; the label in kItems leaves it out, so the keyboard
// tests can check that it is passed over.
constexpr DWORD kTabStop = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Positions and sizes are in dialog units, not pixels. WS_GROUP starts a group that runs to the
// next item carrying it, so 101, the label and 102 form one group and 103 is alone in the next.
// The tests rely on these ids, this order and the rectangle of 102.
constexpr resources::DialogItemTemplate kItems[] = {
    {kControl, "first", 101, kTabStop | WS_GROUP, 0, 10, 10, 60, 12, 0},
    {kControl, "label", -1, WS_CHILD | WS_VISIBLE, 0, 10, 26, 60, 8, 0},
    {kControl, "second", 102, kTabStop, 0, 10, 40, 60, 12, 0},
    {kControl, "third", 103, kTabStop | WS_GROUP, 0, 80, 40, 60, 12, 0},
};

// The client area is 160 by 70 dialog units. The style lacks WS_VISIBLE, so the modeless test
// shows the dialog itself.
constexpr resources::DialogTemplate kDialog{
    900, "Test Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "MS Shell Dlg", 8,
    20, 20, 160, 70, kItems};

// A dialog procedure is a bare function pointer and cannot capture anything, so the current test's
// handler is kept here for test_dialog_proc to find.
struct Run {
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> on;
};

Run& run() {
    static Run r;
    return r;
}

// With no handler set it answers FALSE, which leaves the message to the dialog's default handling.
INT_PTR CALLBACK test_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    return run().on ? run().on(dialog, msg, wparam, lparam) : FALSE;
}

class DialogBox : public ::testing::Test {
protected:
    // The class has to be registered before a template naming it is used. The handler is cleared
    // here and again in TearDown because it refers to locals of a test that has ended.
    void SetUp() override {
        register_class(kControl);
        run().on = nullptr;
    }
    void TearDown() override { run().on = nullptr; }
};

TEST_F(DialogBox, ModalDialogGetsItsParameterSetsItemsAndEndsWithItsResult) {
    register_class("DialogTestOwner");
    const HWND owner = make_top_level("DialogTestOwner");
    ShowWindow(owner, SW_SHOW);
    HWND focus_at_init = nullptr;
    LPARAM got = 0;
    BOOL owner_enabled_inside = TRUE;
    std::string read_back;
    UINT number = 0;
    BOOL translated = FALSE;
    run().on = [&](HWND d, UINT msg, WPARAM wparam, LPARAM lparam) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            got = lparam;
            // In WM_INITDIALOG wParam is the control that is about to get the focus.
            focus_at_init = reinterpret_cast<HWND>(wparam);
            SetDlgItemTextA(d, 102, "changed");
            // The value travels as unsigned, and TRUE marks it as signed, so the item's text
            // becomes -42 and not 4294967254. The read below passes TRUE as well, to accept the
            // minus sign.
            SetDlgItemInt(d, 103, static_cast<UINT>(-42), TRUE);
            // Posted, not sent, so the second half runs from the dialog's own loop, when the
            // owner's state is the one that holds during the dialog.
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_APP) {
            owner_enabled_inside = IsWindowEnabled(owner);
            char text[32];
            GetDlgItemTextA(d, 102, text, sizeof text);
            read_back = text;
            number = GetDlgItemInt(d, 103, &translated, TRUE);
            // EndDialog marks the dialog as finished and sets the result; the rest of the handler
            // still runs before DialogBoxIndirectParamA returns 77.
            EndDialog(d, 77);
            return TRUE;
        }
        return FALSE;
    };
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &kDialog, owner, test_dialog_proc, 1234);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(got, 1234);
    EXPECT_EQ(GetDlgCtrlID(focus_at_init), 0) << "the dialog is gone, and its first tab stop with it";
    EXPECT_FALSE(owner_enabled_inside) << "the owner is disabled while the dialog is open";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "and enabled again afterwards";
    EXPECT_EQ(read_back, "changed");
    EXPECT_TRUE(translated);
    EXPECT_EQ(static_cast<int>(number), -42);
}

TEST_F(DialogBox, ItemsArePlacedInDialogUnitsOfTheTemplateFont) {
    // mapped starts as the template entry of item 102, with its width and height put in right and
    // bottom. MapDialogRect scales the four fields separately, so they come back as x, y, width
    // and height in pixels. whole does the same for the template's own size.
    RECT item{}, mapped{10, 40, 60, 12}, client{}, whole{0, 0, 160, 70};
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg != WM_INITDIALOG) return FALSE;
        const HWND second = GetDlgItem(d, 102);
        GetWindowRect(second, &item);
        // GetWindowRect gives screen coordinates. Treating the RECT as two points turns both
        // corners into client coordinates of the dialog, the system the template positions use.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&item), 2);
        MapDialogRect(d, &mapped);
        MapDialogRect(d, &whole);
        GetClientRect(d, &client);
        // Ending the dialog inside WM_INITDIALOG is allowed: everything was measured above and no
        // later message is needed.
        EndDialog(d, 0);
        return TRUE;
    };
    ASSERT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0), 0);
    EXPECT_EQ(item.left, mapped.left);
    EXPECT_EQ(item.top, mapped.top);
    EXPECT_EQ(item.right - item.left, mapped.right) << "widths convert on their own";
    EXPECT_EQ(item.bottom - item.top, mapped.bottom);
    // An 8-point face: a few pixels per unit, the client as large as the template says.
    const LONG units = GetDialogBaseUnits();
    // A horizontal dialog unit is a quarter of the base width. With a base width of 6 pixels, 60
    // units become 60 * 6 / 4 = 90 pixels.
    EXPECT_GT(LOWORD(units), 3);
    EXPECT_GT(mapped.right, 60) << "60 units wide is more than 60 pixels";
    EXPECT_EQ(client.right, whole.right) << "the client area is the template's size";
    EXPECT_EQ(client.bottom, whole.bottom);
}

TEST_F(DialogBox, MessageResultAndCloseBecomeCancel) {
    LRESULT answered = 0;
    WPARAM command = 0;
    run().on = [&](HWND d, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        switch (msg) {
        case WM_INITDIALOG: PostMessageA(d, WM_APP, 0, 0); return TRUE;
        // What a dialog procedure returns says just whether it handled the message. The value for
        // the sender goes through DWLP_MSGRESULT, so the SendMessageA below yields 555 and not
        // TRUE.
        case WM_APP + 1: SetWindowLongPtrA(d, DWLP_MSGRESULT, 555); return TRUE;
        case WM_APP:
            answered = SendMessageA(d, WM_APP + 1, 0, 0);
            // The handler has no case for WM_CLOSE and answers FALSE, so default handling takes
            // over and turns it into a WM_COMMAND with IDCANCEL, which ends the dialog through the
            // case below.
            SendMessageA(d, WM_CLOSE, 0, 0);
            return TRUE;
        case WM_COMMAND:
            command = wparam;
            EndDialog(d, LOWORD(wparam));
            return TRUE;
        default: return FALSE;
        }
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0), IDCANCEL);
    EXPECT_EQ(answered, 555) << "a handled message answers with DWLP_MSGRESULT";
    EXPECT_EQ(LOWORD(command), IDCANCEL);
}

// Here the dialog is opened by a worker while the test's own thread pumps messages. The worker
// blocks until the dialog ends, yet the procedure must run on the pumping thread.
TEST_F(DialogBox, WorkerThreadGetsTheResultWhileTheUserInterfaceThreadServes) {
    std::thread::id proc_thread;
    std::atomic<INT_PTR> result{0};
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Written on the thread that runs the procedure, and read after the dialog has ended
            // and the worker was joined.
            proc_thread = std::this_thread::get_id();
            // A worker ends the dialog from outside, as a progress dialog's work routine does.
            std::thread([d] { PostMessageA(d, WM_APP, 0, 0); }).detach();
            return TRUE;
        }
        if (msg == WM_APP) EndDialog(d, 9);
        return FALSE;
    };
    std::thread worker([&] {
        result = DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0);
        // The loop below stops when GetMessageA returns 0, which this quit message brings about.
        // It comes after result is stored, so the loop cannot end before the dialog has.
        PostQuitMessage(0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    // Joining before the loop would deadlock: the worker waits for a dialog that needs this thread
    // to pump its messages.
    worker.join();
    EXPECT_EQ(result.load(), 9);
    EXPECT_EQ(proc_thread, std::this_thread::get_id()) << "the dialog runs on the user-interface thread";
}

TEST_F(DialogBox, PostedMessagesReachOtherWindowsWhileTheDialogIsOpen) {
    // The counts below are taken from this shared list, so it has to start empty.
    seen().clear();
    register_class("DialogTestOther");
    const HWND other = make_top_level("DialogTestOther");
    PostMessageA(other, WM_APP + 5, 1, 0);  // before the dialog opens
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // The second message comes from another thread once the dialog is open, so just the
            // dialog's own loop can deliver it to the other window.
            std::thread([other] { PostMessageA(other, WM_APP + 5, 2, 0); }).detach();
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_APP) {
            // Checks again by posting WM_APP to itself until both messages are counted. Each round
            // goes back through the dialog's loop, which gives the other window its turn; waiting
            // inside the handler would block that.
            if (count(other, WM_APP + 5) == 2) EndDialog(d, 1);
            else PostMessageA(d, WM_APP, 0, 0);
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0), 1);
    EXPECT_EQ(count(other, WM_APP + 5), 2);
}

// The owner is disabled while the dialog runs, but the dialog's own buttons still click; one
// the template disables stays disabled.
TEST_F(DialogBox, AModalDialogOverADisabledOwnerStillTakesClicks) {
    // The second button is disabled by its template style, so clicking it must send no WM_COMMAND.
    static constexpr resources::DialogItemTemplate kButtons[] = {
        {"Button", "OK", IDOK, kTabStop | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14, 0},
        {"Button", "Off", 104, kTabStop | WS_DISABLED, 0, 70, 10, 50, 14, 0},
    };
    static constexpr resources::DialogTemplate kWithButtons{
        901, "Buttons", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, "MS Shell Dlg", 8,
        20, 20, 140, 40, kButtons};
    register_class("DialogTestOwner");
    const HWND owner = make_top_level("DialogTestOwner");
    ShowWindow(owner, SW_SHOW);
    std::vector<int> commands;
    run().on = [&](HWND d, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_COMMAND) commands.push_back(LOWORD(wparam));
        // EndDialog is called for IDOK alone, so a command from button 104 would be recorded in
        // commands and fail the comparison below.
        if (msg == WM_COMMAND && LOWORD(wparam) == IDOK) EndDialog(d, IDOK);
        if (msg == WM_APP) {
            // BM_CLICK is sent, not posted, so a WM_COMMAND it causes has reached commands before
            // the next line runs.
            SendMessageA(GetDlgItem(d, 104), BM_CLICK, 0, 0);
            SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
            // A way out for the failing case: with no command at all the dialog would stay open
            // and the test would hang. It ends with 99 instead, which the result check reports.
            if (commands.empty()) EndDialog(d, 99);  // the click went nowhere
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kWithButtons, owner, test_dialog_proc, 0), IDOK);
    EXPECT_EQ(commands, std::vector<int>{IDOK});
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// While a modal dialog runs, its owner takes no input: its close box, the desktop's close and a
// click in it do nothing, so the dialog cannot be left over a window that went away. After the
// dialog the close box works again.
TEST_F(DialogBox, TheOwnerOfAModalDialogCannotBeClosedOrClickedWhileItRuns) {
    register_class("DialogTestOwner");
    const HWND owner = make_top_level("DialogTestOwner");
    ShowWindow(owner, SW_SHOW);
    QWidget* widget = platform::detail::window_widget(owner);
    // The rectangle is in the coordinates of the owner's widget, so its centre can be used
    // directly as a mouse position.
    const QRect box = platform::detail::close_box(*platform::detail::find_window(owner));
    ASSERT_FALSE(box.isEmpty());
    // The buttons argument is the state after the event: the left button is down after a press and
    // up after a release.
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    };
    auto click_close_box = [&] {
        mouse(QEvent::MouseButtonPress, box.center());
        mouse(QEvent::MouseButtonRelease, box.center());
    };
    // Marking WM_CLOSE as handled keeps the default handling from destroying the owner, so the
    // same window can be tried again after the dialog.
    answer() = [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == WM_CLOSE;  // counted, never destroys
        return 0;
    };
    // Cleared after the owner was created and shown, so the counts cover just what happens from
    // here on.
    seen().clear();
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_APP) {
            click_close_box();
            // Stands for a close request from the desktop, which reaches the widget as a close
            // event and not as a click on the close box.
            QCloseEvent desktop_close;
            QCoreApplication::sendEvent(widget, &desktop_close);
            mouse(QEvent::MouseButtonPress, QPoint(200, 150));
            mouse(QEvent::MouseButtonRelease, QPoint(200, 150));
            // The three attempts take place in one message while the dialog is still open, before
            // anything enables the owner again.
            EndDialog(d, IDOK);
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, owner, test_dialog_proc, 0), IDOK);
    EXPECT_EQ(count(owner, WM_SYSCOMMAND), 0);
    EXPECT_EQ(count(owner, WM_CLOSE), 0);
    EXPECT_EQ(count(owner, WM_LBUTTONDOWN), 0);
    EXPECT_TRUE(IsWindow(owner));
    // The control case: the same click now closes. It shows that the position does hit the close
    // box, so the zero counts above come from the dialog and not from a miss.
    click_close_box();
    EXPECT_EQ(count(owner, WM_CLOSE), 1);
    answer() = nullptr;
    DestroyWindow(owner);
}

// No loop runs here. The test builds key messages by hand and passes them to IsDialogMessageA, as
// a program's main loop would do for a modeless dialog.
TEST_F(DialogBox, ModelessDialogTakesKeysThroughIsDialogMessage) {
    const HWND d = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    // Sets a known starting point, since the steps below are relative to the focused control.
    SetFocus(GetDlgItem(d, 101));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
    MSG tab{GetDlgItem(d, 101), WM_KEYDOWN, VK_TAB, 0, 0, POINT{}};
    EXPECT_TRUE(IsDialogMessageA(d, &tab));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
    // The message is addressed to no window, neither the dialog nor one of its children, so it
    // must be left to the caller.
    MSG elsewhere{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, POINT{}};
    EXPECT_FALSE(IsDialogMessageA(d, &elsewhere));
    // Arrows stay inside the WS_GROUP run: 101 and 102 (the label is passed over), never 103.
    MSG down{GetDlgItem(d, 102), WM_KEYDOWN, VK_DOWN, 0, 0, POINT{}};
    // Down from 102 would come to 103, but that item starts a new group, so the move wraps to the
    // start of its own group, 101.
    EXPECT_TRUE(IsDialogMessageA(d, &down));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
    EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, 103), FALSE), GetDlgItem(d, 103)) << "a group of one";
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    DestroyWindow(d);
}

// The first tab stop is found once the procedure has set the dialog up: one it hid (a Close shown
// only at the end) never takes the keys, where a space would press it unseen.
TEST_F(DialogBox, TheFirstShownTabStopTakesTheKeysAfterWmInitDialog) {
    int focus_inside = 0;
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Returning TRUE from WM_INITDIALOG leaves the choice of focus to the dialog. With 101
            // hidden and the label no tab stop, 102 is the first that qualifies.
            ShowWindow(GetDlgItem(d, 101), SW_HIDE);
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_APP) {
            // Read from the posted message because the default focus is set after WM_INITDIALOG
            // has returned.
            focus_inside = GetDlgCtrlID(GetFocus());
            EndDialog(d, IDOK);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0), IDOK);
    EXPECT_EQ(focus_inside, 102);
}

// Failure is reported as -1, in two cases: a resource id with no template behind it, and a
// template one of whose items names an unregistered class. The second must fail as a whole and not
// open without the item.
TEST_F(DialogBox, UnknownTemplateOrControlClassFails) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(31999), nullptr, test_dialog_proc, 0), -1);
    static constexpr resources::DialogItemTemplate bad_items[] = {{"NoSuchClass", "", 5, kTabStop, 0, 1, 1, 5, 5, 0}};
    static constexpr resources::DialogTemplate bad{901, "Bad", WS_POPUP | DS_SETFONT, 0, "MS Shell Dlg", 8, 0, 0, 50, 50, bad_items};
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &bad, nullptr, test_dialog_proc, 0), -1);
}

} // namespace

namespace {

// Posts the events instead of sending them, so the keys are handled after the calling procedure
// has returned. Qt takes ownership of posted events, which is why they are made with new and not
// deleted here. A window without a widget is skipped.
void press(HWND hwnd, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = platform::detail::window_widget(hwnd);
    if (!w) return;
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods));
}

TEST_F(DialogBox, KeysMoveAmongTabStopsAndPressEnterAndEscape) {
    // One entry is added for each step, taken before that step's keys are pressed, so an entry
    // shows the effect of the step before it.
    std::vector<int> focus_ids;
    std::vector<WPARAM> commands;
    run().on = [&](HWND d, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        // Notes the focus, presses the keys, then looks again once they are handled.
        const auto step = [&](UINT next, std::initializer_list<std::pair<int, Qt::KeyboardModifiers>> keys) {
            focus_ids.push_back(GetDlgCtrlID(GetFocus()));
            if (!GetFocus()) EndDialog(d, -2);  // nothing to press keys in
            // The keys of a step are posted together before one of them is handled, so they go to
            // the control that has the focus now.
            for (const auto& [key, mods] : keys) press(GetFocus(), key, mods);
            // The zero timer fires once the event loop is back in control, so the next step's
            // message is queued behind the keys pressed here.
            QTimer::singleShot(0, [d, next] { PostMessageA(d, next, 0, 0); });
        };
        switch (msg) {
        case WM_INITDIALOG: PostMessageA(d, WM_APP, 0, 0); return TRUE;
        case WM_APP:
            step(WM_APP + 1, {{Qt::Key_Tab, Qt::NoModifier}});
            return TRUE;
        case WM_APP + 1:
            step(WM_APP + 2, {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}});
            return TRUE;
        case WM_APP + 2:
            // WM_NULL means there is no further step: Enter yields a command that leaves the
            // dialog open, and Escape then ends it.
            step(WM_NULL, {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}});
            return TRUE;
        case WM_COMMAND:
            commands.push_back(wparam);
            // The command for Enter is recorded without closing; otherwise Escape would have no
            // dialog left to act on.
            if (LOWORD(wparam) == IDCANCEL) EndDialog(d, 3);
            return TRUE;
        default: return FALSE;
        }
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, test_dialog_proc, 0), 3);
    // 101 first; Tab passes the label to 102; Shift+Tab twice wraps back past 101 to 103.
    EXPECT_EQ(focus_ids, (std::vector<int>{101, 102, 103}));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(LOWORD(commands[0]), IDOK) << "Enter with no default button presses OK";
    EXPECT_EQ(LOWORD(commands[1]), IDCANCEL);
}

// A modal dialog's push button that Tab gives the keys to shows the focus mark, as it does in a
// plain window: the dialog's own handling of Tab counts as the keyboard used.
TEST_F(DialogBox, TheButtonTabReachesShowsTheFocusMark) {
    static constexpr resources::DialogItemTemplate buttons[] = {
        {"Button", "Settings", 104, kTabStop | WS_GROUP, 0, 10, 10, 50, 14, 0},
        {"Button", "OK", IDOK, kTabStop | BS_DEFPUSHBUTTON, 0, 70, 10, 50, 14, 0},
    };
    static constexpr resources::DialogTemplate dialog{
        901, "Marks", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "MS Shell Dlg", 8,
        20, 20, 140, 40, buttons};
    QTemporaryDir dir;
    // -1 means not measured, so the check at the end fails if the drawing step was never reached.
    int focused = 0, dots_after = -1;
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        const auto drawn = [&](const char* name) { return drawn_colours::draw(d, dir.filePath(name).toStdString()); };
        switch (msg) {
        case WM_INITDIALOG: PostMessageA(d, WM_APP, 0, 0); return TRUE;
        case WM_APP:
            // The focus starts on Settings, the first tab stop, so one Tab brings it to OK.
            press(GetFocus(), Qt::Key_Tab);
            QTimer::singleShot(0, [d] { PostMessageA(d, WM_APP + 1, 0, 0); });
            return TRUE;
        case WM_APP + 1: {
            focused = GetDlgCtrlID(GetFocus());
            // Has to be drawn before SetFocus moves the keys away, as this is the picture that
            // should hold the mark.
            const QImage after = drawn("after.png");
            // The picture with the keys elsewhere: the first button took them at the start.
            SetFocus(GetDlgItem(d, 104));
            const QImage elsewhere = drawn("elsewhere.png");
            // Counts pixels that are dark with the focus on OK but not with it elsewhere. The area
            // is drawn in by 2 pixels on every side, which leaves the button's outermost edge out
            // of the count.
            dots_after = drawn_colours::dark_pixels_added(elsewhere, after, drawn_colours::place(d, GetDlgItem(d, IDOK), 2));
            EndDialog(d, 1);
            return TRUE;
        }
        default: return FALSE;
        }
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &dialog, nullptr, test_dialog_proc, 0), 1);
    EXPECT_EQ(focused, IDOK);
    EXPECT_GE(dots_after, 40) << "a dotted frame round the button's face";
}

// ---- Radio groups ----

constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
// The ids start at 201, which keeps them apart from IDOK and IDCANCEL and leaves 0 free to mean
// that no button is checked.
enum { kLow = 201, kMiddle = 202, kHigh = 203, kNameLabel = 204, kName = 205, kOn = 206, kOff = 207 };

// Two radio groups as the program's templates lay them out: only the first button of each is a
// tab stop, and the first group runs on over the next row's label.
constexpr resources::DialogItemTemplate kRadioItems[] = {
    {"Button", "5% limit", kLow, kRadio | WS_TABSTOP | WS_GROUP, 0, 10, 8, 100, 10, 0},
    {"Button", "10% limit", kMiddle, kRadio, 0, 10, 20, 100, 10, 0},
    {"Button", "20% limit", kHigh, kRadio, 0, 10, 32, 100, 10, 0},
    {"Static", "Name:", kNameLabel, WS_CHILD | WS_VISIBLE, 0, 10, 48, 30, 8, 0},
    {"Edit", "", kName, kTabStop | WS_BORDER | WS_GROUP, 0, 45, 46, 80, 12, 0},
    {"Button", "On", kOn, kRadio | WS_TABSTOP | WS_GROUP, 0, 10, 64, 40, 10, 0},
    {"Button", "Off", kOff, kRadio, 0, 60, 64, 40, 10, 0},
    {"Button", "OK", IDOK, kTabStop | WS_GROUP | BS_DEFPUSHBUTTON, 0, 40, 80, 50, 14, 0},
    {"Button", "Cancel", IDCANCEL, kTabStop, 0, 100, 80, 50, 14, 0},
};

// Uses the nine items above; their order in the array is the order in which Tab and the arrows go
// through them.
constexpr resources::DialogTemplate kRadioDialog{
    902, "Limits", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "MS Shell Dlg", 8,
    20, 20, 160, 100, kRadioItems};

// Returns the first checked id in the order given, or 0 if there is none. It would not notice a
// second checked button in the same group.
int checked_of(HWND d, std::initializer_list<int> group) {
    for (int id : group)
        if (IsDlgButtonChecked(d, id) == BST_CHECKED) return id;
    return 0;
}

// One key press and the complete state expected after it, so a key that changes the wrong group is
// caught as well.
struct KeyStep {
    const char* what;
    Qt::Key key;  // Qt::Key_unknown: no key, the dialog as it opened
    Qt::KeyboardModifiers modifiers;
    int focus, limit, output;  // where the keys are and the checked button of each group (0: none)
};

// Keys alone, as the engineer uses the dialog: Tab and Shift+Tab enter the first group at its
// checked button, whichever button carries the tab stop, so a space never changes the choice; the
// arrows move the choice within the group and pass over its label; a group with no checked button
// is entered at its tab stop. The button that holds the keys is marked.
TEST_F(DialogBox, KeysEnterARadioGroupAtItsCheckedButtonAndArrowsMoveTheChoice) {
    // The rows build on one another: each starts from the state the row before it left. For
    // example, Down from kMiddle checks kHigh; the next Down passes kNameLabel, meets the group
    // start at kName and wraps to kLow; Up from there wraps back to kHigh. Inserting or moving a
    // row changes what the later ones must expect.
    const KeyStep steps[] = {
        {"opening", Qt::Key_unknown, Qt::NoModifier, kMiddle, kMiddle, 0},
        {"Tab leaves the group", Qt::Key_Tab, Qt::NoModifier, kName, kMiddle, 0},
        {"Shift+Tab comes back to the checked button", Qt::Key_Backtab, Qt::ShiftModifier, kMiddle, kMiddle, 0},
        {"a space keeps the choice", Qt::Key_Space, Qt::NoModifier, kMiddle, kMiddle, 0},
        {"Down moves the choice", Qt::Key_Down, Qt::NoModifier, kHigh, kHigh, 0},
        {"Down passes the label and wraps", Qt::Key_Down, Qt::NoModifier, kLow, kLow, 0},
        {"Up wraps back over the label", Qt::Key_Up, Qt::NoModifier, kHigh, kHigh, 0},
        {"Tab to the name", Qt::Key_Tab, Qt::NoModifier, kName, kHigh, 0},
        {"Tab into a group with none checked", Qt::Key_Tab, Qt::NoModifier, kOn, kHigh, 0},
        {"Right checks the next button", Qt::Key_Right, Qt::NoModifier, kOff, kHigh, kOff},
        {"Tab to OK", Qt::Key_Tab, Qt::NoModifier, IDOK, kHigh, kOff},
        {"Tab to Cancel", Qt::Key_Tab, Qt::NoModifier, IDCANCEL, kHigh, kOff},
        {"Tab wraps round to the checked button", Qt::Key_Tab, Qt::NoModifier, kHigh, kHigh, kOff},
        {"Shift+Tab wraps back to Cancel", Qt::Key_Backtab, Qt::ShiftModifier, IDCANCEL, kHigh, kOff},
        {"Shift+Tab to OK", Qt::Key_Backtab, Qt::ShiftModifier, IDOK, kHigh, kOff},
        {"Shift+Tab enters the second group at its checked button", Qt::Key_Backtab, Qt::ShiftModifier, kOff, kHigh, kOff},
    };
    QTemporaryDir dir;
    // Both start at -1 for not measured. If the drawing step is never reached, neither check at
    // the end can pass by accident.
    int mark_on_checked = -1, mark_on_tab_stop = -1;
    run().on = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // The tab stop is on kLow, so checking kMiddle makes the two differ. The first row
            // then shows that the dialog opens on the checked button.
            CheckDlgButton(d, kMiddle, BST_CHECKED);
            PostMessageA(d, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg != WM_APP) return FALSE;
        // The keys are typed through the desktop and not sent to a widget, so typing has to wait
        // until the dialog holds the keyboard.
        EXPECT_TRUE(desktop_input::wait_until_keys_reach(d));
        QImage on_cancel;
        // The whole table runs inside this one message, and the state is read straight after
        // type_key, so a key must have taken its full effect by the time that call returns.
        for (const KeyStep& step : steps) {
            SCOPED_TRACE(step.what);
            // A space is a character key and is typed with its text; the other keys carry none.
            if (step.key == Qt::Key_Space) desktop_input::type_key(step.key, QStringLiteral(" "));
            else if (step.key != Qt::Key_unknown) desktop_input::type_key(step.key, QString(), step.modifiers);
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), step.focus);
            EXPECT_EQ(desktop_input::keys_go_to(), GetFocus()) << "the keys go where GetFocus says";
            EXPECT_EQ(checked_of(d, {kLow, kMiddle, kHigh}), step.limit);
            EXPECT_EQ(checked_of(d, {kOn, kOff}), step.output);
            // The same choices drawn with the keys on Cancel, then on the checked button.
            const std::string picture = dir.filePath(QString::number(&step - steps) + ".png").toStdString();
            // Kept from the first visit to Cancel, when kHigh and kOff are checked. It is the
            // picture without a mark on the radio buttons.
            if (step.focus == IDCANCEL && on_cancel.isNull()) on_cancel = drawn_colours::draw(d, picture);
            // Rows that reach kHigh earlier are passed over while on_cancel is still null. The row
            // that counts is the wrap from Cancel, where the checked buttons are the same as in
            // that picture, so within the radio buttons the focus mark is what can differ.
            if (step.focus == kHigh && !on_cancel.isNull() && mark_on_checked < 0) {
                const QImage marked = drawn_colours::draw(d, "radio_group_focus_mark.png");
                mark_on_checked = drawn_colours::dark_pixels_added(on_cancel, marked, drawn_colours::place(d, GetDlgItem(d, kHigh)));
                // kLow carries the group's tab stop but neither the check nor the focus, so no
                // dark pixel may appear on it.
                mark_on_tab_stop = drawn_colours::dark_pixels_added(on_cancel, marked, drawn_colours::place(d, GetDlgItem(d, kLow)));
            }
        }
        EndDialog(d, IDOK);
        return TRUE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kRadioDialog, nullptr, test_dialog_proc, 0), IDOK);
    EXPECT_GE(mark_on_checked, 20) << "a dotted frame round the checked button's caption";
    EXPECT_EQ(mark_on_tab_stop, 0) << "none round the group's tab stop";
}

} // namespace
