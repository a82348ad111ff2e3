// Control table of the flicker simulation window: the two buttons, then label and value rows.
#include "app/window_records.h"

namespace {
// The one style here built straight on WS_CHILD instead of kChild, so the heading goes without
// WS_CLIPCHILDREN.
constexpr DWORD kTitle = WS_CHILD | SS_CENTER;
// Common base of the styles below. WS_CLIPCHILDREN keeps a window from painting over the area of
// its own children; it does not clip siblings, which is what WS_CLIPSIBLINGS is for.
constexpr DWORD kChild = WS_CHILD | WS_CLIPCHILDREN;
// The only style in this table with WS_TABSTOP, so "Start" and "Export" are the only Tab stops.
// BS_PUSHBUTTON is zero and adds no bits; it just states the button type.
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The frame only draws around an area and does not own what appears inside it. "Start" and
// "Export" belong to it by position alone: they span y 58 to 83, within the frame's 40 to 90, so
// moving the frame means moving them too.
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
// Right alignment makes the captions end together at 106 + 200 = 306, which leaves a 30-pixel gap
// before the value boxes at 336, whatever the length of the caption.
constexpr DWORD kLabel = kChild | SS_RIGHT;
// The SS_ alignments are values of one field and cannot be combined: SS_CENTER (1) with SS_RIGHT
// (2) gives 3, which is SS_ICON. Centring also lines up boxes of different widths: the narrow
// "Off" box has its middle at 376 + 40 / 2 = 396, the same as the wider ones at 336 + 120 / 2 =
// 396.
constexpr DWORD kValue = kChild | SS_CENTER;
} // namespace

// The 18 rows use ids 19001 to 19018 once each, but "Source Status:" and its value (19007, 19008)
// stand before "Output Settings:" and its value (19005, 19006), so row index and id do not run in
// step. From the status row on, rows come in pairs, a caption and then the box for its value, both
// with the same y. The value boxes start out empty except for the source status, which starts as
// "Off". FLICKER_SIM_CONTROL_COUNT has to match the row count: too small fails to compile, too
// large leaves value-initialised records at the end.
WindowRecord g_flicker_sim_controls[FLICKER_SIM_CONTROL_COUNT] = {
    design_record(0, "Static", "Flicker PST Simulation", kTitle, {10, 6, 580, 30}, 19001, 5, 0, 0),
    design_record(0, "Button", "Test Controls", kGroup, {10, 40, 580, 50}, 19002, 0, 0, 0),
    design_record(0, "Button", "Start", kPush, {26, 58, 120, 25}, 19003, 0, 0, 0),
    design_record(0, "Button", "Export", kPush, {166, 58, 120, 25}, 19004, 0, 0, 0),
    design_record(0, "Static", "Source Status:", kLabel, {106, 115, 200, 22}, 19007, 3, 0, 1),
    design_record(0, "Static", "Off", kValue, {376, 115, 40, 25}, 19008, 2, 0, 1),
    design_record(0, "Static", "Output Settings:", kLabel, {106, 165, 200, 22}, 19005, 3, 0, 1),
    design_record(0, "Static", "", kValue, {336, 165, 120, 25}, 19006, 2, 0, 1),
    design_record(0, "Static", "Expected PST value:", kLabel, {106, 195, 200, 22}, 19009, 3, 0, 1),
    design_record(0, "Static", "", kValue, {336, 195, 120, 25}, 19010, 2, 0, 1),
    design_record(0, "Static", "Time Elapsed:", kLabel, {106, 225, 200, 22}, 19011, 3, 0, 1),
    design_record(0, "Static", "", kValue, {336, 225, 120, 22}, 19012, 2, 0, 1),
    design_record(0, "Static", "Current PST value:", kLabel, {106, 255, 200, 22}, 19013, 3, 0, 1),
    design_record(0, "Static", "", kValue, {336, 255, 120, 25}, 19014, 2, 0, 1),
    design_record(0, "Static", "Final PST value:", kLabel, {106, 295, 200, 22}, 19015, 5, 0, 1),
    design_record(0, "Static", "", kValue, {336, 295, 120, 25}, 19016, 4, 0, 1),
    design_record(0, "Static", "Result:", kLabel, {106, 335, 200, 22}, 19017, 5, 0, 1),
    design_record(0, "Static", "", kValue, {336, 335, 120, 25}, 19018, 5, 0, 1),
};
