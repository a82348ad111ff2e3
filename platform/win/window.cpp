// Window records: creation, destruction, window data, text and the relations between windows.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Never destroyed (platform/forever.h): threads still running at exit may use it.
// Handles are numbers never given twice, so a stale handle can never reach a newer window.
std::mutex& g_table_lock = *new std::mutex;
// Entries are inserted and erased inside ui_thread::call with g_table_lock held. Code already
// running there may look handles up without the lock, as find_window does, while code elsewhere
// has to take it, as window_is_live does.
std::unordered_map<HWND, std::shared_ptr<Window>>& g_windows = *new std::unordered_map<HWND, std::shared_ptr<Window>>;
ULONG_PTR g_next_handle = 0x10010;

// Adds before returning, so the first handle is 0x10014 and the next 0x10018. Handles therefore
// grow in creation order, which collect_for_destroy uses when it sorts. The counter has no lock of
// its own and relies on creation running inside ui_thread::call.
HWND new_handle() {
    g_next_handle += 4;
    return reinterpret_cast<HWND>(g_next_handle);
}

// The window each widget stands for, found at every key and mouse event; the UI thread's own.
// A window's entry goes with the window; its widget is deleted later.
std::unordered_map<const QWidget*, HWND>& widget_windows() {
    static std::unordered_map<const QWidget*, HWND> marks;
    return marks;
}

// CreateWindowExA gives CW_USEDEFAULT windows cascading positions, as the desktop would.
POINT default_position() {
    static int count = 0;
    // Eight steps of 26 pixels, then back to the start: the first window lands at 40,40, the
    // eighth at 222,222 and the ninth at 40,40 again.
    const int step = 26 * (count++ % 8);
    return POINT{40 + step, 40 + step};
}

// Fills in a record but does not enter it in the table. The parent argument ends up either as the
// parent of a child window or as the owner of a top-level one. The name is not stored here;
// create_window hands it on in the CREATESTRUCTA.
std::shared_ptr<Window> make_record(const std::shared_ptr<WindowClass>& cls, DWORD ex_style, LPCSTR name, DWORD style,
                                    HWND parent, HMENU menu, HINSTANCE instance) {
    auto w = std::make_shared<Window>();
    w->handle = new_handle();
    w->window_class = cls;
    // Each window has its own copy of the procedure, so a later GWLP_WNDPROC write affects this
    // window and not its class.
    w->proc = cls->proc;
    w->ex_style = ex_style;
    w->style = style;
    w->instance = instance;
    // The class fixes the number of extra bytes here, zeroed; extra_fits checks later reads and
    // writes against this size.
    w->extra.assign(static_cast<size_t>(cls->window_extra), 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child window the menu argument carries the control's id, not a menu.
        w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));
    } else {
        // An owner is stored as a top-level window: if the caller names a button inside a dialog,
        // the dialog becomes the owner.
        w->owner = parent ? top_level_of(parent) : nullptr;
        // Overlapped windows always have a caption and clip their siblings.
        if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    (void)name;
    return w;
}

