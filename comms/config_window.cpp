// The instrument configuration pane's procedure: page commands, building and filling a page,
// and which rows each page shows for the configuration it holds.
#include "comms/config_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/config_window_pages.h"
#include "comms/instrument_config.h"

namespace {

constexpr int kTitleFormatText = 52;
constexpr int kAdvancedText = 25;
constexpr int kReturnText = 26;
constexpr int kRangingTitleText = 56;  // Phase 1, 2, 3, then Phase 1 + 2 Ranging
constexpr int kPhase3RangingText = 58;
constexpr int kPhase12RangingText = 59;
constexpr int kModeCount = 7;
constexpr int kHarmonicLow = 2;
constexpr int kHarmonicHigh = 417;
constexpr int kWiringIndependent = 7;
constexpr int kWiringPlusPhase3 = 6;
constexpr int kSpeedWindow = 5;
constexpr int kSmoothingNone = 2;
constexpr int kLockConstant = 1;
constexpr int kImpedanceParameterImpedance = 3;
constexpr int kComputationTrd = 4;
constexpr int kRowWidth = 115;

struct PageState {
    HWND handles[kConfigPageHandles] = {};
    bool built = false;
};

PageState g_page_state[PAGE_TABLE_COUNT];
int g_shown_table = -1;

bool analyser_is_lmq55() { return g_analyser_link.model == MODEL_LMQ55; }

// ---- The block ----

std::size_t field_offset(const char* name, bool in_range_record) {
    const ConfigField* field = config_block_field(name);
    const std::size_t offset = field ? field->offset : 0;
    return in_range_record ? offset + static_cast<std::size_t>(config_range_subpage) * kRangeRecordSize : offset;
}

bool is_ranging(int table) { return table == PAGE_RANGING; }

int block_int(const char* name, bool in_range_record = false) {
    ConfigBlock block;
    config_block_fetch(block);
    return config_block_int(block, field_offset(name, in_range_record));
}

void set_block_int(const char* name, bool in_range_record, int value) {
    ConfigBlock block;
    config_block_fetch(block);
    config_block_set_int(block, field_offset(name, in_range_record), value);
    config_block_store(block);
}

std::string block_text(const char* name, bool in_range_record) {
    ConfigBlock block;
    config_block_fetch(block);
    return config_block_text(block, field_offset(name, in_range_record));
}

void set_block_text(const char* name, bool in_range_record, const std::string& text) {
    ConfigBlock block;
    config_block_fetch(block);
    config_block_set_text(block, field_offset(name, in_range_record), text);
    config_block_store(block);
}

bool multi_phase_wiring(int wiring) { return wiring == 1 || wiring == 2 || wiring == 3 || wiring == 6; }

bool independent_inputs() { return block_int("independent_input_control") != 0; }

// ---- Pages ----

HWND label(int table, int row) { return g_page_state[table].handles[row]; }
HWND input(int table, int row) { return g_page_state[table].handles[kConfigFirstInputSlot + row]; }

ConfigListRange ranging_list(int row) {
    const bool lmq55 = analyser_is_lmq55();
    switch (row) {
    case RANGING_VOLTAGE_MINIMUM:
        return lmq55 ? ConfigListRange{229, 9} : ConfigListRange{230, 8};
    case RANGING_VOLTAGE_RANGE:
    case RANGING_CURRENT_RANGE:
        return lmq55 ? ConfigListRange{239, 9} : ConfigListRange{240, 8};
    case RANGING_CURRENT_MINIMUM: {
        ConfigListRange list = lmq55 ? ConfigListRange{254, 9} : ConfigListRange{255, 8};
        // The current options reach lower (low current) or higher (high current) ranges.
        if (g_analyser_link.option_word == 2) list.first_text -= 2;
        if (g_analyser_link.option_word == 4) list.first_text += 1;
        return list;
    }
    default:
        return config_page_layout(PAGE_RANGING).inputs[row].list;
    }
}

void build_page(int table, HWND pane) {
    PageState& state = g_page_state[table];
    const ConfigPageLayout& layout = config_page_layout(table);
    int kinds[kConfigPageHandles - kConfigFirstInputSlot] = {};
    ConfigListRange lists[kConfigPageHandles - kConfigFirstInputSlot] = {};
    for (int i = 0; i < layout.input_count; ++i) {
        kinds[i] = layout.inputs[i].kind;
        lists[i] = is_ranging(table) ? ranging_list(i) : layout.inputs[i].list;
    }
    create_label_row(pane, state.handles, layout.label_count, g_ui_text, layout.first_label_text, g_fonts[0]);
    create_input_row(pane, state.handles, layout.input_count, config_page_first_id(table), kinds, lists, g_ui_text,
                     kConfigFirstInputSlot, g_fonts[0]);
    // The longest wiring and mode names need a wider drop-down than the field.
    if (table == PAGE_ACQUISITION) SendMessageA(input(table, 0), CB_SETDROPPEDWIDTH, kRowWidth * 5 / 4, 0);
    if (table == PAGE_HARMONIC) SendMessageA(input(table, 2), CB_SETDROPPEDWIDTH, kRowWidth * 5 / 4, 0);
    state.built = true;
}

void fill_page(int table) {
    const ConfigPageLayout& layout = config_page_layout(table);
    const bool ranging = is_ranging(table);
    for (int i = 0; i < layout.input_count; ++i) {
        const ConfigInputLayout& row = layout.inputs[i];
        HWND window = input(table, i);
        if (row.kind == CONFIG_INPUT_LIST) {
            SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(block_int(row.field, ranging)), 0);
        } else if (row.kind == CONFIG_INPUT_HARMONIC) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", block_int(row.field) + kHarmonicLow);
            SetWindowTextA(window, text);
        } else {
            SetWindowTextA(window, block_text(row.field, ranging).c_str());
        }
    }
}

