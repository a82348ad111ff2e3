#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <new>
#include <stdexcept>

#include "platform/platform.h"
#include "platform/win/dc_internal.h"
#include "platform/win/system_class.h"
#include "platform/win/window_internal.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

const char* kTestClass = "CoreTestWindow";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        register_class(kTestClass);
    }
};

TEST_F(WindowTest, CreationFailsWithNullForBadRequests) {
    answer() = [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == WM_CREATE;
        return -1;
    };
    register_class("RefusesCreate");
    EXPECT_EQ(make_top_level("RefusesCreate"), nullptr) << "WM_CREATE returning -1 fails creation";
    bool torn_down = false;
    for (const Seen& s : seen()) torn_down = torn_down || s.msg == WM_NCDESTROY;
    EXPECT_TRUE(torn_down) << "the half-made window is destroyed";
    answer() = nullptr;
    struct Case {
        const char* what;
        const char* cls;
        DWORD style;
    };
    const Case cases[] = {
        {"empty class name", "", WS_OVERLAPPEDWINDOW},
        {"null class name", nullptr, WS_OVERLAPPEDWINDOW},
        {"class nobody registered", "NoSuchClass", WS_OVERLAPPEDWINDOW},
        {"system-like class nobody registered", "msctls_nosuchcontrol", WS_OVERLAPPEDWINDOW},
        {"child without a parent", kTestClass, WS_CHILD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateWindowExA(0, c.cls, "x", c.style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr)
            << c.what;
}

TEST_F(WindowTest, CreationSendsItsMessagesWithTheCreateStruct) {
    std::string name_seen;
    LPVOID param_seen = nullptr;
    answer() = [&](HWND, UINT msg, WPARAM, LPARAM lp, bool&) -> LRESULT {
        if (msg == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            name_seen = cs->lpszName;
            param_seen = cs->lpCreateParams;
        }
        return 0;
    };
    int marker = 0;
    const HWND top = CreateWindowExA(0, kTestClass, "Caption", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200,
                                     nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(top, nullptr);
    const auto msgs = messages_to(top);
    const std::vector<UINT> start(msgs.begin(), msgs.begin() + 3);
    EXPECT_EQ(start, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(count(top, WM_SIZE), 1);
    EXPECT_EQ(name_seen, "Caption");
    EXPECT_EQ(param_seen, &marker);
    char text[32];
    EXPECT_EQ(GetWindowTextA(top, text, sizeof text), 7);
    EXPECT_STREQ(text, "Caption");
    EXPECT_FALSE(IsWindowVisible(top)) << "created hidden without WS_VISIBLE";

    const HWND child = make_child(kTestClass, top, 1234, 5, 6, 50, 20);
    EXPECT_EQ(GetDlgCtrlID(child), 1234);
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 1234);
    EXPECT_EQ(GetParent(child), top);
    char cls[64];
    EXPECT_EQ(GetClassNameA(child, cls, sizeof cls), static_cast<int>(strlen(kTestClass)));
    EXPECT_STREQ(cls, kTestClass);
}

TEST_F(WindowTest, DestroyTearsDownChildrenAndInvalidatesHandles) {
    const HWND top = make_top_level(kTestClass);
    const HWND child = make_child(kTestClass, top, 1, 0, 0, 50, 50);
    const HWND grandchild = make_child(kTestClass, child, 2, 0, 0, 10, 10);
    const HWND owned = CreateWindowExA(0, kTestClass, "Owned", WS_POPUP, 0, 0, 20, 20, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && child && grandchild && owned);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    seen().clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : seen())
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY}, {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND h : {top, child, grandchild, owned}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
        EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 5), 0);
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(h));
    }
    seen().clear();
    QCoreApplication::processEvents();
    for (const Seen& s : seen())
        for (HWND h : {top, child, grandchild, owned}) EXPECT_NE(s.hwnd, h) << "nothing reaches a destroyed window";
}

