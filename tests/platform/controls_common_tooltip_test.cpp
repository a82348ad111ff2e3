/*
 * Registers two child windows as tools of one balloon tooltip and checks the texts it stores, the
 * delays it keeps and when it appears. A tool is identified by the pair of owner window and tool
 * handle, so a later query, update or delete has to fill in the same hwnd and uId as add() did.
 * The tip is brought up in two ways: by a Qt help event, which shows it at once, and by a mouse
 * move, which shows it after the initial delay.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>

#include <string>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_class("TooltipTestParent");
        top = make_top_level("TooltipTestParent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
        control = make_child("TooltipTestParent", top, 18005, 10, 10, 100, 30);
        other = make_child("TooltipTestParent", top, 18006, 10, 60, 100, 30);
        // The tip is a popup owned by top, so destroying top in TearDown is relied on to remove it
        // along with the two children.
        tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_BALLOON, 0, 0, 0, 0, top, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override { DestroyWindow(top); }

    BOOL add(HWND tool, const char* text) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        // TTF_IDISHWND says that uId is a window handle and not a number, and TTF_SUBCLASS lets
        // the tooltip watch that window's mouse messages itself, with no relaying by the parent.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = top;
        ti.uId = reinterpret_cast<UINT_PTR>(tool);
        ti.lpszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    }

    // The stored text, or "<none>" when the tool is unknown.
    std::string stored(HWND tool) {
        // The tooltip writes the text into this buffer, so it must be large enough for the longest
        // text a test stores; the longest here is well under 256 characters.
        char buffer[256] = {};
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = top;
        ti.uId = reinterpret_cast<UINT_PTR>(tool);
        ti.lpszText = buffer;
        if (!SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) return "<none>";
        // ti.uFlags was zero going in, so this shows that the flags given in add() were stored and
        // handed back.
        EXPECT_EQ(ti.uFlags, static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
        return buffer;
    }

    // Stands in for the pointer having rested long enough: Qt sends a ToolTip event at that
    // moment, so no delay has to run.
    void rest_over(HWND tool) {
        QWidget* w = platform::detail::window_widget(tool);
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(w, &e);
    }

    // Works as long as the tooltip's widget is a QLabel, and reads what is displayed, not what is
    // stored for the tool.
    QString shown_text() { return dynamic_cast<QLabel*>(platform::detail::window_widget(tip))->text(); }

    HWND top = nullptr, control = nullptr, other = nullptr, tip = nullptr;
};

TEST_F(TooltipTest, ToolsKeepTheirTextsUntilUpdatedOrDeleted) {
    ASSERT_TRUE(add(control, "Phase 2 and Phase 3 are not required to perform a waveform anaylsis test"));
    ASSERT_TRUE(add(other, "Other"));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(stored(control), "Phase 2 and Phase 3 are not required to perform a waveform anaylsis test");
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = top;
    ti.uId = reinterpret_cast<UINT_PTR>(other);
    ti.lpszText = const_cast<LPSTR>("Changed");
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(stored(other), "Changed");
    // Deleting needs just hwnd and uId, so the structure from the update serves again; its text
    // plays no part.
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(stored(other), "<none>");
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // The message returns the previous width, and -1 means that none had been set.
    EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 800), -1);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);
}

TEST_F(TooltipTest, RestingOverAToolShowsItsLatestText) {
    ASSERT_TRUE(add(control, "First"));
    ASSERT_TRUE(add(other, "Second"));
    rest_over(control);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(shown_text(), "First");
    // TTM_POP hides the tip but leaves the tools registered, so the next rest can show it again.
    SendMessageA(tip, TTM_POP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));

    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = top;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = const_cast<LPSTR>("Updated");
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    rest_over(control);
    EXPECT_EQ(shown_text(), "Updated");

    // A mouse move starts the initial delay; the tip comes up once it has passed.
    SendMessageA(tip, TTM_POP, 0, 0);
    // Shortened to 20 ms so that the wait below is brief.
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
    QWidget* w = platform::detail::window_widget(other);
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(w->mapToGlobal(QPoint(4, 4))), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    EXPECT_TRUE(pump_until([this] { return IsWindowVisible(tip) != FALSE; }));
    EXPECT_EQ(shown_text(), "Second");

    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    // The tool and its text are still registered, so it is the inactive state alone that must keep
    // the tip hidden.
    rest_over(control);
    EXPECT_FALSE(IsWindowVisible(tip)) << "an inactive tooltip stays hidden";
}

} // namespace
