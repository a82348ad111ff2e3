// Control tables of the inrush and waveform windows.
#include "app/window_records.h"

// Designed with the measurement windows; empty records of the right count until then.
WindowRecord g_inrush_controls[INRUSH_CONTROL_COUNT] = {};
WindowRecord g_waveform_controls[WAVEFORM_CONTROL_COUNT] = {};
