// Stand-in until the instrument page lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

LRESULT analyser_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void analyser_panel_refresh() {}
void analyser_panel_show(bool) {}
