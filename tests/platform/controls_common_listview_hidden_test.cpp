// A list filled while hidden answers, lays out and paints, once shown, as one filled on screen.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

// What a list told its parent, less painting and text requests, whose timing follows the screen.
using Notice = std::tuple<UINT, int, int, UINT, UINT, LPARAM>;

constexpr DWORD kListStyle = WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS;

void add_column(HWND list, int at, const char* title, int width, bool with_width = true, int format = LVCFMT_LEFT) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_FMT | (with_width ? LVCF_WIDTH : 0);
    col.pszText = const_cast<LPSTR>(title);
    col.cx = width;
    col.fmt = format;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
}

void add_rows(HWND list, int count, int columns) {
    for (int r = 0; r < count; ++r) {
        const std::string first = "row " + std::to_string(r);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = r;
        item.pszText = const_cast<LPSTR>(first.c_str());
        item.lParam = 100 + r;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (int s = 1; s < columns; ++s) {
            const std::string cell = s == 2 && r % 3 == 0 ? "a text far too long for its narrow column" : std::to_string(r * 10 + s);
            LVITEMA sub{};
            sub.iSubItem = s;
            sub.pszText = const_cast<LPSTR>(cell.c_str());
            SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
        }
    }
}

void select(HWND list, int row) {
    LVITEMA item{};
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

QTableView* table_of(HWND list) { return dynamic_cast<QTableView*>(platform::detail::window_widget(list)); }

class ListViewHiddenTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_class("ListViewHiddenParent", COLOR_WINDOW + 1);
        answer() = [this](HWND, UINT msg, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
            if (msg != WM_NOTIFY) return 0;
            handled = true;
            auto* h = reinterpret_cast<NMHDR*>(lp);
            if (h->code == LVN_GETDISPINFOA) {
                auto* info = reinterpret_cast<NMLVDISPINFOA*>(h);
                std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "cb %d.%d",
                              info->item.iItem, info->item.iSubItem);
            } else if (h->code != NM_CUSTOMDRAW && h->code != LVN_ODCACHEHINT) {
                const auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
                notices[h->hwndFrom].emplace_back(h->code, nm->iItem, nm->iSubItem, nm->uOldState, nm->uNewState, nm->lParam);
            }
            return 0;
        };
        top = make_top_level("ListViewHiddenParent", WS_POPUP, 0, 0, 660, 260);
        ShowWindow(top, SW_SHOW);
        LOGFONTA lf{};
        lf.lfHeight = -26;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        big_font = CreateFontIndirectA(&lf);
    }

    void TearDown() override {
        DestroyWindow(top);
        DeleteObject(big_font);
        answer() = nullptr;
    }

    HWND make_list(DWORD style, int x) {
        return CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", kListStyle | style, x, 10, 320, 230, top, nullptr,
                               nullptr, nullptr);
    }

    HWND top = nullptr;
    HFONT big_font = nullptr;
    std::map<HWND, std::vector<Notice>> notices;
};

// Every answer of the list, in the order the messages are listed, as text to compare.
std::vector<std::string> answers(HWND list) {
    std::vector<std::string> out;
    auto say = [&](const std::string& what, LRESULT value) { out.push_back(what + " " + std::to_string(value)); };
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    say("count", count);
    say("selected", SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0));
    say("first selected", SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    say("focused", SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    say("ex style", SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    say("back", SendMessageA(list, LVM_GETBKCOLOR, 0, 0));
    say("text", SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0));
    say("text back", SendMessageA(list, LVM_GETTEXTBKCOLOR, 0, 0));
    say("top", SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    say("per page", SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    int columns = 0;
    for (;; ++columns) {
        char title[64] = {};
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = title;
        col.cchTextMax = sizeof title;
        if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(columns), reinterpret_cast<LPARAM>(&col))) break;
        out.push_back("column " + std::to_string(columns) + " '" + title + "' fmt " + std::to_string(col.fmt) + " cx " +
                      std::to_string(col.cx) + " sub " + std::to_string(col.iSubItem));
        say("width", SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(columns), 0));
    }
    for (int r = 0; r < std::min(count, 40); ++r) {
        for (int s = 0; s < columns + 1; ++s) {
            char text[64] = {};
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
            item.iItem = r;
            item.iSubItem = s;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            item.stateMask = ~0u;
            SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            out.push_back("cell " + std::to_string(r) + "." + std::to_string(s) + " '" + text + "' " +
                          std::to_string(item.lParam) + " " + std::to_string(item.state));
        }
        say("state", SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED | LVIS_FOCUSED));
    }
    return out;
}

