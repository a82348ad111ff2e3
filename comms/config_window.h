// The instrument configuration pane: pages of label and input rows that edit config_block,
// the program's copy of the analyser's set-up menus.
#pragma once

#include <array>

#include "app/ui_text.h"
#include "platform/winapi.h"

// Page buttons and the Advanced button of the pane.
enum ConfigPaneControl {
    CONFIG_TITLE = 12010,
    CONFIG_ACQU = 12011,
    CONFIG_COUPLING = 12012,
    CONFIG_RANGE = 12013,
    CONFIG_DATALOG = 12014,
    CONFIG_APP = 12015,
    CONFIG_AUX = 12019,
    CONFIG_SYS = 12020,
    CONFIG_MODE = 12021,
    CONFIG_PROG = 12022,
    CONFIG_ADVANCED = 12023,
};

LRESULT config_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Builds (when needed), fills and shows the page that config_page names.
void config_show_current_page(HWND parent);

// The window of input row i (0-based) of a page table, null before the page is built. Page
// tables: 0 to 7 the pages of config_page, 8 to 14 the mode pages in operating-mode order.
HWND config_input_window(int page_table, int row);
// The window of label row i of a page table.
HWND config_label_window(int page_table, int row);

// ---- Row utilities shared by every page ----

inline constexpr int kConfigRowSlots = 11;
inline constexpr int kConfigVisibleRows = 2 * kConfigRowSlots;  // labels, then inputs
inline constexpr int kConfigPageHandles = 30;                   // labels 0-14, inputs 15-29
inline constexpr int kConfigFirstInputSlot = 15;

enum ConfigInputKind { CONFIG_INPUT_LIST = 0, CONFIG_INPUT_TEXT = 1, CONFIG_INPUT_NUMBER = 2, CONFIG_INPUT_HARMONIC = 3 };

struct ConfigListRange {
    int first_text;
    int count;
};

struct ConfigRowPositions {
    POINT label[kConfigRowSlots];
    POINT input[kConfigRowSlots];
};

// A shown row's control and, for a spin row, its up-down control.
struct ConfigVisibleRow {
    HWND window;
    HWND spin;
};

using UiTextTable = std::array<const char*, UI_TEXT_COUNT>;

void create_label_row(HWND parent, HWND* handles, int count, const UiTextTable& texts, int first_text, HFONT font);
void create_input_row(HWND parent, HWND* handles, int count, int first_id, const int* kinds,
                      const ConfigListRange* lists, const UiTextTable& texts, int first_slot, HFONT font);
// Shows label and input in slot (0 to 10); slot -1 hides every control in the table and
// destroys the spin controls. With spin, an up-down control from low to high rides the input.
void place_field_pairs(int slot, HWND label, HWND input, const ConfigRowPositions& positions,
                       ConfigVisibleRow* visible, SIZE size, int visible_count, bool spin, int low, int high);
void config_row_place(int slot, HWND label, HWND input);
// Gives each shown control the enabled state of its parent.
void enable_row_like_parent(ConfigVisibleRow* visible, int count);
void set_window_text_fmt(HWND window, const char* value, const char* format);

// The fixed row places and the shown-row table that config_row_place uses.
const ConfigRowPositions& config_row_positions();
ConfigVisibleRow* config_visible_rows();
