// Tooltips, background filling around painted content, and the folder browser's start folder.
#include "app/window_records.h"

#include "app/startup.h"

namespace {

// Creates balloon tooltips, paints the background around content that is already drawn, and
// preselects a folder in the browse dialog. The painting works without erasing the content first:
// it looks up the class colour, merges the drawn rectangles into one covered area and fills only
// the bands around it.
constexpr int kTooltipMaxWidth = 800;
constexpr int kTooltipShowMs = 32767;  // the longest the tooltip control accepts

bool is_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT united(const RECT& a, const RECT& b) {
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The system colour of the window's class background: the class brush is that index plus one.
int class_background_colour(HWND window) {
    char class_name[256] = {};
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // When the class cannot be looked up, the button face colour stands in.
    if (!GetClassNameA(window, class_name, sizeof class_name) ||
        !GetClassInfoExA(g_hinstance, class_name, &wc))
        return COLOR_BTNFACE;
    return static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1;
}

void fill(HDC dc, LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
    RECT band{left, top, right, bottom};
    FillRect(dc, &band, brush);
}

} // namespace

HWND ui_create_tooltip(HWND control, HWND owner, const char* text) {
    if (!control || !owner || !text) return nullptr;
    HWND tooltip = CreateWindowExA(0, "tooltips_class32", nullptr,
                                   WS_POPUP | TTS_BALLOON | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                   g_hinstance, nullptr);
    if (!tooltip) return nullptr;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the
    // tooltip watch the control's mouse messages itself, so the owner need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a maximum width also turns on line breaks in the tip.
    SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, kTooltipMaxWidth);
    SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kTooltipShowMs, 0));
    return tooltip;
}

void ui_fill_background(HWND window, HDC dc, const RECT* outer, const RECT* drawn,
                        const RECT* second) {
    // System colour brushes belong to Windows and must not be deleted here.
    HBRUSH brush = GetSysColorBrush(class_background_colour(window));
    RECT covered = *drawn;
    if (second && !is_empty(*second)) {
        covered = united(*drawn, *second);
        // Fills the gap between two areas side by side, with second to the right: drawn ending at
        // x 100 and second starting at 120 gives a strip from 100 to 120, as tall as drawn.
        fill(dc, drawn->right, drawn->top, second->left, drawn->bottom, brush);
    }
    // Top and bottom bands span the full width, and the side bands only the covered height, so no
    // pixel is filled twice. With outer 0 to 200 and covered 20 to 150 vertically, the bands are 0
    // to 20 and 150 to 200.
    fill(dc, outer->left, outer->top, outer->right, covered.top, brush);
    fill(dc, covered.right, covered.top, outer->right, covered.bottom, brush);
    fill(dc, outer->left, covered.bottom, outer->right, outer->bottom, brush);
    fill(dc, outer->left, covered.top, covered.left, covered.bottom, brush);
}

int CALLBACK browse_folder_callback(HWND window, UINT message, LPARAM, LPARAM data) {
    // TRUE tells the browser that data points to a path string and not to an item id list.
    if (message == BFFM_INITIALIZED) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}
