// The "ComboBox" class: drop-down lists, drop-downs with an edit field and simple combos.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

#include "platform/win/controls/control_support.h"
#include "platform/win/controls/item_list.h"

namespace platform::detail {
namespace {

class ComboWidget : public QComboBox {
public:
    ComboWidget(HWND hwnd, LONG style, QWidget* parent) : QComboBox(parent), hwnd_(hwnd), style_(style) {
        items = new ItemList((style & CBS_SORT) != 0, this);
        setModel(items);
        setMaxVisibleItems(30);
        const LONG kind = style & CBS_DROPDOWNLIST;
        if (kind == CBS_DROPDOWN || kind == CBS_SIMPLE) {
            setEditable(true);
            setInsertPolicy(QComboBox::NoInsert);
            setCompleter(nullptr);
            QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
                notify_command(hwnd_, CBN_EDITUPDATE);
                notify_command(hwnd_, CBN_EDITCHANGE);
            });
        }
        setCurrentIndex(-1);
        QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
            if (!quiet) notify_command(hwnd_, CBN_SELCHANGE);
        });
        QObject::connect(this, &QComboBox::activated, this, [this] {
            if (!quiet) notify_command(hwnd_, CBN_SELENDOK);
        });
    }

    void showPopup() override {
        notify_command(hwnd_, CBN_DROPDOWN);
        if (dropped_width > 0) list()->setMinimumWidth(dropped_width);
        QComboBox::showPopup();
    }

    void hidePopup() override {
        const bool was_open = list()->isVisible();
        QComboBox::hidePopup();
        if (was_open) notify_command(hwnd_, CBN_CLOSEUP);
    }

    // Selection by the program: no notifications.
    void select_quietly(int index) {
        quiet = true;
        setCurrentIndex(index);
        quiet = false;
    }

    // Adds (grow 1) or removes (grow -1) an entry with the program's selection kept: Qt would
    // otherwise pick the first entry of a list that had none, and Windows never does.
    template <class Change>
    int change_items(Change change, int grow) {
        const int before = currentIndex();
        quiet = true;
        const int at = change();
        int after = before;
        if (at >= 0 && before >= 0) {
            if (grow < 0 && at == before) after = -1;
            else if (at < before || (grow > 0 && at == before)) after = before + grow;
        }
        setCurrentIndex(after);
        quiet = false;
        return at;
    }

    QString shown_text() const {
        if (isEditable()) return lineEdit()->text();
        return items->text(currentIndex());
    }

    bool has_list_below() const { return (style_ & CBS_DROPDOWNLIST) != CBS_SIMPLE; }
    int field_height() const { return font_held_from_list_ ? height_for_font() : sizeHint().height(); }

    // The drop-down list, made when first needed and then given the field's font.
    QAbstractItemView* list() {
        QAbstractItemView* shown = view();
        settle_list_font();
        return shown;
    }

    // The height the stock size hint gives for the field's font: its text line, at least 14
    // pixels, with the style's frame around it.
    int height_for_font() const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QSize text(0, std::max(static_cast<int>(std::ceil(QFontMetricsF(font()).height())), 14) + 2);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).height();
    }

    ItemList* items = nullptr;
    int list_height = 0;
    int dropped_width = 0;
    bool quiet = false;

protected:
    // The stock combo makes its drop-down list at a font change only to hand it the font; most
    // lists are never opened, and a list is most of what a combo costs to make. A drop-down list
    // not made yet takes the font when it is made.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange && !isEditable() && !list_made()) {
            list_font_due_ = true;
            font_held_from_list_ = true;  // the stock size hint still has the old font
            QWidget::changeEvent(e);
            return;
        }
        if (e->type() == QEvent::FontChange) font_held_from_list_ = false;
        QComboBox::changeEvent(e);
    }

    bool event(QEvent* e) override {
        // A deferred delete ends with this combo gone: nothing of it may be touched after.
        if (e->type() == QEvent::DeferredDelete) return QComboBox::event(e);
        const bool handled = QComboBox::event(e);
        settle_list_font();  // the stock combo makes its list on some events of its own
        return handled;
    }

private:
    bool list_made() const { return findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly) != nullptr; }

    void settle_list_font() {
        if (!list_font_due_ || !list_made()) return;
        list_font_due_ = false;
        view()->window()->setFont(font());
        view()->doItemsLayout();
    }

    HWND hwnd_;
    LONG style_;
    bool list_font_due_ = false;
    bool font_held_from_list_ = false;
};

