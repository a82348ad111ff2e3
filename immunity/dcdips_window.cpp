// The DC dips window: entry and close, the display of its three pages, the Setup page's rows
// and the Schedule.
#include "immunity/dcdips_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/control_builders.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/test_kind_title.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_setup.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "immunity/dcdips_window_internal.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

// Keeps the DC dips window in step with the set-up rows and the run stage. Three shared values
// drive it: the page, the current row and that row's stage, where 0 and 1 are before a run, 2 to
// 14 a running row, 15 its end and 16 a row already judged. dcdips_results_refresh redraws what
// depends on the page, and dcdips_status_refresh the texts that depend on the row and stage, so a
// change of both needs both calls. dcdips_open puts set-up, stage and source in order before it
// draws, and dcdips_close undoes this and returns to the wizard.
int g_dcdips_page = DCDIPS_PAGE_SETUP;
int g_dcdips_current = 0;
int g_dcdips_stage = 0;
std::int32_t g_dcdips_timer = 0;
int g_dcdips_pause_ms = DCDIPS_MIN_PAUSE_S * 1000;
// The stage whose texts were last written. No stage is -1, so that value makes the next
// dcdips_status_refresh write them even without force.
int g_dcdips_status_shown = -1;
bool g_dcdips_refreshing = false;

using namespace dips_ui;

