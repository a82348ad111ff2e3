// The "ListBox" class: a single-selection list of strings with item data.
#include <QItemSelectionModel>
#include <QListView>

#include "platform/win/controls/control_support.h"
#include "platform/win/controls/item_list.h"

namespace platform::detail {
namespace {

// Runs the "ListBox" window class as a QListView over an ItemList. listbox_proc turns messages
// into calls on the items or the selection, while the widget's signals go out as LBN_
// notifications if the style has LBS_NOTIFY. The quiet flag joins the two paths: it is raised
// around changes made by message, so that those are not announced as selection changes.
class ListWidget : public QListView {
public:
    ListWidget(HWND hwnd, LONG style, DWORD ex_style, QWidget* parent) : QListView(parent), hwnd_(hwnd) {
        // Sorting is fixed here at creation, whereas LBS_NOTIFY is read afresh at each event.
        items = new ItemList((style & LBS_SORT) != 0, this);
        setModel(items);
        setUniformItemSizes(true);  // keeps thousands of rows fast
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::SingleSelection);
        if (!(style & WS_BORDER) && !(ex_style & WS_EX_CLIENTEDGE)) setFrameShape(QFrame::NoFrame);
        // Must come after setModel(), which gives the view a new selection model.
        QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (!quiet && (control_style(hwnd_) & LBS_NOTIFY)) notify_command(hwnd_, LBN_SELCHANGE);
        });
        QObject::connect(this, &QListView::doubleClicked, this, [this] {
            if (control_style(hwnd_) & LBS_NOTIFY) notify_command(hwnd_, LBN_DBLCLK);
        });
    }

    int current() const {
        // Reads the selection, not the current index, because clearSelection() leaves the current
        // index in place.
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        return selected.isEmpty() ? LB_ERR : selected.first().row();
    }

    void select_quietly(int index) {
        quiet = true;
        if (items->valid(index)) {
            const QModelIndex at = items->index(index);
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
            scrollTo(at);
        } else {
            selectionModel()->clearSelection();
        }
        quiet = false;
    }

    ItemList* items = nullptr;
    bool quiet = false;

private:
    HWND hwnd_;
};

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* l = control_widget<ListWidget>(hwnd);
    if (!l) return DefWindowProcA(hwnd, msg, wparam, lparam);
    ItemList& items = *l->items;
    // A wparam of -1 stays -1 here: the end for an insert, the first row for a search, no
    // selection for LB_SETCURSEL.
    const int index = static_cast<int>(wparam);
    // A lambda, so that lparam is read as a string only by messages that carry one.
    const auto text_arg = [lparam] { return from_ansi(reinterpret_cast<LPCSTR>(lparam)); };
    switch (msg) {
    case WM_SETFONT:
        return set_control_font(hwnd, l, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        if (control_style(hwnd) & LBS_NOTIFY) notify_command(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return r;
    }
    case LB_ADDSTRING: {
        l->quiet = true;
        const int at = items.add(text_arg());
        l->quiet = false;
        // add() picks an index within range itself, so there is no failure to map as for
        // LB_INSERTSTRING.
        return at;
    }
    case LB_INSERTSTRING: {
        l->quiet = true;
        const int at = items.insert(index, text_arg());
        l->quiet = false;
        return at < 0 ? LB_ERR : at;
    }
    case LB_DELETESTRING: {
        // Removing the selected row changes the selection, which would otherwise send
        // LBN_SELCHANGE.
        l->quiet = true;
        const bool removed = items.remove(index);
        l->quiet = false;
        // Success gives the number of rows left, so 0 means the last one went.
        return removed ? items.count() : LB_ERR;
    }
    case LB_RESETCONTENT:
        l->quiet = true;
        items.clear();
        l->quiet = false;
        return LB_OKAY;
    case LB_SETCURSEL:
        l->select_quietly(index);
        // Index -1 clears the selection and still answers LB_ERR.
        return items.valid(index) ? index : LB_ERR;
    case LB_GETCURSEL:
        return l->current();
    case LB_GETCOUNT:
        return items.count();
    case LB_GETTEXT:
        if (!items.valid(index)) return LB_ERR;
        return copy_unbounded(items.text(index), lparam);
    case LB_GETTEXTLEN:
        if (!items.valid(index)) return LB_ERR;
        // Counts bytes in the local 8-bit encoding, without a terminator; this can exceed the
        // QString's length.
        return items.text(index).toLocal8Bit().size();
    case LB_FINDSTRINGEXACT:
        return items.find(index, text_arg(), true);
    case LB_FINDSTRING:
        return items.find(index, text_arg(), false);
    case LB_SETITEMDATA:
        return items.set_item_data(index, lparam) ? LB_OKAY : LB_ERR;
    case LB_GETITEMDATA:
        // A stored value of -1 reads the same as LB_ERR.
        return items.valid(index) ? items.item_data(index) : LB_ERR;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

SystemClass listbox_class() {
    return {"ListBox", listbox_proc,
            [](HWND hwnd, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* {
                return new ListWidget(hwnd, cs.style, cs.dwExStyle, parent);
            },
            CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
