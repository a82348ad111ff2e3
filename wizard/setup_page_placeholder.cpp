// Stand-in until the Test Setup page lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

LRESULT setup_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void setup_page_enter() {}
void setup_page_refresh(bool) {}