namespace {

// Ten rows of nine ids fill 18415 to 18504, right up to the first schedule label at 18505; an
// eleventh row or a tenth column would run into the schedule's ids.
constexpr int kRowBase = 18415;
constexpr int kRowIds = 9;
// The order is the order of the control ids within a row, and dcdips_field_text receives these
// same numbers, so a column cannot be moved on its own.
enum RowColumn { ADD = 0, TYPE, LEVEL, LEVEL_UNIT, HIGH, HIGH_UNIT, DURATION, SECONDS, REMOVE };
// Enough for the fullest set-up: ten rows plus two heading lines for each of the three types. Each
// id block below is 16 long too, so a label, its status and its buttons share one line offset.
constexpr int kLines = 16;
constexpr int kLineLabel = 18505, kLineStatus = 18521, kLineTest = 18537, kLineReset = 18553;
constexpr const char* kTypeItems[3] = {"Dip", "Interruption", "Variation"};
constexpr const char* kHeadings[3] = {"Voltage Dips", "Voltage Interruptions", "Voltage Variations"};

// The ids shown on the Testing page only, and those never shown.
constexpr int kTestingIds[] = {18608, 18570, 18571, 18572, 18573, 18578, 18585, 18586, 18590, 18592, 18593, 18594,
                               18595, 18597, 18598, 18599, 18601, 18602, 18603, 18604, 18605, 18606, 18607};
constexpr int kNeverShown[] = {18569, 18574, 18575, 18576, 18577, 18579, 18580,
                               18581, 18582, 18583, 18584, 18596, 18600};

// The row of each schedule line's buttons, -1 for headings and empty lines.
int g_line_row[kLines] = {};

// Row 2's duration edit, for example, is 18415 + 9 x 2 + 6 = 18439.
int row_id(int r, int column) { return kRowBase + kRowIds * r + column; }
int row_count() { return static_cast<int>(g_dcdips_setup.rows.size()); }
bool running(int stage) { return stage >= 2 && stage <= 14; }

std::string fixed(const char* format, double value) { return dips_printf(format, value); }

// A value the row lacks leaves its edit holding the text that was refused, until it is mended.
bool row_has_value(const DcDipRow& row, int column) {
    // NaN in a level and 0 ms in a duration mark a missing value; a level of 0 is a real one.
    if (column == LEVEL) return !std::isnan(row.dip_level);
    if (column == HIGH) return !std::isnan(row.high_level);
    return row.duration_ms != 0;
}

// Goes through all ten rows whatever the count, so the controls of a removed row are hidden again.
// Values are written on the Setup page only, while visibility is set for each page.
void write_setup_rows(int page, int count) {
    for (int r = 0; r < DCDIPS_MAX_ROWS; ++r) {
        const bool used = r < count;
        const DcDipRow row = used ? g_dcdips_setup.rows[static_cast<std::size_t>(r)] : DcDipRow{};
        const bool variation = used && row.dip_type == DCDIP_VARIATION;
        if (page == DCDIPS_PAGE_SETUP) {
            // A row of type 0 would give index -1, which clears the combo's selection; the clamp
            // shows the first type instead.
            SendMessageA(ctl(row_id(r, TYPE)), CB_SETCURSEL, used ? static_cast<WPARAM>(std::clamp(row.dip_type - 1, 0, 2)) : 0,
                         0);
            // A free row shows the default row.
            const DcDipRow shown = used ? row : dcdips_default_row();
            for (int column : {LEVEL, HIGH, DURATION})
                if (row_has_value(shown, column)) set_text(row_id(r, column), dcdips_field_text(shown, column));
            set_text(row_id(r, LEVEL_UNIT), g_ui_text[variation ? 2261 : 2260]);
        }
        const bool setup = page == DCDIPS_PAGE_SETUP;
        // Add stands on the first free row, so with ten rows there is none. Remove stands on the
        // last row only and never on the first: rows leave from the end and one always stays.
        show(row_id(r, ADD), setup && r == count);
        for (int column : {TYPE, LEVEL, LEVEL_UNIT, DURATION, SECONDS}) show(row_id(r, column), setup && used);
        show(row_id(r, HIGH), setup && variation);
        show(row_id(r, HIGH_UNIT), setup && variation);
        show(row_id(r, REMOVE), setup && r == count - 1 && r >= 1);
        // An interruption's level stays visible but cannot be edited.
        enable(row_id(r, LEVEL), setup && used && row.dip_type != DCDIP_INTERRUPTION);
    }
    // An empty set-up can only grow from the first line.
    enable(row_id(0, ADD), count == 0);
}

void line_fonts(int line, int label_font, int status_font) {
    set_font(kLineLabel + line, label_font);
    set_font(kLineStatus + line, status_font);
}

void fill_schedule(int page) {
    const int count = row_count();
    const bool schedule = page == DCDIPS_PAGE_SCHEDULE;
    bool headed[3] = {};
    int j = 0;
    for (int line = 0; line < kLines;) {
        const int type = j < count ? g_dcdips_setup.rows[static_cast<std::size_t>(j)].dip_type : 0;
        const bool known = type >= DCDIP_DIP && type <= DCDIP_VARIATION;
        // A type gets its heading only the first time it turns up, so the grouping relies on rows
        // sorted by type, the order dcdips_check leaves them in.
        if (known && !headed[type - 1]) {
            headed[type - 1] = true;
            for (int l = line; l < std::min(line + 2, kLines); ++l) {
                g_line_row[l] = -1;
                show(kLineTest + l, false);
                show(kLineReset + l, false);
            }
            line_fonts(line, 5, 2);
            set_text(kLineLabel + line, kHeadings[type - 1]);
            set_text(kLineStatus + line, "");
            if (line + 1 < kLines) {
                line_fonts(line + 1, 5, 5);
                set_text(kLineLabel + line + 1, "     Test");
                set_text(kLineStatus + line + 1, "Status");
            }
            line += 2;
            continue;
        }
        if (known) {
            const DcDipRow& row = g_dcdips_setup.rows[static_cast<std::size_t>(j)];
            // A verdict other than 0 is what marks a row as complete; it also changes the Test
            // button's text and brings up Reset.
            const bool done = row.verdict != 0;
            line_fonts(line, 2, 2);
            set_font(kLineTest + line, 2);
            set_text(kLineLabel + line, dcdips_schedule_line(row));
            set_text(kLineStatus + line, done ? "Complete" : "Pending...");
            set_text(kLineTest + line, g_ui_text[done ? 2306 : 2305]);
            show(kLineTest + line, schedule);
            show(kLineReset + line, schedule && done);
            g_line_row[line] = j;
            ++j;
            ++line;
            continue;
        }
        // A row of an unknown type ends the list.
        g_line_row[line] = -1;
        set_font(kLineLabel + line, 2);
        set_text(kLineLabel + line, line == 0 ? "\tNone" : "");
        set_text(kLineStatus + line, "");
        show(kLineTest + line, false);
        show(kLineReset + line, false);
        ++line;
    }
    for (int line = 0; line < kLines; ++line) {
        show(kLineLabel + line, schedule);
        show(kLineStatus + line, schedule);
        for (int id : {kLineLabel, kLineStatus, kLineTest, kLineReset}) enable(id + line, true);
    }
}

void enable_for_stage(int page) {
    const bool connected = source_connected();
    const bool output_on = g_source_output_on;
    const int stage = g_dcdips_stage;
    enable(18591, connected);
    // Off the Testing page the stage plays no part: both page buttons work, and 18587 needs only a
    // connected source with its output off.
    if (page != DCDIPS_PAGE_TESTING) {
        enable(18587, connected && !output_on);
        enable(18403, true);
        enable(18404, true);
        return;
    }
    const bool complete = stage >= 15;
    // Begin Test reads the pause, so it stays editable while the source waits for Begin: a pause
    // it refuses can be mended there.
    for (int id : {18571, 18572, 18573}) enable(id, stage <= 1);
    enable(18587, connected && !output_on && (stage <= 0 || complete));
    // A completed row keeps this button even with the source gone; before that it needs a
    // connected source and a stage of at least 1.
    enable(18592, complete || (stage >= 1 && connected));
    enable(18605, complete);
    enable(18607, complete);
    enable(18608, !running(stage));
    // On the Testing page these need a later and an earlier row, and both are locked during a run
    // so that the current row cannot change under it.
    enable(18403, !running(stage) && g_dcdips_current < row_count() - 1);
    enable(18404, !running(stage) && g_dcdips_current > 0);
}

}  // namespace

