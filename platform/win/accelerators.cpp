// Accelerator tables: key combinations that become WM_COMMAND before the key is dispatched.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/accelerator_resources.h"
#include "platform/win/ui_thread.h"
#include "platform/win/user.h"

namespace platform::detail {
namespace {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_lock = *new std::mutex;
std::map<const AcceleratorTable*, std::unique_ptr<AcceleratorTable>>& g_tables = *new std::map<const AcceleratorTable*, std::unique_ptr<AcceleratorTable>>;
std::map<WORD, HACCEL>& g_loaded = *new std::map<WORD, HACCEL>;

HACCEL make_table(std::vector<ACCEL> entries) {
    auto table = std::make_unique<AcceleratorTable>(AcceleratorTable{std::move(entries)});
    auto* handle = table.get();
    g_tables[handle] = std::move(table);
    return reinterpret_cast<HACCEL>(handle);
}

const AcceleratorTable* find_table(HACCEL handle) {
    auto* table = reinterpret_cast<const AcceleratorTable*>(handle);
    return g_tables.count(table) ? table : nullptr;
}

bool modifiers_match(BYTE flags, bool shift, bool control, bool alt) {
    return ((flags & FSHIFT) != 0) == shift && ((flags & FCONTROL) != 0) == control && ((flags & FALT) != 0) == alt;
}

} // namespace
} // namespace platform::detail

using namespace platform;

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(detail::g_lock);
    return detail::make_table(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> hold(detail::g_lock);
    const auto* record = detail::find_table(table);
    if (!record) return FALSE;
    // Tables loaded from resources stay for the life of the process.
    for (const auto& [id, handle] : detail::g_loaded)
        if (handle == table) return TRUE;
    detail::g_tables.erase(record);
    return TRUE;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    std::lock_guard<std::mutex> hold(detail::g_lock);
    if (auto it = detail::g_loaded.find(id); it != detail::g_loaded.end()) return it->second;
    const std::vector<ACCEL>* entries = detail::accelerator_resource(id);
    if (!entries) return nullptr;
    HACCEL table = detail::make_table(*entries);
    detail::g_loaded[id] = table;
    return table;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!hwnd || !table || !msg || !IsWindow(hwnd)) return 0;
    const UINT m = msg->message;
    const bool key_down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key_down && !character) return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || m == WM_SYSKEYDOWN || m == WM_SYSCHAR;
    WORD command = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(detail::g_lock);
        const auto* record = detail::find_table(table);
        if (!record) return 0;
        for (const ACCEL& a : record->entries) {
            const bool virtual_key = (a.fVirt & FVIRTKEY) != 0;
            if (virtual_key && key_down && a.key == msg->wParam && detail::modifiers_match(a.fVirt, shift, control, alt)) {
                found = true;
            } else if (!virtual_key && character && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == alt) {
                found = true;
            }
            if (found) {
                command = a.cmd;
                break;
            }
        }
    }
    if (!found) return 0;
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}
