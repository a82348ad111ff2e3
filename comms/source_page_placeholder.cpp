// Stand-in until the AC-source page lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

LRESULT source_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void source_panel_fill() {}
void source_panel_show(bool) {}