// Places rows from slot 0 upward.
struct RowPlacer {
    int table;
    int slot = 0;

    void row(int label_row, int input_row) { at(slot++, label_row, input_row); }
    void at(int where, int label_row, int input_row) const {
        const ConfigInputLayout& layout = config_page_layout(table).inputs[input_row];
        if (layout.kind == CONFIG_INPUT_HARMONIC) {
            place_field_pairs(where, label(table, label_row), input(table, input_row), config_row_positions(),
                              config_visible_rows(), SIZE{kRowWidth, 21}, kConfigVisibleRows, true, kHarmonicLow,
                              kHarmonicHigh);
        } else {
            config_row_place(where, label(table, label_row), input(table, input_row));
        }
    }
    void same(int row_number) { row(row_number, row_number); }
};

void place_acquisition() {
    RowPlacer p{PAGE_ACQUISITION};
    const int wiring = block_int("wiring");
    p.same(0);
    if (wiring == kWiringPlusPhase3) p.same(1);
    p.same(2);
    if (block_int("speed") == kSpeedWindow) p.same(3);
    p.same(4);
    if (block_int("smoothing") != kSmoothingNone) p.same(5);
    p.same(6);
    if (multi_phase_wiring(wiring)) p.same(7);
    p.same(8);
    p.same(9);
}

void place_advanced() {
    RowPlacer p{PAGE_ADVANCED};
    p.same(0);
    p.same(1);
    p.same(2);
    if (block_int("frequency_lock") == kLockConstant) p.same(3);
}

void place_coupling() {
    RowPlacer p{PAGE_COUPLING};
    const bool lmq55 = analyser_is_lmq55();
    const int wiring = block_int("wiring");
    const bool independent = independent_inputs();
    p.same(0);
    p.same(1);
    if (lmq55) p.same(2);
    int next = 4;
    if (independent && multi_phase_wiring(wiring)) {
        p.at(next++, 3, 3);
        p.at(next++, 4, 4);
        if (lmq55) p.at(next, 5, 5);
        next = 8;
    }
    if (wiring == kWiringIndependent || wiring == kWiringPlusPhase3 || (wiring == 3 && independent)) {
        p.at(next++, 6, 6);
        p.at(next++, 7, 7);
        if (lmq55) p.at(next, 8, 8);
    }
}