void fit_to_field(HWND hwnd, int width, int height) {
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT set_cursel(ComboWidget& c, int index) {
    if (!c.items->valid(index)) {
        c.select_quietly(-1);
        if (c.isEditable()) c.lineEdit()->clear();
        return CB_ERR;
    }
    c.select_quietly(index);
    return index;
}

LRESULT set_text(HWND hwnd, ComboWidget& c, LPARAM lparam) {
    const QString text = from_ansi(reinterpret_cast<LPCSTR>(lparam));
    DefWindowProcA(hwnd, WM_SETTEXT, 0, lparam);
    if (c.isEditable()) {
        c.lineEdit()->setText(text);
        return TRUE;
    }
    const int found = c.items->find(-1, text, true);
    if (found < 0) return CB_ERR;
    c.select_quietly(found);
    return TRUE;
}

LRESULT CALLBACK combo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* c = control_widget<ComboWidget>(hwnd);
    if (!c) return DefWindowProcA(hwnd, msg, wparam, lparam);
    ItemList& items = *c->items;
    const int index = static_cast<int>(wparam);
    const auto text_arg = [lparam] { return from_ansi(reinterpret_cast<LPCSTR>(lparam)); };
    switch (msg) {
    case WM_SETTEXT:
        return set_text(hwnd, *c, lparam);
    case WM_GETTEXT:
        return copy_to_buffer(c->shown_text(), wparam, lparam);
    case WM_GETTEXTLENGTH:
        return c->shown_text().toLocal8Bit().size();
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (cs && c->has_list_below()) fit_to_field(hwnd, cs->cx, cs->cy);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
    case WM_WINDOWPOSCHANGING: {
        // The height asked for includes the drop-down list; the window is the field alone.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
        if (wp && !(wp->flags & SWP_NOSIZE) && c->has_list_below()) {
            c->list_height = wp->cy;
            wp->cy = c->field_height();
        }
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
    case WM_SETFONT: {
        const LRESULT r = set_control_font(hwnd, c, wparam, lparam);
        if (c->has_list_below()) fit_to_field(hwnd, c->width(), c->list_height);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        notify_command(hwnd, msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return r;
    }
    case CB_ADDSTRING:
        return c->change_items([&] { return items.add(text_arg()); }, 1);
    case CB_INSERTSTRING: {
        const int at = c->change_items([&] { return items.insert(index, text_arg()); }, 1);
        return at < 0 ? CB_ERR : at;
    }
    case CB_DELETESTRING:
        if (!items.valid(index)) return CB_ERR;
        c->change_items([&] { return items.remove(index) ? index : -1; }, -1);
        return items.count();
    case CB_RESETCONTENT:
        c->quiet = true;
        items.clear();
        if (c->isEditable()) c->lineEdit()->clear();
        c->quiet = false;
        return CB_OKAY;
    case CB_SETCURSEL:
        return set_cursel(*c, index);
    case CB_GETCURSEL:
        return c->currentIndex() < 0 ? CB_ERR : c->currentIndex();
    case CB_GETCOUNT:
        return items.count();
    case CB_GETLBTEXT:
        if (!items.valid(index)) return CB_ERR;
        return copy_unbounded(items.text(index), lparam);
    case CB_GETLBTEXTLEN:
        if (!items.valid(index)) return CB_ERR;
        return items.text(index).toLocal8Bit().size();
    case CB_FINDSTRINGEXACT:
        return items.find(index, text_arg(), true);
    case CB_FINDSTRING:
        return items.find(index, text_arg(), false);
    case CB_SELECTSTRING: {
        const int found = items.find(index, text_arg(), false);
        if (found >= 0) c->select_quietly(found);
        return found;
    }
    case CB_SETITEMDATA:
        return items.set_item_data(index, lparam) ? CB_OKAY : CB_ERR;
    case CB_GETITEMDATA:
        return items.valid(index) ? items.item_data(index) : CB_ERR;
    case CB_SETDROPPEDWIDTH:
        c->dropped_width = index;
        return std::max(index, c->width());
    case CB_GETDROPPEDWIDTH:
        return std::max(c->dropped_width, c->width());
    case CB_SHOWDROPDOWN:
        if (wparam) c->showPopup();
        else c->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->list()->isVisible() ? TRUE : FALSE;
    case CB_LIMITTEXT:
        if (c->isEditable()) c->lineEdit()->setMaxLength(index > 0 ? index : 32767);
        return TRUE;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

SystemClass combobox_class() {
    return {"ComboBox", combo_proc,
            [](HWND hwnd, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* { return new ComboWidget(hwnd, cs.style, parent); },
            CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
