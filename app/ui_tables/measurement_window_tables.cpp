// Control tables of the waveform window.
#include "app/window_records.h"

// Designed with the measurement windows; empty records of the right count until then.
WindowRecord g_waveform_controls[WAVEFORM_CONTROL_COUNT] = {};
