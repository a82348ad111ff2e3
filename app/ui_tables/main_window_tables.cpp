// Control tables of the main window, its tooltip, its panes' views, and the never-created
// source qualification window.
#include "app/window_records.h"

namespace {
constexpr DWORD kChild = WS_CHILD;
constexpr DWORD kClipped = WS_CHILD | WS_CLIPSIBLINGS;
constexpr DWORD kTabButton = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;
constexpr DWORD kDisabledTabButton = WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS | WS_TABSTOP;
} // namespace

// Records 2 and 4 are geometry only: where the flicker and harmonics panes go while the
// settings pane is hidden.
WindowRecord g_main_controls[MAIN_CONTROL_COUNT] = {
    design_record(WS_EX_CLIENTEDGE, "REDIZConfigWClass", "", kClipped, {6, 36, 1010, 158}, 0, 0, 0, 1),
    design_record(WS_EX_CLIENTEDGE, "REDIZFlickerWClass", "", kChild, {6, 200, 1010, 370}, 0, 0, 0, 3),
    design_record(0, "", "", kChild, {6, 36, 1010, 534}, 0, 0, 0, 3),
    design_record(WS_EX_CLIENTEDGE, "REDIZHarmonicsWClass", "", kClipped, {6, 200, 1010, 370}, 0, 0, 0, 3),
    design_record(0, "", "", kChild, {6, 36, 1010, 534}, 0, 0, 0, 1),
    design_record(0, "Button", "READ LMQ", kDisabledTabButton, {440, 6, 88, 25}, 11000),
    design_record(0, "Button", "SETUP LMQ", kDisabledTabButton, {534, 6, 88, 25}, 11001),
    design_record(0, "Button", "HIDE SETTINGS", kTabButton, {240, 6, 127, 25}, 11002, 0, 2, 0),
    design_record(0, "Button", "", kClipped | BS_BITMAP, {20, 6, 180, 21}, 11003, 0, 2, 0),
};

WindowRecord g_tooltip_record =
    design_record(0, "tooltips_class32", "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, {0, 0, 0, 0}, 0);

// The configuration pane's table lives in config_pane_table.cpp, the panes' own tables in
// panes/harm_pane_tables.cpp and panes/flicker_pane_tables.cpp.

// Walked by the layout and font passes although its window is never created.
WindowRecord g_source_qualification_controls[SOURCE_QUALIFICATION_CONTROL_COUNT] = {
    design_record(0, "Static", "Measure Im Value", WS_CHILD | SS_CENTER, {10, 6, 570, 30}, 19600, 5),
    design_record(0, "Button", "Connect", kClipped | BS_GROUPBOX, {10, 40, 570, 90}, 19601),
    design_record(0, "Button", "Connect LMQ", kClipped, {26, 60, 120, 25}, 19602),
    design_record(0, "Button", "Close", kClipped, {166, 60, 120, 25}, 19603),
};