// Only x and width are tested for CW_USEDEFAULT, and each decides for its partner: a default x
// replaces y too, and a default width replaces height. On a 1920 by 1080 screen a default
// top-level size is 1440 by 810, while a child falls back to zeros.
void place_initial_rect(Window& w, int x, int y, int width, int height) {
    if (!w.is_child()) {
        if (x == CW_USEDEFAULT) {
            const POINT p = default_position();
            x = p.x;
            y = p.y;
        }
        if (width == CW_USEDEFAULT) {
            const int screen_w = GetSystemMetrics(SM_CXSCREEN);
            const int screen_h = GetSystemMetrics(SM_CYSCREEN);
            width = screen_w * 3 / 4;
            height = screen_h * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    // Right and bottom lie just outside the window: x 40 with width 100 gives left 40 and right
    // 140.
    w.rect = RECT{x, y, x + width, y + height};
}

// Takes the handle out of its parent's child list and leaves w.parent as it is, so SetParent has
// to set that itself. For a window without a parent the lookup yields null and nothing happens.
void unlink(Window& w) {
    if (auto* p = find_window(w.parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), w.handle), p->children.end());
}

// Registers the record, builds its widget, then sends the creation messages. The record must be in
// the table before the first message, because the window procedure will use its handle in other
// calls. Null comes back for an unknown class, a missing parent, a refusal by the procedure, or a
// window destroyed by its own handlers.
HWND create_window(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto cls = find_class(class_name);
    if (!cls) return nullptr;
    Window* parent_record = find_window(parent);
    if ((style & WS_CHILD) && !parent_record) return nullptr;
    // A top-level window may have no parent argument at all, but one that names no existing window
    // is refused.
    if (parent && !parent_record) return nullptr;

    auto record = make_record(cls, ex_style, window_name, style, parent, menu, instance);
    // The local shared pointer keeps the record alive until return, so w stays usable even after a
    // handler has destroyed the window and its table entry is gone.
    Window& w = *record;
    place_initial_rect(w, x, y, width, height);
    {
        std::lock_guard<std::mutex> hold(g_table_lock);
        g_windows[w.handle] = record;
    }
    // New children go to the end, so the list is in creation order; GetWindow reads its first,
    // last, next and previous siblings from it.
    if (parent_record && w.is_child()) parent_record->children.push_back(w.handle);

    QWidget* parent_widget = nullptr;
    if (w.is_child()) parent_widget = parent_record->widget;
    else if (auto* owner = find_window(w.owner)) parent_widget = owner->widget;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    // Position and size come from the resolved rectangle, not the arguments, so the procedure
    // never sees CW_USEDEFAULT here. The style below is likewise the record's, with the caption
    // bits make_record may have added.
    cs.cx = w.rect.right - w.rect.left;
    cs.cy = w.rect.bottom - w.rect.top;
    cs.x = w.rect.left;
    cs.y = w.rect.top;
    cs.style = static_cast<LONG>(w.style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;

    // System classes supply their own widget, and other classes get the common one. Either branch
    // must leave w.widget set, as the lines after it use it without a check.
    if (cls->system) {
        QWidget* widget = cls->make_widget(w.handle, cs, parent_widget);
        attach_control_widget(w, widget);
    } else {
        make_class_widget(w, parent_widget);
    }
    w.widget->setVisible(false);
    apply_geometry(w);
    w.widget->setEnabled(!(w.style & WS_DISABLED));
    resize_surfaces(w);

    const HWND hwnd = w.handle;
    if (!w.is_child()) query_min_max(w);
    // A zero answer to WM_NCCREATE refuses the window. The handler may also have destroyed it,
    // hence the fresh lookup; DestroyWindow then finds no record and does nothing.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !find_window(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Here only -1 refuses. As created is still false, the cleanup skips WM_DESTROY but still
    // sends WM_NCDESTROY.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !find_window(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    w.created = true;
    send_size_and_move(hwnd);
    if (find_window(hwnd) && (w.style & WS_VISIBLE)) {
        // The widget has been hidden so far. Clearing the bit makes the record agree, so
        // ShowWindow starts from a hidden window and not from one already marked as shown.
        w.style &= ~static_cast<DWORD>(WS_VISIBLE);
        ShowWindow(hwnd, SW_SHOW);
    }
    return find_window(hwnd) ? hwnd : nullptr;
}

// An owned window's widget is a child of its owner's, and Qt disables a widget's children with
// it; a modal dialog disables its owner, so without this the dialog could not be clicked.
void keep_owned_windows_enabled(HWND owner) {
    std::vector<QWidget*> owned;
    {
        std::lock_guard<std::mutex> hold(g_table_lock);
        for (const auto& [h, rec] : g_windows)
            if (rec->owner == owner && !rec->is_child() && !(rec->style & WS_DISABLED) && rec->widget)
                owned.push_back(rec->widget);
    }
    // Done after the lock is released: setEnabled delivers change events at once, and a handler
    // that reached the table lock again would deadlock on this non-recursive mutex.
    for (QWidget* widget : owned) widget->setEnabled(true);
}

// Owned windows are destroyed completely during the collection and do not appear in the list. The
// rest is listed parent before child: if A has children B and C, and B has child D, the order is
// A, B, D, C.
void collect_for_destroy(HWND hwnd, std::vector<HWND>& order) {
    // Owned windows go first, then the window, then its children.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> hold(g_table_lock);
        for (const auto& [h, rec] : g_windows)
            if (rec->owner == hwnd && !rec->destroying) owned.push_back(h);
    }
    // The map has no useful order, so sorting by handle destroys the oldest owned window first.
    // The lock is already released, as DestroyWindow runs window procedures and takes the lock
    // itself.
    std::sort(owned.begin(), owned.end());
    for (HWND h : owned) DestroyWindow(h);
    order.push_back(hwnd);
    if (auto* w = find_window(hwnd)) {
        // From here a nested DestroyWindow on this window returns FALSE instead of starting over.
        w->destroying = true;
        // Walks a copy, because the recursion can destroy owned windows, whose handlers may change
        // the child list.
        for (HWND c : std::vector<HWND>(w->children)) collect_for_destroy(c, order);
    }
}

// Works in two passes over the collected list: WM_DESTROY goes from parent to child while the
// whole tree still exists, then WM_NCDESTROY and removal go from child to parent. The held record
// survives its own removal from the table, so its widget can still be reached at the end.
BOOL destroy_window(HWND hwnd) {
    auto record = hold_window(hwnd);
    if (!record || record->destroying) return FALSE;
    take_keys_from(hwnd, record->is_child() ? record->parent : nullptr);
    if (record->destroying) return TRUE;  // its WM_KILLFOCUS destroyed it already
    std::vector<HWND> order;
    collect_for_destroy(hwnd, order);
    if (record->widget) record->widget->hide();
    for (HWND h : order) {
        // A handler may have destroyed an enclosing window in the meantime, which takes listed
        // windows with it.
        if (!window_is_live(h)) continue;
        if (auto* w = find_window(h); w && w->created) SendMessageA(h, WM_DESTROY, 0, 0);
    }
    // In reverse, a child still finds its parent's record when unlink removes it from the child
    // list.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto w = hold_window(*it);
        if (!w) continue;
        SendMessageA(*it, WM_NCDESTROY, 0, 0);
        forget_window_events(*it);
        unlink(*w);
        {
            std::lock_guard<std::mutex> hold(g_table_lock);
            // The entry goes only after WM_NCDESTROY, so the procedure can still use the handle in
            // that last message. The shared pointer w keeps the record for the lines below.
            g_windows.erase(*it);
        }
        if (const auto mark = widget_windows().find(w->widget.data());
            mark != widget_windows().end() && mark->second == *it)
            widget_windows().erase(mark);
    }
    // The widget may be in the middle of delivering the event that led here.
    if (record->widget) {
        record->widget->hide();
        // Widgets parented under this one are deleted with it by Qt, so the children need no call
        // of their own.
        record->widget->deleteLater();
    }
    return TRUE;
}

