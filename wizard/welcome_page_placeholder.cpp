// Stand-in until the Welcome page lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

LRESULT welcome_page_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void welcome_page_show(bool) {}
