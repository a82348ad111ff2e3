// Control tables of the immunity, fluctuation, flicker simulation, inrush evaluation
// and impedance windows.
#include "app/window_records.h"

// Designed with the windows' own subsystems; empty records of the right count until then.
WindowRecord g_flicker_sim_controls[FLICKER_SIM_CONTROL_COUNT] = {};
WindowRecord g_inrush_eval_controls[INRUSH_EVAL_CONTROL_COUNT] = {};