TEST_F(WindowTest, NullWindowIsAcceptedEverywhereAndDoesNothing) {
    RECT r{1, 2, 3, 4};
    POINT p{5, 6};
    char text[8] = "keep";
    PAINTSTRUCT ps{};
    EXPECT_EQ(SendMessageA(nullptr, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(DefWindowProcA(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
    EXPECT_FALSE(UpdateWindow(nullptr));
    EXPECT_FALSE(MoveWindow(nullptr, 0, 0, 10, 10, TRUE));
    EXPECT_FALSE(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
    EXPECT_FALSE(GetWindowRect(nullptr, &r));
    EXPECT_FALSE(GetClientRect(nullptr, &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_FALSE(ClientToScreen(nullptr, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_FALSE(InvalidateRect(nullptr, nullptr, TRUE));
    EXPECT_FALSE(EnableWindow(nullptr, FALSE));
    EXPECT_FALSE(IsWindowEnabled(nullptr));
    EXPECT_FALSE(IsWindowVisible(nullptr));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsChild(nullptr, nullptr));
    EXPECT_EQ(GetParent(nullptr), nullptr);
    EXPECT_EQ(GetWindow(nullptr, GW_CHILD), nullptr);
    EXPECT_EQ(GetDlgCtrlID(nullptr), 0);
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
    EXPECT_EQ(SetWindowLongPtrA(nullptr, GWLP_USERDATA, 1), 0);
    EXPECT_FALSE(SetWindowTextA(nullptr, "x"));
    EXPECT_EQ(GetWindowTextA(nullptr, text, sizeof text), 0);
    EXPECT_EQ(GetWindowTextLengthA(nullptr), 0);
    EXPECT_EQ(GetClassNameA(nullptr, text, sizeof text), 0);
    EXPECT_FALSE(DestroyWindow(nullptr));
    EXPECT_EQ(BeginPaint(nullptr, &ps), nullptr);
    EXPECT_EQ(SetCapture(nullptr), nullptr);
    EXPECT_FALSE(SetForegroundWindow(nullptr));
    EXPECT_EQ(CallWindowProcA(recording_proc, nullptr, WM_USER, 0, 0), 0);
    EXPECT_EQ(TranslateAcceleratorA(nullptr, LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(100)), nullptr), 0);
    EXPECT_TRUE(seen().empty());
}

// Subclass procedures see messages first and reach the class procedure through CallWindowProcA.
std::vector<std::string> g_chain;
WNDPROC g_first_previous = nullptr;
WNDPROC g_second_previous = nullptr;

LRESULT CALLBACK first_subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 7) g_chain.push_back("first");
    return CallWindowProcA(g_first_previous, hwnd, msg, wp, lp) + (msg == WM_USER + 7 ? 10 : 0);
}

LRESULT CALLBACK second_subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 7) g_chain.push_back("second");
    if (msg == WM_USER + 8) return 99;  // answered here: the others never see it
    return CallWindowProcA(g_second_previous, hwnd, msg, wp, lp) + (msg == WM_USER + 7 ? 100 : 0);
}

TEST_F(WindowTest, SubclassChainReachesTheClassProcedure) {
    answer() = [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (msg != WM_USER + 7) return 0;
        g_chain.push_back("class");
        handled = true;
        return 1;
    };
    const HWND top = make_top_level(kTestClass);
    g_first_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(first_subclass)));
    EXPECT_EQ(g_first_previous, recording_proc);
    g_second_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(second_subclass)));
    EXPECT_EQ(g_second_previous, first_subclass);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(top, GWLP_WNDPROC)), second_subclass);

    EXPECT_EQ(SendMessageA(top, WM_USER + 7, 0, 0), 111);
    EXPECT_EQ(g_chain, (std::vector<std::string>{"second", "first", "class"}));
    seen().clear();
    EXPECT_EQ(SendMessageA(top, WM_USER + 8, 0, 0), 99);
    EXPECT_EQ(count(top, WM_USER + 8), 0);
    // Text still goes through the whole chain to the default procedure.
    SetWindowTextA(top, "chained");
    char text[16];
    GetWindowTextA(top, text, sizeof text);
    EXPECT_STREQ(text, "chained");
    // The 32-bit form cannot carry a procedure on this 64-bit layer and refuses it.
    EXPECT_EQ(SetWindowLongA(top, GWLP_WNDPROC, 1), 0);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(top, GWLP_WNDPROC)), second_subclass);
}

