// The DC dips window's saved set-ups: "Save Test Setup" (210) and "Load Test Setup" (209) over
// DCDips.ini.
#include <algorithm>
#include <string>
#include <vector>

#include "app/control_constants.h"
#include "app/ui_fonts.h"
#include "app/window_utils.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcdips_window_internal.h"
#include "immunity/dips_window_internal.h"

namespace {

constexpr int kTitle = 1321;
constexpr int kList = 1322, kDelete = 1323;
constexpr int kNameLabel = 1324, kName = 1325;
constexpr int kRowBase = 18415;
constexpr int kRowIds = 9;

void font_of(HWND dialog, int id, int font) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[font]), TRUE);
}

std::string item_text(HWND dialog, int id, int max_chars) {
    std::string text(static_cast<std::size_t>(max_chars) + 1, '\0');
    const UINT n = GetDlgItemTextA(dialog, id, text.data(), max_chars + 1);
    text.resize(n);
    return text;
}

// The Setup page's texts as they stand; a type list without a choice gives the row's own type.
DcDipsSetupTexts window_texts() {
    using dips_ui::text_of;
    DcDipsSetupTexts texts;
    texts.voltage = text_of(18408, DCDIPS_NOTES_MAX);
    for (std::size_t r = 0; r < g_dcdips_setup.rows.size() && r < DCDIPS_MAX_ROWS; ++r) {
        const int base = kRowBase + kRowIds * static_cast<int>(r);
        DcDipsSetupTexts::Row row;
        const LRESULT selected = SendMessageA(dips_ui::ctl(base + 1), CB_GETCURSEL, 0, 0);
        row.type_index = selected >= 0 && selected <= 2 ? static_cast<int>(selected)
                                                          : std::clamp(g_dcdips_setup.rows[r].dip_type - 1, 0, 2);
        row.dip = text_of(base + 2, DCDIPS_NOTES_MAX);
        row.high = text_of(base + 4, DCDIPS_NOTES_MAX);
        row.duration = text_of(base + 6, DCDIPS_NOTES_MAX);
        texts.rows.push_back(row);
    }
    return texts;
}

void save_open(HWND dialog) {
    font_of(dialog, kTitle, 5);
    for (int id : {kNameLabel, kName, IDOK, IDCANCEL}) font_of(dialog, id, 0);
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, DCDIPS_NOTES_MAX, 0);
    center_window_over(dialog, GetParent(dialog));
}

void save(HWND dialog) {
    const std::string name = item_text(dialog, kName, DCDIPS_NOTES_MAX);
    // The name becomes a section header: one that would break the file is refused.
    if (!dcdips_setup_name_ok(name)) {
        MessageBoxA(dialog,
                    name.empty() ? "You need to enter a name to save the setup"
                                 : "A setup name cannot hold [, ], =, ; or control characters, or begin or end with "
                                   "a blank",
                    "Invalid Name", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!dcdips_setup_exists(name) ||
        MessageBoxA(dialog, "A Setup with that name already exists, do you want to overwrite it?", "Overwrite?",
                    MB_YESNO) == IDYES)
        dcdips_ini_write_named(name, window_texts());
    EndDialog(dialog, IDOK);
}

// The names the load dialog lists, in file order; each item's value is its index here.
std::vector<std::string> g_listed;

void list_fill(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    g_listed = dcdips_setup_names();
    for (std::size_t i = 0; i < g_listed.size(); ++i)
        listview_append_row(list, g_listed[i].c_str(), static_cast<LPARAM>(i), false);
}

std::string selected_name(HWND dialog) {
    const int index = listview_get_item_param(GetDlgItem(dialog, kList), -1);
    return index >= 0 && static_cast<std::size_t>(index) < g_listed.size() ? g_listed[static_cast<std::size_t>(index)]
                                                                           : std::string{};
}

void load_open(HWND dialog) {
    font_of(dialog, kTitle, 5);
    for (int id : {kList, kDelete, IDOK, IDCANCEL}) font_of(dialog, id, 0);
    HWND list = GetDlgItem(dialog, kList);
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    RECT client{};
    GetClientRect(list, &client);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    column.pszText = const_cast<char*>("Setup Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    list_fill(dialog);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    center_window_over(dialog, GetParent(dialog));
}

// A set-up that is refused is not loaded; the dialog stays for another choice.
void load(HWND dialog) {
    std::string refusal;
    if (!dcdips_ini_read_named(selected_name(dialog), g_dcdips_setup, refusal)) {
        MessageBoxA(dialog, refusal.c_str(), "Invalid Setup", MB_OK | MB_ICONWARNING);
        return;
    }
    dcdips_show_voltage();
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK dcdips_save_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: save_open(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) save(dialog);
        if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK dcdips_load_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: load_open(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kDelete:
            // Only a listed set-up can be deleted; with none chosen the file stays as it is.
            if (const std::string name = selected_name(dialog); !name.empty()) dcdips_ini_delete_named(name);
            list_fill(dialog);
            break;
        case IDOK: load(dialog); break;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
        default: break;
        }
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}