void send_style_change(HWND hwnd, int index, DWORD old_style, DWORD new_style) {
    STYLESTRUCT ss{old_style, new_style};
    SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
}

// A non-negative index reads or writes the window's extra bytes at that offset.
bool extra_fits(const Window& w, int offset, size_t size) {
    // The sign is tested first, since a negative offset would turn into a huge size_t. With 8
    // extra bytes, offset 4 fits a 4-byte value (4 + 4 = 8) but not an 8-byte one (12).
    return offset >= 0 && static_cast<size_t>(offset) + size <= w.extra.size();
}

// Returns 0 for a missing window or an offset that does not fit, which a caller cannot tell from a
// stored zero. The bytes are copied with memcpy because the offset need not be aligned.
LONG_PTR get_extra(HWND hwnd, int offset, size_t size) {
    Window* w = find_window(hwnd);
    if (!w || !extra_fits(*w, offset, size)) return 0;
    if (size == sizeof(LONG)) {
        LONG v;
        std::memcpy(&v, w->extra.data() + offset, sizeof v);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + offset, sizeof v);
    return v;
}

// Returns the value that was there before. With the LONG size only the low part of the value is
// written, so the neighbouring bytes stay untouched.
LONG_PTR set_extra(HWND hwnd, int offset, size_t size, LONG_PTR value) {
    Window* w = find_window(hwnd);
    if (!w || !extra_fits(*w, offset, size)) return 0;
    const LONG_PTR old = get_extra(hwnd, offset, size);
    if (size == sizeof(LONG)) {
        const LONG v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + offset, &v, sizeof v);
    } else {
        std::memcpy(w->extra.data() + offset, &value, sizeof value);
    }
    return old;
}