TEST_F(WindowTest, WindowDataTextAndFontRoundTrip) {
    const HWND top = make_top_level(kTestClass);
    EXPECT_EQ(SetWindowLongA(top, GWL_USERDATA, 0x123456), 0);
    EXPECT_EQ(GetWindowLongA(top, GWL_USERDATA), 0x123456);
    EXPECT_EQ(SetWindowLongPtrA(top, GWLP_USERDATA, 7), 0x123456);
    const LONG style = GetWindowLongA(top, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    seen().clear();
    SetWindowLongA(top, GWL_STYLE, style & ~WS_MAXIMIZEBOX);
    EXPECT_EQ(GetWindowLongA(top, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(messages_to(top), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    SetWindowLongA(top, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongA(top, GWL_EXSTYLE), WS_EX_TOOLWINDOW);

    EXPECT_TRUE(SetWindowTextA(top, "Hello world"));
    EXPECT_EQ(GetWindowTextLengthA(top), 11);
    char small[6];
    EXPECT_EQ(GetWindowTextA(top, small, sizeof small), 5);
    EXPECT_STREQ(small, "Hello");
    const HFONT font = reinterpret_cast<HFONT>(0x5150);
    SendMessageA(top, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(top, WM_GETFONT, 0, 0)), font);
}

TEST_F(WindowTest, RectanglesAreExactAndFollowMoveWindowAtOnce) {
    const HWND top = make_top_level(kTestClass, WS_OVERLAPPEDWINDOW, 100, 50, 400, 300);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 350);
    const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 400 - 2 * frame);
    EXPECT_EQ(r.bottom, 300 - 2 * frame - caption);

    const HWND child = make_child(kTestClass, top, 7, 10, 20, 100, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 100 + frame + 10);
    EXPECT_EQ(r.top, 50 + frame + caption + 20);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 98);
    EXPECT_EQ(r.bottom, 38);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 100 + frame + 10 + 1);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    POINT q{0, 0};
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 21);

    seen().clear();
    ASSERT_TRUE(MoveWindow(top, 30, 40, 500, 380, TRUE));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 530);
    EXPECT_EQ(r.bottom, 420);
    GetClientRect(top, &r);
    EXPECT_EQ(r.right, 500 - 2 * frame);
    ASSERT_EQ(count(top, WM_SIZE), 1);
    for (const Seen& s : seen())
        if (s.hwnd == top && s.msg == WM_SIZE) {
            EXPECT_EQ(s.wparam, static_cast<WPARAM>(SIZE_RESTORED));
            EXPECT_EQ(LOWORD(s.lparam), 500 - 2 * frame);
            EXPECT_EQ(HIWORD(s.lparam), 380 - 2 * frame - caption);
        }
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 30 + frame + 10) << "children move with their parent";

    seen().clear();
    SetWindowPos(top, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(count(top, WM_SIZE), 0) << "a move alone is no resize";
    EXPECT_EQ(count(top, WM_MOVE), 1);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 560);
}

TEST_F(WindowTest, ShowEnableAndRelations) {
    const HWND top = make_top_level(kTestClass);
    const HWND child = make_child(kTestClass, top, 1, 0, 0, 50, 50);
    const HWND second = make_child(kTestClass, top, 2, 0, 0, 50, 50, WS_CHILD);
    const HWND grandchild = make_child(kTestClass, child, 3, 0, 0, 10, 10);
    EXPECT_FALSE(IsWindowVisible(child)) << "a hidden parent hides its children";
    seen().clear();
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    ASSERT_EQ(count(top, WM_SHOWWINDOW), 1);
    std::vector<UINT> showing;
    for (UINT m : messages_to(top))
        if (m == WM_SHOWWINDOW || m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED) showing.push_back(m);
    EXPECT_EQ(showing, (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}))
        << "showing is a position change the procedure sees";
    EXPECT_TRUE(IsWindowVisible(grandchild));
    EXPECT_FALSE(IsWindowVisible(second));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_EQ(count(top, WM_SHOWWINDOW), 2);
    EXPECT_FALSE(IsWindowVisible(grandchild));

    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_FALSE(IsChild(grandchild, top));
    EXPECT_FALSE(IsChild(top, top));
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);

    seen().clear();
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "returns whether it was disabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(IsWindowEnabled(grandchild)) << "only the window's own state counts";
    EXPECT_EQ(count(child, WM_ENABLE), 1);
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowTest, MinimumTrackingSizeFromTheProcedureLimitsTheUser) {
    answer() = [](HWND, UINT msg, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
        if (msg != WM_GETMINMAXINFO) return 0;
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{300, 200};
        handled = true;
        return 0;
    };
    const HWND top = make_top_level(kTestClass, WS_OVERLAPPEDWINDOW, 0, 0, 500, 400);
    ShowWindow(top, SW_SHOW);
    QWidget* widget = platform::detail::window_widget(top);
    ASSERT_NE(widget, nullptr);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(widget->minimumWidth(), 300) << "the widget is the whole window, frame and caption included";
    EXPECT_EQ(widget->minimumHeight(), 200);
    // The program itself may still make it smaller.
    MoveWindow(top, 0, 0, 200, 100, TRUE);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(widget->width(), 200);

    // The user's sizing (here: the desktop resizing the widget) stops at the minimum and is
    // reported as WM_SIZE with the new client size.
    MoveWindow(top, 0, 0, 500, 400, TRUE);
    seen().clear();
    widget->resize(10, 10);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    ASSERT_EQ(count(top, WM_SIZE), 1);
    for (const Seen& s : seen()) {
        if (s.msg == WM_SIZE) { EXPECT_EQ(LOWORD(s.lparam), 300 - 2 * frame); }
    }
}

