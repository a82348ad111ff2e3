// Control table of the wizard's instrument page.
#include "app/window_records.h"

// Empty records of the right count until the page is designed.
WindowRecord g_instrument_page_controls[INSTRUMENT_PAGE_CONTROL_COUNT] = {};
