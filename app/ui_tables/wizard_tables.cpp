// Control tables of the wizard frame, its step bar and its Welcome page.
#include "app/window_records.h"

// The wizard subsystem designs these tables; until it lands they hold empty records of the
// right count, which are never created and which no lookup finds.
WindowRecord g_wizard_frame_controls[WIZARD_FRAME_CONTROL_COUNT] = {};
WindowRecord g_step_bar_controls[STEP_BAR_CONTROL_COUNT] = {};
WindowRecord g_welcome_controls[WELCOME_CONTROL_COUNT] = {};
