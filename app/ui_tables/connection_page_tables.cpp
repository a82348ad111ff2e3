// Control tables of the wizard's instrument and AC-source pages.
#include "app/window_records.h"

// The communication subsystem designs these pages; until it lands the tables hold empty
// records of the right count.
WindowRecord g_instrument_page_controls[INSTRUMENT_PAGE_CONTROL_COUNT] = {};
WindowRecord g_source_page_controls[SOURCE_PAGE_CONTROL_COUNT] = {};