// Levels are stored as fractions and shown as percent, durations as milliseconds and shown as
// seconds: 0.4 gives "40.00" and 1500 ms gives "1.500". Any column other than the two levels
// yields the duration. A missing level would print as NaN, so row_has_value is asked first.
std::string dcdips_field_text(const DcDipRow& row, int column) {
    if (column == LEVEL) return fixed("%0.2f", row.dip_level * 100);
    if (column == HIGH) return fixed("%0.2f", row.high_level * 100);
    return fixed("%0.3f", static_cast<double>(row.duration_ms) / 1000.0);
}

// Meaningful only once fill_schedule has run, because the table starts with zeros, which would
// read as row 0.
int dcdips_line_row(int line) { return line >= 0 && line < kLines ? g_line_row[line] : -1; }

void dcdips_results_refresh() {
    const int page = std::clamp(g_dcdips_page, 0, 2);
    const int count = row_count();
    // The three texts of each group are consecutive and in page order; the clamp keeps the index
    // within them.
    set_text(18402, g_ui_text[static_cast<std::size_t>(2236 + page)]);
    set_text(18403, g_ui_text[static_cast<std::size_t>(2275 + page)]);
    set_text(18404, g_ui_text[static_cast<std::size_t>(2280 + page)]);
    for (int id : {18401, 18402, 18405, 18407, 18403, 18404}) show(id, true);
    const bool setup = page == DCDIPS_PAGE_SETUP;
    for (int id : {18408, 18412, 18413, 18414, 18409, 18410}) show(id, setup);
    show(18406, !setup);
    show(18411, page != DCDIPS_PAGE_TESTING);

    // Writing an edit's text can raise EN_CHANGE just as typing does. The flag is true only during
    // these writes, which tells them from the engineer's own.
    g_dcdips_refreshing = true;
    write_setup_rows(page, count);
    g_dcdips_refreshing = false;

    fill_schedule(page);
    for (int id : kTestingIds) show(id, page == DCDIPS_PAGE_TESTING);
    for (int id : {18587, 18589, 18591}) show(id, !setup);
    for (int id : kNeverShown) show(id, false);
    enable_for_stage(page);
}