// How the view lays the list out: header, rows, cells and what each point of it hits.
std::vector<std::string> layout(HWND list) {
    QTableView* table = table_of(list);
    std::vector<std::string> out;
    auto rect = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    out.push_back("header " + rect(table->horizontalHeader()->geometry()) + " shown " +
                  std::to_string(table->horizontalHeader()->isVisible()));
    out.push_back("viewport " + rect(table->viewport()->geometry()));
    out.push_back("row height " + std::to_string(table->verticalHeader()->defaultSectionSize()));
    const QAbstractItemModel* model = table->model();
    out.push_back("model " + std::to_string(model->rowCount()) + "x" + std::to_string(model->columnCount()));
    for (int c = 0; c < model->columnCount(); ++c)
        out.push_back("section " + std::to_string(c) + " " + std::to_string(table->horizontalHeader()->sectionSize(c)));
    for (int r = 0; r < std::min(model->rowCount(), 12); ++r)
        for (int c = 0; c < model->columnCount(); ++c) out.push_back("cell " + rect(table->visualRect(model->index(r, c))));
    const QSize port = table->viewport()->size();
    for (int y = 1; y < port.height(); y += 7)
        for (int x = 1; x < port.width(); x += 23) {
            const QModelIndex hit = table->indexAt(QPoint(x, y));
            out.push_back("hit " + std::to_string(hit.row()) + "." + std::to_string(hit.column()));
        }
    return out;
}

// Qt lays a view out (its scroll bars among it) from posted events and timers, later on a slow
// build: the two lists are compared once both have settled, or after a generous while.
void settle(HWND a, HWND b) {
    pump_until([] { return false; }, 30);
    pump_until([&] { return layout(a) == layout(b); }, 5000);
}

