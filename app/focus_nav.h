// Tab and Shift+Tab among a window's controls, and which control or table cell lies under the mouse.
#pragma once

#include <span>

#include "platform/winapi.h"

// Moves the focus among the wizard page of the given step (0 to 4); other steps do nothing.
void ui_focus_next_wizard(int page, bool backwards);
void ui_focus_next_dips(bool backwards);
void ui_focus_next_dcdips(bool backwards);
void ui_focus_next_ih(bool backwards);
void ui_focus_next_dc_ripple(bool backwards);
void ui_focus_next_vfluct(bool backwards);
void ui_focus_next_fvar(bool backwards);

// A table cell as the windows with tables keep it, in client coordinates.
struct HitCell {
    bool active;
    RECT rect;
};

// point is a mouse message's lParam. Result: -(i + 1) for cell i, else the id of the control
// under the point, 0 for nothing.
int ui_hit_test_inrush(LPARAM point, std::span<const HitCell> cells);
int ui_hit_test_waveform(LPARAM point);
int ui_hit_test_wizard_test(LPARAM point);
int ui_hit_test_test_flicker(LPARAM point, std::span<const HitCell> cells);
int ui_hit_test_test_harmonics(LPARAM point, std::span<const HitCell> cells);
