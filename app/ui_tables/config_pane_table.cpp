// Control table of the instrument configuration pane: its title, the page buttons named after
// the analyser's menu keys, and the Advanced button.
#include "app/window_records.h"

namespace {
constexpr DWORD kStatic = WS_CHILD;
// Nothing enables the page buttons: the pane mirrors the analyser only while it is hidden.
constexpr DWORD kPageButton = WS_CHILD | WS_DISABLED | WS_TABSTOP;
constexpr DWORD kUnusedPageButton = WS_CHILD | WS_DISABLED;
constexpr DWORD kButton = WS_CHILD | WS_TABSTOP;
} // namespace

WindowRecord g_config_pane_controls[CONFIG_PANE_CONTROL_COUNT] = {
    design_record(0, "Static", "Configuration:", kStatic, {258, 6, 240, 20}, 12010),
    design_record(0, "Button", "ACQU", kPageButton, {6, 6, 80, 32}, 12011),
    design_record(0, "Button", "COUPLING", kPageButton, {88, 6, 80, 32}, 12012),
    design_record(0, "Button", "RANGE", kPageButton, {170, 6, 80, 32}, 12013),
    design_record(0, "Button", "DATALOG", kPageButton, {6, 41, 80, 32}, 12014),
    design_record(0, "Button", "APP", kPageButton, {88, 41, 80, 32}, 12015),
    design_record(0, "Button", "MATHS", kUnusedPageButton, {170, 41, 80, 32}, 12016),
    design_record(0, "Button", "ALARM", kUnusedPageButton, {6, 76, 80, 32}, 12017),
    design_record(0, "Button", "REMOTE", kUnusedPageButton, {88, 76, 80, 32}, 12018),
    design_record(0, "Button", "AUX", kPageButton, {170, 76, 80, 32}, 12019),
    design_record(0, "Button", "SYS", kPageButton, {6, 111, 80, 32}, 12020),
    design_record(0, "Button", "MODE", kPageButton, {88, 111, 80, 32}, 12021),
    design_record(0, "Button", "PROG", kUnusedPageButton, {170, 111, 80, 32}, 12022),
    design_record(0, "Button", "Advanced Options >", kButton, {870, 124, 116, 22}, 12023),
};
