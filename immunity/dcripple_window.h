// The DC ripple test window: the settings and their check, the source set up with its ripple,
// the run clock that makes the test valid after ten minutes, and the verdict.
#pragma once

#include <cstdint>
#include <string>

#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// The window's own turn to ask the source whether it is still there during a run.
inline constexpr int DCRIPPLE_CMD_SOURCE_CHECK = 1173;

// The time the ripple must run before the test counts as valid.
inline constexpr std::uint64_t DCRIPPLE_VALID_MS = 600000;

// The test state: 0 idle, 1 source on and ready, 2 ripple running, 4 stopped after it became
// valid (output still on), 5 complete with the source stopped or loaded with a verdict.
extern int g_dcripple_state;
extern std::int32_t g_dcripple_timer;
extern int g_dcripple_status_shown;

// The three settings fields checked in order; on success the record takes them and the class.
struct DcRippleRefusal {
    std::string text;
    const char* caption = "";
};
bool dcripple_check(const std::string& voltage, const std::string& ripple, const std::string& frequency,
                    int class_index, DcRippleSettings& settings, DcRippleRefusal& refusal);
bool dcripple_validate(HWND window);
// A record read from a file made usable: finite values, the class and type within their lists,
// a known verdict and ended notes.
void dcripple_settings_sanitise(DcRippleSettings& settings, std::int32_t& type);

// The entry from the wizard's step 11; false only when the engineer cancels the reconnection.
bool dcripple_open();
LRESULT dcripple_on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void dcripple_layout_refresh();
void dcripple_status_refresh();
void dcripple_clear();

INT_PTR CALLBACK dcripple_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
