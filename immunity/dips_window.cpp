// The voltage dips test window: entry and close, its four pages, the configuration check and
// the status texts of the Test Sequence page.
#include "immunity/dips_window.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/control_builders.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_dialogs.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

int g_dips_page = DIPS_PAGE_OVERVIEW;
// The run state the status texts were last written for. It starts at -1 to differ from state 0, so
// the first unforced refresh writes them.
int g_dips_status_shown = -1;

namespace dips_ui {

HWND ctl(int id) { return ui_find_control(id); }

// Writes only when the text differs, which spares the control a repaint on frequent refreshes. A
// text of 1100 characters or more can't match the cut-off copy and is written each time.
void set_text(int id, const std::string& text) {
    char current[1100] = {};
    HWND control = ctl(id);
    GetWindowTextA(control, current, sizeof current);
    if (text != current) SetWindowTextA(control, text.c_str());
}

// max_chars leaves out the terminating zero: the buffer is one longer for it, and the resize drops
// it again. An empty or unreadable control gives an empty string.
std::string text_of(int id, int max_chars) {
    std::string text(static_cast<std::size_t>(max_chars) + 1, '\0');
    const int n = GetWindowTextA(ctl(id), text.data(), max_chars + 1);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

void show(int id, bool on) { ShowWindow(ctl(id), on ? SW_SHOW : SW_HIDE); }
void enable(int id, bool on) { EnableWindow(ctl(id), on ? TRUE : FALSE); }
void set_font(int id, int font) { SendMessageA(ctl(id), WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[font]), TRUE); }
bool checked(int id) { return SendMessageA(ctl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void check(int id, bool on) { SendMessageA(ctl(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

bool source_connected() { return g_source_link.connected != 0; }

int message(HWND owner, const std::string& text, const char* title, UINT flags) {
    return MessageBoxA(owner, text.c_str(), title, flags);
}

// "1.5" gives 1500. The clamp comes before the cast because a double beyond int's range has no
// defined conversion: 9999999 s ends as INT_MAX. Negative values pass through, so the caller has
// to judge the range.
std::optional<int> typed_pause_ms(const std::string& text) {
    const std::optional<double> seconds = typed_number(text, "s");
    if (!seconds) return std::nullopt;
    const double ms = std::clamp(*seconds * 1000.0, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    return static_cast<int>(std::llround(ms));
}

std::string pause_text(int ms) {
    if (ms % 1000 == 0) return dips_printf("%d", ms / 1000);
    // 1500 ms prints as "1.500" and is cut to "1.5". The loop can't reach the decimal point: whole
    // seconds have returned above, so one of the three decimals is not zero.
    std::string text = dips_printf("%.3f", ms / 1000.0);
    while (text.back() == '0') text.pop_back();
    return text;
}

// Keeps the user's own spelling while it means exactly the stored time: "1.50" stays for 1500 ms.
// "1.5004" also rounds to 1500 ms but is not equal to it, so it is replaced by "1.5".
std::string pause_shown(const std::string& typed, int ms) {
    return typed_number(typed, "s") == ms / 1000.0 ? typed : pause_text(ms);
}

}  // namespace dips_ui

using namespace dips_ui;

namespace {

// First and last row, both inclusive, of each page in g_dips_controls, indexed by page number.
// Rows 0 and 1 belong to every page. Inserting a control into that table shifts these ranges.
constexpr int kPageRows[4][2] = {{2, 56}, {57, 96}, {97, 169}, {170, 203}};
// These rows lie in the third page's range and are shown on the Test Sequence page as well.
constexpr int kSourceRowFirst = 165;
constexpr int kSourceRowLast = 167;
// Each schedule column is a run of 15 consecutive ids: labels from 18204, statuses from 18219, and
// the two button columns from 18234 and 18249. A larger count would run one column into the next.
constexpr int kScheduleRows = 15;
constexpr int kOverviewLines = 12;
// Edits and values follow the order of eut_text, so one index i means the same field in all three.
constexpr int kEutEdits[6] = {18180, 18182, 18184, 18186, 18188, 18190};
constexpr int kEutValues[6] = {18138, 18140, 18142, 18144, 18146, 18148};
constexpr const char* kOverviewHeadings[3] = {"  Voltage Dips", "  Voltage Interruptions", "  Voltage Variation"};
constexpr const char* kScheduleHeadings[3] = {"Voltage Dips", "Voltage Interruptions", "Voltage Variation"};

// In page order: type, input port, operation mode, connections, cables, peripherals.
char* eut_text(DipsConfig& c, int i) {
    // The pointer leads into the configuration itself, so callers can write through it; i must be
    // 0 to 5.
    char* texts[6] = {c.description.eut_type,   c.description.input_port, c.description.operation_mode,
                      c.description.connection, c.description.cables,     c.description.peripherals};
    return texts[i];
}

bool is_schedule_heading_row(int row) {
    // An entry is the first row after a group's two heading lines, so 2 marks rows 0 and 1 as
    // headings. Zero means the group has no heading, which is unambiguous because a real entry is
    // at least 2.
    for (int h : g_dips_schedule_heading_rows)
        if (h != 0 && (row == h - 2 || row == h - 1)) return true;
    return false;
}

std::string event_line(const DipsConfig& c, const DipsEvent& e, bool schedule) {
    // Levels are stored as fractions of the nominal voltage, hence the factor 100: 0.4 prints as
    // 40.00%.
    const double cycles = dips_cycles(c, e);
    const int angle = dips_shown_angle(e);
    if (dips_is_variation(e.type)) {
        if (schedule)
            return dips_printf("      %0.2f%% to %0.2f%% over %.1f cycles at %d deg", e.level * 100, e.second_level * 100,
                          cycles, angle);
        return dips_printf("    %0.1f%% to %0.1f%% for %.1f cycles at %d deg", e.level * 100, e.second_level * 100, cycles,
                      angle);
    }
    return dips_printf(schedule ? "      %0.2f%% during %.1f cycles at %d deg" : "    %0.2f%% during %.1f cycles at %d deg",
                  e.level * 100, cycles, angle);
}

// One set of source controls serves two pages, so dips_show_page moves them to the height that
// suits the page shown.
void move_source_row(int y) {
    const struct {
        int id, x, width;
    } row[] = {{18290, 248, 110}, {18297, 364, 40}, {18292, 410, 110}};
    for (const auto& r : row) MoveWindow(ctl(r.id), r.x, y, r.width, 30, TRUE);
}

bool row_visible_on_page(int row, int page) {
    if (row <= 1) return true;
    if (page < 0 || page > 3) return false;
    if (row >= kPageRows[page][0] && row <= kPageRows[page][1]) return true;
    return page == DIPS_PAGE_SEQUENCE && row >= kSourceRowFirst && row <= kSourceRowLast;
}

// States 2 to 8 cover the waits, the events and the change of phase. State 1 still waits for the
// start, and 9 to 11 follow a completed event.
bool running(int state) { return state >= 2 && state <= 8; }

}  // namespace

// ---- Pages

void dips_show_page() {
    // Everything here is worked out afresh from the globals and the controls, so it has to be
    // called again after a change of page, configuration, event, run state or source connection.
    const int page = g_dips_page;
    const DipsConfig& c = dips_current_config();
    const int count = static_cast<int>(g_dips_configs.size());
    const int state = g_dips_run_state;
    for (int row = 0; row < DIPS_CONTROL_COUNT; ++row) {
        const int id = g_dips_controls[row].id;
        bool on = row_visible_on_page(row, page);
        // Hidden on every page, although the row table would show them.
        if (id == 18267 || id == 18273 || id == 18274) on = false;
        if (id == 18114) on = on && g_dips_three_phase;
        if (id == 18171) on = on && g_dips_above_16a;
        if (id >= 18234 && id <= 18263) continue;  // the row buttons below
        if (id >= 18284 && id <= 18289) on = on && g_dips_three_phase && dips_is_dip(dips_current_event().type);
        show(id, on);
    }

    set_text(18101, g_ui_text[static_cast<std::size_t>(1745 + std::clamp(page, 0, 3))]);
    const std::string counter = dips_printf("Configuration: %d / %d", g_dips_config_index + 1, count);
    for (int id : {18159, 18129, 18200}) set_text(id, counter);
    // On the last configuration there is no next one to go to, so the same button offers to add
    // one.
    set_text(18158, g_dips_config_index == count - 1 ? "Add" : "Next");
    move_source_row(page == DIPS_PAGE_SEQUENCE ? 115 : 160);

    int j = 0;
    for (int r = 0; r < kScheduleRows; ++r) {
        bool holds = false;
        // r walks the screen rows and j the events; j moves on only when a row holds one. Two dips
        // and an interruption put headings in rows 0, 1, 4 and 5 and events in rows 2, 3 and 6.
        // The heading rows come from dips_schedule_fill, which must have run for this
        // configuration first.
        if (!is_schedule_heading_row(r) && j < DIPS_EVENT_ROWS && c.events[j].type != DIPS_NONE) holds = true;
        const bool on_page = page == DIPS_PAGE_SCHEDULE;
        if (holds) {
            // A verdict of 0 means the event has not been judged yet.
            const bool has_verdict = c.verdict[j] != 0;
            show(18234 + r, on_page);
            enable(18234 + r, true);
            set_text(18234 + r, has_verdict ? "Review" : "Test Now");
            show(18249 + r, on_page && has_verdict);
            ++j;
        } else {
            show(18234 + r, false);
            show(18249 + r, false);
        }
    }

    // Read from the radio button and not from the configuration, so the sequence controls follow a
    // choice that is not saved yet.
    const bool class1 = checked(18168);
    const bool has_sequences = SendMessageA(ctl(18175), CB_GETCOUNT, 0, 0) > 0;
    enable(18175, class1);
    enable(18176, class1);
    enable(18177, class1 && has_sequences);
    enable(18178, class1 && has_sequences);
    for (int id : {18130, 18157, 18201}) enable(id, g_dips_config_index >= 1);
    for (int id : {18131, 18202}) enable(id, g_dips_config_index < count - 1);
    enable(18195, count >= 2);
    const bool connected = source_connected();
    enable(18291, state > 0 && connected);
    // Stop Source stays at hand for an output that may be on after a lost source.
    enable(18292, (state > 0 || source_output_may_be_on()) && connected);
    enable(18290, connected && !g_source_output_on);
    // Start Sequence reads the pauses, so they stay editable while the source waits for it: a
    // pause it refuses can be mended there.
    const bool pauses_editable = state <= 1 && !g_dips_run_all;
    for (int id : {18275, 18276, 18277}) enable(id, pauses_editable);
    for (int id : {18278, 18279, 18280}) enable(id, pauses_editable && g_dips_three_phase);
    enable(18294, !running(state));
    // State 11 blocks stepping to another event as well, though running() does not include it; in
    // states 9 and 10 stepping is possible.
    enable(18293, !running(state) && state != 11 && g_dips_event_index > 0);
    enable(18295, !running(state) && state != 11 && g_dips_event_index < c.event_count - 1);
    // The verdict and notes controls open up once the event is complete.
    for (int id = 18301; id <= 18304; ++id) enable(id, state >= 9);
    // Starting from -1 includes event 0 in the search for one still to be run.
    enable(18265, page == DIPS_PAGE_SCHEDULE && dips_next_pending_event(c, -1) >= 0 && connected);
    for (int id : {18264, 18266}) enable(id, page == DIPS_PAGE_SCHEDULE);
    for (int id = 18234; id <= 18248; ++id) enable(id, page == DIPS_PAGE_SCHEDULE);
    // Series 1 disables the second three phase lines and series 2 the first three; any other value
    // leaves all six enabled.
    for (int id : {18284, 18285, 18286}) enable(id, c.testing_series != 2);
    for (int id : {18287, 18288, 18289}) enable(id, c.testing_series != 1);
    for (int id : {18172, 18173, 18174}) enable(id, g_dips_three_phase);
}

void dips_overview_fill() {
    const DipsConfig& c = dips_current_config();
    set_text(18108, dips_class_short(c));
    set_text(18110, dips_printf("%d", c.event_count));
    set_text(18106, dips_printf("%d", static_cast<int>(g_dips_configs.size())));
    // The total runs over all configurations, while the count above is for the current one.
    int total = 0;
    for (const DipsConfig& each : g_dips_configs) total += each.event_count;
    set_text(18112, dips_printf("%d", total));
    set_text(18114, g_dips_three_phase ? dips_series_text(c.testing_series) : "");

    int line = 0;
    bool seen[3] = {};
    // A group's first event puts a heading line ahead of itself, so three dips and one
    // interruption take 6 of the 12 lines. Events that no longer fit are left out of the list but
    // still counted above.
    for (int e = 0; e < DIPS_EVENT_ROWS && line < kOverviewLines; ++e) {
        const DipsEvent& ev = c.events[e];
        const int group = dips_group_of(ev.type);
        // A type without a group ends the list, so the events must stand together from row 0
        // without gaps.
        if (group < 0) break;
        if (!seen[group]) {
            seen[group] = true;
            set_text(18115 + line, kOverviewHeadings[group]);
            set_font(18115 + line, 3);
            // The heading may have taken the last line, leaving none for the event.
            if (++line >= kOverviewLines) break;
        }
        set_text(18115 + line, event_line(c, ev, false));
        set_font(18115 + line, 2);
        ++line;
    }
    // Blanks what a longer configuration left behind. "None" appears only when not even one
    // heading was written.
    for (int l = line; l < kOverviewLines; ++l) {
        set_text(18115 + l, l == 0 ? "\tNone" : "");
        set_font(18115 + l, 2);
    }
    set_text(18133, dips_printf("%0.2f V", c.nominal_voltage));
    set_text(18135, dips_printf("%0.2f Hz", c.frequency));
    // The same configuration again: eut_text takes a non-const reference, and nothing is changed
    // through it here.
    DipsConfig& mutable_c = dips_current_config();
    for (int i = 0; i < 6; ++i) set_text(kEutValues[i], eut_text(mutable_c, i));
    set_text(18150, c.description.setup_notes);
    set_text(18152, c.description.general_notes);
}

void dips_configure_fill() {
    DipsConfig& c = dips_current_config();
    HWND combo = ctl(18175);
    // Refilling selects the first sequence, so the configuration's own selection has to be set
    // after this.
    sequences_ini_list(combo);
    set_text(18162, dips_printf("%0.2f", c.nominal_voltage));
    // Index 0 is 50 Hz and 1 is 60 Hz. Another frequency is shown as whichever of the two its
    // column belongs to, and saving the page then stores exactly 50 or 60.
    SendMessageA(ctl(18165), CB_SETCURSEL, dips_uses_50hz_column(c.frequency) ? 0 : 1, 0);
    const int radios = g_dips_above_16a ? 4 : 3;
    // The fourth class exists only above 16 A; otherwise its button stays unchecked even if the
    // configuration holds that class.
    for (int i = 0; i < 4; ++i) check(18168 + i, i < radios && i == c.class_index);
    check(18173, c.testing_series == 0);
    check(18174, c.testing_series == 1);
    int selection = 0;
    if (c.class_index == 0) {
        // Starting at -1 searches the whole list, and the comparison ignores case. If the
        // configuration's sequence is not in the list, the first one stays selected.
        const LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(c.row_label[0]));
        if (found != CB_ERR) selection = static_cast<int>(found);
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    for (int i = 0; i < 6; ++i) set_text(kEutEdits[i], eut_text(c, i));
    set_text(18192, c.description.setup_notes);
    set_text(18194, c.description.general_notes);
}

void dips_schedule_fill() {
    const DipsConfig& c = dips_current_config();
    set_text(18197, dips_class_long(c));
    set_text(18198, dips_printf("Nominal Voltage (UT): %0.2f V", c.nominal_voltage));
    set_text(18199, dips_printf("Frequency: %0.2f Hz", c.frequency));
    set_text(18297, source_output_word(true));
    // Cleared first, so that a group this configuration lacks doesn't keep the heading rows of the
    // previous one; dips_show_page places the buttons by them.
    for (int& h : g_dips_schedule_heading_rows) h = 0;
    auto row = [](int r, const std::string& label, const std::string& status, int font) {
        set_text(18204 + r, label);
        set_text(18219 + r, status);
        set_font(18204 + r, font);
        set_font(18219 + r, font);
    };
    int r = 0;
    int e = 0;
    bool seen[3] = {};
    for (; e < DIPS_EVENT_ROWS && r < kScheduleRows; ++e) {
        const DipsEvent& ev = c.events[e];
        const int group = dips_group_of(ev.type);
        if (group < 0) break;
        if (!seen[group]) {
            // A heading takes two rows and is not begun when only one is left. Starting at row 13
            // it fills 13 and 14, and the check below then stops before the event.
            if (r + 2 > kScheduleRows) break;
            seen[group] = true;
            row(r, kScheduleHeadings[group], "", 5);
            row(r + 1, "  Test", "Status", 5);
            g_dips_schedule_heading_rows[group] = r + 2;
            r += 2;
            if (r >= kScheduleRows) break;
        }
        row(r, event_line(c, ev, true), c.verdict[e] != 0 ? "Complete" : "Pending...", 2);
        set_font(18234 + r, 2);
        ++r;
    }
    for (; r < kScheduleRows; ++r) row(r, r == 0 ? "\tNone" : "", "", 2);
    // Row 0 is a heading or "None", so its status cell is free for the test series. This must
    // follow the loops above, which blank that cell.
    set_text(18219, g_dips_three_phase ? dips_series_text(c.testing_series) : "");
}

// ---- Configuration check

bool dips_validate_config(HWND owner) {
    // The typed fields are stored only after the last check, but the tests are loaded before it,
    // because the voltage check needs the chosen class's events.
    const double limit = dips_source_limit();
    // Letters are no voltage: they get the range message, never 0 V.
    const double u = typed_number(text_of(18162, 127), "V").value_or(-1.0);
    if (const auto refusal = dips_voltage_refusal(u, limit, g_dips_three_phase)) {
        message(owner, *refusal, "Setup Error", MB_OK);
        return false;
    }
    // Stays 0, the custom class, if no button is checked.
    int class_index = 0;
    const int radios = g_dips_above_16a ? 4 : 3;
    for (int i = 0; i < radios; ++i)
        if (checked(18168 + i)) {
            class_index = i;
            break;
        }
    DipsConfig& c = dips_current_config();
    if (class_index == 0) {
        HWND combo = ctl(18175);
        if (SendMessageA(combo, CB_GETCOUNT, 0, 0) <= 0) {
            message(owner, "You must create a Custom Sequence before you can set a test to Class 1",
                    "No custom sequence", MB_OK);
            return false;
        }
        std::string refusal;
        // Reads the selected sequence straight into the current configuration. A refusal leaves
        // that configuration untouched, so the page can be corrected and saved again.
        if (sequences_ini_read(combo, g_dips_configs, refusal) == SequenceRead::refused) {
            message(owner, refusal, kSequenceRefusedCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
    } else if (class_index != c.class_index || dips_class_difference(c, class_index).beyond_table.empty()) {
        // A test that holds tests beyond its class's table (a file written elsewhere) keeps them
        // until another class is chosen: loading the table would drop them unasked.
        dips_load_class(c, class_index);
    }
    for (int n = 0; n < DIPS_EVENT_ROWS; ++n) {
        // Judged with the voltage just typed, as the configuration still holds the old one. Row
        // numbers in the message count from 1.
        const auto refusal = dips_event_voltage_refusal(c.events[n], n + 1, u, limit);
        if (!refusal) continue;
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            c.events[row] = DipsEvent{};
            c.row_label[row][0] = '\0';
        }
        message(owner, *refusal, "Voltage out of range", MB_OK | MB_ICONWARNING);
        return false;
    }
    // All checks have passed; from here on the function can't fail.
    c.class_index = class_index;
    c.testing_series = checked(18174) ? 1 : 0;
    // With nothing selected the index is negative, which gives 50 Hz.
    c.frequency = SendMessageA(ctl(18165), CB_GETCURSEL, 0, 0) > 0 ? 60.0 : 50.0;
    c.nominal_voltage = u;
    for (int i = 0; i < 6; ++i)
        std::snprintf(eut_text(c, i), IMMUNITY_TEXT_SIZE, "%s", text_of(kEutEdits[i], 62).c_str());
    // 126 characters is also the typing limit dips_open sets on the notes; the format call cuts at
    // the field's size and ends the text in any case.
    std::snprintf(c.description.setup_notes, IMMUNITY_NOTES_SIZE, "%s", text_of(18192, 126).c_str());
    std::snprintf(c.description.general_notes, IMMUNITY_NOTES_SIZE, "%s", text_of(18194, 126).c_str());
    return true;
}

// ---- Test Sequence texts

void dips_status_refresh(bool force) {
    const int state = g_dips_run_state;
    // Only a new run state gets past this check. After a change of event, configuration or source
    // output within the same state, the caller must force the refresh.
    if (!force && state == g_dips_status_shown) return;
    g_dips_status_shown = state;
    const DipsConfig& c = dips_current_config();
    const DipsEvent& e = dips_current_event();

    if (state <= 1) set_text(18291, g_ui_text[2760]);
    else set_text(18291, g_ui_text[state < 9 || g_dips_run_all ? 2761 : 2762]);

    if (g_dips_three_phase && dips_is_dip(e.type)) {
        const bool highlight = state != 0 && state != 9 && state != 11;
        // The six lines are the phase steps 0 to 5. Font 3 marks the current one; in states 0, 9
        // and 11 none is marked.
        for (int k = 0; k < 6; ++k) set_font(18284 + k, highlight && k == g_dips_phase_step ? 3 : 0);
    }
    set_text(18282, dips_printf("%s - Sequence %d / %d", dips_class_long(c).c_str(), g_dips_event_index + 1, c.event_count));
    set_text(18283, dips_event_text(c, e));
    set_text(18268, dips_printf("Configuration: %d / %d", g_dips_config_index + 1, static_cast<int>(g_dips_configs.size())));
    set_text(18269, dips_printf("Nominal Voltage (UT): %0.2f V", c.nominal_voltage));
    set_text(18270, dips_printf("Frequency: %0.2f Hz", c.frequency));

    const int verdict = g_dips_event_index >= 0 && g_dips_event_index < DIPS_EVENT_ROWS ? c.verdict[g_dips_event_index] : 0;
    // Verdicts count from 1 and list entries from 0, so verdict 2 selects entry 1. An event not
    // judged yet also shows entry 0, so the selection alone does not tell that a verdict exists.
    SendMessageA(ctl(18302), CB_SETCURSEL, verdict > 0 ? static_cast<WPARAM>(verdict - 1) : 0, 0);
    set_text(18304, g_dips_event_index >= 0 && g_dips_event_index < DIPS_EVENT_ROWS ? c.event_notes[g_dips_event_index] : "");
    set_text(18297, source_output_word(true));

    bool more_events = false;
    int next_config = -1;
    // Outside Run All nothing follows by itself, so both stay at "none". Another configuration is
    // looked for only when this one has no pending event left.
    if (g_dips_run_all) {
        more_events = dips_next_pending_event(c, g_dips_event_index) >= 0;
        if (!more_events) next_config = dips_next_pending_config(g_dips_config_index);
    }
    // A source that is on takes precedence over what the run state would say.
    if (g_source_output_on) set_text(18298, "AC Source Activated");
    else if (state >= 10) set_text(18298, "AC Source Deactivated");
    else if (state <= 0) set_text(18298, source_idle_status());
    else set_text(18298, "");

    const char* run_line = "";
    switch (state) {
    case 1: run_line = "Waiting for Run Sequence..."; break;
    case 2:
    case 4:
    case 6: run_line = "Waiting for next Event"; break;
    case 3:
    case 5:
    case 7: run_line = "Event running"; break;
    // Step 5 is the last of the six, so no further phase is announced after it.
    case 8: run_line = g_dips_phase_step < 5 ? "Waiting for next phase to begin" : ""; break;
    case 9:
    case 10:
    case 11: run_line = "Event Complete"; break;
    default: break;
    }
    set_text(18299, run_line);

    // In these states control 18300 keeps whatever text it has; going on would blank it.
    if ((state >= 3 && state <= 8) || (state == 11 && more_events)) return;
    if (state == 9) set_text(18300, "Test Completed");
    else if (state == 11 && next_config >= 0) {
        const DipsConfig& n = g_dips_configs[static_cast<std::size_t>(next_config)];
        set_text(18300, dips_printf("The next configuration is %0.1fV at %0.1fHz", n.nominal_voltage, n.frequency));
    } else if (state == 11) set_text(18300, "All Sequences and Configurations Completed");
    else set_text(18300, "");
}

// ---- Entry and close

namespace {

void fill_combo(int id, std::initializer_list<int> texts) { immunity_fill_combo(ctl(id), texts); }

// numbers runs parallel to events when given and must be at least as long; its entries count from
// 0 and print from 1. Each line begins with its line break, so the result can be appended directly
// to a heading.
std::string test_lines(const DipsConfig& c, const std::vector<DipsEvent>& events, const std::vector<int>& numbers = {}) {
    std::string lines;
    for (std::size_t i = 0; i < events.size(); ++i)
        lines += numbers.empty() ? dips_printf("\n  %s", dips_event_text(c, events[i]).c_str())
                                 : dips_printf("\n  Test %d: %s", numbers[i] + 1, dips_event_text(c, events[i]).c_str());
    return lines;
}

// A built-in class whose table the configuration does not match: what the pages keep of it.
std::string class_table_note(const DipsConfig& c, int number) {
    const DipsClassDifference difference = dips_class_difference(c, c.class_index);
    // An empty note means the tests match the table, and tell_loaded_tests then leaves the
    // configuration out.
    if (difference.beyond_table.empty() && difference.not_held.empty()) return "";
    const std::string name = dips_class_long(c);
    std::string note = dips_printf("Configuration %d is %s, but its tests differ from the %s table.", number,
                                   name.c_str(), name.c_str());
    if (!difference.beyond_table.empty()) {
        std::vector<DipsEvent> beyond;
        for (int n : difference.beyond_table) beyond.push_back(c.events[n]);
        note += "\nNot in the table, kept as they are:" + test_lines(c, beyond, difference.beyond_table);
    }
    if (!difference.not_held.empty()) note += "\nIn the table, not in the test:" + test_lines(c, difference.not_held);
    // The advice follows dips_validate_config: saving reloads the table of an unchanged class
    // unless the configuration holds tests beyond it, and then only another class replaces them.
    note += difference.beyond_table.empty()
                ? "\nSaving the configuration on the Add/Edit Configuration page loads the table."
                : "\nChoosing another class on the Add/Edit Configuration page replaces the tests with that class's table.";
    return note;
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A custom sequence that the Add/Edit Configuration page would read in other than the test holds it.
std::string custom_sequence_note(const DipsConfig& c, int number) {
    const std::string name = c.row_label[0];
    const std::vector<DipsEvent> held = dips_held_events(c);
    std::string saved_name;
    // Takes the spelling used in the file; if several sections differ only in case, the last one
    // counts.
    for (const std::string& saved : sequences_ini_names())
        if (same_name(saved, name)) saved_name = saved;
    const std::string kept = dips_printf(
        " Its %d tests are kept until the configuration is saved on the Add/Edit Configuration page, which reads ",
        static_cast<int>(held.size()));
    if (saved_name.empty())
        return dips_printf("Configuration %d runs the custom sequence \"%s\", which is not saved on this computer.", number,
                           name.c_str()) +
               kept + "the sequence chosen there in their place.";
    // Read into a copy, so that comparing does not replace the tests the file brought.
    DipsConfig saved = c;
    std::string refusal;
    const bool read = sequence_read_into(saved_name, saved, refusal) == SequenceRead::loaded;
    const std::vector<DipsEvent> stored = dips_held_events(saved);
    // Tests are compared in order, and a different number of tests counts as a difference. A saved
    // sequence that is refused or empty also falls through to the message.
    if (read && std::equal(held.begin(), held.end(), stored.begin(), stored.end(), dips_same_event)) return "";
    return dips_printf("Configuration %d runs the custom sequence \"%s\" as it was when the test was saved; the sequence of "
                       "that name saved on this computer differs.",
                       number, name.c_str()) +
           kept + "the saved sequence in their place.";
}

// Said when a test from a file opens: which of its tests the Add/Edit Configuration page would
// not keep as the file holds them, and why. Nothing when the pages keep every test.
void tell_loaded_tests(HWND window) {
    std::string text;
    for (std::size_t i = 0; i < g_dips_configs.size(); ++i) {
        const DipsConfig& c = g_dips_configs[i];
        const int number = static_cast<int>(i + 1);
        // Class index 0 is the custom sequence; the others are compared with their built-in
        // tables.
        const std::string note = c.class_index == 0 ? custom_sequence_note(c, number) : class_table_note(c, number);
        if (note.empty()) continue;
        text += (text.empty() ? "" : "\n\n") + note;
    }
    // One message collects the notes of all configurations, a blank line between them.
    if (!text.empty()) message(window, text, "Loaded Test", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

bool dips_open() {
    HWND window = ui_dips_window();
    // Set before anything else, because the checks, the class buttons and the page layout depend
    // on both flags.
    g_dips_three_phase = kind_is_three_phase(g_test_kind);
    g_dips_above_16a = kind_is_above_16a(g_test_kind);
    fill_combo(18165, {1770, 1771});
    if (g_test_from_file) {
        // Done before the checks below, which read the same configurations. Either of them can
        // return false, and the window is then not shown and the wizard stays.
        dips_configs_sanitise(g_dips_configs);
        if (!immunity_reconnection_offer(window, true)) return false;
        if (!immunity_loaded_test_fits(window, dips_configs_refusal(g_dips_configs, g_test_kind))) return false;
        tell_loaded_tests(window);
        g_dips_page = DIPS_PAGE_SCHEDULE;
    } else {
        dips_results_rewind();
        g_dips_page = DIPS_PAGE_OVERVIEW;
    }
    // Back to the first configuration and event before the pages are filled, since the fill
    // functions read the current one.
    g_dips_config_index = 0;
    g_dips_event_index = 0;
    g_dips_run_state = 0;
    g_dips_run_all = false;
    // A new test has no date yet; a loaded one keeps its own for the events it judged.
    dips_run_dates_open(g_test_from_file ? g_test_date : TestDate{});
    char title[1024];
    std::snprintf(title, sizeof title, "%s", test_kind_title(g_standard_set, g_test_kind));
    set_text(18100, title);
    set_text(18170, g_dips_above_16a ? "Class 3 (40%)" : "Class 3");
    if (source_connected()) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        // *RST is the standard reset command, so the source starts from its default settings. The
        // link is open only around this one command.
        comms_send("*RST;\n", &g_source_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    // Shown before the wizard is hidden, so the program has a window on screen throughout.
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    // Entries must stand in verdict order: dips_status_refresh selects entry verdict - 1.
    fill_combo(18302, {1780, 1781, 1782});
    set_text(18276, "10");
    set_text(18279, "10");
    check(18273, true);
    // The same lengths that dips_validate_config reads back, so nothing typed is cut when it is
    // saved.
    for (int id : {18192, 18194, 18304}) SendMessageA(ctl(id), EM_LIMITTEXT, 126, 0);
    for (int id : kEutEdits) SendMessageA(ctl(id), EM_LIMITTEXT, 62, 0);
    sequences_ini_list(ctl(18175));
    dips_configure_fill();
    dips_overview_fill();
    dips_schedule_fill();
    dips_status_refresh(false);
    // Comes after the fills: it reads the class buttons set by dips_configure_fill and the heading
    // rows set by dips_schedule_fill.
    dips_show_page();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

void dips_close(HWND window) {
    // Nothing of the test may run on once the window is gone: the pending phase, Run All and
    // the run state go first, so a late timer command finds an idle window.
    dips_stop_timer();
    g_dips_run_all = false;
    g_dips_run_state = 0;
    if (source_connected()) source_output_off(false);
    dips_results_rewind();
    g_dips_page = DIPS_PAGE_OVERVIEW;
    // Puts the stored configuration back into the controls, which drops entries that were typed
    // but not saved, and sets the class buttons that dips_show_page reads next.
    dips_configure_fill();
    dips_show_page();
    immunity_return_to_wizard(window);
}

// ---- Window procedure

namespace {
LRESULT static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
    if (id == 18297) return immunity_indicator_colour(reinterpret_cast<HDC>(wparam));
    // The status column without its first cell, 18219, which carries the test series and not a
    // status.
    if (id >= 18220 && id <= 18233) return immunity_status_colour(window, wparam, lparam);
    return DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
}
}  // namespace

LRESULT CALLBACK dips_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_dips_controls(window);
        g_run_all_settings = RunAllSettings{};
        return 0;
    case WM_CLOSE:
    // WM_CLOSE is answered here and not passed on, so the default handling, which would destroy
    // the window, does not take place.
    case WM_DESTROY: dips_close(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The window can be enlarged but not made smaller than the size recorded for it.
        info->ptMinTrackSize.x = g_top_windows[TOP_DIPS].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_DIPS].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: return static_colour(window, wparam, lparam);
    case WM_COMMAND: return dips_on_command(window, message, wparam, lparam);
    case WM_KEYDOWN:
        if (wparam == VK_RETURN || wparam == VK_ESCAPE) return dips_on_key(window, static_cast<int>(wparam));
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_CHAR: dips_on_char(static_cast<char>(wparam)); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