// The title of a ranging sub-page; for wiring 6 without independent inputs, sub-pages 1 and
// 3 split the phases as 1 + 2 and 3.
int ranging_title(int subpage) {
    if (block_int("wiring") == kWiringPlusPhase3 && !independent_inputs()) {
        if (subpage == 1) return kPhase12RangingText;
        if (subpage == 3) return kPhase3RangingText;
    }
    return kRangingTitleText + std::max(subpage - 1, 0);
}

int next_ranging_subpage(int subpage) {
    if (subpage == 0 || subpage == 3) return 1;
    if (independent_inputs() || block_int("wiring") == kWiringIndependent) return subpage + 1;
    return 3;
}

bool ranging_has_more_pages() {
    const int wiring = block_int("wiring");
    return independent_inputs() || wiring == kWiringPlusPhase3 || wiring == kWiringIndependent ||
           config_range_subpage > 1;
}

void place_ranging() {
    RowPlacer p{PAGE_RANGING};
    const bool voltage_external = block_int("voltage_input", true) == 1;
    const bool current_external = block_int("current_input", true) == 1;
    constexpr int kManual = 2;
    SetWindowTextA(label(PAGE_RANGING, 2), block_int("voltage_autoranging", true) == kManual ? "Range" : "Minimum Range");
    SetWindowTextA(label(PAGE_RANGING, 7), block_int("current_autoranging", true) == kManual ? "Range" : "Minimum Range");
    p.row(0, RANGING_VOLTAGE_INPUT);
    p.row(1, RANGING_VOLTAGE_AUTORANGING);
    p.row(2, voltage_external ? RANGING_VOLTAGE_RANGE : RANGING_VOLTAGE_MINIMUM);
    p.row(3, RANGING_VOLTAGE_SCALE);
    if (voltage_external) p.row(4, RANGING_ATTENUATOR);
    p.row(5, RANGING_CURRENT_INPUT);
    p.row(6, RANGING_CURRENT_AUTORANGING);
    p.row(7, current_external ? RANGING_CURRENT_RANGE : RANGING_CURRENT_MINIMUM);
    p.row(8, RANGING_CURRENT_SCALE);
    if (current_external) p.row(9, RANGING_SHUNT);
    if (multi_phase_wiring(block_int("wiring")) && config_range_subpage == 1) p.row(10, RANGING_LOCK);
}

void place_datalog() {
    RowPlacer p{PAGE_DATALOG};
    p.same(0);
    if (block_int("data_log") != 0) p.same(1);
}

void place_application() {
    RowPlacer p{PAGE_APPLICATION};
    const int mode = block_int("application_mode");
    const int torque = block_int("torque_and_speed");
    const int temperature = block_int("temperature");
    p.same(0);
    switch (mode) {
    case 1:
        p.same(4);
        p.same(5);
        p.same(6);
        p.same(7);
        break;
    case 5:
        p.same(6);
        break;
    case 2:
        p.same(2);
        break;
    case 3:
        p.same(3);
        break;
    case 4:
        p.same(1);
        break;
    default:
        break;
    }
    if ((mode == 1 && torque != 0) || (mode == 4 && temperature != 0)) {
        p.same(8);
        p.same(9);
    }
    if (mode == 1 && torque == 1) {
        p.same(10);
        p.same(11);
    }
    if (mode == 1 || mode == 2) p.same(12);
}

void place_auxiliary() {
    RowPlacer p{PAGE_AUXILIARY};
    const int master_slave = block_int("master_slave");
    p.same(0);
    if (master_slave == 0) {
        p.same(1);
        if (block_int("auxiliary_device") != 0) {
            p.same(2);
            p.same(3);
        }
    } else if (master_slave == 1) {
        p.same(4);
    }
}

void place_all(int table) {
    RowPlacer p{table};
    for (int i = 0; i < config_page_layout(table).input_count; ++i) p.same(i);
}

void place_impedance() {
    RowPlacer p{PAGE_IMPEDANCE};
    p.same(0);
    p.same(1);
    if (block_int("impedance_parameter") != kImpedanceParameterImpedance) p.same(2);
    p.same(3);
}

