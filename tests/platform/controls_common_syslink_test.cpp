/*
 * Sends mouse and key events to a SysLink control through its Qt widget and checks the WM_NOTIFY
 * messages its parent gets back. The fixture's answer handler copies the clicked or entered link
 * into activations, which the tests then read. Mouse events take effect during sendEvent, while a
 * key press needs the message queue pumped before its notification can be expected.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

// Holds copies of the NMLINK fields, because the structure behind lParam belongs to the sender and
// need not outlive the notification.
struct Activation {
    UINT code;
    int link;
    std::u16string url;
    std::u16string id;
};

class SysLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_class("SysLinkTestParent");
        // The handler captures this, so it must not stay installed once the fixture is gone;
        // TearDown resets it.
        answer() = [this](HWND, UINT msg, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
            if (msg != WM_NOTIFY) return 0;
            auto* nm = reinterpret_cast<NMLINK*>(lp);
            if (nm->hdr.code == NM_CLICK || nm->hdr.code == NM_RETURN) {
                EXPECT_EQ(nm->hdr.hwndFrom, link);
                EXPECT_EQ(nm->hdr.idFrom, 172u);
                activations.push_back({nm->hdr.code, nm->item.iLink, nm->item.szUrl, nm->item.szID});
            }
            handled = true;
            return 0;
        };
        top = make_top_level("SysLinkTestParent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 150);
        // The two anchors differ on purpose: link 0 has a double-quoted href and no id, link 1 has
        // an id and a single-quoted href. The plain text between them counts as no link.
        link = CreateWindowExA(0, WC_LINKA, "<a href=\"https://example.com/update?a=1&b=2\">Download</a> the new firmware, or <a id=\"later\" href='mailto:x@example.com'>ask later</a>.",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 360, 40, top,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(172)), nullptr, nullptr);
        ASSERT_NE(link, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override {
        DestroyWindow(top);
        answer() = nullptr;
    }

    std::vector<Activation> activations;
    HWND top = nullptr, link = nullptr;
};

TEST_F(SysLinkTest, ClickOnALinkSendsItsUrl) {
    QWidget* w = platform::detail::window_widget(link);
    // This point has to fall on the word Download, as the test expects link index 0.
    const QPoint at(8, 8);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].code, NM_CLICK);
    EXPECT_EQ(activations[0].link, 0);
    EXPECT_EQ(activations[0].url, u"https://example.com/update?a=1&b=2");
}

TEST_F(SysLinkTest, ItemsReadBackAndEnterSendsReturn) {
    LITEM item{};
    // The mask names the fields wanted back; iLink is the input that picks the link.
    item.mask = LIF_ITEMINDEX | LIF_URL | LIF_ITEMID;
    item.iLink = 1;
    ASSERT_TRUE(SendMessageA(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(item.szUrl), u"mailto:x@example.com");
    EXPECT_EQ(std::u16string(item.szID), u"later");
    // Indices start at 0, so with two links 2 is the first one past the end and the query must
    // fail.
    item.iLink = 2;
    EXPECT_FALSE(SendMessageA(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));

    QWidget* w = platform::detail::window_widget(link);
    w->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // Keys reach the control through the message queue.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ASSERT_FALSE(activations.empty());
    // Reading item 1 above must not move the control's own link focus: Enter still activates link
    // 0, whose address is expected here.
    EXPECT_EQ(activations.back().code, NM_RETURN);
    EXPECT_EQ(activations.back().url, u"https://example.com/update?a=1&b=2");
}

} // namespace
