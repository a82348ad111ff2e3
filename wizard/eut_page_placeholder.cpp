// Stand-in until the Equipment Under Test page lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

LRESULT eut_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void eut_page_enter() {}
void eut_page_show(bool) {}