void dcdips_status_refresh(bool force) {
    const int count = row_count();
    // With no current row, as in an empty set-up, the texts stay as they were.
    if (g_dcdips_current < 0 || g_dcdips_current >= count) return;
    const DcDipRow& row = g_dcdips_setup.rows[static_cast<std::size_t>(g_dcdips_current)];
    const std::string description = dcdips_row_description(row);
    set_text(18586, description);
    set_text(18569, description);
    const int stage = g_dcdips_stage;
    // The row may change while the stage stays the same, and the event texts also depend on the
    // row's duration; force covers that case.
    if (force || stage != g_dcdips_status_shown) {
        set_text(18592, g_ui_text[stage <= 1 ? 2758 : stage < 15 ? 2761 : 2762]);
        // The order matters: an output that is on outranks the stage, so "Deactivated" can appear
        // only with the output off.
        if (g_source_output_on) set_text(18590, "AC Source Activated");
        else if (stage >= 16) set_text(18590, "AC Source Deactivated");
        else if (stage <= 0) set_text(18590, source_idle_status());
        else set_text(18590, "");
        set_text(18589, source_output_word(true));
        const bool long_event = row.duration_ms > 1000;
        for (int event = 1; event <= 3; ++event) {
            const int ready = 5 * (event - 1) + 1;  // 1, 6, 11: ready; +1 triggered; +2 running
            const int first = 18593 + 4 * (event - 1);
            // Before events 2 and 3, at stages 5 and 10, the text is left alone, so whatever the
            // run has put there survives a refresh. At stage 6 event 1 reads "Event 1 Triggered",
            // event 2 "Ready" and event 3 "Waiting...".
            if (event == 1 || stage != ready - 1) {
                if (stage < ready) set_text(first, "Waiting...");
                else if (stage <= ready + 1) set_text(first, "Ready");
                else set_text(first, dips_printf("Event %d Triggered", event));
            }
            const int running_stage = ready + 2;
            // Left alone at the triggered stage, and at the running stage when the event lasts
            // over 1000 ms. An event of exactly 1000 ms still gets "Event Running...".
            if (stage != ready + 1 && !(stage == running_stage && long_event)) {
                if (stage < running_stage) set_text(first + 1, "");
                else if (stage == running_stage) set_text(first + 1, "Event Running...");
                else set_text(first + 1, dips_printf("Event %d Complete", event));
            }
            set_text(first + 2, "");
        }
        g_dcdips_status_shown = stage;
    }
    // Verdicts count from 1 and list entries from 0; an unjudged row sends -1, which leaves
    // nothing selected.
    SendMessageA(ctl(18605), CB_SETCURSEL, row.verdict > 0 ? static_cast<WPARAM>(row.verdict - 1) : static_cast<WPARAM>(-1),
                 0);
    set_text(18607, row.notes);
}

// ---- Entry and close

namespace {

void fill_type_lists() {
    for (int r = 0; r < DCDIPS_MAX_ROWS; ++r) {
        HWND combo = ctl(row_id(r, TYPE));
        // The window is hidden and opened again rather than made anew, so without the reset each
        // entry would add the three types once more.
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (const char* item : kTypeItems) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        const int type = r < row_count() ? g_dcdips_setup.rows[static_cast<std::size_t>(r)].dip_type : 1;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(type - 1, 0, 2)), 0);
    }
}

}  // namespace

// dcdips_check_told reads the voltage back from 18408, so the check sees the two decimals shown
// here: a stored 12.346 is checked as 12.35.
void dcdips_show_voltage() {
    const std::string voltage = dips_printf("%0.2f", g_dcdips_setup.dc_voltage);
    set_text(18408, voltage);
    set_text(18406, voltage);
}

// A verdict comes first, so a judged row rests at 16 with or without a source. A row out of range,
// such as row 0 of an empty set-up, gets 0 or 1 from the source alone.
int dcdips_rest_stage(int row) {
    if (row >= 0 && row < row_count() && g_dcdips_setup.rows[static_cast<std::size_t>(row)].verdict != 0) return 16;
    return source_ready_for_run() ? 1 : 0;
}

