// Control tables of the wizard test window and of the groups inside its graph panes.
#include "app/window_records.h"

// Designed with the harmonics and flicker test runs; empty records of the right count until then.
WindowRecord g_wizard_test_controls[WIZARD_TEST_CONTROL_COUNT] = {};
WindowRecord g_test_harm_group_controls[TEST_HARM_GROUP_CONTROL_COUNT] = {};
WindowRecord g_test_flicker_group_controls[TEST_FLICKER_GROUP_CONTROL_COUNT] = {};
