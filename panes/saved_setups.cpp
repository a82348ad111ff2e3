// What the two panes' set-up dialogs share: the section test of the settings INI, the named
// set-up lists, the dialogs' "Save" and "Load" menus and the "Save Setup" dialog.
#include "panes/saved_setups.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/ui_fonts.h"

// Keeps the named set-up lists of both panes and turns the menu choices of their dialogs into
// reads and writes of the settings INI. setup_menu_command drives this through the pane's
// SetupFamily: it checks the dialog's values, asks for a name where one is needed, then saves or
// loads through the callbacks. Names enter a list from the INI or from the "Save Setup" dialog,
// and a list position serves as section number and as menu command offset. The menus are copies of
// the list, so they must be rebuilt after it changes.
FlickerPaneSetup g_flicker_pane_setup;
CustomSetupList g_harm_custom_setups;
CustomSetupList g_flicker_custom_setups;

namespace {

constexpr int NAME_EDIT = 1067;
constexpr int NAME_LABEL = 1068;
constexpr int NAME_MIN = 5;
constexpr int READ_MAX = 255;
constexpr DWORD SECTION_LIST_SIZE = 1 << 16;

void warn(HWND dialog, const char* format, const char* name) {
    char text[400];
    std::snprintf(text, sizeof text, format, name);
    MessageBoxA(dialog, text, "Caldrix", MB_OK | MB_ICONWARNING);
}

// A name becomes an INI value: line breaks and other control characters would start new lines.
void store_name(char* out, const char* name) {
    std::size_t n = 0;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
    // negative and be dropped too. The limit leaves room for the terminator in a buffer of
    // SETUP_NAME_MAX + 1.
    for (const char* c = name; *c && n < SETUP_NAME_MAX; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20) out[n++] = *c;
    out[n] = '\0';
}

void save_setup_init(HWND dialog, const SaveSetupRequest* request) {
    for (const int id : {IDOK, IDCANCEL, NAME_LABEL, NAME_EDIT})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
    // EM_LIMITTEXT limits what the user types, not text set by the program, and OK checks the
    // length again.
    SendDlgItemMessageA(dialog, NAME_EDIT, EM_LIMITTEXT, SETUP_NAME_MAX, 0);
    char proposal[64];
    // A rename starts from the present name. A new set-up is numbered from the list: with two
    // names held, the proposal is "Custom Setup 3".
    if (request->position >= 0)
        std::snprintf(proposal, sizeof proposal, "%s", request->list->names[request->position]);
    else
        std::snprintf(proposal, sizeof proposal, "Custom Setup %d", request->list->count + 1);
    SetDlgItemTextA(dialog, NAME_EDIT, proposal);
}

bool save_setup_ok(HWND dialog, const SaveSetupRequest* request) {
    // Room for 255 characters lets an overlong name be seen and refused instead of being cut to
    // fit.
    char name[READ_MAX + 1] = {};
    GetDlgItemTextA(dialog, NAME_EDIT, name, sizeof name);
    if (std::strlen(name) > SETUP_NAME_MAX) {
        warn(dialog, "Setup name %s is too long\nMax length: 50 chars", name);
        return false;
    }
    if (std::strlen(name) < NAME_MIN) {
        warn(dialog, "Setup name %s is too short\nMin length: 5 chars", name);
        return false;
    }
    CustomSetupList& list = *request->list;
    const int found = custom_setup_find(list, name);
    // A rename may keep its name or change just the letter case: the search then finds the very
    // entry being renamed, which does not count as taken.
    if (request->position >= 0 && (found < 0 || found == request->position)) {
        store_name(list.names[request->position], name);
        return true;
    }
    if (request->position < 0 && found < 0 && list.count < MAX_CUSTOM_SETUPS) {
        // The new name becomes the last entry; setup_menu_command relies on this when it saves at
        // count - 1.
        store_name(list.names[list.count++], name);
        return true;
    }
    warn(dialog, "Setup name %s has already been taken", name);
    return false;
}

} // namespace