bool dcdips_open() {
    HWND window = ui_dcdips_window();
    dcdips_stop_run();
    if (g_test_from_file) {
        dcdips_setup_sanitise(g_dcdips_setup);
        // A cancel leaves before the page, stage or source is touched, with the wizard still
        // showing; the run has been stopped and the loaded set-up sanitised by then.
        if (!immunity_reconnection_offer(window, false)) return false;
        g_dcdips_page = DCDIPS_PAGE_SCHEDULE;
    } else {
        // The page is not set for a new test: it is Setup from the start and dcdips_close puts it
        // back.
        dcdips_setup_defaults();
    }
    g_dcdips_current = 0;
    // Must follow the loading of the set-up, because it reads row 0's verdict.
    g_dcdips_stage = dcdips_rest_stage(0);
    // A new test has no date yet; a loaded one keeps its own for the rows it judged.
    dcdips_run_dates_open(g_test_from_file ? g_test_date : TestDate{});
    if (source_connected()) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        comms_send("*RST;\n", &g_source_link);
        // Gives the source time to finish its reset before the DC mode is sent; the link is open
        // for this exchange only.
        device_pause(1000);
        comms_send("mode,dc\n", &g_source_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    fill_type_lists();
    immunity_fill_combo(ctl(18605), {1780, 1781, 1782});
    SendMessageA(ctl(18607), EM_LIMITTEXT, DCDIPS_NOTES_MAX, 0);
    dcdips_show_voltage();
    // The stored pause and its field are reset together, to 10000 ms and "10", so neither keeps a
    // value from an earlier test.
    g_dcdips_pause_ms = DCDIPS_MIN_PAUSE_S * 1000;
    set_text(18572, dips_printf("%d", DCDIPS_MIN_PAUSE_S));
    set_text(18581, "3");
    set_text(18582, "3");
    check(18576, true);
    char title[1024];
    std::snprintf(title, sizeof title, "%s", test_kind_title(g_standard_set, g_test_kind));
    set_text(18401, title);
    g_dcdips_status_shown = -1;
    dcdips_status_refresh(false);
    dcdips_results_refresh();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

void dcdips_close(HWND window) {
    // A row that runs ends here: its pending phase goes, so nothing starts the source later.
    dcdips_stop_run();
    if (source_connected()) source_output_off(false);
    g_dcdips_stage = dcdips_rest_stage(g_dcdips_current);
    // Reads g_test_from_file before the next line clears it: a test from a file returns to the
    // welcome step, a new one to the source step.
    wizard_set_step(g_test_from_file ? WIZARD_STEP_WELCOME : WIZARD_STEP_SOURCE);
    g_test_from_file = false;
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    // The refresh after this leaves the hidden window drawn as the Setup page, ready for the next
    // test.
    g_dcdips_page = DCDIPS_PAGE_SETUP;
    dcdips_results_refresh();
    g_source_link.connected = 0;
}

// The voltage comes from the field and not from the given set-up. A refusal may still have changed
// the set-up, since a voltage that passes is stored before the rows are held against the source
// limit.
bool dcdips_check_told(HWND window, DcDipsSetup& setup) {
    DcDipsRefusal refusal;
    if (dcdips_check(setup, text_of(18408, 126), refusal)) return true;
    message(window, refusal.text, refusal.caption, MB_OK | refusal.icon);
    return false;
}

// Works on the live set-up, so after a success the rows may stand in another order and a row index
// kept from before may name a different row.
bool dcdips_validate(HWND window) { return dcdips_check_told(window, g_dcdips_setup); }

// ---- Window procedure

LRESULT CALLBACK dcdips_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        // The controls must exist before the window is fitted to them.
        ui_create_dcdips_controls(window);
        immunity_fit_to_controls(window, &g_top_windows[TOP_DCDIPS]);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = g_top_windows[TOP_DCDIPS].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_DCDIPS].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (id == 18589) return immunity_indicator_colour(reinterpret_cast<HDC>(wparam));
        if (id >= kLineStatus && id < kLineStatus + kLines) return immunity_status_colour(window, wparam, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
    case WM_CLOSE:
    // WM_CLOSE does not reach DefWindowProcA, so the window is only hidden and its controls live
    // on for the next dcdips_open.
    case WM_DESTROY: dcdips_close(window); return 0;
    case WM_COMMAND: return dcdips_on_command(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
