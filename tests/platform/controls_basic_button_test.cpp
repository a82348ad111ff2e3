#include "tests/platform/controls_test_support.h"

using namespace controls_test;

namespace {

constexpr QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class ButtonTest : public ControlsTest {};

TEST_F(ButtonTest, StyleBitsAndStatesReadBackAsGiven) {
    const DWORD style = BS_AUTOCHECKBOX | BS_MULTILINE | BS_CENTER | WS_TABSTOP | WS_GROUP;
    const HWND box = make("BUTTON", style, 10, 10, 10, 120, 30, "Line one\r\nLine two");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE)) & 0xFFFF, style & 0xFFFF);
    EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(window_text(box), "Line one\r\nLine two");

    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(box, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_CHECKED), BST_PUSHED | BST_CHECKED);
    SendMessageA(box, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & 0xFFFF, BS_PUSHBUTTON);
    EXPECT_TRUE(GetWindowLongA(box, GWL_STYLE) & WS_GROUP) << "BM_SETSTYLE keeps the window style bits";

    const HBITMAP first = CreateBitmap(8, 8, 1, 32, nullptr);
    const HBITMAP second = CreateBitmap(8, 8, 1, 32, nullptr);
    EXPECT_EQ(SendMessageA(box, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessageA(box, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)), reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageA(box, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(SendMessageA(box, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_TRUE(commands.empty()) << "setters notify nobody";
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(ButtonTest, UserClicksAndBmClickNotifyButSetCheckDoesNot) {
    const HWND box = make("Button", BS_AUTOCHECKBOX, 21, 10, 10, 120, 24, "Auto");
    const HWND manual = make("Button", BS_CHECKBOX, 22, 10, 40, 120, 24, "Manual");
    const HWND push = make("Button", BS_PUSHBUTTON, 23, 10, 70, 120, 24, "Push");
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(commands.empty());

    click(box, QPoint(8, 12));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "an automatic box toggles itself";
    click(manual, QPoint(8, 12));
    EXPECT_EQ(SendMessageA(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a plain box waits for its program";
    SendMessageA(push, BM_CLICK, 0, 0);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].id, 21);
    EXPECT_EQ(commands[1].id, 22);
    EXPECT_EQ(commands[2].id, 23);
    for (const Notification& n : commands) EXPECT_EQ(n.code, BN_CLICKED);

    EnableWindow(push, FALSE);
    click(push, QPoint(20, 12));
    EXPECT_EQ(commands.size(), 3u) << "a disabled button stays silent";
}

TEST_F(ButtonTest, AutomaticRadioButtonsUncheckOnlyTheirOwnGroup) {
    const DWORD radio = BS_AUTORADIOBUTTON;
    const HWND a1 = make("Button", radio | WS_GROUP, 31, 10, 10, 100, 20, "A1");
    const HWND a2 = make("Button", radio, 32, 10, 30, 100, 20, "A2");
    const HWND a3 = make("Button", radio, 33, 10, 50, 100, 20, "A3");
    const HWND b1 = make("Button", radio | WS_GROUP, 34, 150, 10, 100, 20, "B1");
    const HWND b2 = make("Button", radio, 35, 150, 30, 100, 20, "B2");
    SendMessageA(a1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(b1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(a3, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(a1, BM_GETCHECK, 0, 0), BST_CHECKED) << "BM_SETCHECK leaves the group alone";

    click(a2, QPoint(6, 10));
    EXPECT_EQ(SendMessageA(a1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(a3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b1, BM_GETCHECK, 0, 0), BST_CHECKED) << "the next group is another group";
    click(b2, QPoint(6, 10));
    EXPECT_EQ(SendMessageA(b1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(commands_from(a2), std::vector<int>{BN_CLICKED});
}

TEST_F(ButtonTest, ParentColoursOwnerDrawingAndSubclassDrawingReachThePixels) {
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HWND box = make("Button", BS_AUTOCHECKBOX, 41, 10, 10, 150, 24, "Coloured");
    const HWND group = make("Button", BS_GROUPBOX, 42, 10, 50, 150, 80, "Group");
    const HWND owner = make("Button", BS_OWNERDRAW, 43, 200, 10, 60, 30, "");
    const HWND push = make("Button", BS_PUSHBUTTON, 44, 200, 60, 100, 40, "Push");
    parent_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM lp, bool& handled) -> LRESULT {
        if (msg == WM_CTLCOLORSTATIC) {
            SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 0, 0));
            handled = true;
            return reinterpret_cast<LRESULT>(red);
        }
        if (msg == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            EXPECT_EQ(item->CtlType, static_cast<UINT>(ODT_BUTTON));
            EXPECT_EQ(item->hwndItem, owner);
            const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
            FillRect(item->hDC, &item->rcItem, green);
            DeleteObject(green);
            handled = true;
            return TRUE;
        }
        return 0;
    };
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(push, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
        +[](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            const LRESULT r = CallWindowProcA(previous, hwnd, msg, wp, lp);
            if (msg == WM_PAINT) {
                const HDC dc = GetDC(hwnd);
                const RECT mark{0, 0, 8, 8};
                const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
                FillRect(dc, &mark, blue);
                DeleteObject(blue);
                ReleaseDC(hwnd, dc);
            }
            return r;
        })));
    InvalidateRect(push, nullptr, TRUE);
    const QImage image = render();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(pixel(image, box, 148, 2), kRed) << "check box background from the parent's brush";
    EXPECT_EQ(pixel(image, group, 9, 1), kRed) << "behind the group box caption";
    EXPECT_EQ(pixel(image, owner, 30, 15), kGreen) << "the owner's drawing";
    EXPECT_EQ(pixel(image, push, 2, 2), kBlue) << "the subclass drew over the native look";
    EXPECT_NE(pixel(image, push, 50, 30), kBlue);
    DeleteObject(red);
}

// An image set with BM_SETIMAGE on a button without BS_BITMAP or BS_ICON is drawn beside its
// caption, left of the text, and the caption stays.
TEST_F(ButtonTest, AnImageWithoutAnImageStyleGoesBesideTheCaption) {
    const HWND push = make("Button", BS_PUSHBUTTON, 45, 10, 10, 160, 40, "New Configuration");
    std::vector<std::uint32_t> red(16 * 16, 0x00FF0000u);
    const HBITMAP picture = CreateBitmap(16, 16, 1, 32, red.data());
    SendMessageA(push, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    const QImage image = render();
    ASSERT_FALSE(image.isNull());
    int first_red = -1, first_dark = -1;
    for (int x = 4; x < 156; ++x) {
        for (int y = 6; y < 34; ++y) {
            const QRgb c = pixel(image, push, x, y);
            if (first_red < 0 && c == kRed) first_red = x;
            if (first_dark < 0 && qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80) first_dark = x;
        }
    }
    EXPECT_GE(first_red, 0) << "the image is drawn";
    EXPECT_GT(first_dark, first_red + 15) << "the caption is drawn, right of the image";
    DeleteObject(picture);
}

} // namespace

namespace {

TEST_F(ButtonTest, TheMouseEnteringAndLeavingReportsTheHotItem) {
    const HWND push = make("Button", BS_PUSHBUTTON, 51, 10, 10, 100, 30, "Hot");
    QWidget* w = platform::detail::window_widget(push);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_HOT);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    ASSERT_EQ(notifications.size(), 2u);
    for (const Notification& n : notifications) {
        EXPECT_EQ(n.code, static_cast<int>(BCN_HOTITEMCHANGE));
        EXPECT_EQ(n.id, 51);
    }
    EXPECT_FALSE(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_HOT);
}

} // namespace