INT_PTR CALLBACK save_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // DWLP_USER is still zero for messages that come before WM_INITDIALOG, hence the null test
    // ahead of save_setup_ok.
    auto* request = reinterpret_cast<const SaveSetupRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // The request is held by address. It outlives the dialog because setup_ask_name keeps it
        // on its stack until the modal call returns.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        save_setup_init(dialog, reinterpret_cast<const SaveSetupRequest*>(lparam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK && request && save_setup_ok(dialog, request)) EndDialog(dialog, 1);
        else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

bool setup_section_present(const char* section) {
    // The whole list is read and names are compared whole, so "HarmonicsResults" is not taken
    // for "Harmonics" and a long list does not hide a section.
    std::vector<char> names(SECTION_LIST_SIZE);
    // The names come back one after another, each ended by a NUL, with an empty one closing the
    // list. Passing "Flicker" moves on by 7 + 1 = 8 bytes.
    const DWORD length = GetPrivateProfileSectionNamesA(names.data(), SECTION_LIST_SIZE, g_settings_ini_path);
    for (DWORD at = 0; at < length && names[at];) {
        const char* name = names.data() + at;
        if (strcasecmp(name, section) == 0) return true;
        at += static_cast<DWORD>(std::strlen(name)) + 1;
    }
    return false;
}

int custom_setup_find(const CustomSetupList& list, const char* name) {
    for (int i = 0; i < list.count; ++i)
        if (strcasecmp(list.names[i], name) == 0) return i;
    return -1;
}

// Runs at every refill of a dialog, so names already listed are skipped. The numbering must have
// no gap: with sections 0, 1 and 3 present, the loop returns at 2 and 3 is not reached.
void custom_setup_collect(CustomSetupList& list, const char* format) {
    for (int i = 0; i < MAX_CUSTOM_SETUPS; ++i) {
        char section[64];
        std::snprintf(section, sizeof section, format, i);
        if (!setup_section_present(section)) return;
        char name[SETUP_NAME_MAX] = {};
        GetPrivateProfileStringA(section, "SetupName", "", name, sizeof name, g_settings_ini_path);
        if (list.count < MAX_CUSTOM_SETUPS && custom_setup_find(list, name) < 0) store_name(list.names[list.count++], name);
    }
}

// Needs a menu bar already attached to the dialog. Items are deleted at position 0 because the
// rest move up, and DeleteMenu also destroys the popup behind an item, so old popups do not pile
// up.
void setup_build_menu(HWND dialog, const CustomSetupList& list) {
    HMENU bar = GetMenu(dialog);
    if (!bar) return;
    while (GetMenuItemCount(bar) > 0) DeleteMenu(bar, 0, MF_BYPOSITION);
    HMENU save = CreatePopupMenu();
    AppendMenuA(save, MF_STRING, SETUP_SAVE_DEFAULT, "Default");
    AppendMenuA(save, MF_SEPARATOR, 0, nullptr);
    // The id carries the list position: entry 2 gets 26508 here and 26519 under "Load". Ten save
    // ids end at 26515, below SETUP_LOAD_FIRST.
    for (int i = 0; i < list.count; ++i) AppendMenuA(save, MF_STRING, SETUP_SAVE_FIRST + i, list.names[i]);
    if (list.count > 0 && list.count < MAX_CUSTOM_SETUPS) AppendMenuA(save, MF_SEPARATOR, 0, nullptr);
    if (list.count < MAX_CUSTOM_SETUPS) AppendMenuA(save, MF_STRING, SETUP_SAVE_NEW, "New...");
    HMENU load = CreatePopupMenu();
    AppendMenuA(load, MF_STRING, SETUP_LOAD_DEFAULT, "Default");
    AppendMenuA(load, MF_STRING, SETUP_LOAD_RESET, "Reset Default");
    AppendMenuA(load, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < list.count; ++i) AppendMenuA(load, MF_STRING, SETUP_LOAD_FIRST + i, list.names[i]);
    // Once appended, the popups belong to the bar and must not be destroyed separately.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(save), "Save");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(load), "Load");
    DrawMenuBar(dialog);
}

