// Menus: records of items built from menu resources or by calls, kept with their windows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/dialogs.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"
#include "resources/menus.h"

namespace platform::menus {
namespace {

struct Item {
    std::string text;
    UINT id = 0;
    UINT type = 0;   // MFT_ bits
    UINT state = 0;  // MFS_ bits
    HMENU popup = nullptr;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<Item> items;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
// Menus are reached from any thread; one lock keeps the records whole.
std::recursive_mutex& g_lock = *new std::recursive_mutex;
std::map<HMENU, std::unique_ptr<Menu>>& g_menus = *new std::map<HMENU, std::unique_ptr<Menu>>;
std::map<HWND, HMENU>& g_window_menus = *new std::map<HWND, HMENU>;
ULONG_PTR g_next_menu = 0x20010;

constexpr UINT kStateBits = MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_HILITE | MF_DEFAULT;

HMENU new_menu() {
    g_next_menu += 4;
    auto handle = reinterpret_cast<HMENU>(g_next_menu);
    g_menus[handle] = std::make_unique<Menu>();
    return handle;
}

Menu* find_menu(HMENU menu) {
    auto it = g_menus.find(menu);
    return it == g_menus.end() ? nullptr : it->second.get();
}

// The item a position or a command names; by command the popups are searched too.
Item* find_item(HMENU menu, UINT item, UINT flags) {
    Menu* m = find_menu(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (Item& i : m->items) {
        if (!i.popup && i.id == item) return &i;
        if (i.popup)
            if (Item* inner = find_item(i.popup, item, flags)) return inner;
    }
    return nullptr;
}

void destroy(HMENU menu) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return;
    std::unique_ptr<Menu> m = std::move(it->second);
    g_menus.erase(it);
    for (const Item& i : m->items)
        if (i.popup) destroy(i.popup);
}

HMENU build(std::span<const resources::MenuItemTemplate> items, bool bar) {
    const HMENU menu = new_menu();
    for (const resources::MenuItemTemplate& t : items) {
        Item item;
        item.text = t.text ? t.text : "";
        item.id = t.id;
        item.type = t.type | (t.text ? 0u : static_cast<UINT>(MFT_SEPARATOR));
        item.state = t.state;
        if (!t.popup.empty()) item.popup = build(t.popup, false);
        find_menu(menu)->items.push_back(item);
    }
    (void)bar;
    return menu;
}

Item item_from_flags(UINT flags, UINT_PTR id, LPCSTR text) {
    Item item;
    item.type = flags & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MF_OWNERDRAW | MF_BITMAP);
    item.state = flags & kStateBits;
    if (flags & MF_POPUP) item.popup = reinterpret_cast<HMENU>(id);
    else item.id = static_cast<UINT>(id);
    if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) item.text = text;
    return item;
}

// The menu a window's class names, loaded when the window is first asked for its menu.
HMENU class_menu(HWND hwnd) {
    HINSTANCE instance = nullptr;
    LPCSTR name = nullptr;
    ui_thread::run([&] {
        const detail::Window* w = detail::find_window(hwnd);
        if (!w || w->is_child() || !w->window_class) return;
        instance = w->window_class->instance;
        name = w->window_class->menu_name;
    });
    return name ? LoadMenuA(instance, name) : nullptr;
}

} // namespace
} // namespace platform::menus

using namespace platform;
using menus::g_lock;

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    if (!name) return nullptr;
    int id = 0;
    if (IS_INTRESOURCE(name)) id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    else if (name[0] == '#') id = std::atoi(name + 1);
    const resources::MenuTemplate* t = resources::find_menu_template(id);
    if (!t) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return menus::build(t->bar, true);
}

HMENU CreateMenu() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return menus::new_menu();
}

