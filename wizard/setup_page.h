// The Test Setup page: its procedure and validations, its refresh and entry, and the functions
// that fill its lists and lay out its kind selection.
#pragma once

#include "platform/winapi.h"

// Page commands and validations.
bool harm_settings_apply();
bool flicker_settings_apply();
bool harm_settings_read_page();
bool flicker_settings_read_page();
void setup_total_time_update();

// Lists and layout of the kind selection.
void setup_fill_categories(bool select_first);
int setup_layout_test_buttons(bool show);
void setup_check_standard_radio(int standard_set);
void setup_fill_current_ranges(HWND range_list, HWND shunt_edit, HWND scale_edit, HWND default_label,
                               int current_meas_kind, bool low_range, bool select_default);
double ztest_reference();

// The kind selection's test buttons (index 0 to 5 for 17411 to 17416): chooses the kind, loads
// its family's settings, enters the page again and moves the wizard on.
void setup_select_test_kind(int button);

// The hint tooltips whose texts the refresh changes with the test kind; made at the first entry.
struct SetupHintTooltips {
    HWND ztest = nullptr;
    HWND settling = nullptr;
    HWND class_c_waveform = nullptr;
};
extern SetupHintTooltips g_setup_hint_tooltips;

// "Total Testing Time:" with the worded days, hours, minutes and seconds of count PST periods
// of minutes each.
void setup_total_time_text(char* out, int size, int count, float minutes);
