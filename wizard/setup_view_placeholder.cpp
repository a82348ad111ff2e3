// Stand-in until the Test Setup page's views land: shows nothing.
#include "wizard/setup_page.h"
#include "wizard/wizard.h"

void setup_page_enter() {}
void setup_page_refresh(bool) {}
void setup_fill_categories(bool) {}
int setup_layout_test_buttons(bool) { return 0; }
void setup_check_standard_radio(int) {}
void setup_fill_current_ranges(HWND, HWND, HWND, HWND, int, bool, bool) {}
double ztest_reference() { return 0.0; }