LONG_PTR get_long(HWND hwnd, int index) {
    Window* w = find_window(hwnd);
    if (!w) return 0;
    if (index >= 0) return get_extra(hwnd, index, sizeof(LONG_PTR));
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->is_child() ? w->parent : w->owner);
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    // The cast to LONG sign-extends: a WS_POPUP style, which has the top bit set, reads as a
    // negative number. set_long casts back to DWORD to recover the same bits.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    default: return 0;
    }
}

// Returns the previous value, or 0 on failure. Indexes the switch does not name, GWLP_HWNDPARENT
// among them, change nothing, and a null window procedure is refused.
LONG_PTR set_long(HWND hwnd, int index, LONG_PTR value) {
    Window* w = find_window(hwnd);
    if (!w) return 0;
    if (index >= 0) return set_extra(hwnd, index, sizeof(LONG_PTR), value);
    LONG_PTR old = get_long(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) return 0;
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA: w->user_data = value; break;
    case GWLP_ID: w->id = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        const DWORD old_style = static_cast<DWORD>(old);
        STYLESTRUCT ss{old_style, static_cast<DWORD>(value)};
        // The procedure gets the address of ss and may alter styleNew, which is why the code below
        // stores ss.styleNew and not value. It may also destroy the window, so the record is
        // looked up again.
        SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        w = find_window(hwnd);
        if (!w) return 0;
        if (index == GWL_STYLE) {
            // Visibility and the disabled state change only through ShowWindow and EnableWindow.
            const DWORD kept = WS_VISIBLE;
            // WS_VISIBLE is the one bit carried over from the current style. WS_DISABLED comes
            // from the new value and is passed on to the widget by the next line.
            w->style = (ss.styleNew & ~kept) | (w->style & kept);
            if (w->widget) w->widget->setEnabled(!(w->style & WS_DISABLED));
        } else {
            w->ex_style = ss.styleNew;
        }
        send_style_change(hwnd, index, old_style, index == GWL_STYLE ? w->style : w->ex_style);
        break;
    }
    default: return 0;
    }
    return old;
}

} // namespace

// Climbs from the child through parent links, so any depth counts but a window does not contain
// itself. The climb ends at the top-level window; owners are not followed.
bool contains(HWND parent, HWND child) {
    Window* w = find_window(child);
    while (w && w->is_child()) {
        if (w->parent == parent) return true;
        w = find_window(w->parent);
    }
    return false;
}