TEST_F(WindowTest, InvalidateAndUpdatePaintAtOnceWithEraseFirst) {
    RECT update_seen{};
    PAINTSTRUCT ps_seen{};
    answer() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (msg != WM_PAINT) return 0;
        GetUpdateRect(hwnd, &update_seen, FALSE);
        BeginPaint(hwnd, &ps_seen);
        EndPaint(hwnd, &ps_seen);
        handled = true;
        return 0;
    };
    const HWND top = make_top_level(kTestClass);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    seen().clear();
    RECT area{10, 20, 30, 40};
    InvalidateRect(top, &area, TRUE);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_EQ(pending.left, 10);
    EXPECT_EQ(pending.bottom, 40);
    UpdateWindow(top);
    EXPECT_EQ(messages_to(top), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(update_seen.top, 20);
    EXPECT_EQ(ps_seen.rcPaint.right, 30);
    EXPECT_FALSE(ps_seen.fErase) << "the class brush erased it";
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    seen().clear();
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    EXPECT_EQ(messages_to(top), (std::vector<UINT>{WM_PAINT}));
}

// An exception may not cross the toolkit's event handlers: the message is dropped, the user
// is told and the window goes on answering.
TEST_F(WindowTest, AProcedureThatThrowsIsReportedAndTheProgramGoesOn) {
    std::vector<std::string> boxes;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    bool fail = true;
    answer() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (msg == WM_USER && fail) throw std::bad_alloc();
        if (msg == WM_USER + 1) throw std::runtime_error("a broken step");
        if (msg == WM_PAINT && fail) {
            PAINTSTRUCT ps{};
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            throw std::length_error("a painter's vector");
        }
        handled = msg == WM_USER;
        return handled ? 7 : 0;
    };
    const HWND top = make_top_level(kTestClass);
    ShowWindow(top, SW_SHOW);
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 0);
    EXPECT_EQ(SendMessageA(top, WM_USER + 1, 0, 0), 0);
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("not enough memory"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("internal error"), std::string::npos) << boxes[1];
    fail = false;
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 7);
    platform::set_message_box_handler(nullptr);
    DestroyWindow(top);
}

TEST_F(WindowTest, DefaultEraseFillsWithTheClassBackground) {
    register_class("CoreTestHighlight", COLOR_HIGHLIGHT + 1);
    const HWND top = make_top_level("CoreTestHighlight", WS_POPUP, 0, 0, 40, 30);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    const HDC dc = GetDC(top);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 40, 30};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_HIGHLIGHT)) << "the class brush is a system colour index + 1";
    ReleaseDC(top, dc);
}

