// Control table of the wizard's AC-source page.
#include "app/window_records.h"

// Empty records of the right count until the page is designed.
WindowRecord g_source_page_controls[SOURCE_PAGE_CONTROL_COUNT] = {};
