// Dialog item helpers: find a control by id and read or set its text, number or check.
#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/win/dialog_internal.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace {

// A decimal number with optional blanks around it and, when signed, a leading '-' or '+'.
bool parse_number(const std::string& text, bool is_signed, long long& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        // Unsigned input refuses any '-', even "-0", while a leading '+' passes in both modes.
        if (text[i] == '-' && !is_signed) return false;
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits_from = i;
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Checked after every digit, so v is at most UINT_MAX before the next multiplication and
        // cannot overflow long long: "4294967295" passes, "4294967296" fails at its last digit.
        if (v > static_cast<long long>(UINT_MAX)) return false;
    }
    // Empty text, blanks alone or a lone sign hold no digit and fail here, so they are not read as
    // 0.
    if (i == digits_from) return false;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i != text.size()) return false;
    value = negative ? -v : v;
    // The sign is applied before the range check because the negative side reaches one further:
    // "-2147483648" passes, "2147483648" fails.
    if (is_signed) return value >= INT_MIN && value <= INT_MAX;
    return true;
}

std::string item_text(HWND item) {
    const int length = GetWindowTextLengthA(item);
    // The extra byte is room for the terminating NUL; the resize then cuts the string to the
    // characters actually copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(item, text.data(), length + 1)));
    return text;
}

} // namespace

using namespace platform;

HWND GetDlgItem(HWND dialog, int id) {
    if (!dialog) return nullptr;
    return ui_thread::call([&]() -> HWND {
        const detail::Window* w = detail::find_window(dialog);
        if (!w) return nullptr;
        // Only direct children are searched, and the first one with the id wins when several share
        // it.
        for (HWND c : w->children)
            if (const detail::Window* child = detail::find_window(c); child && static_cast<int>(child->id) == id) return c;
        return nullptr;
    });
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int max_count) {
    if (!buffer || max_count <= 0) return 0;
    // Emptied before the lookup, so a missing item leaves an empty string instead of the caller's
    // old bytes.
    buffer[0] = '\0';
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextA(item, buffer, max_count)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
    // Cleared first so each failure path reports FALSE; a returned 0 alone does not tell failure
    // from a real 0.
    if (translated) *translated = FALSE;
    const HWND item = GetDlgItem(dialog, id);
    long long value = 0;
    if (!item || !parse_number(item_text(item), is_signed != FALSE, value)) return 0;
    if (translated) *translated = TRUE;
    // A negative number comes back as its two's complement bits: "-5" gives 4294967291, which the
    // caller casts to int.
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
    // The longest text, "-2147483648", takes 12 bytes with its NUL.
    char text[16];
    if (is_signed) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
    const HWND item = GetDlgItem(dialog, id);
    // A missing item gives 0, which a control may also answer.
    return item ? SendMessageA(item, msg, wparam, lparam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageA(item, dialog::bm_setcheck, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, dialog::bm_getcheck, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!dialog || first > last) return FALSE;
    // Ids in the range with no control are skipped, and a check outside first..last leaves every
    // button found cleared.
    for (int id = first; id <= last; ++id)
        if (const HWND item = GetDlgItem(dialog, id))
            SendMessageA(item, dialog::bm_setcheck, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
