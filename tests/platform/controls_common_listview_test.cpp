/*
 * Drives a list-view control through Win32 messages and checks both what the messages return and
 * what the QTableView behind the window shows. The fixture makes a parent window with one
 * report-style list in it and hooks the parent's message handling, so that WM_NOTIFY messages end
 * up in counters and vectors the tests read. Tests fill the list through small message helpers,
 * reset those records where an earlier step would blur the result, act, and then compare. Painting
 * happens only when events are handled, so a test about paint or layout has to pump events between
 * the change and the check.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

// One recorded notification. Only LVN_ITEMCHANGED fills the two state fields; for clicks they are
// stored as zero.
struct ListNotice {
    UINT code;
    int item;
    int subitem;
    UINT old_state;
    UINT new_state;
    LPARAM data;
};

// Given as the child id when the list is created and compared with idFrom in on_notify, so a test
// that replaces the list and keeps the hook must create the new one with the same id.
constexpr int kListId = 700;

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        notices.clear();
        register_class("ListViewTestParent");
        // The hook captures the fixture itself. Only WM_NOTIFY is marked as handled, and its
        // result goes back to the list, which custom drawing depends on.
        answer() = [this](HWND, UINT msg, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
            if (msg != WM_NOTIFY) return 0;
            handled = true;
            return on_notify(reinterpret_cast<NMHDR*>(lp));
        };
        top = make_top_level("ListViewTestParent", WS_OVERLAPPEDWINDOW, 0, 0, 420, 300);
        list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                               WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 10, 10, 380, 220,
                               top, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kListId)), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        ShowWindow(top, SW_SHOW);
    }

    // Destroying the parent takes the child list with it. The hook goes only afterwards, so
    // notifications sent during destruction still find a living fixture, and none can reach it
    // once the test is over.
    void TearDown() override {
        DestroyWindow(top);
        answer() = nullptr;
    }

    // Answers the list as its owner would and records what it said. The checks compare with the
    // member list, which still holds its former value while CreateWindowExA runs, so a
    // notification sent before creation returns would fail here. A test that makes further lists
    // has to clear the hook first.
    LRESULT on_notify(NMHDR* h) {
        EXPECT_EQ(h->hwndFrom, list);
        EXPECT_EQ(h->idFrom, static_cast<UINT_PTR>(kListId));
        switch (h->code) {
        // Sent for a cell whose text the owner supplies. The answer names the row and sub-item
        // asked for, so row 2, sub-item 1 reads "cb 2.1" and a mix-up of indexes shows in the text
        // itself.
        case LVN_GETDISPINFOA: {
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(h);
            ++texts_asked;
            last_asked_row = info->item.iItem;
            // The text is written straight into the list's buffer; snprintf cuts it to cchTextMax
            // and ends it with a NUL.
            std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "cb %d.%d", info->item.iItem,
                          info->item.iSubItem);
            return 0;
        }
        case NM_CUSTOMDRAW: return custom_draw(reinterpret_cast<NMLVCUSTOMDRAW*>(h));
        // Keeps the range of rows the list says it is about to need, first and last row both
        // included.
        case LVN_ODCACHEHINT: {
            const auto* hint = reinterpret_cast<NMLVCACHEHINT*>(h);
            hints.emplace_back(hint->iFrom, hint->iTo);
            return 0;
        }
        case LVN_DELETEALLITEMS: ++all_deleted; return 0;
        case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
            // The row's lParam is kept along with its index, so a test can tell that the
            // notification carries the data of the right row.
            notices.push_back({h->code, nm->iItem, nm->iSubItem, nm->uOldState, nm->uNewState, nm->lParam});
            return 0;
        }
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK: {
            auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
            notices.push_back({h->code, nm->iItem, nm->iSubItem, 0, 0, nm->lParam});
            return 0;
        }
        default: return 0;
        }
    }

    // Row 1 red text on yellow; its second cell white on blue.
    LRESULT custom_draw(NMLVCUSTOMDRAW* cd) {
        // Each stage is only reached because the one before asked for it: the whole-list stage
        // asks for rows, and the row stage asks for cells. Returning CDRF_DODEFAULT from either
        // would end the chain, and no cell would get its colours.
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: ++prepaints; return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: ++item_prepaints; return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            // Colours are set for row 1 alone, so a neighbouring row shows whether they leak into
            // cells that asked for none.
            if (cd->nmcd.dwItemSpec == 1) {
                cd->clrText = RGB(255, 0, 0);
                cd->clrTextBk = cd->iSubItem == 1 ? RGB(0, 0, 255) : RGB(255, 255, 0);
            }
            return CDRF_NEWFONT;
        default: return CDRF_DODEFAULT;
        }
    }

    // Appends n columns of 100 pixels to a list that has none; the returned index must equal the
    // one asked for. A failed ASSERT leaves only this helper, not the test that called it.
    void add_columns(int n) {
        for (int c = 0; c < n; ++c) {
            std::string title = "Col " + std::to_string(c);
            LVCOLUMNA col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            col.fmt = LVCFMT_LEFT;
            col.cx = 100;
            col.pszText = title.data();
            col.iSubItem = c;
            ASSERT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)), c);
        }
    }

    // Inserts a row with the text of its first cell and returns the index the list gave it. An
    // index of -1 or one past the end appends. The const_cast is there because LVITEMA has one
    // pointer type for both reading and writing.
    int add_row(int at, const char* text, LPARAM data) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPSTR>(text);
        item.lParam = data;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }

    // The text may also be nullptr or LPSTR_TEXTCALLBACKA. The latter is a marker value and not
    // the address of a string, so the pointer is passed on without being looked at.
    void set_text(int row, int subitem, const char* text) {
        LVITEMA item{};
        item.iSubItem = subitem;
        item.pszText = const_cast<LPSTR>(text);
        ASSERT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    }

    // Reads a cell through a buffer of the given size, which includes the NUL, and checks that the
    // returned length matches what was written. Returning c_str() drops the unused zero bytes,
    // which would otherwise make the string differ from any literal.
    std::string text(int row, int subitem, int size = 64) {
        std::string buffer(static_cast<size_t>(size), '\0');
        LVITEMA item{};
        item.iSubItem = subitem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        const LRESULT n = SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(buffer.c_str()));
        return buffer.c_str();
    }

    void select(int row) {
        LVITEMA item{};
        // The mask names the bits to change and the state gives their new values, so setting both
        // alike turns selection and focus on together.
        item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }

    // Looked up at each call, because some tests destroy the list and make another. The result is
    // null if the window's widget is not a QTableView, and callers use it unchecked.
    QTableView* view() { return dynamic_cast<QTableView*>(platform::detail::window_widget(list)); }

    // Sends the event directly to the viewport at the centre of the cell, so it has been handled
    // when the call returns. On release the button is named as the cause but no longer counted as
    // held down, as Qt reports it.
    void mouse(QEvent::Type type, int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* port = view()->viewport();
        const QPoint at = view()->visualRect(view()->model()->index(row, column)).center();
        QMouseEvent e(type, QPointF(at), QPointF(port->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    }

    std::vector<ListNotice> notices;
    std::vector<std::pair<int, int>> hints;
    int texts_asked = 0;
    // The value -1 means that no text has been asked for yet.
    int last_asked_row = -1;
    int all_deleted = 0;
    // Goes up once for each paint the list announces, which also makes it the sign by which tests
    // see that a paint has taken place.
    int prepaints = 0;
    int item_prepaints = 0;
    HWND top = nullptr;
    HWND list = nullptr;
};

TEST_F(ListViewTest, ItemsAndSubItemsReadBackWhereTheyWereInserted) {
    add_columns(3);
    EXPECT_EQ(add_row(0, "first", 11), 0);
    EXPECT_EQ(add_row(-1, "appended", 22), 1);
    // An index far beyond the end is not an error; the row lands at index 2, right behind the two
    // already there.
    EXPECT_EQ(add_row(1000, "far past the end", 33), 2);
    EXPECT_EQ(add_row(0, "new first", 44), 0);
    // The last insert at 0 pushed the others down, so the order is now "new first", "first",
    // "appended", "far past the end", and row 1 is the one inserted first.
    set_text(1, 2, "sub two");
    set_text(2, 1, LPSTR_TEXTCALLBACKA);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(text(0, 0), "new first");
    EXPECT_EQ(text(1, 0), "first");
    EXPECT_EQ(text(1, 2), "sub two");
    EXPECT_EQ(text(1, 1), "") << "a sub-item never set is empty";
    EXPECT_EQ(text(2, 1), "cb 2.1") << "callback text is asked of the owner";
    EXPECT_EQ(text(3, 0, 4), "far") << "cut to the buffer, NUL included";

    LVITEMA item{};
    item.mask = LVIF_PARAM | LVIF_STATE;
    item.iItem = 3;
    // Only bits named in the mask are reported. Row 3 must still carry 33, which shows that the
    // data moved along when a row was inserted above it.
    item.stateMask = LVIS_SELECTED;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 33);
    EXPECT_EQ(item.state, 0u);
    // With four rows the last valid index is 3, so 4 is the first that must be refused.
    item.iItem = 4;
    EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) << "no such row";

    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(text(0, 0), "first");
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

// Each step changes one cell of the middle row; every cell of all three rows is read back after it,
// so a change that spills into a neighbouring cell or row shows.
TEST_F(ListViewTest, CellTextsSurviveEachKindOfChange) {
    add_columns(3);
    const std::string long_text(40, 'L');
    // A text that starts with a control byte is still ordinary text and must come back unchanged,
    // in a row that holds callback cells as well.
    const std::string marked = std::string(1, '\x01') + "marked";
    // The text pointers refer to string literals or to the two strings above, which therefore have
    // to outlive the steps.
    struct Step {
        int subitem;
        const char* text;  // LPSTR_TEXTCALLBACKA or nullptr as the message would carry them
        std::vector<std::string> middle;  // sub-items 0..6 of row 1 afterwards
    };
    // The steps build on each other, so each expected row holds the results of those before it.
    // Only three columns exist, yet seven sub-items are read: a text set on sub-item 5 must be
    // kept although no column shows it. Between them the steps go from short to long and back, to
    // empty, to callback and back to own text, and to a null pointer, which reads as empty.
    const std::vector<Step> steps = {
        {1, "one", {"mid", "one", "", "", "", "", ""}},
        {2, "two", {"mid", "one", "two", "", "", "", ""}},
        {1, long_text.c_str(), {"mid", long_text, "two", "", "", "", ""}},
        {1, "1", {"mid", "1", "two", "", "", "", ""}},
        {1, "", {"mid", "", "two", "", "", "", ""}},
        {5, "far", {"mid", "", "two", "", "", "far", ""}},
        {2, LPSTR_TEXTCALLBACKA, {"mid", "", "cb 1.2", "", "", "far", ""}},
        {2, "own again", {"mid", "", "own again", "", "", "far", ""}},
        {2, LPSTR_TEXTCALLBACKA, {"mid", "", "cb 1.2", "", "", "far", ""}},
        {5, marked.c_str(), {"mid", "", "cb 1.2", "", "", marked, ""}},
        {0, LPSTR_TEXTCALLBACKA, {"cb 1.0", "", "cb 1.2", "", "", marked, ""}},
        {5, nullptr, {"cb 1.0", "", "cb 1.2", "", "", "", ""}},
        {0, "", {"", "", "cb 1.2", "", "", "", ""}},
    };
    ASSERT_EQ(add_row(-1, "top", 1), 0);
    ASSERT_EQ(add_row(-1, "mid", 2), 1);
    ASSERT_EQ(add_row(-1, "low", 3), 2);
    set_text(0, 1, "top one");
    set_text(2, 1, "low one");
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Row 1 is the one changed throughout, so the rows on both sides can reveal a change that
        // went too far.
        set_text(1, steps[i].subitem, steps[i].text);
        for (int sub = 0; sub < static_cast<int>(steps[i].middle.size()); ++sub)
            EXPECT_EQ(text(1, sub), steps[i].middle[static_cast<size_t>(sub)]) << "sub-item " << sub;
        EXPECT_EQ(text(0, 0), "top");
        EXPECT_EQ(text(0, 1), "top one");
        EXPECT_EQ(text(2, 1), "low one");
        EXPECT_EQ(text(2, 2), "");
    }
    // Rows keep their cells when others go before them or come in between.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    // With "top" gone the middle row is row 0 and "low" is row 1. Inserting at 1 puts the new row
    // between them and moves "low" to 2.
    EXPECT_EQ(add_row(1, "new", 4), 1);
    // The owner is asked with the row's present index, so the same cell that read "cb 1.2" now
    // reads "cb 0.2".
    EXPECT_EQ(text(0, 2), "cb 0.2");
    EXPECT_EQ(text(1, 0), "new");
    EXPECT_EQ(text(1, 1), "");
    EXPECT_EQ(text(2, 1), "low one");
}

TEST_F(ListViewTest, ColumnsKeepWidthsAndGoAwayOneByOne) {
    add_columns(3);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 100);
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, 37));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 37);
    EXPECT_EQ(view()->horizontalHeader()->count(), 3);
    // Takes away the first column until the message reports failure, which happens once none is
    // left; the loop relies on that FALSE to end.
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    EXPECT_EQ(view()->horizontalHeader()->count(), 0);
    EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 10));
}

TEST_F(ListViewTest, ProgrammaticSelectionNotifiesEachChangedRow) {
    add_columns(2);
    // The data values differ from the indexes, so 101 in a notification can only be the data of
    // row 1.
    for (int i = 0; i < 3; ++i) add_row(-1, "row", 100 + i);
    select(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].item, 1);
    EXPECT_EQ(notices[0].old_state, 0u);
    EXPECT_EQ(notices[0].new_state, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(notices[0].data, 101);
    notices.clear();
    // Three changes are expected: row 1 loses focus and keeps only its selection, row 1 then loses
    // the selection too, and row 2 gains both.
    select(2);
    // A single-selection list drops the old row's focus and selection first.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].item, 1);
    EXPECT_EQ(notices[0].new_state, static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(notices[1].item, 1);
    EXPECT_EQ(notices[1].new_state, 0u);
    EXPECT_EQ(notices[2].item, 2);
    // The search begins after the index given, so -1 covers the whole list, while starting from 2,
    // the last row, finds nothing even though row 2 itself is selected.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), LVIS_SELECTED);
    notices.clear();
    select(2);
    EXPECT_TRUE(notices.empty()) << "no change, no notification";
}

TEST_F(ListViewTest, UserClicksSelectAndNotifyTheOwner) {
    add_columns(3);
    for (int i = 0; i < 5; ++i) add_row(-1, "row", 10 * i);
    mouse(QEvent::MouseButtonPress, 3, 2);
    mouse(QEvent::MouseButtonRelease, 3, 2);
    // One change of state and one click, in that order: the owner already finds the new selection
    // in place when it hears of the click.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, LVN_ITEMCHANGED);
    EXPECT_EQ(notices[0].item, 3);
    EXPECT_EQ(notices[1].code, NM_CLICK);
    EXPECT_EQ(notices[1].item, 3);
    EXPECT_EQ(notices[1].subitem, 2);
    EXPECT_EQ(notices[1].data, 30);
    notices.clear();
    // The row is selected already, so no state change is reported, and the release after a double
    // click must not add a click of its own. That leaves exactly one notification.
    mouse(QEvent::MouseButtonDblClick, 3, 1);
    mouse(QEvent::MouseButtonRelease, 3, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, NM_DBLCLK);
    EXPECT_EQ(notices[0].item, 3);
    EXPECT_EQ(notices[0].subitem, 1);
    notices.clear();
    mouse(QEvent::MouseButtonPress, 1, 0, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, 1, 0, Qt::RightButton);
    // Moving the selection from row 3 to row 1 sends state changes as well, so only the last
    // notification is compared.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().code, NM_RCLICK);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
}

TEST_F(ListViewTest, CustomDrawColoursReachThePaintedCells) {
    add_columns(3);
    // The cells read below are left empty, so the pixel at a cell's centre is background and not
    // part of a letter. The many rows also make it visible if rows off screen were asked for.
    for (int i = 0; i < 300; ++i) {
        add_row(-1, "", i);
        set_text(i, 1, "");
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("list.png").toStdString();
    ASSERT_TRUE(platform::render_window_png(top, path));
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The picture is of the top-level window, so the cell's centre has to be moved from viewport
    // coordinates into those of that window.
    auto pixel_in = [&](int row, int column) {
        const QRect cell = view()->visualRect(view()->model()->index(row, column));
        const QPoint at = view()->viewport()->mapTo(platform::detail::window_widget(top), cell.center());
        return image.pixel(at);
    };
    EXPECT_EQ(pixel_in(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(pixel_in(1, 0), qRgb(255, 255, 0));
    EXPECT_EQ(pixel_in(1, 2), qRgb(255, 255, 0));
    // The row below the coloured one must have the system's window colour, which shows that the
    // colours set for row 1 do not carry over.
    const DWORD window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(pixel_in(2, 1), qRgb(GetRValue(window), GetGValue(window), GetBValue(window)));
    EXPECT_GE(prepaints, 1);
    // Each paint may ask for fewer than 100 rows on average. A list that went through all 300
    // would exceed this at once.
    EXPECT_LT(item_prepaints, 100 * prepaints) << "only rows on screen are asked for";
}

TEST_F(ListViewTest, NothingIsPaintedWhileRedrawIsOff) {
    add_columns(2);
    // The condition never holds, so the call merely handles events until its time is up. This lets
    // the paints due from creating the window finish before the counter is reset.
    pump_until([] { return false; }, 50);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    prepaints = 0;
    for (int i = 0; i < 200; ++i) add_row(-1, "batched", i);
    InvalidateRect(list, nullptr, TRUE);
    pump_until([] { return false; }, 100);
    EXPECT_EQ(prepaints, 0);
    // The list counts its rows at once, even while drawing is off; the view is compared only after
    // drawing is turned on again.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 200);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // No events are handled between the two lines, so the view's model must be brought up to date
    // within WM_SETREDRAW itself.
    EXPECT_EQ(view()->model()->rowCount(), 200) << "the batch reaches the view when drawing resumes";
    EXPECT_TRUE(pump_until([this] { return prepaints > 0; }));
    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 150, FALSE));
    const LRESULT top_row = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
    const LRESULT per_page = SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
    EXPECT_GT(per_page, 0);
    EXPECT_LE(top_row, 150);
    // The page covers the rows from top_row up to, but not including, top_row + per_page; together
    // with the check above this puts row 150 inside it.
    EXPECT_GT(top_row + per_page, 150) << "row 150 is on the page";
}

// Rows taken in one at a time while the list follows the last one show on screen as a fresh paint
// of the whole list does, and a text too long for its cell is cut short inside it.
TEST_F(ListViewTest, RowsTakenInShowAsAFreshPaintWithLongTextsKeptInTheirCells) {
    add_columns(3);
    // Waits for a paint later than the count handed in. That count has to be taken before the
    // change, or a paint made during the change would be missed and the wait would run out.
    auto settle = [this](int painted) { EXPECT_TRUE(pump_until([&] { return prepaints > painted; })); };
    for (int i = 0; i < 30; ++i) {
        const int painted = prepaints;
        const std::string name = "row " + std::to_string(i);
        add_row(-1, name.c_str(), i);
        // Odd rows get the long text and even rows the short one, so both kinds of cell pass
        // through the scrolling and repainting.
        set_text(i, 1, i % 2 ? "a text far too long to fit in its column" : "short");
        set_text(i, 2, std::to_string(i * 7).c_str());
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), FALSE);
        settle(painted);
    }
    const int painted = prepaints;
    // Removing the last row while scrolled to the end makes the rows above move as well. Rows 0 to
    // 28 remain, and row 27, being odd, has the long text.
    ASSERT_TRUE(SendMessageA(list, LVM_DELETEITEM, 29, 0));
    settle(painted);
    EXPECT_EQ(text(27, 1), "a text far too long to fit in its column") << "the cut is only in the paint";

    QWidget* widget = platform::detail::window_widget(top);
    // Takes what is really on screen after all the partial repaints, whereas the picture below is
    // painted from nothing. Both are brought to the same format so that they compare pixel by
    // pixel.
    const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QTemporaryDir dir;
    const std::string path = dir.filePath("fresh.png").toStdString();
    ASSERT_TRUE(platform::render_window_png(top, path));
    const QImage fresh = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    const QRect port(view()->viewport()->mapTo(widget, QPoint(0, 0)), view()->viewport()->size());
    // Copying an area that reaches beyond an image fills up the rest, so the comparison only means
    // something if the viewport lies wholly inside.
    ASSERT_TRUE(shown.rect().contains(port));
    EXPECT_EQ(shown.copy(port), fresh.copy(port)) << "the list on screen matches a fresh paint";

    // Between the long text's cell and the next cell's text only the background shows.
    const QRect next = view()->visualRect(view()->model()->index(27, 2));
    const QPoint from = view()->viewport()->mapTo(widget, next.topLeft());
    // The sample is taken near the left edge of column 2, before its own text begins. The loops
    // check the strip from x = 1 to 5 and stay off the cell's outer pixels, as the list has grid
    // lines.
    const QRgb background = fresh.pixel(from + QPoint(2, next.height() / 2));
    for (int x = 1; x < 6; ++x)
        for (int y = 2; y < next.height() - 2; ++y)
            ASSERT_EQ(fresh.pixel(from + QPoint(x, y)), background) << "at " << x << "," << y;
}

// The column header keeps its height between rows but follows a new font and new titles.
TEST_F(ListViewTest, ColumnHeaderHeightFollowsTheFontAndTitles) {
    add_columns(2);
    add_row(-1, "row", 0);
    QHeaderView* header = view()->horizontalHeader();
    // The header has no useful height until the first layout, and both later comparisons are
    // measured against this one.
    ASSERT_TRUE(pump_until([&] { return header->height() > 0; }));
    const int plain = header->height();
    LOGFONTA big{};
    // A negative height asks for the size of the characters themselves, here 40 pixels, which is
    // far enough from the default for the margin of 20 below.
    big.lfHeight = -40;
    std::strcpy(big.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&big);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // Adding a row after the change checks that a height kept between rows does not outlive the
    // font it was measured with.
    add_row(-1, "row", 1);
    EXPECT_TRUE(pump_until([&] { return header->height() > plain + 20; })) << "a larger font makes a taller header";
    // Goes back to the default font before the other is deleted, so the list is not left with a
    // font that no longer exists. It also makes plain the right height to compare with in the next
    // step.
    SendMessageA(list, WM_SETFONT, 0, TRUE);
    DeleteObject(font);
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    char title[] = "Two\nlines";
    col.pszText = title;
    SendMessageA(list, LVM_SETCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    add_row(-1, "row", 2);
    EXPECT_TRUE(pump_until([&] { return header->height() > plain + 5; })) << "a title of two lines makes a taller header";
}

// Columns given one by one, anywhere in the list, leave the header the size a fresh measure of all
// its titles gives, also past the number of titles the header measures.
TEST_F(ListViewTest, ColumnHeaderSizeAfterColumnsOneByOneMatchesAFreshMeasure) {
    struct Case {
        int columns;
        bool at_front;
        int tall_at;  // the column given a title of three lines
    };
    // tall_at counts in the order of insertion. With at_front the columns end up reversed, so in
    // the 40-column case the tall title comes in last and stands first. Among 260 columns, one
    // case has it near the start and the other in the middle, far from both ends.
    const Case cases[] = {{12, false, 5}, {12, true, 0}, {40, true, 39}, {260, false, 3}, {260, false, 130}};
    for (const Case& c : cases) {
        while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {}
        QHeaderView* header = view()->horizontalHeader();
        for (int i = 0; i < c.columns; ++i) {
            // The other titles run from 1 to 17 letters and then start over, so column 16 has 17
            // letters and column 17 has one. That varies the measured width, and every title still
            // fits the 64-byte buffer used below.
            std::string title = i == c.tall_at ? "Three\nline\ntitle" : std::string(static_cast<size_t>(1 + i % 17), 'W');
            LVCOLUMNA col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.cx = 40;
            col.pszText = title.data();
            const int at = c.at_front ? 0 : i;
            ASSERT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)), at);
            header->sizeHint();  // as the list asks at each column
        }
        // This size came about over many single insertions, with the header asked after each; it
        // must equal the one measured in one go below.
        const QSize grown = header->sizeHint();
        // Giving a column its own title again makes the header measure every title afresh.
        char first[64] = {};
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT;
        col.pszText = first;
        col.cchTextMax = sizeof first;
        // The title read into the buffer is handed back through the same structure, so the
        // column's text is unchanged and only the measuring is done again.
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&col)));
        ASSERT_TRUE(SendMessageA(list, LVM_SETCOLUMNA, 0, reinterpret_cast<LPARAM>(&col)));
        EXPECT_EQ(grown, header->sizeHint()) << c.columns << " columns, tall title at " << c.tall_at;
        // Keeps two sizes of zero height from passing as a match.
        EXPECT_GT(grown.height(), 0);
    }
}

// The header a list lays out under is as tall as a stock header measuring the same titles in the
// same font: in a window made hidden and shown later or in one shown, the font handed before the
// columns or after, titles its font draws alone and titles it cannot (other scripts, symbols
// another font draws, line breaks, tabs, none at all).
TEST_F(ListViewTest, ColumnHeaderIsAsTallAsAStockMeasureOfItsTitles) {
    // A null name stands for the default font: no font is created and WM_SETFONT is sent with 0.
    struct Face {
        const char* name;
        int height;
        int weight;
        bool italic;
    };
    const Face faces[] = {{nullptr, 0, 0, false},           {"DejaVu Sans", -11, FW_NORMAL, false},
                          {"DejaVu Sans", -40, FW_BOLD, false}, {"Carlito", -15, FW_NORMAL, true},
                          {"DejaVu Sans Mono", -13, FW_NORMAL, false}, {"OpenSymbol", -12, FW_NORMAL, false},
                          {"Arial", -9, FW_NORMAL, false}};
    // The bytes beyond ASCII are written as escapes. Where a digit follows one, the literal is
    // split in two, because a hexadecimal escape would otherwise take the digit in as part of its
    // number.
    const std::vector<std::vector<std::string>> title_sets = {
        {"[%]", "Phase", "0.5"},
        {"Phase", "Time", "U [V]", "THD %", "gjpqy"},
        {""},
        {"", "x", ""},
        {"\xC2\xB5s", "\xCE\xA9 load", "\xE2\x89\xA4 5 %", "\xE2\x88\x9A" "2", "\xC3\x85\xC3\x89"},
        {"Two\nlines", "One"},
        {"tab\there", "cr\rhere"},
        {"\xE7\x94\xB5\xE5\x8E\x8B", "Spannung"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
    };
    register_class("ListViewTestHidden");
    // on_notify compares the sender with the fixture's own list and id, so the notifications of
    // these lists would fail its checks.
    answer() = nullptr;  // the lists made here tell their parents nothing this test awaits
    int checked = 0;
    for (const Face& face : faces) {
        for (const auto& titles : title_sets) {
            for (const bool shown : {false, true}) {
                for (const bool font_first : {false, true}) {
                    const std::string what = std::string(face.name ? face.name : "default") + " " +
                                             std::to_string(face.height) + (shown ? " shown" : " hidden") +
                                             (font_first ? " font first" : " font last") + ", first title '" +
                                             titles.front() + "'";
                    // The shown case puts the list into the fixture's visible window; the hidden
                    // one makes a parent of its own, which is not shown until the first check is
                    // done.
                    HWND parent = shown ? top : make_top_level("ListViewTestHidden", WS_OVERLAPPEDWINDOW, 0, 0, 420, 300);
                    HWND made = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                                10, 10, 380, 220, parent, nullptr, nullptr, nullptr);
                    ASSERT_NE(made, nullptr);
                    HFONT font = nullptr;
                    if (face.name) {
                        LOGFONTA lf{};
                        lf.lfHeight = face.height;
                        lf.lfWeight = face.weight;
                        lf.lfItalic = face.italic;
                        std::strcpy(lf.lfFaceName, face.name);
                        font = CreateFontIndirectA(&lf);
                    }
                    auto* table = dynamic_cast<QTableView*>(platform::detail::window_widget(made));
                    ASSERT_NE(table, nullptr);
                    QHeaderView* header = table->horizontalHeader();
                    // Reads the header's font at the moment of the call, so it gives different
                    // fonts before and after WM_SETFONT. Marking all properties as resolved keeps
                    // the stock header from filling in some of them from its own default font.
                    auto stock_font = [&] {
                        QFont f = header->font();
                        f.setResolveMask(QFont::AllPropertiesResolved);
                        return f;
                    };
                    if (font_first) SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                    // A section is never narrower than the header's font allows when it is given.
                    QHeaderView narrowest(Qt::Horizontal);
                    // Taken at this point because the columns are inserted next. When the font
                    // comes last, the least width is still that of the font in force before it.
                    narrowest.setFont(stock_font());
                    const int least = narrowest.minimumSectionSize();
                    for (size_t i = 0; i < titles.size(); ++i) {
                        LVCOLUMNA col{};
                        col.mask = LVCF_TEXT | LVCF_WIDTH;
                        // Widths go up by 7 from 30, so 30, 37, 44 and so on. Some may lie below
                        // the least width, which is why the check takes the larger of the two.
                        col.cx = 30 + static_cast<int>(i) * 7;
                        col.pszText = const_cast<LPSTR>(titles[i].c_str());
                        ASSERT_EQ(SendMessageA(made, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col)),
                                  static_cast<LRESULT>(i));
                    }
                    if (!font_first) SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

                    // Declared before the stock header so that it is destroyed after it, since the
                    // header keeps using the model. The items belong to the model once they are
                    // set.
                    QStandardItemModel titles_model(0, static_cast<int>(titles.size()));
                    for (size_t i = 0; i < titles.size(); ++i)
                        titles_model.setHorizontalHeaderItem(static_cast<int>(i),
                                                             new QStandardItem(QString::fromLocal8Bit(titles[i].c_str())));
                    QHeaderView stock(Qt::Horizontal);
                    stock.setFont(stock_font());
                    stock.setModel(&titles_model);
                    const int expected = stock.sizeHint().height();

                    // Waits until the layout has caught up, then compares. The result of the wait
                    // is not used, because the checks after it report a layout that never got
                    // there.
                    auto check = [&](const char* when) {
                        // A font handed over last lays the list out again when events are next handled.
                        pump_until([&] { return table->viewport()->geometry().top() - table->contentsRect().top() == expected; }, 500);
                        EXPECT_EQ(header->sizeHint().height(), expected) << what << ", " << when;
                        if (header->isVisible()) {
                            EXPECT_EQ(header->sizeHint(), stock.sizeHint()) << what << ", " << when;
                        }
                        // The gap between the table's contents and its viewport is the room the
                        // header really takes up, which can differ from the size it asks for if
                        // the layout was not redone.
                        EXPECT_EQ(table->viewport()->geometry().top() - table->contentsRect().top(), expected)
                            << what << ", " << when << ": rows start below the header";
                        for (int i = 0; i < header->count(); ++i)
                            EXPECT_EQ(header->sectionSize(i), std::max(least, 30 + i * 7)) << what << ", " << when;
                    };
                    check("made");
                    // A list made hidden is checked twice, as it may have been laid out before its
                    // header was visible. Its parent is destroyed with it, while in the other case
                    // only the list goes, since the fixture still needs top.
                    if (!shown) {
                        ShowWindow(parent, SW_SHOW);
                        pump_until([&] { return header->isVisible() && header->height() > 0; });
                        check("shown later");
                        EXPECT_EQ(header->height(), expected) << what;
                        DestroyWindow(parent);
                    } else {
                        DestroyWindow(made);
                    }
                    // Deleted only after the window using it has been destroyed.
                    if (font) DeleteObject(font);
                    ++checked;
                }
            }
        }
    }
    // Seven faces, nine sets of titles, and four combinations of shown or hidden and font first or
    // last make 252 rounds.
    EXPECT_EQ(checked, 7 * 9 * 4);
}

// An owner-data list holds no rows: a million of them cost nothing until shown, each text is asked
// of the owner when painted or read, and only selection and focus are kept by the list.
TEST_F(ListViewTest, OwnerDataListAsksItsOwnerForTheRowsItShows) {
    // Fixes the numbers behind the names at compile time, as messages and notifications carry only
    // the numbers.
    static_assert(LVS_OWNERDATA == 0x1000 && LVN_ODCACHEHINT == LVN_FIRST - 13 && LVSICF_NOINVALIDATEALL == 1 &&
                  LVSICF_NOSCROLL == 2 && LVM_SETITEMCOUNT == LVM_FIRST + 47 && LVN_GETDISPINFOA == LVN_FIRST - 50);
    // The owner-data style has to be given at creation, so the fixture's list is replaced by one
    // with the same id, which on_notify still expects.
    DestroyWindow(list);
    list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                           WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA, 10, 10,
                           380, 220, top, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kListId)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    add_columns(3);
    constexpr int kRows = 1'000'000;
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, kRows, LVSICF_NOSCROLL));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kRows);
    EXPECT_EQ(view()->model()->rowCount(), kRows);
    EXPECT_EQ(text(kRows - 1, 2), "cb 999999.2");
    // The returned index equals the former count, which means the new row was added at the end.
    // The text handed in is dropped, as the read two lines below shows.
    EXPECT_EQ(add_row(-1, "owner holds it", 5), kRows) << "an insert only makes room at the end";
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kRows + 1);
    EXPECT_EQ(text(kRows, 0), "cb 1000000.0") << "the inserted row's text is still the owner's";
    LVITEMA item{};
    item.pszText = const_cast<LPSTR>("kept nowhere");
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMTEXTA, 3, reinterpret_cast<LPARAM>(&item)));

    // A paint asks for the rows on screen only, after hinting at exactly those.
    ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 500'000, FALSE));
    // Cleared after the reads and the scrolling above, so the records start empty for the repaint
    // asked for next.
    hints.clear();
    texts_asked = 0;
    last_asked_row = -1;
    InvalidateRect(list, nullptr, TRUE);
    ASSERT_TRUE(pump_until([this] { return texts_asked > 0; }));
    // The condition before this holds at the first text asked for, in the middle of a paint's
    // work; the extra time lets any further paints finish before the records are judged.
    pump_until([] { return false; }, 50);
    const int shown_top = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    const int per_page = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_FALSE(hints.empty());
    // The hint begins at the top row and must reach row 500,000, which was just scrolled into
    // view. The upper limit leaves room for a row only partly shown at the bottom.
    EXPECT_EQ(hints.front().first, shown_top);
    EXPECT_GE(hints.front().second, 500'000) << "top " << shown_top;
    EXPECT_LE(hints.front().second, shown_top + per_page + 1);
    // Three columns for each row on the page, with two rows to spare, for as many paints as there
    // were hints. With 10 rows on a page and one hint, that allows 3 * 12 = 36 texts.
    EXPECT_LE(texts_asked, static_cast<int>(hints.size()) * 3 * (per_page + 2));
    EXPECT_GE(last_asked_row, shown_top);
    EXPECT_LE(last_asked_row, shown_top + per_page + 1);

    // Selection is the list's own, and goes with the rows it was on.
    select(500'000);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 500'000);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 500'000, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    select(7);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 500'000, LVIS_SELECTED), 0) << "one selected row in a single-selection list";
    // A row above the selected one is removed, so the selection moves from 7 to 6 although the
    // list holds no row data to move.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 3, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 6) << "moved up with its row";

    // Rows added at the end leave the view where it was.
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 1000, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL));
    ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 900, FALSE));
    const LRESULT top_row = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 2000, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL));
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), top_row);
    EXPECT_EQ(view()->model()->rowCount(), 2000);
    // Only rows 0 to 4 remain. The selection on row 6 outlived the cut to 1000 rows, but now its
    // row is gone, so the search finds none.
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 5, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1)
        << "a selection past the new end goes";
    EXPECT_EQ(view()->model()->rowCount(), 5);

    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    // The counter has run since the fixture was set up, so this also shows that neither destroying
    // the first, empty list nor changing the count sent this notification.
    EXPECT_EQ(all_deleted, 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

// Emptied, a list starts again at its first row, as a list filled afresh is read from the top:
// rows put back are not shown from where the old ones had been scrolled to.
TEST_F(ListViewTest, AnEmptiedListShowsItsNewRowsFromTheTop) {
    // Both kinds of list go through the same steps: one that holds its rows, and one that knows
    // only how many there are.
    for (const DWORD kind : {DWORD{0}, DWORD{LVS_OWNERDATA}}) {
        SCOPED_TRACE(kind ? "owner data" : "rows held");
        DestroyWindow(list);
        list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | kind, 10, 10,
                               380, 220, top, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kListId)), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        add_columns(2);
        // Brings either kind to the given number of rows, by setting the count or by inserting one
        // by one, and then lets the view settle.
        const auto fill = [&](int rows) {
            if (kind) SendMessageA(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), LVSICF_NOSCROLL);
            else
                for (int i = 0; i < rows; ++i) add_row(-1, "row", i);
            pump_until([] { return false; }, 30);
        };
        fill(300);
        ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 299, FALSE));
        pump_until([] { return false; }, 30);
        // Makes sure the list really was scrolled a long way; otherwise a top row of 0 at the end
        // would prove nothing.
        ASSERT_GT(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 200);
        EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
        fill(39);
        EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
    }
}

// Scrolled to its end, a list shows its last row whole above the horizontal scroll bar and names
// as its top row the first whole row, as the desktop's list scrolls by whole rows; a list redrawn
// under its owner (columns and rows put back with drawing off, then its last row asked for again)
// comes back to the same place, whichever height leaves a part of a row over.
TEST_F(ListViewTest, AListScrolledToItsEndKeepsItsLastRowWholeAboveTheScrollBar) {
    constexpr int kRows = 39;
    // Only the last of its columns makes them wider than the list and brings the horizontal scroll
    // bar, as a table whose column widths share out the list's width does.
    constexpr int kColumns = 4;
    // Handling events can lead to new ones, such as a layout that brings in a scroll bar and so
    // asks for another layout; one round might stop halfway.
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    };
    // Leaves the list with no columns and no rows before filling it again, so it works on any
    // earlier content, including the single row used to measure the row height.
    const auto rebuild = [&] {
        while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
        }
        SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
        // Three columns of 100 pixels fit into a list 380 wide, and the fourth makes 400, so the
        // bar comes and goes with that last column.
        add_columns(kColumns);
        for (int i = 0; i < kRows; ++i) add_row(-1, "row", i);
    };
    // The viewport ends where the horizontal scroll bar begins, so a row wholly inside it is
    // wholly above the bar. bottom() is the row's last pixel line, hence the strict comparison
    // with the height.
    const auto last_row_whole = [&] {
        const QRect last = view()->visualRect(view()->model()->index(kRows - 1, 0));
        return last.top() >= 0 && last.bottom() < view()->viewport()->height();
    };
    // Measured once from a list with one row and run on the spot; the loop below needs the value
    // for its range.
    const int row_height = [&] {
        add_columns(1);
        add_row(-1, "row", 0);
        settle();
        return view()->verticalHeader()->defaultSectionSize();
    }();
    ASSERT_GT(row_height, 0);
    // As many heights in a row as a row has pixels, so every possible leftover occurs once. With
    // rows of 17 pixels these are 200 to 216.
    for (int height = 200; height < 200 + row_height; ++height) {
        SCOPED_TRACE("list height " + std::to_string(height));
        MoveWindow(list, 10, 10, 380, height, TRUE);
        rebuild();
        settle();
        // Without the bar the checks below would not test what they are meant to, so the round
        // stops here if it is missing.
        ASSERT_TRUE(view()->horizontalScrollBar()->isVisible());
        ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, kRows - 1, FALSE));
        settle();
        const LRESULT per_page = SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
        // The division drops a partly shown row: a viewport of 180 pixels with rows of 17 gives
        // 10.
        EXPECT_EQ(per_page, view()->viewport()->height() / row_height) << "whole rows above the scroll bar";
        EXPECT_TRUE(last_row_whole());
        const LRESULT end_top = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
        // With 10 rows on a page the top row is 39 - 10 = 29, and rows 29 to 38 fill the page.
        EXPECT_EQ(end_top, kRows - per_page) << "the first whole row";

        // Redrawn as an owner redraws a table in place.
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        // Removes all columns and thereby the reason for the scroll bar, then brings both back
        // while drawing is off.
        rebuild();
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        // Asked before any events are handled, so the list has to allow for the scroll bar without
        // waiting for a layout.
        const LRESULT page = SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
        EXPECT_EQ(page, per_page) << "counted with the scroll bar the columns bring back";
        // Asks for the last row of the former page: 29 + 10 - 1 = 38, the last row of all. A page
        // counted one row too large would give 39, which the minimum holds at 38.
        ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(std::min<LRESULT>(kRows - 1, end_top + page - 1)), FALSE));
        settle();
        EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), end_top);
        EXPECT_TRUE(last_row_whole());
    }
}

TEST_F(ListViewTest, BenchmarkTenThousandRowsOfTenColumns) {
    // Without the hook the owner's recording and colouring take no part in the time measured.
    answer() = nullptr;
    add_columns(10);
    // The same filling is timed with drawing left on and with it turned off around the batch. The
    // columns stay from the first pass, and only the rows are removed.
    for (bool batched : {false, true}) {
        SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
        QElapsedTimer timer;
        timer.start();
        if (batched) SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        char cell[32];
        for (int r = 0; r < 10000; ++r) {
            std::snprintf(cell, sizeof cell, "row %d", r);
            add_row(-1, cell, r);
            for (int c = 1; c < 10; ++c) {
                std::snprintf(cell, sizeof cell, "%d.%d", r, c);
                set_text(r, c, cell);
            }
        }
        if (batched) SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        // Handled inside the timed stretch, so work the view put off until the next events is
        // counted as well.
        QCoreApplication::processEvents();
        // The time is only printed and has no limit; the test fails only if a row is missing.
        std::printf("[ bench ] 10000 rows x 10 columns %s: %lld ms\n", batched ? "with redraw off" : "with redraw on",
                    static_cast<long long>(timer.elapsed()));
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 10000);
    }
}

} // namespace
