// Window classes: the ones the program registers and the system control classes.
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Class names compare without regard to case.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::map<std::string, std::shared_ptr<WindowClass>, NoCase>& g_program_classes = *new std::map<std::string, std::shared_ptr<WindowClass>, NoCase>;
std::map<std::string, std::shared_ptr<WindowClass>, NoCase>& g_system_classes = *new std::map<std::string, std::shared_ptr<WindowClass>, NoCase>;
ATOM g_next_atom = 0xC000;  // the range the system gives registered classes
// A bound on the extra window bytes a class may ask for.
constexpr int kMaxWindowExtra = 4096;

void ensure_system_classes() {
    static std::once_flag once;
    std::call_once(once, [] { register_system_classes(); });
}

// A class name is a text or an atom made with MAKEINTRESOURCE.
std::shared_ptr<WindowClass> lookup(LPCSTR name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (const auto& [key, cls] : g_program_classes)
            if (cls->atom == atom) return cls;
        return nullptr;
    }
    if (!*name) return nullptr;
    if (auto it = g_program_classes.find(name); it != g_program_classes.end()) return it->second;
    ensure_system_classes();
    if (auto it = g_system_classes.find(name); it != g_system_classes.end()) return it->second;
    return nullptr;
}

ATOM register_class(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc) return 0;
    if (g_program_classes.count(wc.lpszClassName)) return 0;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->atom = g_next_atom++;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->icon_small = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    cls->menu_name = wc.lpszMenuName;
    cls->window_extra = std::clamp(wc.cbWndExtra, 0, kMaxWindowExtra);
    g_program_classes[cls->name] = cls;
    return cls->atom;
}

} // namespace

void register_system_class(const SystemClass& system_class) {
    ui_thread::run([&] {
        auto cls = std::make_shared<WindowClass>();
        cls->name = system_class.name;
        cls->style = system_class.style;
        cls->proc = system_class.proc;
        cls->background = system_class.background;
        cls->system = true;
        cls->make_widget = system_class.make_widget;
        g_system_classes[cls->name] = cls;
    });
}

std::shared_ptr<WindowClass> find_class(LPCSTR name) {
    return lookup(name);
}

} // namespace platform::detail

using namespace platform;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) return 0;
    return ui_thread::call([&] { return detail::register_class(*wc); });
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return 0;
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
    return ui_thread::call([&]() -> BOOL {
        auto cls = detail::find_class(class_name);
        if (!cls || cls->system) return FALSE;
        detail::g_program_classes.erase(cls->name);
        return TRUE;
    });
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR class_name, LPWNDCLASSEXA wc) {
    if (!wc) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto cls = detail::find_class(class_name);
        if (!cls) return FALSE;
        wc->style = cls->style;
        wc->lpfnWndProc = cls->proc;
        wc->cbClsExtra = 0;
        wc->cbWndExtra = cls->window_extra;
        wc->hInstance = cls->instance;
        wc->hIcon = cls->icon;
        wc->hIconSm = cls->icon_small;
        wc->hCursor = cls->cursor;
        wc->hbrBackground = cls->background;
        wc->lpszMenuName = cls->menu_name;
        wc->lpszClassName = class_name;
        return TRUE;
    });
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int max_count) {
    if (!buffer || max_count <= 0) return 0;
    return ui_thread::call([&]() -> int {
        auto* w = detail::find_window(hwnd);
        if (!w) return 0;
        const std::string& name = w->window_class->name;
        const int n = std::min<int>(static_cast<int>(name.size()), max_count - 1);
        std::memcpy(buffer, name.data(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    });
}
