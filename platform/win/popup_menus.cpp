// Popup menus tracked at a screen point: the menu's records shown as a Qt menu for the time of
// the choice, the chosen command returned or posted to the owner.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include <mutex>
#include <utility>

#include "platform/platform.h"
#include "platform/win/dialogs.h"
#include "platform/win/ui_thread.h"
#include "platform/win/user.h"
#include "platform/win/window_internal.h"

namespace platform {
namespace {

constexpr int MENU_TEXT_MAX = 256;

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_handler_lock = *new std::mutex;
std::function<UINT(const PopupMenuRequest&)>& g_handler = *new std::function<UINT(const PopupMenuRequest&)>;

struct MenuItem {
    MENUITEMINFOA info{};
    char text[MENU_TEXT_MAX] = {};
};

// Read through the menu calls, item by item, so no menu lock is held while the menu is open.
bool read_item(HMENU menu, int position, MenuItem& item) {
    item.info.cbSize = sizeof item.info;
    item.info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    item.info.dwTypeData = item.text;
    item.info.cch = sizeof item.text;
    return GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item.info) != FALSE;
}

void fill(QMenu& shown, HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        if (!read_item(menu, i, item)) continue;
        const MENUITEMINFOA& info = item.info;
        if (info.fType & MFT_SEPARATOR) {
            shown.addSeparator();
            continue;
        }
        const QString label = QString::fromLocal8Bit(item.text);
        const bool enabled = (info.fState & MFS_GRAYED) == 0;
        if (info.hSubMenu) {
            QMenu* sub = shown.addMenu(label);
            fill(*sub, info.hSubMenu);
            sub->setEnabled(enabled);
            continue;
        }
        QAction* action = shown.addAction(label);
        action->setData(static_cast<uint>(info.wID));
        action->setEnabled(enabled);
        // An unchecked item shows no box, as on Windows.
        const bool checked = (info.fState & MFS_CHECKED) != 0;
        action->setCheckable(checked);
        action->setChecked(checked);
        if (info.fState & MFS_DEFAULT) shown.setDefaultAction(action);
    }
}

// The menu's top left corner for the point and the alignment bits.
QPoint placed(const QMenu& shown, int x, int y, UINT flags) {
    const QSize size = shown.sizeHint();
    if (flags & TPM_RIGHTALIGN) x -= size.width();
    else if (flags & TPM_CENTERALIGN) x -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN) y -= size.height();
    else if (flags & TPM_VCENTERALIGN) y -= size.height() / 2;
    return QPoint(x, y);
}

UINT show_menu(const PopupMenuRequest& request) {
    QWidget* parent = nullptr;
    if (auto* w = detail::find_window(detail::top_level_of(request.owner))) parent = w->widget;
    QMenu shown(parent);
    fill(shown, request.menu);
    const QAction* chosen = shown.exec(placed(shown, request.x, request.y, request.flags));
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace

void set_popup_menu_handler(std::function<UINT(const PopupMenuRequest&)> handler) {
    std::lock_guard<std::mutex> hold(g_handler_lock);
    g_handler = std::move(handler);
}

}  // namespace platform

using namespace platform;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (GetMenuItemCount(menu) < 0 || !IsWindow(owner)) return FALSE;
    PopupMenuRequest request;
    request.menu = menu;
    request.owner = owner;
    request.x = x;
    request.y = y;
    request.flags = flags;
    std::function<UINT(const PopupMenuRequest&)> handler;
    {
        std::lock_guard<std::mutex> hold(g_handler_lock);
        handler = g_handler;
    }
    const UINT chosen = ui_thread::call([&]() -> UINT { return handler ? handler(request) : show_menu(request); });
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen != 0 && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}