void place_harmonic() {
    RowPlacer p{PAGE_HARMONIC};
    const int computation = block_int("harmonic_computation");
    p.same(0);
    p.same(1);
    if (analyser_is_lmq55()) p.same(2);
    if (computation == kComputationTrd) p.same(3);
    p.same(4);
    if (computation != 0) p.same(5);
    if (computation != 0) p.same(6);
}

void place_rows(int table) {
    config_row_place(-1, nullptr, nullptr);
    config_page = config_page_layout(table).config_page;
    switch (table) {
    case PAGE_ACQUISITION: place_acquisition(); break;
    case PAGE_ADVANCED: place_advanced(); break;
    case PAGE_COUPLING: place_coupling(); break;
    case PAGE_RANGING: place_ranging(); break;
    case PAGE_DATALOG: place_datalog(); break;
    case PAGE_APPLICATION: place_application(); break;
    case PAGE_AUXILIARY: place_auxiliary(); break;
    case PAGE_IMPEDANCE: place_impedance(); break;
    case PAGE_HARMONIC: place_harmonic(); break;
    default: place_all(table); break;
    }
}

void show_title_and_advanced(int table) {
    const ConfigPageLayout& layout = config_page_layout(table);
    HWND pane_title = ui_find_control(CONFIG_TITLE);
    HWND advanced = ui_find_control(CONFIG_ADVANCED);
    const int title = is_ranging(table) ? ranging_title(config_range_subpage) : layout.title_text;
    set_window_text_fmt(pane_title, g_ui_text[title], g_ui_text[kTitleFormatText]);
    bool advanced_shown = false;
    if (table == PAGE_ACQUISITION) {
        SetWindowTextA(advanced, g_ui_text[kAdvancedText]);
        advanced_shown = true;
    } else if (table == PAGE_ADVANCED) {
        SetWindowTextA(advanced, g_ui_text[kReturnText]);
        advanced_shown = true;
    } else if (is_ranging(table) && ranging_has_more_pages()) {
        // The button names the sub-page it leads to.
        SetWindowTextA(advanced, g_ui_text[ranging_title(next_ranging_subpage(config_range_subpage))]);
        advanced_shown = true;
    }
    ShowWindow(advanced, advanced_shown ? SW_SHOW : SW_HIDE);
    ui_set_fonts(layout.button, CONFIG_ACQU, CONFIG_PROG);
}

void show_page(int table, HWND pane) {
    show_title_and_advanced(table);
    if (!g_page_state[table].built) build_page(table, pane);
    fill_page(table);
    place_rows(table);
    g_shown_table = table;
    if (table == PAGE_ACQUISITION) enable_row_like_parent(config_visible_rows(), kConfigVisibleRows);
}

int mode_table(int operating_mode) {
    return PAGE_MODE_FIRST + std::clamp(operating_mode, 0, kModeCount - 1);
}

int table_of_config_page() {
    if (config_page >= PAGE_MODE_FIRST) return mode_table(block_int("operating_mode"));
    return std::clamp(config_page, 0, PAGE_MODE_FIRST - 1);
}

HWND pane_of(HWND window) { return window ? window : ui_config_pane(); }

void advanced_pressed(HWND pane) {
    if (g_shown_table == PAGE_ACQUISITION) {
        show_page(PAGE_ADVANCED, pane);
    } else if (g_shown_table == PAGE_ADVANCED) {
        PostMessageA(pane, WM_COMMAND, CONFIG_ACQU, 0);
    } else if (g_shown_table == PAGE_RANGING && ranging_has_more_pages()) {
        config_range_subpage = next_ranging_subpage(config_range_subpage);
        show_page(PAGE_RANGING, pane);
    }
}

void refuse_independent_wiring(HWND pane, HWND list) {
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(block_int("wiring")), 0);
    MessageBoxA(pane, "The Independent wiring needs an LMQ55 analyser", g_ui_text[0], MB_ICONINFORMATION);
}