// The pointer is borrowed from the table and valid only while the window's entry exists. Look it
// up again after sending a message, or use hold_window where the record must outlive the window.
Window* find_window(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> hold_window(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

// Takes the lock, unlike find_window, so IsWindow can call it without going through
// ui_thread::call. The answer may be out of date as soon as the lock is released.
bool window_is_live(HWND hwnd) {
    if (!hwnd) return false;
    std::lock_guard<std::mutex> hold(g_table_lock);
    return g_windows.count(hwnd) != 0;
}

// A top-level window yields itself and an unknown handle null. If a parent's record is missing,
// the last window reached is returned.
HWND top_level_of(HWND hwnd) {
    Window* w = find_window(hwnd);
    while (w && w->is_child()) {
        Window* p = find_window(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->handle : nullptr;
}

QWidget* window_widget(HWND hwnd) {
    return ui_thread::call([&]() -> QWidget* {
        Window* w = find_window(hwnd);
        return w ? w->widget.data() : nullptr;
    });
}

void mark_widget_window(const QWidget* widget, HWND hwnd) {
    widget_windows()[widget] = hwnd;
}

// Climbs from the widget to the nearest marked ancestor, so an event on an inner part of a control
// finds the control's window. A mark counts only if the window's record still points to that same
// widget; otherwise the climb goes on.
HWND widget_window(const QWidget* widget) {
    const auto& marks = widget_windows();
    for (; widget; widget = widget->parentWidget()) {
        if (const auto it = marks.find(widget); it != marks.end()) {
            const Window* w = find_window(it->second);
            if (w && w->widget == widget) return it->second;
        }
        // A Qt window of its own (a message box, a file dialog) is no part of its owner.
        if (widget->isWindow()) break;
    }
    return nullptr;
}

} // namespace platform::detail

using namespace platform;
using detail::find_window;

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The lambda borrows the arguments by reference, which works because the call hands back the
    // result and so cannot return before the lambda has finished.
    return ui_thread::call([&] {
        return detail::create_window(ex_style, class_name, window_name, style, x, y, width, height, parent, menu,
                                     instance, param);
    });
}

BOOL DestroyWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&] { return detail::destroy_window(hwnd); });
}

BOOL IsWindow(HWND hwnd) {
    return detail::window_is_live(hwnd) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    if (!hwnd) return 0;
    return ui_thread::call([&] { return detail::get_long(hwnd, index); });
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    if (!hwnd) return 0;
    return ui_thread::call([&] { return detail::set_long(hwnd, index, value); });
}

LONG GetWindowLongA(HWND hwnd, int index) {
    // Reads just the size of a LONG, so with 8 extra bytes offset 4 is valid here, though
    // GetWindowLongPtrA with its 8-byte read would return 0.
    if (index >= 0) return static_cast<LONG>(ui_thread::call([&] { return detail::get_extra(hwnd, index, sizeof(LONG)); }));
    // These three hold pointers or handles, which a 32-bit LONG would cut short on 64-bit Windows,
    // so 0 is returned instead.
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) return 0;
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index >= 0)
        return static_cast<LONG>(ui_thread::call([&] { return detail::set_extra(hwnd, index, sizeof(LONG), value); }));
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) return 0;
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!hwnd) return FALSE;
    // The text is whatever the window procedure makes of WM_SETTEXT; no copy is kept here. A null
    // pointer is replaced before sending, so the handler need not test for it.
    return static_cast<BOOL>(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int max_count) {
    if (!hwnd || !buffer || max_count <= 0) return 0;
    // Terminated beforehand, so the caller gets a valid string even if the procedure does not
    // write to the buffer.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!hwnd) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL IsChild(HWND parent, HWND child) {
    if (!parent || !child) return FALSE;
    return ui_thread::call([&]() -> BOOL { return detail::contains(parent, child) ? TRUE : FALSE; });
}

HWND GetParent(HWND hwnd) {
    if (!hwnd) return nullptr;
    return ui_thread::call([&]() -> HWND {
        auto* w = find_window(hwnd);
        if (!w) return nullptr;
        if (w->is_child()) return w->parent;
        // Only popups report their owner here. An owned overlapped window gives null, though
        // GetWindow with GW_OWNER still finds its owner.
        return (w->style & WS_POPUP) ? w->owner : nullptr;
    });
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    if (!hwnd) return nullptr;
    return ui_thread::call([&]() -> HWND {
        auto* w = find_window(hwnd);
        if (!w) return nullptr;
        switch (flags) {
        case GA_PARENT: return w->is_child() ? w->parent : nullptr;
        case GA_ROOT: return detail::top_level_of(hwnd);
        // Alternates from root to owner until a window has no owner. For a button in dialog D
        // owned by main window M, GA_ROOT gives D and GA_ROOTOWNER gives M.
        case GA_ROOTOWNER: {
            HWND root = detail::top_level_of(hwnd);
            while (auto* r = find_window(root)) {
                if (!r->owner) break;
                root = r->owner;
            }
            return root;
        }
        default: return nullptr;
        }
    });
}