TEST_F(WindowTest, RendersATopLevelWindowWithItsChildrenToPng) {
    register_class("CoreTestHighlight", COLOR_HIGHLIGHT + 1);
    const HWND top = make_top_level(kTestClass, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    const HWND child = make_child("CoreTestHighlight", top, 1, 20, 30, 40, 25);
    ASSERT_TRUE(top && child);
    QTemporaryDir dir;
    const std::string path = dir.filePath("top.png").toStdString();
    ASSERT_TRUE(platform::render_window_png(top, path)) << "hidden windows render too";
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 200) << "the whole window with its frame and caption";
    EXPECT_EQ(image.height(), 150);
    POINT client{0, 0};
    ClientToScreen(top, &client);
    const auto rgb = [](DWORD c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    EXPECT_EQ(image.pixel(client.x + 5, client.y + 5), rgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(image.pixel(client.x + 30, client.y + 40), rgb(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(image.pixel(client.x + 65, client.y + 40), rgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_NE(image.pixel(100, GetSystemMetrics(SM_CYFRAME) + 2), rgb(GetSysColor(COLOR_BTNFACE))) << "the caption";
    EXPECT_FALSE(platform::render_window_png(child, path)) << "only top-level windows";
}

// A window that asks for a minimise box gets one beside its close box, and the maximise box
// it did not ask for is drawn disabled and acts as caption.
TEST_F(WindowTest, CaptionShowsTheMinimiseBoxItsStyleAsksFor) {
    const HWND top = make_top_level(kTestClass, WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 300, 200);
    ASSERT_TRUE(top);
    RECT outer{};
    GetWindowRect(top, &outer);
    POINT client{0, 0};
    ClientToScreen(top, &client);
    const int caption_y = (outer.top + client.y) / 2 + 1;
    std::vector<LRESULT> hits;
    for (int x = outer.left; x < outer.right; ++x) {
        const LRESULT hit = SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(x, caption_y));
        if (hits.empty() || hits.back() != hit) hits.push_back(hit);
    }
    EXPECT_EQ(hits, (std::vector<LRESULT>{HTCAPTION, HTMINBUTTON, HTCAPTION, HTCLOSE, HTCAPTION}));
    ASSERT_TRUE(platform::render_window_png(top, testing::TempDir() + "caption_minimise_box.png"));
}

// A window holds no image until something is drawn into it, and then one of its real size: a
// window made large and shrunk before it is painted never costs its first size.
TEST_F(WindowTest, SurfacesAreMadeWhenFirstDrawnAtTheWindowsSize) {
    const HWND top = make_top_level(kTestClass, WS_POPUP, 0, 0, 1600, 1200);
    const HWND button = CreateWindowExA(0, "Button", "B", WS_CHILD, 0, 0, 1500, 1100, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && button);
    using platform::detail::find_window;
    EXPECT_TRUE(find_window(top)->backing.isNull());
    EXPECT_TRUE(find_window(button)->under.isNull());
    EXPECT_TRUE(find_window(button)->over.isNull());
    SetWindowPos(top, nullptr, 0, 0, 50, 40, SWP_NOZORDER | SWP_NOMOVE);
    SetWindowPos(button, nullptr, 0, 0, 30, 20, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(find_window(top)->backing.isNull()) << "resizing makes no image";
    for (const HWND hwnd : {top, button}) {
        const HDC dc = GetDC(hwnd);
        SetPixel(dc, 1, 1, RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
        ReleaseDC(hwnd, dc);
    }
    EXPECT_EQ(find_window(top)->backing.size(), QSize(50, 40));
    EXPECT_EQ(find_window(button)->over.size(), QSize(30, 20));
    EXPECT_TRUE(find_window(button)->under.isNull()) << "nothing was erased";
}

// ---- Surfaces that stay one colour ----

constexpr int kSurfaceWidth = 40;
constexpr int kSurfaceHeight = 30;
const char* const kHighlightClass = "CoreTestHighlight";

// A frameless child of a class whose brush is the highlight colour, painted once: erased only. A
// child, so that its size is only ever the one it is given.
HWND make_erased_window() {
    register_class(kHighlightClass, COLOR_HIGHLIGHT + 1);
    const HWND parent = make_top_level(kTestClass, WS_POPUP, 0, 0, 200, 200);
    const HWND hwnd = make_child(kHighlightClass, parent, 1, 10, 10, kSurfaceWidth, kSurfaceHeight);
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

void destroy_erased_window(HWND hwnd) {
    DestroyWindow(GetParent(hwnd));
}

bool holds_pixels(HWND hwnd) {
    return !platform::detail::find_window(hwnd)->backing.isNull();
}

// What the window shows (a frameless child's client area is all of it).
QImage shown(HWND hwnd) {
    return platform::detail::window_widget(hwnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What a window DC reads back, pixel by pixel.
QImage read_back(HWND hwnd, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    const HDC dc = GetDC(hwnd);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            out.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    ReleaseDC(hwnd, dc);
    return out;
}

QRgb qrgb_of(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Draws into dc as the case says; the same drawing goes into a window and into a memory bitmap.
using Drawing = void (*)(HDC dc);

constexpr RECT kWholeSurface{0, 0, kSurfaceWidth, kSurfaceHeight};

// Fills r with a new solid brush of colour, or with brush when one is given, and frees the brush.
void fill_with(HDC dc, RECT r, COLORREF colour, HBRUSH brush = nullptr) {
    if (!brush) brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

struct SurfaceCase {
    const char* name;
    Drawing draw;
    bool stays_solid;
};

const SurfaceCase kSurfaceCases[] = {
    {"the class brush's erase only", [](HDC) {}, true},
    {"a fill of the whole area", [](HDC dc) { fill_with(dc, kWholeSurface, RGB(200, 30, 40)); }, true},
    {"a fill past every edge", [](HDC dc) { fill_with(dc, {-5, -5, 90, 90}, RGB(10, 120, 30)); }, true},
    {"a whole fill inside a clip that holds it all", [](HDC dc) {
         IntersectClipRect(dc, -1, -1, 100, 100);
         fill_with(dc, kWholeSurface, RGB(1, 2, 3));
     }, true},
    {"two whole fills", [](HDC dc) {
         fill_with(dc, kWholeSurface, RGB(200, 30, 40));
         fill_with(dc, kWholeSurface, RGB(0, 0, 90));
     }, true},
    {"a fill of part", [](HDC dc) { fill_with(dc, {5, 5, 20, 15}, RGB(200, 30, 40)); }, false},
    {"a fill one pixel short", [](HDC dc) { fill_with(dc, {0, 0, kSurfaceWidth, kSurfaceHeight - 1}, RGB(200, 30, 40)); }, false},
    {"a whole fill moved by the origin", [](HDC dc) {
         SetViewportOrgEx(dc, 3, 2, nullptr);
         fill_with(dc, kWholeSurface, RGB(200, 30, 40));
     }, false},
    {"a whole fill under a smaller clip", [](HDC dc) {
         ExcludeClipRect(dc, 10, 10, 12, 12);
         fill_with(dc, kWholeSurface, RGB(200, 30, 40));
     }, false},
    {"a whole fill with a hatched brush", [](HDC dc) {
         fill_with(dc, kWholeSurface, 0, CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0)));
     }, false},
    {"a whole fill, then a pixel", [](HDC dc) {
         fill_with(dc, kWholeSurface, RGB(200, 30, 40));
         SetPixel(dc, 39, 29, RGB(0, 255, 0));
     }, false},
    {"a line", [](HDC dc) {
         MoveToEx(dc, 2, 3, nullptr);
         LineTo(dc, 35, 25);
     }, false},
    {"text", [](HDC dc) { TextOutA(dc, 1, 1, "Wg", 2); }, false},
    {"a copy of a bitmap", [](HDC dc) {
         const HDC memory = CreateCompatibleDC(dc);
         const HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
         const HGDIOBJ old = SelectObject(memory, bitmap);
         fill_with(memory, {0, 0, 8, 8}, RGB(0, 0, 255));
         SetPixel(memory, 0, 0, RGB(255, 255, 0));
         BitBlt(dc, 30, 20, 8, 8, memory, 0, 0, SRCCOPY);
         SelectObject(memory, old);
         DeleteObject(bitmap);
         DeleteDC(memory);
     }, false},
    {"an inverted rectangle", [](HDC dc) { InvertRect(dc, &kWholeSurface); }, false},
};

// A window's surface keeps only its colour until a drawing needs pixels, and shows and reads back
// exactly what a bitmap erased with the same brush holds after the same drawing.
TEST_F(WindowTest, ASurfaceHoldsPixelsOnlyOnceADrawingNeedsThem) {
    for (const SurfaceCase& c : kSurfaceCases) {
        SCOPED_TRACE(c.name);
        const HWND hwnd = make_erased_window();
        ASSERT_FALSE(holds_pixels(hwnd)) << "the erase keeps the surface one colour";
        const HDC dc = GetDC(hwnd);
        c.draw(dc);
        ReleaseDC(hwnd, dc);
        EXPECT_EQ(holds_pixels(hwnd), !c.stays_solid);

        const HDC memory = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kSurfaceWidth, kSurfaceHeight);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        FillRect(memory, &kWholeSurface, GetSysColorBrush(COLOR_HIGHLIGHT));
        c.draw(memory);
        SelectObject(memory, old);
        const QImage expected = platform::detail::bitmap_to_qimage(bitmap).convertToFormat(QImage::Format_RGB32);
        DeleteObject(bitmap);
        DeleteDC(memory);

        EXPECT_TRUE(shown(hwnd) == expected) << "what the window shows";
        EXPECT_TRUE(read_back(hwnd, expected.size()) == expected) << "what its DC reads";
        destroy_erased_window(hwnd);
    }
}

// Reading a surface without pixels sees its colour and its size: the bounds of a DC need no pixels.
TEST_F(WindowTest, ReadingASolidSurfaceSeesItsColour) {
    const HWND hwnd = make_erased_window();
    const HDC dc = GetDC(hwnd);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kSurfaceWidth);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), kSurfaceHeight);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, kSurfaceWidth);
    EXPECT_EQ(box.bottom, kSurfaceHeight);
    EXPECT_FALSE(holds_pixels(hwnd));

    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, kSurfaceWidth, kSurfaceHeight);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(memory, 0, 0, kSurfaceWidth, kSurfaceHeight, dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(memory, 0, 0, 4, 4, dc, 0, 0, 8, 8, SRCCOPY));
    SelectObject(memory, old);
    QImage expected(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    expected.fill(qrgb_of(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_TRUE(platform::detail::bitmap_to_qimage(bitmap).convertToFormat(QImage::Format_RGB32) == expected);
    EXPECT_EQ(GetPixel(dc, kSurfaceWidth - 1, kSurfaceHeight - 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, kSurfaceWidth, 0), CLR_INVALID) << "outside the surface";
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
    destroy_erased_window(hwnd);
}

// Resizing keeps a surface one colour where the new size shows nothing else; growing one filled
// in another colour shows the class background beside it, as an image with pixels does.
TEST_F(WindowTest, ResizingASolidSurfaceShowsWhatAnImageWould) {
    const COLORREF red = RGB(200, 30, 40);
    const struct {
        const char* name;
        bool fill_red;
        QSize size;
        bool stays_solid;
    } cases[] = {
        {"erased, grown", false, QSize(70, 50), true},
        {"erased, shrunk", false, QSize(20, 10), true},
        {"filled, shrunk", true, QSize(20, 10), true},
        {"filled, grown", true, QSize(70, 50), false},
        {"filled, wider only", true, QSize(50, kSurfaceHeight), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND hwnd = make_erased_window();
        if (c.fill_red) {
            const HDC dc = GetDC(hwnd);
            fill_with(dc, kWholeSurface, red);
            ReleaseDC(hwnd, dc);
        }
        // No repaint: what shows is the surface as resizing left it.
        SetWindowPos(hwnd, nullptr, 0, 0, c.size.width(), c.size.height(), SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
        EXPECT_EQ(holds_pixels(hwnd), !c.stays_solid);
        QImage expected(c.size, QImage::Format_RGB32);
        expected.fill(qrgb_of(GetSysColor(COLOR_HIGHLIGHT)));
        if (c.fill_red) {
            QPainter p(&expected);
            p.fillRect(QRect(0, 0, kSurfaceWidth, kSurfaceHeight), QColor(qrgb_of(red)));
        }
        EXPECT_TRUE(shown(hwnd) == expected) << "what the window shows";
        EXPECT_TRUE(read_back(hwnd, c.size) == expected) << "what its DC reads";
        destroy_erased_window(hwnd);
    }
}

TEST_F(WindowTest, MouseEventsBecomeMessagesInClientCoordinates) {
    register_class("CoreTestDoubleClicks", COLOR_BTNFACE + 1, CS_DBLCLKS);
    const HWND top = make_top_level(kTestClass);
    const HWND plain = make_child(kTestClass, top, 1, 10, 10, 100, 50, WS_CHILD | WS_VISIBLE | WS_BORDER);
    const HWND dbl = make_child("CoreTestDoubleClicks", top, 2, 10, 80, 100, 50);
    ShowWindow(top, SW_SHOW);
    auto send = [](HWND hwnd, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* w = platform::detail::window_widget(hwnd);
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::ShiftModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    seen().clear();
    send(plain, QEvent::MouseButtonPress, QPoint(6, 7), Qt::LeftButton, Qt::LeftButton);
    send(plain, QEvent::MouseButtonRelease, QPoint(6, 7), Qt::LeftButton, Qt::NoButton);
    send(plain, QEvent::MouseButtonDblClick, QPoint(6, 7), Qt::LeftButton, Qt::LeftButton);
    send(dbl, QEvent::MouseButtonDblClick, QPoint(3, 4), Qt::LeftButton, Qt::LeftButton);
    send(dbl, QEvent::MouseMove, QPoint(8, 9), Qt::NoButton, Qt::NoButton);
    std::vector<Seen> mouse;
    for (const Seen& s : seen())
        if (s.msg >= WM_MOUSEFIRST && s.msg <= WM_MOUSELAST) mouse.push_back(s);
    ASSERT_EQ(mouse.size(), 5u);
    EXPECT_EQ(mouse[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(mouse[0].wparam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
    // The border is not client area: widget (6,7) is client (5,6).
    EXPECT_EQ(GET_X_LPARAM(mouse[0].lparam), 5);
    EXPECT_EQ(GET_Y_LPARAM(mouse[0].lparam), 6);
    EXPECT_EQ(mouse[1].msg, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(mouse[1].wparam, static_cast<WPARAM>(MK_SHIFT));
    EXPECT_EQ(mouse[2].msg, static_cast<UINT>(WM_LBUTTONDOWN)) << "no CS_DBLCLKS, no double-click message";
    EXPECT_EQ(mouse[3].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(mouse[3].hwnd, dbl);
    EXPECT_EQ(mouse[4].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(count(top, WM_LBUTTONDOWN), 0) << "the child keeps its clicks";
}

TEST_F(WindowTest, TrackMouseEventPostsLeaveAndHover) {
    const HWND top = make_top_level(kTestClass);
    ShowWindow(top, SW_SHOW);
    QWidget* w = platform::detail::window_widget(top);
    // Not under the mouse: the leave comes at once.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, top, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, top, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));

    const QPoint inside = QPoint(20, 20) + platform::detail::client_offset_in_widget(*platform::detail::find_window(top));
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(w->mapToGlobal(inside)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    tme = TRACKMOUSEEVENT{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, top, 1};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    ASSERT_TRUE(pump_until([&] { return PeekMessageA(&msg, top, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE) != 0; }));
    EXPECT_EQ(GET_X_LPARAM(msg.lParam), 20);
    EXPECT_FALSE(PeekMessageA(&msg, top, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_TRUE(PeekMessageA(&msg, top, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
    // Cancelled tracking posts nothing.
    QCoreApplication::sendEvent(w, &move);
    tme.dwFlags = TME_LEAVE;
    TrackMouseEvent(&tme);
    tme.dwFlags = TME_LEAVE | TME_CANCEL;
    TrackMouseEvent(&tme);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_FALSE(PeekMessageA(&msg, top, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
}

TEST_F(WindowTest, ClosingAskesTheProcedure) {
    bool refuse = true;
    answer() = [&](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == WM_CLOSE && refuse;
        return 0;
    };
    const HWND top = make_top_level(kTestClass);
    ShowWindow(top, SW_SHOW);
    QWidget* w = platform::detail::window_widget(top);
    w->close();
    EXPECT_EQ(count(top, WM_CLOSE), 1);
    EXPECT_TRUE(IsWindow(top));
    EXPECT_TRUE(IsWindowVisible(top)) << "Qt's close was refused";
    refuse = false;
    w->close();
    EXPECT_FALSE(IsWindow(top)) << "DefWindowProcA destroys on WM_CLOSE";
}

TEST_F(WindowTest, CaptionFrameAndCloseBoxWorkWithTheMouse) {
    const HWND top = make_top_level(kTestClass, WS_OVERLAPPEDWINDOW, 100, 50, 400, 300);
    ShowWindow(top, SW_SHOW);
    QWidget* w = platform::detail::window_widget(top);
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    seen().clear();
    // Drag the caption by (30, 20).
    mouse(QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(80, 30), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(80, 30), Qt::NoButton);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right, 530);
    EXPECT_EQ(count(top, WM_MOVE), 1);
    EXPECT_EQ(count(top, WM_LBUTTONDOWN), 0) << "the caption is not client area";
    // Size from the bottom-right corner.
    mouse(QEvent::MouseButtonPress, QPoint(399, 299), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(449, 339), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(449, 339), Qt::NoButton);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 450);
    EXPECT_EQ(r.bottom - r.top, 340);
    EXPECT_EQ(count(top, WM_SIZE), 1);
    // The close box asks the procedure to close.
    answer() = [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == WM_CLOSE;
        return 0;
    };
    const QRect box = platform::detail::close_box(*platform::detail::find_window(top));
    ASSERT_FALSE(box.isEmpty());
    mouse(QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
    EXPECT_EQ(count(top, WM_CLOSE), 1);
    EXPECT_TRUE(IsWindow(top));
}

TEST_F(WindowTest, FocusMessagesFollowSetFocus) {
    const HWND top = make_top_level(kTestClass);
    const HWND a = make_child(kTestClass, top, 1, 0, 0, 20, 20);
    const HWND b = make_child(kTestClass, top, 2, 30, 0, 20, 20);
    ShowWindow(top, SW_SHOW);
    SetFocus(a);
    seen().clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].hwnd, a);
    EXPECT_EQ(seen()[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(seen()[1].hwnd, b);
    EXPECT_EQ(seen()[1].msg, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(seen()[1].wparam), a);
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top) << "a destroyed window's parent takes the keys";
}

} // namespace
