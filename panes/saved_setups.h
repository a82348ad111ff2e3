// Saved set-ups of the main window's harmonics and flicker panes: their set-up dialogs, the
// default and named set-ups in the settings INI, and the analyser commands they send.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/winapi.h"

// The flicker pane's set-up (the harmonics pane's lives in its state, panes/harm_pane.h).
struct FlickerPaneSetup {
    std::int32_t psts_per_plt = 0;
    std::int32_t minutes_per_pst = 0;
    std::int32_t measure_type = 0;   // 1 Voltage, 2 Current, 3 Input
    std::int32_t measure_mode = 0;   // 1 None, 2 Normal, 3 Manual, 4 Attend
    std::int32_t voltage_range = 0;  // carried and stored only
    std::int32_t current_range = 0;  // 1..9: "30mA" .. "300A"
    std::int32_t autostart = 0;      // 1 off, 2 on
};
extern FlickerPaneSetup g_flicker_pane_setup;

inline constexpr int MAX_CUSTOM_SETUPS = 10;
inline constexpr int SETUP_NAME_MAX = 50;

// The named set-ups of one pane; entry i names section "HarmonicsCustom<i>" or "flickerCustom<i>".
struct CustomSetupList {
    char names[MAX_CUSTOM_SETUPS][SETUP_NAME_MAX + 1] = {};
    int count = 0;
};
extern CustomSetupList g_harm_custom_setups;
extern CustomSetupList g_flicker_custom_setups;

// Runs "Harmonics Setup" (dialog 110) or "Flicker Setup" (dialog 103) over owner; non-zero
// when a set-up was sent to the analyser.
INT_PTR harm_setup_run(HWND owner);
INT_PTR flicker_setup_run(HWND owner);

INT_PTR CALLBACK harm_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK flicker_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// "Save Setup" (dialog 113); lParam a SaveSetupRequest.
INT_PTR CALLBACK save_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
struct SaveSetupRequest {
    CustomSetupList* list;
    int position;  // the name being renamed, or -1 for a new one
};

// The set-up as the dialog shows it; false (the set-up partly updated) for a value missing or
// out of range.
bool harm_setup_read_dialog(HWND dialog);
bool flicker_setup_read_dialog(HWND dialog);

// The INI sections of each pane.
void harm_setup_load_section();
void harm_setup_save_section(HWND dialog);
void harm_setup_reset_section();
void harm_custom_setup_names(int ignored);
void harm_custom_setup_load(int index);
void harm_custom_setup_save(HWND dialog, int index);
int harm_custom_setup_find(const char* name);
void flicker_setup_load_section();
void flicker_setup_save_section(HWND dialog);
void flicker_setup_reset_section();
void flicker_custom_setup_names(int ignored);
void flicker_custom_setup_load(int index);
void flicker_custom_setup_save(HWND dialog, int index);
int flicker_custom_setup_find(const char* name);

// "Total Testing Time: ..." for minutes per Pst times Psts per Plt; "Unknown" when either is
// not above 0.
void flicker_total_time_text(int minutes_per_pst, int psts_per_plt, char* out, std::size_t size);

// What the two dialogs share.
// The settings INI holds a section of exactly this name.
bool setup_section_present(const char* section);
// The list position of name, compared regardless of letter case; -1 when absent.
int custom_setup_find(const CustomSetupList& list, const char* name);
// Collects the names of sections format%d, i = 0.. until the first absent one.
void custom_setup_collect(CustomSetupList& list, const char* format);
// Rebuilds the dialog's "Save" and "Load" menus from the list.
void setup_build_menu(HWND dialog, const CustomSetupList& list);
// Runs "Save Setup" for a new name (position -1) or a rename; true after OK.
bool setup_ask_name(HWND dialog, CustomSetupList& list, int position);

// One pane's set-up machinery, as the shared menu handler calls it.
struct SetupFamily {
    CustomSetupList* list;
    bool (*read_dialog)(HWND dialog);
    void (*save_default)(HWND dialog);
    void (*load_default)();
    void (*reset_default)();
    void (*custom_save)(HWND dialog, int index);
    void (*custom_load)(int index);
    void (*fill_dialog)(HWND dialog);
    bool refill_after_rename;  // harmonics refills the dialog, flicker only rebuilds its menus
};
// The "Save" and "Load" menu commands of a set-up dialog.
void setup_menu_command(HWND dialog, const SetupFamily& family, int id);

// Menu commands of both dialogs.
enum SetupMenuCommand : int {
    SETUP_SAVE_DEFAULT = 26502,
    SETUP_SAVE_NEW = 26503,
    SETUP_LOAD_DEFAULT = 26504,
    SETUP_LOAD_RESET = 26505,
    SETUP_SAVE_FIRST = 26506,
    SETUP_LOAD_FIRST = 26517,
};
