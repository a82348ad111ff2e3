// TrackPopupMenu: the menu's items shown as they are recorded, placed by the alignment bits, the
// choice returned or posted to the owner, a dismissed menu choosing nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

// Opens popup menus through TrackPopupMenu and checks what they show, where they land and how the
// choice comes back. The call does not return until the menu closes, so a test that opens one
// first arms answer_menu, whose timer fires during the call, records the menu in a Shown and sends
// the closing key. Shown is read after the call, and take_command then looks for a WM_COMMAND in
// the owner's queue. The last test lets a handler answer in place of a menu on screen.
constexpr UINT kFirst = 51001;
constexpr UINT kChecked = 51002;
constexpr UINT kGrayed = 51003;
constexpr UINT kInner = 51101;

// A menu of two items, a grayed one, a separator and a submenu of one checked item.
HMENU make_menu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kFirst, "First");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kChecked, "Checked");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kGrayed, "Grayed");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING | MF_CHECKED, kInner, "Inner");
    // With MF_POPUP the id argument carries the submenu's handle, hence the cast.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Display...");
    return menu;
}

// texts, checked and enabled run in step, one entry per outer item with the separator as "-"; a
// submenu's items go to inner only, a "*" marking a checked one.
struct Shown {
    QStringList texts;
    std::vector<bool> checked;
    std::vector<bool> enabled;
    QStringList inner;
    QPoint top_left;
    QSize size;
};

// Once the menu is up: note what it shows, then choose the item with the text (Return on it) or,
// for an empty text, dismiss it with Escape.
void answer_menu(QTimer& poll, Shown& shown, const QString& choose) {
    // The timer and the record are captured by reference and must outlive the TrackPopupMenu call;
    // the text is copied, because the caller's temporary QString is gone before the timer fires.
    QObject::connect(&poll, &QTimer::timeout, [&poll, &shown, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Too early: the timer keeps running and looks again 5 ms later.
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        for (QAction* a : menu->actions()) {
            shown.texts << (a->isSeparator() ? QString("-") : a->text());
            shown.checked.push_back(a->isChecked());
            shown.enabled.push_back(a->isEnabled());
            if (a->menu())
                for (QAction* inner : a->menu()->actions()) shown.inner << inner->text() + (inner->isChecked() ? "*" : "");
            if (a->text() == choose) menu->setActiveAction(a);
        }
        shown.top_left = menu->geometry().topLeft();
        shown.size = menu->size();
        QKeyEvent key(QEvent::KeyPress, choose.isEmpty() ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &key);
    });
    poll.start(5);
}

// Takes the message off the queue, so one case's command cannot be counted in the next.
bool take_command(HWND owner, MSG& msg) { return PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE; }

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        register_class("CorePopupOwner");
        owner = make_top_level("CorePopupOwner");
        menu = make_menu();
    }
    void TearDown() override {
        DestroyMenu(menu);
        DestroyWindow(owner);
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
};

TEST_F(PopupMenu, ShowsTheItemsAndReturnsTheChosenCommand) {
    Shown shown;
    QTimer poll;
    answer_menu(poll, shown, "Checked");
    // BOOL is an int, so with TPM_RETURNCMD the result can be the id 51002 itself.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner, nullptr), static_cast<BOOL>(kChecked));
    EXPECT_EQ(shown.texts, QStringList({"First", "Checked", "Grayed", "-", "Display..."}));
    EXPECT_EQ(shown.checked, std::vector<bool>({false, true, false, false, false}));
    // The separator counts as enabled; the grayed item is the one that does not.
    EXPECT_EQ(shown.enabled, std::vector<bool>({true, true, false, true, true}));
    EXPECT_EQ(shown.inner, QStringList({"Inner*"}));
    EXPECT_EQ(shown.top_left, QPoint(300, 200)) << "left and top aligned at the point";
    MSG msg;
    EXPECT_FALSE(take_command(owner, msg)) << "a returned command is not posted too";
}

TEST_F(PopupMenu, PostsTheChoiceToTheOwnerUnlessAskedNotTo) {
    struct Case {
        UINT flags;
        const char* choose;
        bool posted;
    } cases[] = {
        {TPM_LEFTALIGN | TPM_RIGHTBUTTON, "First", true},
        {TPM_NONOTIFY, "First", false},
        {0, "", false},  // dismissed
    };
    for (const Case& c : cases) {
        Shown shown;
        QTimer poll;
        answer_menu(poll, shown, c.choose);
        // Without TPM_RETURNCMD the result tells that the menu was shown, not what was chosen: a
        // dismissed one gives TRUE too.
        EXPECT_EQ(TrackPopupMenu(menu, c.flags, 300, 200, 0, owner, nullptr), TRUE) << c.flags;
        MSG msg{};
        ASSERT_EQ(take_command(owner, msg), c.posted) << c.flags;
        if (c.posted) {
            EXPECT_EQ(msg.wParam, MAKEWPARAM(kFirst, 0));
            EXPECT_EQ(msg.lParam, 0);
        }
    }
    Shown shown;
    QTimer poll;
    answer_menu(poll, shown, "");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner, nullptr), 0) << "dismissed";
}

TEST_F(PopupMenu, AlignmentBitsPlaceTheMenuAroundThePoint) {
    const UINT flag_cases[] = {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, TPM_CENTERALIGN | TPM_VCENTERALIGN};
    for (UINT flags : flag_cases) {
        Shown shown;
        QTimer poll;
        answer_menu(poll, shown, "");
        TrackPopupMenu(menu, flags | TPM_RETURNCMD, 400, 300, 0, owner, nullptr);
        // The size is known only once the menu has been shown, so the expected corner is worked
        // out from it: a menu of 120 x 90 would start at (280, 210) right and bottom aligned, at
        // (340, 255) centred.
        const QSize s = shown.size;
        const QPoint expected = flags & TPM_RIGHTALIGN ? QPoint(400 - s.width(), 300 - s.height())
                                                       : QPoint(400 - s.width() / 2, 300 - s.height() / 2);
        EXPECT_EQ(shown.top_left, expected) << flags;
    }
}

TEST_F(PopupMenu, MissingMenuOrOwnerFailsAndAHandlerAnswersInstead) {
    // No answer_menu is armed here: both calls have to return without opening a menu that nothing
    // would close.
    EXPECT_EQ(TrackPopupMenu(nullptr, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);

    platform::PopupMenuRequest asked;
    platform::set_popup_menu_handler([&](const platform::PopupMenuRequest& r) {
        asked = r;
        // An id from the submenu, which is posted to the owner like an outer item's.
        return kInner;
    });
    EXPECT_EQ(TrackPopupMenu(menu, 0, 12, 34, 0, owner, nullptr), TRUE);
    // The handler refers to the local variable above, so it has to be removed before the test
    // ends.
    platform::set_popup_menu_handler(nullptr);
    EXPECT_EQ(asked.menu, menu);
    EXPECT_EQ(asked.owner, owner);
    EXPECT_EQ(asked.x, 12);
    EXPECT_EQ(asked.y, 34);
    MSG msg{};
    ASSERT_TRUE(take_command(owner, msg));
    EXPECT_EQ(LOWORD(msg.wParam), kInner);
}

}  // namespace