bool setup_ask_name(HWND dialog, CustomSetupList& list, int position) {
    SaveSetupRequest request{&list, position};
    // Cancel, closing and a dialog that could not be created (-1) all count as no name given.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(113), dialog, save_setup_dlgproc,
                           reinterpret_cast<LPARAM>(&request)) == 1;
}

void flicker_total_time_text(int minutes_per_pst, int psts_per_plt, char* out, std::size_t size) {
    if (minutes_per_pst <= 0 || psts_per_plt <= 0) {
        std::snprintf(out, size, "Total Testing Time: %s %s %s", "Unknown", "", "");
        return;
    }
    const long total = static_cast<long>(minutes_per_pst) * psts_per_plt;
    const long values[3] = {total / 1440, (total / 60) % 24, total % 60};
    const char* units[3][2] = {{"Day", "Days"}, {"Hour", "Hours"}, {"Minute", "Minutes"}};
    // The last unit with a value gets no comma: 1500 minutes are 1 day and 1 hour, shown as "1
    // Day, 1 Hour". A zero unit leaves its part empty, though the format's spaces stay.
    int last = -1;
    for (int k = 0; k < 3; ++k)
        if (values[k] != 0) last = k;
    std::string parts[3];
    for (int k = 0; k < 3; ++k) {
        if (values[k] == 0) continue;
        parts[k] = std::to_string(values[k]) + " " + units[k][values[k] == 1 ? 0 : 1];
        if (k != last) parts[k] += ",";
    }
    std::snprintf(out, size, "Total Testing Time: %s %s %s", parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
}

void setup_menu_command(HWND dialog, const SetupFamily& f, int id) {
    CustomSetupList& list = *f.list;
    if (id == SETUP_SAVE_DEFAULT) {
        f.save_default(dialog);
    } else if (id == SETUP_SAVE_NEW) {
        // Values that do not pass are refused before a name is taken, so no name is left
        // without its section.
        if (!f.read_dialog(dialog) || !setup_ask_name(dialog, list, -1)) return;
        MessageBoxA(dialog, "Setup Saved", "Caldrix", MB_OK | MB_ICONINFORMATION);
        f.custom_save(dialog, list.count - 1);
        setup_build_menu(dialog, list);
    } else if (id == SETUP_LOAD_DEFAULT || id == SETUP_LOAD_RESET) {
        // The reset stores zeros, which the load reads back; the refill then shows defaults in
        // their place.
        if (id == SETUP_LOAD_RESET) f.reset_default();
        f.load_default();
        f.fill_dialog(dialog);
    } else if (id >= SETUP_SAVE_FIRST && id < SETUP_SAVE_FIRST + list.count) {
        // Values are checked before the rename, so a refused value leaves the old name in the
        // list.
        if (!f.read_dialog(dialog) || !setup_ask_name(dialog, list, id - SETUP_SAVE_FIRST)) return;
        MessageBoxA(dialog, "Setup Saved", "Caldrix", MB_OK | MB_ICONINFORMATION);
        f.custom_save(dialog, id - SETUP_SAVE_FIRST);
        // Both panes' fill_dialog rebuilds the menus as its last step; without a refill they are
        // rebuilt here so that the new name shows.
        if (f.refill_after_rename) f.fill_dialog(dialog);
        else setup_build_menu(dialog, list);
    } else if (id >= SETUP_LOAD_FIRST && id < SETUP_LOAD_FIRST + list.count) {
        f.custom_load(id - SETUP_LOAD_FIRST);
        f.fill_dialog(dialog);
    }
}