TEST_F(ListViewHiddenTest, AListFilledBeforeItIsShownMatchesOneFilledOnScreen) {
    using Fill = std::function<void(HWND)>;
    struct Case {
        const char* name;
        DWORD style;
        Fill fill;
        bool measured = false;  // asks for the view's own measure, so the view is made then
    };
    const HFONT font = big_font;
    const Case cases[] = {
        {"widths wide, narrow and none", LVS_SINGLESEL,
         [](HWND l) {
             add_column(l, 0, "Name", 120);
             add_column(l, 1, "Narrow", 3);
             add_column(l, 2, "None", 0);
             add_column(l, 1, "Put between", 60, true, LVCFMT_RIGHT);
             add_rows(l, 30, 4);
             select(l, 2);
         }},
        {"columns without widths, retitled and deleted", 0,
         [](HWND l) {
             for (int c = 0; c < 4; ++c) add_column(l, c, ("Col " + std::to_string(c)).c_str(), 0, false);
             LVCOLUMNA col{};
             col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
             col.pszText = const_cast<LPSTR>("Renamed and wider");
             col.fmt = LVCFMT_CENTER;
             col.cx = 140;
             SendMessageA(l, LVM_SETCOLUMNA, 2, reinterpret_cast<LPARAM>(&col));
             SendMessageA(l, LVM_DELETECOLUMN, 1, 0);
             add_rows(l, 8, 4);
             SendMessageA(l, LVM_SETCOLUMNWIDTH, 0, 4);
             select(l, 1);
             select(l, 5);
             SendMessageA(l, LVM_DELETEITEM, 3, 0);
         }},
        {"widths fitted to the cells and titles", 0,
         [](HWND l) {
             add_column(l, 0, "A", 40);
             add_column(l, 1, "Second title", 40);
             add_column(l, 2, "C", 40);
             add_rows(l, 12, 3);
             SendMessageA(l, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
             SendMessageA(l, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
             SendMessageA(l, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
         },
         true},
        {"font before the columns", 0,
         [font](HWND l) {
             SendMessageA(l, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
             add_column(l, 0, "Big", 20);
             add_column(l, 1, "Bigger", 150);
             add_rows(l, 10, 2);
         }},
        {"font after the columns", LVS_SINGLESEL,
         [font](HWND l) {
             add_column(l, 0, "Small", 20);
             add_column(l, 1, "Then big", 150);
             add_rows(l, 10, 2);
             SendMessageA(l, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
             add_column(l, 2, "Added after", 20);
             select(l, 4);
         }},
        {"owner data", LVS_OWNERDATA | LVS_SINGLESEL,
         [](HWND l) {
             add_column(l, 0, "Virtual", 90);
             add_column(l, 1, "Rows", 90);
             SendMessageA(l, LVM_SETITEMCOUNT, 5000, LVSICF_NOSCROLL);
             select(l, 3);
             SendMessageA(l, LVM_DELETEITEM, 1, 0);
         }},
        {"rows while drawing is off", 0,
         [](HWND l) {
             add_column(l, 0, "Batched", 80);
             add_column(l, 1, "Too", 80);
             SendMessageA(l, WM_SETREDRAW, FALSE, 0);
             add_rows(l, 25, 2);
             SendMessageA(l, LVM_DELETEITEM, 0, 0);
             SendMessageA(l, WM_SETREDRAW, TRUE, 0);
             SendMessageA(l, LVM_DELETEALLITEMS, 0, 0);
             add_rows(l, 6, 2);
         }},
        {"colours, grid and full rows, no header", LVS_NOCOLUMNHEADER,
         [](HWND l) {
             SendMessageA(l, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
             SendMessageA(l, LVM_SETBKCOLOR, 0, RGB(250, 240, 200));
             SendMessageA(l, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 160));
             SendMessageA(l, LVM_SETTEXTBKCOLOR, 0, RGB(200, 255, 200));
             add_column(l, 0, "Coloured", 100);
             add_column(l, 1, "Cells", 100);
             add_rows(l, 9, 2);
             select(l, 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        HWND hidden = make_list(c.style, 10);
        HWND shown = make_list(c.style | WS_VISIBLE, 330);
        ASSERT_TRUE(hidden && shown);
        c.fill(shown);
        c.fill(hidden);
        if (!c.measured) {
            EXPECT_EQ(table_of(hidden)->horizontalHeader()->count(), 0) << "the view did nothing for a list never shown";
        }
        ShowWindow(hidden, SW_SHOW);
        SetFocus(top);  // showing a list may give it the focus, which the other never had
        settle(hidden, shown);
        EXPECT_EQ(notices[hidden], notices[shown]);
        EXPECT_EQ(answers(hidden), answers(shown));
        EXPECT_EQ(layout(hidden), layout(shown));
        const QImage hidden_pixels = table_of(hidden)->grab().toImage();
        EXPECT_FALSE(hidden_pixels.isNull());
        EXPECT_TRUE(hidden_pixels == table_of(shown)->grab().toImage()) << "the two lists paint alike";
        DestroyWindow(hidden);
        DestroyWindow(shown);
    }
}

// The program's own order: a list in a hidden window is shown there and filled, and reaches the
// screen only with its window.
TEST_F(ListViewHiddenTest, AListShownInAHiddenWindowWaitsForTheWindow) {
    HWND window = make_top_level("ListViewHiddenParent", WS_POPUP, 0, 0, 340, 250);
    HWND later = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", kListStyle, 10, 10, 320, 230, window, nullptr,
                                 nullptr, nullptr);
    HWND shown = make_list(WS_VISIBLE, 330);
    for (HWND l : {later, shown}) {
        SendMessageA(l, WM_SETFONT, reinterpret_cast<WPARAM>(big_font), FALSE);
        ShowWindow(l, SW_SHOW);
        add_column(l, 0, "First", 70);
        add_column(l, 1, "Second", 5);
        add_rows(l, 20, 2);
        select(l, 7);
    }
    EXPECT_EQ(table_of(later)->horizontalHeader()->count(), 0);
    ShowWindow(window, SW_SHOW);
    SetFocus(top);
    settle(later, shown);
    EXPECT_EQ(answers(later), answers(shown));
    EXPECT_EQ(layout(later), layout(shown));
    EXPECT_TRUE(table_of(later)->grab().toImage() == table_of(shown)->grab().toImage());
    DestroyWindow(window);
}

// A list never shown answers from what it keeps: counts, texts and widths as the header will
// take them (never under what its font allows, none staying none), without the view's work.
TEST_F(ListViewHiddenTest, AListNeverShownAnswersFromWhatItKeeps) {
    for (const HFONT font : {static_cast<HFONT>(nullptr), big_font}) {
        HWND list = make_list(0, 10);
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        QHeaderView stock(Qt::Horizontal);
        stock.setFont(table_of(list)->horizontalHeader()->font());
        const int least = stock.minimumSectionSize();
        const int widths[] = {120, 3, 0, least + 1};
        for (int c = 0; c < 4; ++c) add_column(list, c, "T", widths[c]);
        add_rows(list, 7, 3);
        const int expected[] = {120, least, 0, least + 1};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), expected[c]) << "column " << c;
            LVCOLUMNA col{};
            col.mask = LVCF_WIDTH;
            ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)));
            EXPECT_EQ(col.cx, expected[c]);
        }
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 4, 0), 0) << "no such column";
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 7);
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = 2;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 4, reinterpret_cast<LPARAM>(&item)), 2);
        EXPECT_STREQ(text, "42");
        QTableView* table = table_of(list);
        EXPECT_EQ(table->horizontalHeader()->count(), 0) << "answered without the view";
        ShowWindow(list, SW_SHOW);
        ASSERT_EQ(table->horizontalHeader()->count(), 4);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(table->horizontalHeader()->sectionSize(c), expected[c]) << "column " << c;
        DestroyWindow(list);
    }
}

} // namespace
