#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

int g_clicks = 0;

LRESULT CALLBACK button_class_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void register_button() {
    platform::detail::register_system_class({"CoreTestButton", button_class_proc,
                                             [](HWND, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* {
                                                 auto* b = new QPushButton(QString::fromLatin1(cs.lpszName), parent);
                                                 QObject::connect(b, &QPushButton::clicked, [] { ++g_clicks; });
                                                 return b;
                                             },
                                             CS_DBLCLKS, nullptr});
}

WNDPROC g_previous = nullptr;
bool g_eat_clicks = false;

LRESULT CALLBACK decorating_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    seen().push_back({hwnd, msg, wp, lp});
    if (g_eat_clicks && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)) return 0;
    if (msg == WM_ERASEBKGND) {
        const HDC dc = reinterpret_cast<HDC>(wp);
        const RECT all{0, 0, 200, 200};
        const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, blue);
        DeleteObject(blue);
        return 1;
    }
    if (msg == WM_PAINT) {
        // The native look first, then a mark over it, as a subclass drawing on its control does.
        const LRESULT r = CallWindowProcA(g_previous, hwnd, msg, wp, lp);
        const HDC dc = GetDC(hwnd);
        const RECT mark{0, 0, 6, 6};
        const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &mark, red);
        DeleteObject(red);
        ReleaseDC(hwnd, dc);
        return r;
    }
    return CallWindowProcA(g_previous, hwnd, msg, wp, lp);
}

class SystemClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        g_clicks = 0;
        g_eat_clicks = false;
        register_class("CoreSystemParent");
        register_button();
        top = make_top_level("CoreSystemParent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
        button = make_child("COREtestBUTTON", top, 1001, 20, 20, 120, 40);
        ASSERT_NE(button, nullptr);
        g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(decorating_proc)));
        ASSERT_EQ(g_previous, button_class_proc) << "the class procedure is the first procedure";
        ShowWindow(top, SW_SHOW);
    }

    void click() {
        QWidget* w = platform::detail::window_widget(button);
        const QPoint at(30, 20);
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }

    HWND top = nullptr;
    HWND button = nullptr;
};

TEST_F(SystemClassTest, TheControlReactsOnlyWhenItsChainPassesTheMessageOn) {
    click();
    EXPECT_EQ(g_clicks, 1) << "passed to DefWindowProcA, the Qt button clicked";
    EXPECT_EQ(count(button, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(count(top, WM_LBUTTONDOWN), 0);
    g_eat_clicks = true;
    click();
    EXPECT_EQ(g_clicks, 1) << "answered by the subclass, Qt never saw it";
    EXPECT_EQ(count(button, WM_LBUTTONDOWN), 2);
}

TEST_F(SystemClassTest, WhatTheProgramDrawsLiesUnderAndOverTheNativeLook) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("button.png").toStdString();
    ASSERT_TRUE(platform::render_window_png(top, path));
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    POINT client{0, 0};
    ClientToScreen(top, &client);
    EXPECT_EQ(image.pixel(client.x + 22, client.y + 22), qRgb(255, 0, 0)) << "the mark drawn after the native look";
    EXPECT_GE(count(button, WM_ERASEBKGND), 1);
    EXPECT_GE(count(button, WM_PAINT), 1);
    // The native button covers the erase fill; no blue shows in its middle.
    EXPECT_NE(image.pixel(client.x + 80, client.y + 40), qRgb(0, 0, 255));
    EXPECT_NE(image.pixel(client.x + 80, client.y + 40), qRgb(255, 0, 0));
}

} // namespace
