// The Test Setup page's control table.
#pragma once

#include "app/window_records.h"

inline constexpr int SETUP_CONTROL_COUNT = TEST_SETUP_CONTROL_COUNT;
static_assert(SETUP_CONTROL_COUNT == 147);

// The table under the page's own name; the framework's lookup and layout walk it as
// g_test_setup_controls.
inline constexpr WindowRecord (&g_setup_controls)[SETUP_CONTROL_COUNT] = g_test_setup_controls;
