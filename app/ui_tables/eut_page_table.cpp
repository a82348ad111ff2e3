// Control table of the wizard's Equipment Under Test page.
#include "app/window_records.h"

// Empty records of the right count until the page is designed.
WindowRecord g_eut_controls[EUT_CONTROL_COUNT] = {};