HMENU CreatePopupMenu() {
    return CreateMenu();
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!menus::find_menu(menu)) return FALSE;
    menus::destroy(menu);
    for (auto it = menus::g_window_menus.begin(); it != menus::g_window_menus.end();)
        it = it->second == menu ? menus::g_window_menus.erase(it) : std::next(it);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Menu* m = menus::find_menu(menu);
    if (!m) return FALSE;
    m->items.push_back(menus::item_from_flags(flags, item, text));
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
    if (!info) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Menu* m = menus::find_menu(menu);
    if (!m) return FALSE;
    menus::Item added;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) added.type = info->fType;
    if (info->fMask & MIIM_STATE) added.state = info->fState;
    if (info->fMask & MIIM_ID) added.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) added.popup = info->hSubMenu;
    if (info->fMask & MIIM_DATA) added.data = info->dwItemData;
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData && !(added.type & MFT_SEPARATOR))
        added.text = info->dwTypeData;
    size_t at = m->items.size();
    if (by_position) {
        at = std::min<size_t>(item, m->items.size());
    } else {
        for (size_t i = 0; i < m->items.size(); ++i)
            if (!m->items[i].popup && m->items[i].id == item) at = i;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), added);
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info) {
    if (!info) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Item* i = menus::find_item(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!i) return FALSE;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = i->type;
    if (info->fMask & MIIM_STATE) info->fState = i->state;
    if (info->fMask & MIIM_ID) info->wID = i->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = i->popup;
    if (info->fMask & MIIM_DATA) info->dwItemData = i->data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            const size_t n = std::min<size_t>(i->text.size(), info->cch - 1);
            std::memcpy(info->dwTypeData, i->text.data(), n);
            info->dwTypeData[n] = '\0';
        }
        info->cch = static_cast<UINT>(i->text.size());
    }
    return TRUE;
}

namespace {

BOOL take_out(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Menu* m = menus::find_menu(menu);
    if (!m) return FALSE;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const menus::Item& it = m->items[i];
        const bool match = (flags & MF_BYPOSITION) ? i == position : (!it.popup && it.id == position);
        if (!match) continue;
        if (destroy_popup && it.popup) menus::destroy(it.popup);
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
        return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return take_out(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return take_out(menu, position, flags, true);
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (menu && !menus::find_menu(menu)) return FALSE;
    menus::g_window_menus[hwnd] = menu;
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        auto it = menus::g_window_menus.find(hwnd);
        if (it != menus::g_window_menus.end()) return menus::find_menu(it->second) ? it->second : nullptr;
    }
    const HMENU loaded = menus::class_menu(hwnd);
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::g_window_menus[hwnd] = loaded;
    return loaded;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Item* i = position < 0 ? nullptr : menus::find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i ? i->popup : nullptr;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Menu* m = menus::find_menu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Item* i = position < 0 ? nullptr : menus::find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i && !i->popup ? i->id : static_cast<UINT>(-1);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Item* i = menus::find_item(menu, item, flags);
    if (!i) return 0;
    if (!buffer || max_count <= 0) return static_cast<int>(i->text.size());
    const int n = std::min<int>(static_cast<int>(i->text.size()), max_count - 1);
    std::memcpy(buffer, i->text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Item* i = menus::find_item(menu, item, check);
    if (!i) return static_cast<DWORD>(-1);
    const DWORD previous = i->state & MF_CHECKED;
    i->state = (i->state & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Item* i = menus::find_item(menu, item, enable);
    if (!i) return -1;
    const UINT mask = MF_GRAYED | MF_DISABLED;
    const BOOL previous = static_cast<BOOL>(i->state & mask);
    i->state = (i->state & ~mask) | (enable & mask);
    return previous;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
    if (!IsWindow(hwnd)) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    menus::Item* i = menus::find_item(menu, item, hilite);
    if (!i) return FALSE;
    i->state = (i->state & ~static_cast<UINT>(MF_HILITE)) | (hilite & MF_HILITE);
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const menus::Item* i = menus::find_item(menu, item, flags);
    if (!i) return static_cast<UINT>(-1);
    UINT state = i->state | i->type;
    if (i->popup) {
        const menus::Menu* sub = menus::find_menu(i->popup);
        state |= MF_POPUP | ((sub ? static_cast<UINT>(sub->items.size()) : 0u) << 8);
    }
    return state;
}

BOOL DrawMenuBar(HWND hwnd) {
    return IsWindow(hwnd);
}