void list_changed(HWND pane, int table, int row) {
    const ConfigPageLayout& layout = config_page_layout(table);
    const bool ranging = is_ranging(table);
    HWND changed = input(table, row);
    if (table == PAGE_ACQUISITION && row == 0 &&
        SendMessageA(changed, CB_GETCURSEL, 0, 0) == kWiringIndependent && !analyser_is_lmq55()) {
        refuse_independent_wiring(pane, changed);
        return;
    }
    bool replace = false;
    for (int i = 0; i < layout.input_count; ++i) {
        const ConfigInputLayout& r = layout.inputs[i];
        // A list without entries shares its field with another row and must not clear it.
        if (r.kind != CONFIG_INPUT_LIST || r.list.count == 0) continue;
        const int selection = static_cast<int>(SendMessageA(input(table, i), CB_GETCURSEL, 0, 0));
        if (selection == block_int(r.field, ranging)) continue;
        set_block_int(r.field, ranging, selection);
        replace = replace || r.decides_rows;
    }
    if (layout.config_page == PAGE_MODE_FIRST && row == 0) {
        show_page(mode_table(block_int("operating_mode")), pane);
        SetFocus(input(g_shown_table, 0));
        return;
    }
    if (replace) {
        place_rows(table);
        SetFocus(changed);
    }
}

void text_changed(int table, int row) {
    const ConfigInputLayout& layout = config_page_layout(table).inputs[row];
    char text[kConfigTextSize] = {};
    GetWindowTextA(input(table, row), text, sizeof text);
    text[std::strcspn(text, "\r\n")] = '\0';
    if (layout.kind == CONFIG_INPUT_HARMONIC) {
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        if (end == text || number < kHarmonicLow || number > kHarmonicHigh) return;
        set_block_int(layout.field, false, static_cast<int>(number) - kHarmonicLow);
        return;
    }
    set_block_text(layout.field, is_ranging(table), text);
}

// The page table and row of an input control id; false for any other id.
bool input_of(int id, int& table, int& row) {
    for (int t = 0; t < PAGE_TABLE_COUNT; ++t) {
        const int first = config_page_first_id(t) + kConfigFirstInputSlot;
        if (id >= first && id < first + config_page_layout(t).input_count) {
            table = t;
            row = id - first;
            return g_page_state[t].built;
        }
    }
    return false;
}

} // namespace

LRESULT config_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case CONFIG_ACQU: show_page(PAGE_ACQUISITION, hwnd); return 0;
    case CONFIG_COUPLING: show_page(PAGE_COUPLING, hwnd); return 0;
    case CONFIG_RANGE:
        config_range_subpage = 1;
        show_page(PAGE_RANGING, hwnd);
        return 0;
    case CONFIG_DATALOG: show_page(PAGE_DATALOG, hwnd); return 0;
    case CONFIG_APP: show_page(PAGE_APPLICATION, hwnd); return 0;
    case CONFIG_AUX: show_page(PAGE_AUXILIARY, hwnd); return 0;
    case CONFIG_SYS: show_page(PAGE_SYSTEM, hwnd); return 0;
    case CONFIG_MODE: show_page(mode_table(block_int("operating_mode")), hwnd); return 0;
    case CONFIG_ADVANCED: advanced_pressed(hwnd); return 0;
    default: break;
    }
    int table = 0;
    int row = 0;
    if (input_of(id, table, row)) {
        const int kind = config_page_layout(table).inputs[row].kind;
        if (kind == CONFIG_INPUT_LIST && code == CBN_SELENDOK) {
            list_changed(hwnd, table, row);
            return 0;
        }
        if (kind != CONFIG_INPUT_LIST && code == EN_UPDATE) {
            text_changed(table, row);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void config_show_current_page(HWND parent) { show_page(table_of_config_page(), pane_of(parent)); }

HWND config_input_window(int page_table, int row) {
    if (page_table < 0 || page_table >= PAGE_TABLE_COUNT || row < 0 || row >= kConfigFirstInputSlot) return nullptr;
    return input(page_table, row);
}

HWND config_label_window(int page_table, int row) {
    if (page_table < 0 || page_table >= PAGE_TABLE_COUNT || row < 0 || row >= kConfigFirstInputSlot) return nullptr;
    return label(page_table, row);
}

LRESULT CALLBACK config_wndproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // Row places are in design pixels at every screen size.
        return 0;
    case WM_COMMAND:
        return config_command(hwnd, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
