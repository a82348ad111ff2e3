#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

constexpr int kIpId = 1026;

class IpAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        register_class("IpAddressTestParent");
        top = make_top_level("IpAddressTestParent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 120);
        ip = make_child(WC_IPADDRESSA, top, kIpId, 10, 10, 150, 22, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        ASSERT_NE(ip, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override { DestroyWindow(top); }

    int changes() {
        int n = 0;
        for (const Seen& s : seen())
            if (s.hwnd == top && s.msg == WM_COMMAND && LOWORD(s.wparam) == kIpId && HIWORD(s.wparam) == 0x0300 &&
                s.lparam == reinterpret_cast<LPARAM>(ip))
                ++n;
        return n;
    }

    std::string text() {
        char buffer[32] = {};
        SendMessageA(ip, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }

    static void type(QLineEdit* into, const char* keys) {
        for (const char* k = keys; *k; ++k) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QLatin1Char(*k)));
            QCoreApplication::sendEvent(into, &press);
        }
    }

    QLineEdit* field(int i) {
        return platform::detail::window_widget(ip)->findChildren<QLineEdit*>().at(i);
    }

    HWND top = nullptr;
    HWND ip = nullptr;
};

TEST_F(IpAddressTest, SetGetAndClearTheAddress) {
    EXPECT_TRUE(SendMessageA(ip, IPM_ISBLANK, 0, 0));
    DWORD value = 1;
    EXPECT_EQ(SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value)), 0) << "no field filled";
    EXPECT_EQ(value, 0u);
    SendMessageA(ip, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 1, 254));
    EXPECT_GE(changes(), 1);
    EXPECT_FALSE(SendMessageA(ip, IPM_ISBLANK, 0, 0));
    EXPECT_EQ(SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value)), 4);
    EXPECT_EQ(value, 0xC0A801FEu);
    EXPECT_EQ(text(), "192.168.1.254");
    SendMessageA(ip, IPM_CLEARADDRESS, 0, 0);
    EXPECT_TRUE(SendMessageA(ip, IPM_ISBLANK, 0, 0));
    SendMessageA(ip, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("10.0.0.7"));
    EXPECT_EQ(SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value)), 4);
    EXPECT_EQ(value, MAKEIPADDRESS(10, 0, 0, 7));
}

TEST_F(IpAddressTest, TypedValuesAreClampedToTheFieldRange) {
    std::vector<platform::MessageBoxRequest> boxes;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    type(field(0), "999");
    platform::set_message_box_handler(nullptr);
    EXPECT_EQ(field(0)->text(), "255") << "past 255 becomes 255";
    ASSERT_EQ(boxes.size(), 1u) << "once, for the value that went past";
    EXPECT_EQ(boxes[0].text, "999 is not a valid entry. Please specify a value between 0 and 255.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_GE(changes(), 1) << "typing tells the parent";
    ASSERT_TRUE(SendMessageA(ip, IPM_SETRANGE, 1, MAKEIPRANGE(10, 20)));
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    type(field(1), "77");
    platform::set_message_box_handler(nullptr);
    EXPECT_EQ(field(1)->text(), "20");
    type(field(2), "x1");
    EXPECT_EQ(field(2)->text(), "1") << "only digits";
    DWORD value = 0;
    EXPECT_EQ(SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value)), 3) << "the fourth is still blank";
    EXPECT_EQ(value, MAKEIPADDRESS(255, 20, 1, 0));
    EXPECT_FALSE(SendMessageA(ip, IPM_SETRANGE, 4, MAKEIPRANGE(0, 1))) << "no fifth field";
    EXPECT_FALSE(SendMessageA(ip, IPM_SETRANGE, 0, MAKEIPRANGE(9, 3))) << "low above high";
}

// '.' ends a field that holds a number and selects the next; a click into a field selects it.
TEST_F(IpAddressTest, DotMovesToTheNextFieldAndAClickSelectsTheField) {
    SetFocus(ip);
    auto focused = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    // The window system activates the window when it gets to it.
    for (int round = 0; round < 200 && !focused(); ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto type_here = [&](const char* keys) {
        for (const char* k = keys; *k; ++k) type(focused(), std::string(1, *k).c_str());
    };
    ASSERT_EQ(focused(), field(0));
    type_here(".");
    EXPECT_EQ(focused(), field(0)) << "an empty field keeps the focus";
    type_here("10.");
    EXPECT_EQ(focused(), field(1));
    type_here("1.2.3");
    EXPECT_EQ(text(), "10.1.2.3");
    const QPoint inside = field(0)->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, field(0)->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(field(0), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, field(0)->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field(0), &release);
    EXPECT_EQ(focused(), field(0));
    EXPECT_EQ(field(0)->selectedText(), "10");
}

} // namespace