HWND SetParent(HWND child, HWND new_parent) {
    if (!child) return nullptr;
    return ui_thread::call([&]() -> HWND {
        auto* w = find_window(child);
        if (!w) return nullptr;
        auto* p = find_window(new_parent);
        // A window may not be placed under itself or one of its descendants: that would close a
        // ring of parent links, and loops such as the one in top_level_of would never end.
        if (new_parent && (!p || new_parent == child || detail::contains(child, new_parent))) return nullptr;
        const HWND old = w->is_child() ? w->parent : nullptr;
        detail::unlink(*w);
        if (p) {
            // The style bits, the parent and owner fields and the child list must change together,
            // as the other functions here choose between parent and owner by them.
            w->style = (w->style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
            w->parent = new_parent;
            w->owner = nullptr;
            p->children.push_back(child);
            w->widget->setParent(p->widget);
        } else {
            w->style &= ~static_cast<DWORD>(WS_CHILD);
            w->parent = nullptr;
            w->widget->setParent(nullptr);
            // Must follow setParent, which resets the window flags.
            w->widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        }
        detail::apply_geometry(*w);
        // Qt hides a widget when its parent or flags change, so visibility is restored from the
        // style.
        w->widget->setVisible(w->style & WS_VISIBLE);
        return old;
    });
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    if (!hwnd) return nullptr;
    return ui_thread::call([&]() -> HWND {
        auto* w = find_window(hwnd);
        if (!w) return nullptr;
        // Owner and first child are answered for any window; the sibling commands below need a
        // parent and return null for top-level windows.
        if (cmd == GW_OWNER) return w->is_child() ? nullptr : w->owner;
        if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
        if (!w->is_child()) return nullptr;
        auto* p = find_window(w->parent);
        if (!p) return nullptr;
        const auto& sib = p->children;
        auto it = std::find(sib.begin(), sib.end(), hwnd);
        if (it == sib.end()) return nullptr;
        switch (cmd) {
        case GW_HWNDFIRST: return sib.front();
        case GW_HWNDLAST: return sib.back();
        // With children A, B, C, the next of B is C and the next of C is null.
        case GW_HWNDNEXT: return std::next(it) == sib.end() ? nullptr : *std::next(it);
        case GW_HWNDPREV: return it == sib.begin() ? nullptr : *std::prev(it);
        default: return nullptr;
        }
    });
}

int GetDlgCtrlID(HWND hwnd) {
    if (!hwnd) return 0;
    return ui_thread::call([&]() -> int {
        auto* w = find_window(hwnd);
        return w && w->is_child() ? static_cast<int>(w->id) : 0;
    });
}

HWND GetDesktopWindow() {
    // No record stands for the desktop. Null passed on as a parent means a top-level window in
    // both CreateWindowExA and SetParent.
    return nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        const bool was_disabled = (w->style & WS_DISABLED) != 0;
        // Already in the requested state: no message is sent. The result is the earlier disabled
        // state, not success.
        if (was_disabled == !enable) return was_disabled;
        if (enable) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
            // Giving up the keys can run handlers that destroy the window, so it is looked up
            // again before its widget is touched.
            detail::take_keys_from(hwnd, nullptr);
            if (!find_window(hwnd)) return FALSE;
        }
        if (w->widget) w->widget->setEnabled(enable);
        if (!enable) {
            detail::keep_owned_windows_enabled(hwnd);
            detail::sync_qt_focus();
        }
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        return was_disabled;
    });
}

BOOL IsWindowEnabled(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        return w && !(w->style & WS_DISABLED);
    });
}

BOOL IsWindowVisible(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        // Every parent up to the top-level window must have WS_VISIBLE too: a shown button in a
        // hidden dialog is not visible. Owners play no part.
        for (; w; w = w->is_child() ? find_window(w->parent) : nullptr)
            if (!(w->style & WS_VISIBLE)) return FALSE;
        return TRUE;
    });
}

BOOL IsIconic(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        return w && w->minimized;
    });
}

BOOL IsZoomed(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        return w && w->maximized;
    });
}
