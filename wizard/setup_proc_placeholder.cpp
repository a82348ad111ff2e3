// Stand-in until the Test Setup page's procedure lands: handles nothing, accepts nothing.
#include "wizard/setup_page.h"
#include "wizard/wizard.h"

LRESULT setup_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
bool harm_settings_apply() { return false; }
bool flicker_settings_apply() { return false; }
bool harm_settings_read_page() { return false; }
bool flicker_settings_read_page() { return false; }
void setup_total_time_update() {}
