// The DC dips window's commands: the page buttons, the editing of the set-up rows, the
// Schedule's buttons, the export, and the run of one row as three events with pauses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/focus_nav.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_recovery.h"
#include "comms/source_output.h"
#include "comms/source_setup.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "files/immunity_file.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcdips_window_internal.h"
#include "immunity/dips_config.h"
#include "immunity/dips_source_watch.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/run_dates.h"
#include "testrun/export_dialogs.h"

using namespace dips_ui;

namespace {

constexpr int kRowBase = 18415;
constexpr int kRowIds = 9;
constexpr int kTypeColumn = 1, kLevelColumn = 2, kHighColumn = 4, kDurationColumn = 6, kRemoveColumn = 8;
constexpr int kLineTest = 18537, kLineReset = 18553;
constexpr int kVoltageEdit = 18408;
constexpr int kCloseButton = 18403, kNextButton = 18404, kSaveButton = 18409, kLoadButton = 18410;

// A trigger has been handed to the window and not yet taken; Cancel and Stop Source drop it.
bool g_trigger_pending = false;

int row_count() { return static_cast<int>(g_dcdips_setup.rows.size()); }

DcDipRow* current_row() {
    if (g_dcdips_current < 0 || g_dcdips_current >= row_count()) return nullptr;
    return &g_dcdips_setup.rows[static_cast<std::size_t>(g_dcdips_current)];
}

// A row's run counts while it plays and once the row is judged.
bool row_run_counts(int row) {
    if (row < 0 || row >= row_count()) return false;
    if (g_dcdips_setup.rows[static_cast<std::size_t>(row)].verdict != 0) return true;
    return row == g_dcdips_current && g_dcdips_stage >= 2 && g_dcdips_stage < 15;
}

ImmunityRunDates g_row_run_dates(row_count, row_run_counts);

void refresh(bool force) {
    dcdips_status_refresh(force);
    dcdips_results_refresh();
    InvalidateRect(ctl(18589), nullptr, TRUE);
}

void arm(HWND window, double ms) {
    g_dcdips_timer = timer_oneshot_add_progress(timer_oneshot_service(), ms, window, DIPS_CMD_PHASE_EXPIRED, window,
                                                DIPS_CMD_PROGRESS, true, false);
}

void stop_timer() {
    if (g_dcdips_timer != 0) timer_oneshot_remove(timer_oneshot_service(), g_dcdips_timer);
    g_dcdips_timer = 0;
}

// The event is triggered as soon as the window takes its command.
void trigger(HWND window) {
    g_trigger_pending = true;
    PostMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
}

constexpr long long kMinPauseMs = DCDIPS_MIN_PAUSE_S * 1000LL;

// The pause edit's seconds, played to the millisecond as typed: 12.7 s is 12700 ms. A pause below
// the smallest, or letters, gets the message when checked (Begin Test); unchecked, between the
// events, letters keep the pause there was and a short pause takes the smallest. Either way the
// edit then shows the pause the run takes, never one it refused, raised or rounded.
bool read_pause(HWND window, bool checked) {
    const std::string typed = text_of(18572, 254);
    const std::optional<int> ms = typed_pause_ms(typed);
    const bool refused = !ms || (checked && *ms < kMinPauseMs);
    if (refused && checked)
        message(window, dips_printf("The pause between tests must be at least %d seconds", DCDIPS_MIN_PAUSE_S),
                "Invalid pause time", MB_OK);
    if (!refused) g_dcdips_pause_ms = static_cast<int>(std::max<long long>(*ms, kMinPauseMs));
    set_text(18572, pause_shown(typed, g_dcdips_pause_ms));
    return !refused;
}

// The source stopped answering during a run: nothing more is started and the row keeps no
// verdict. The message's try to stop the source leaves its output unknown, so the row starts
// again only after Start Source has set the source up and switched it on.
void stop_for_lost_link(HWND window) {
    dcdips_stop_run();
    source_lost_message(window, "the test has been stopped.", kSourceStopCommands, [] {
        g_dcdips_stage = dcdips_rest_stage(g_dcdips_current);
        refresh(true);
    });
}

// An event is uploaded or started only on an output confirmed on since the source's last whole
// set-up; otherwise the run stops and waits for Start Source.
bool refuse_play_without_output() {
    if (source_ready_for_run()) return false;
    dcdips_stop_run();
    g_dcdips_stage = dcdips_rest_stage(g_dcdips_current);
    refresh(true);
    return true;
}

// Uploads the current row's event; false once the run was stopped because the source went away.
bool upload(HWND window) {
    if (refuse_play_without_output()) return false;
    if (dips_source_watch::exchange(dcdips_program_source)) return true;
    stop_for_lost_link(window);
    return false;
}

bool start_event(HWND window, const DcDipRow& row) {
    if (refuse_play_without_output()) return false;
    const bool there = dips_source_watch::exchange([] {
        if (source_send("seqdc,start\n")) source_send("seqdc,start\n");
    });
    if (!there) {
        stop_for_lost_link(window);
        return false;
    }
    arm(window, static_cast<double>(row.duration_ms));
    return true;
}

// A hold's check, asked for by its progress ticks: only while a timed phase is pending.
void on_source_check(HWND window) {
    if (!IsWindowVisible(window) || g_dcdips_timer == 0) return;
    if (!dips_source_watch::exchange([] {})) stop_for_lost_link(window);
}

void on_phase_expired(HWND window, LPARAM entry) {
    // A closed window runs nothing; a removed phase's late command is not the pending one.
    if (!IsWindowVisible(window)) return;
    if (entry != 0) {
        if (static_cast<std::int32_t>(entry) != g_dcdips_timer) return;
        g_dcdips_timer = 0;
    } else {
        if (!g_trigger_pending) return;
        g_trigger_pending = false;
    }
    DcDipRow* row = current_row();
    if (!row) return;
    const int stage = g_dcdips_stage;
    switch (stage) {
    case 2:
    case 7:
    case 12:
        if (entry != 0) break;
        if (!start_event(window, *row)) return;
        g_dcdips_stage = stage + 1;
        break;
    case 3:
    case 8:
        if (entry == 0) break;
        arm(window, g_dcdips_pause_ms);
        g_dcdips_stage = stage + 2;
        break;
    case 13:
        if (entry == 0) break;
        row->verdict = 1;
        g_dcdips_stage = 15;
        break;
    case 5:
    case 10:
        if (entry == 0) break;
        g_dcdips_stage = stage + 1;
        read_pause(window, false);
        if (!upload(window)) return;
        g_dcdips_stage = stage + 2;
        trigger(window);
        break;
    default: break;
    }
    refresh(false);
}

void on_progress(HWND window, LPARAM lparam) {
    if (!IsWindowVisible(window)) return;
    // The tick is sent by the timer service, which waits for it: the check runs from the queue.
    if (g_dcdips_timer != 0 && dips_source_watch::check_due())
        PostMessageA(window, WM_COMMAND, DIPS_CMD_SOURCE_CHECK, 0);
    const DcDipRow* row = current_row();
    if (!row) return;
    const std::int32_t remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam));
    const std::uint64_t ms = static_cast<std::uint64_t>(std::max<std::int32_t>(remaining, 0));
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string left;
    fmt_time_record(left, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_TIME_ONLY | TIME_FMT_MILLISECONDS);
    const bool long_event = row->duration_ms > 1000;
    switch (g_dcdips_stage) {
    case 3:
    case 8:
    case 13: {
        const int event = (g_dcdips_stage + 2) / 5;
        if (long_event) set_text(18594 + 4 * (event - 1), dips_printf("Event %d ends in: %s", event, left.c_str()));
        break;
    }
    case 5: set_text(18597, dips_printf("Event 2 begins in: %s", left.c_str())); break;
    case 10: set_text(18601, dips_printf("Event 3 begins in: %s", left.c_str())); break;
    default: break;
    }
    refresh(false);
}

void on_begin(HWND window) {
    DcDipRow* row = current_row();
    if (!row) return;
    const int stage = g_dcdips_stage;
    if (stage == 1) {
        if (!read_pause(window, true)) return;
        g_test_date = g_row_run_dates.begin(g_dcdips_current);
        if (!upload(window)) return;
        g_dcdips_stage = 2;
        trigger(window);
        return;
    }
    if (stage >= 15) {
        row->verdict = 0;
        row->notes[0] = '\0';
        g_dcdips_stage = source_ready_for_run() ? 1 : 0;
    } else if (stage >= 2) {
        dcdips_stop_run();
        if (source_ready_for_run()) {
            g_dcdips_stage = 1;
            comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
            const bool stopped = source_send("stop;stop\n");
            comms_open_close(LINK_CLOSE, &g_source_link);
            if (!stopped) {
                stop_for_lost_link(window);
                return;
            }
        } else {
            g_dcdips_stage = 0;
        }
    }
    refresh(true);
}

void on_start_source() {
    source_switch_on(
        [] {
            source_send("mode,dc\n");
            return dcdips_supply_setup(g_dcdips_setup.dc_voltage);
        },
        false);
    // A source that refused its set-up stays off, and a row cannot be run on it.
    if (g_dcdips_stage == 0 && source_ready_for_run()) g_dcdips_stage = 1;
    refresh(true);
}

void on_stop_source() {
    dcdips_stop_run();
    g_dcdips_stage = g_dcdips_stage >= 15 ? 16 : 0;
    if (source_connected()) source_output_off(false);
    refresh(true);
}

void turn_to_row(int row) {
    if (row < 0 || row >= row_count()) return;
    g_dcdips_current = row;
    g_dcdips_stage = dcdips_rest_stage(row);
}

bool any_verdict() {
    return std::any_of(g_dcdips_setup.rows.begin(), g_dcdips_setup.rows.end(),
                       [](const DcDipRow& r) { return r.verdict != 0; });
}

void export_results(HWND window) {
    if (!any_verdict()) {
        message(window, "No data to export, please complete a test before exporting", "No Data",
                MB_OK | MB_ICONINFORMATION);
        return;
    }
    g_test_date = g_row_run_dates.sync();
    for (int id : {18403, 18404}) enable(id, false);
    for (int line = 0; line < 16; ++line) {
        enable(kLineTest + line, false);
        enable(kLineReset + line, false);
    }
    const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IMMUNITY_EXPORT_DIALOG), window,
                                           dcdips_export_dlgproc, 0);
    switch (result) {
    case EXPORT_TEXT: export_dc_dips_csv(g_export_path); break;
    case EXPORT_EXCEL: export_start_dc_dips_excel(window, 0, g_test_date, g_export_options); break;
    case EXPORT_TEST_FILE: testfile_save_dc_dips(g_export_path); break;
    case EXPORT_PDF: export_start_dc_dips_pdf(window, g_export_path, g_test_date, g_export_options); break;
    default: break;
    }
}

// ---- Setup page entries

// The bounds of a row's edit and the message that refuses a value outside them.
const DcDipsEntryLimit& limit_of(const DcDipRow& row, int column) {
    if (column == kLevelColumn) return dcdips_level_limit(row.dip_type);
    return column == kHighColumn ? DCDIPS_HIGH_LIMIT : DCDIPS_DURATION_LIMIT;
}

// A row's edit as typed: percent for the levels, seconds for the duration, with or without the unit.
std::optional<double> entry_number(int id, int column) {
    return typed_number(text_of(id, 126), column == kDurationColumn ? "s" : "%");
}

// The typed percent or seconds of a row's edit when the run plays it as typed.
std::optional<double> valid_entry(int id, const DcDipRow& row, int column) {
    const std::optional<double> v = entry_number(id, column);
    if (v && dcdips_playable(limit_of(row, column), *v)) return v;
    return std::nullopt;
}

// A value within its bounds is stored as it is typed; until the edit holds one (a number on its
// way, such as the "0" of "0.1", letters, one out of bounds) the row keeps no value there. Nothing
// is said while the engineer types: the edit is judged when it is left for another entry of the
// page, and when Next or Save Setup is pressed.
void on_row_edit(int r, int column) {
    if (g_dcdips_refreshing || r >= row_count()) return;
    const int id = kRowBase + kRowIds * r + column;
    DcDipRow& row = g_dcdips_setup.rows[static_cast<std::size_t>(r)];
    const std::optional<double> v = valid_entry(id, row, column);
    if (column == kLevelColumn) row.dip_level = v ? *v / 100.0 : DCDIPS_NO_LEVEL;
    else if (column == kHighColumn) row.high_level = v ? *v / 100.0 : DCDIPS_NO_LEVEL;
    else row.duration_ms = v ? dcdips_duration_ms(*v) : 0;
}

// A refusal moves the focus back to the entry refused, through a message box: the entries those
// moves leave are not judged on their way.
bool g_refusing = false;

void refuse_entry(HWND window, int id, const std::string& text, const char* caption, UINT icon) {
    g_refusing = true;
    message(window, text, caption, MB_OK | icon);
    SetFocus(ctl(id));
    SendMessageA(ctl(id), EM_SETSEL, 0, -1);
    g_refusing = false;
}

// The refusal of a row's edit shown, or nothing when it holds a value its row can use.
std::optional<DcDipsEntryLimit> row_entry_refusal(int id) {
    const int r = (id - kRowBase) / kRowIds;
    const int column = (id - kRowBase) % kRowIds;
    if (r >= row_count() || !IsWindowVisible(ctl(id))) return std::nullopt;
    const DcDipRow& row = g_dcdips_setup.rows[static_cast<std::size_t>(r)];
    if (valid_entry(id, row, column)) return std::nullopt;
    return limit_of(row, column);
}

// Every edit shown holds a value its row can use; the first that does not is refused with its
// message and takes the focus.
bool rows_hold_values(HWND window) {
    for (int r = 0; r < row_count(); ++r) {
        for (int column : {kLevelColumn, kHighColumn, kDurationColumn}) {
            const int id = kRowBase + kRowIds * r + column;
            if (const auto refusal = row_entry_refusal(id)) {
                refuse_entry(window, id, refusal->text, refusal->caption, 0);
                return false;
            }
        }
    }
    return true;
}

// Leaving the page (Close) or replacing its entries (Load Setup) wants no judgement of them, and
// Next and Save Setup judge every entry themselves: judged on the way too, an entry left for them
// would be refused twice, the second time from inside the first refusal's box.
bool judges_left_entry(int id) {
    return id != kCloseButton && id != kLoadButton && id != kNextButton && id != kSaveButton;
}

// An entry left for another control of the page is judged as Next judges it, once the focus has
// moved: not while it is back in the entry, nor when it went to another window.
void judge_left_entry(HWND window, int id) {
    if (!IsWindowVisible(window) || g_dcdips_page != DCDIPS_PAGE_SETUP || !IsWindowVisible(ctl(id))) return;
    HWND focus = GetFocus();
    if (!focus || focus == ctl(id) || GetParent(focus) != window || !judges_left_entry(GetDlgCtrlID(focus))) return;
    if (id == kVoltageEdit) {
        double volts = 0.0;
        DcDipsRefusal refusal;
        if (!dcdips_voltage_check(text_of(kVoltageEdit, 126), volts, refusal))
            refuse_entry(window, id, refusal.text, refusal.caption, refusal.icon);
        return;
    }
    if (const auto refusal = row_entry_refusal(id)) refuse_entry(window, id, refusal->text, refusal->caption, 0);
}

void on_entry_left(HWND window, int id) {
    if (!g_refusing) PostMessageA(window, WM_COMMAND, MAKEWPARAM(DCDIPS_CMD_JUDGE_ENTRY, 0), id);
}

// Save Setup keeps only what Next would take: the entries, then the set-up as Next checks it (a
// copy, so the rows keep the order shown), with Next's messages.
bool setup_may_be_saved(HWND window) {
    if (!rows_hold_values(window)) return false;
    DcDipsSetup checked = g_dcdips_setup;
    return dcdips_check_told(window, checked);
}

void on_type(int r) {
    if (r >= row_count()) return;
    const LRESULT selected = SendMessageA(ctl(kRowBase + kRowIds * r + kTypeColumn), CB_GETCURSEL, 0, 0);
    if (selected < 0 || selected > 2) return;
    DcDipRow& row = g_dcdips_setup.rows[static_cast<std::size_t>(r)];
    row.dip_type = static_cast<int>(selected) + 1;
    if (row.dip_type == DCDIP_INTERRUPTION) row.dip_level = 0.0;
    if (row.dip_type == DCDIP_VARIATION) {
        row.dip_level = 0.85;
        row.high_level = 1.2;
    }
    if (row.dip_type == DCDIP_DIP) row.dip_level = 0.6;
    // Only a variation shows its high level: one left without a value takes the default again.
    if (std::isnan(row.high_level)) row.high_level = dcdips_default_row().high_level;
    if (!g_dcdips_refreshing) dcdips_results_refresh();
}

bool on_setup_row(HWND window, int id, int code) {
    if (id < kRowBase || id >= kRowBase + kRowIds * DCDIPS_MAX_ROWS) return false;
    const int r = (id - kRowBase) / kRowIds;
    const int column = (id - kRowBase) % kRowIds;
    if (column == 0) {
        if (row_count() < DCDIPS_MAX_ROWS) g_dcdips_setup.rows.push_back(dcdips_default_row());
        dcdips_results_refresh();
        SetFocus(ctl(id + 1));
    } else if (column == kRemoveColumn) {
        if (row_count() > 1) g_dcdips_setup.rows.pop_back();
        dcdips_results_refresh();
        SetFocus(ctl(id - 16));
    } else if (column == kTypeColumn) {
        if (code == CBN_SELENDOK) on_type(r);
    } else if (column == kLevelColumn || column == kHighColumn || column == kDurationColumn) {
        if (code == EN_CHANGE) on_row_edit(r, column);
        if (code == EN_KILLFOCUS) on_entry_left(window, id);
    }
    return true;
}

void on_schedule_line(int id) {
    const bool reset = id >= kLineReset;
    const int row = dcdips_line_row(id - (reset ? kLineReset : kLineTest));
    if (row < 0 || row >= row_count()) return;
    if (reset) {
        DcDipRow& r = g_dcdips_setup.rows[static_cast<std::size_t>(row)];
        if (r.verdict == 0) return;
        r.verdict = 0;
        r.notes[0] = '\0';
        dcdips_results_refresh();
        return;
    }
    turn_to_row(row);
    g_dcdips_page = DCDIPS_PAGE_TESTING;
    dcdips_status_refresh(false);
    dcdips_results_refresh();
}

}  // namespace

void dcdips_run_dates_open(const TestDate& stored) {
    g_row_run_dates.open(stored);
    g_test_date = g_row_run_dates.sync();
}

void dcdips_stop_run() {
    stop_timer();
    g_trigger_pending = false;
}

bool dcdips_supply_setup(double dc_voltage) {
    SourceApplyRequest request;
    request.member = SourceApplyMember::dc_dips;
    request.frequency_hz = 50.0;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = dc_voltage;
    request.link_held = true;
    return source_apply_and_verify(request);
}

void dcdips_program_source() {
    const DcDipRow* row = current_row();
    if (!row) return;
    for (const std::string& line : dcdips_program_lines(g_dcdips_setup.dc_voltage, *row))
        if (!source_send(line.c_str())) return;  // a lost link takes no more
}

LRESULT dcdips_on_command(HWND window, UINT message_id, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    const int page = g_dcdips_page;
    switch (id) {
    case DIPS_CMD_FOCUS_NEXT: ui_focus_next_dcdips(false); return 0;
    case DIPS_CMD_FOCUS_PREVIOUS: ui_focus_next_dcdips(true); return 0;
    case DIPS_CMD_PHASE_EXPIRED: on_phase_expired(window, lparam); return 0;
    case DIPS_CMD_PROGRESS: on_progress(window, lparam); return 0;
    case DIPS_CMD_SOURCE_CHECK: on_source_check(window); return 0;
    case 18403:
        if (page == DCDIPS_PAGE_SETUP) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        } else if (page == DCDIPS_PAGE_SCHEDULE) {
            if (message(window, "Returning to setup will clear all results\nAre you sure you want to return?",
                        "Confirm?", MB_YESNO) != IDYES)
                return 0;
            if (source_connected()) source_output_off(false);
            dcdips_clear_results();
            dcdips_run_dates_open({});
            g_dcdips_page = DCDIPS_PAGE_SETUP;
            g_dcdips_stage = dcdips_rest_stage(g_dcdips_current);
            dcdips_results_refresh();
        } else {
            turn_to_row(g_dcdips_current + 1);
            refresh(false);
        }
        return 0;
    case 18404:
        if (page == DCDIPS_PAGE_SETUP) {
            if (rows_hold_values(window) && dcdips_validate(window)) {
                g_dcdips_page = DCDIPS_PAGE_SCHEDULE;
                g_dcdips_current = 0;
                g_dcdips_stage = dcdips_rest_stage(0);
            }
            refresh(true);
        } else if (page == DCDIPS_PAGE_SCHEDULE) {
            export_results(window);
            refresh(true);
        } else {
            turn_to_row(g_dcdips_current - 1);
            refresh(true);
        }
        return 0;
    case 18608:
        g_dcdips_page = DCDIPS_PAGE_SCHEDULE;
        dcdips_results_refresh();
        return 0;
    case 18409:
        if (setup_may_be_saved(window))
            DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(SETUP_SAVE_DIALOG), window, dcdips_save_dlgproc, 0);
        return 0;
    case 18410:
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(DCDIPS_LOAD_DIALOG), window, dcdips_load_dlgproc, 0);
        for (int r = 0; r < row_count(); ++r)
            SendMessageA(ctl(kRowBase + kRowIds * r + kTypeColumn), CB_SETCURSEL,
                         static_cast<WPARAM>(std::clamp(g_dcdips_setup.rows[static_cast<std::size_t>(r)].dip_type - 1, 0, 2)),
                         0);
        dcdips_results_refresh();
        return 0;
    case kVoltageEdit:
        if (code == EN_CHANGE) set_text(18406, text_of(kVoltageEdit, 30));
        if (code == EN_KILLFOCUS) on_entry_left(window, id);
        return 0;
    case DCDIPS_CMD_JUDGE_ENTRY: judge_left_entry(window, static_cast<int>(lparam)); return 0;
    case 18587: on_start_source(); return 0;
    case 18591: on_stop_source(); return 0;
    case 18592: on_begin(window); return 0;
    case 18605:
        if (code == CBN_SELENDOK) {
            const LRESULT selected = SendMessageA(ctl(18605), CB_GETCURSEL, 0, 0);
            DcDipRow* row = current_row();
            if (row && selected >= 0 && selected < 3) row->verdict = static_cast<int>(selected) + 1;
        }
        return 0;
    case 18607:
        if (code == EN_CHANGE) {
            if (DcDipRow* row = current_row())
                std::snprintf(row->notes, sizeof row->notes, "%s", text_of(18607, DCDIPS_NOTES_MAX).c_str());
        }
        return 0;
    default:
        if (on_setup_row(window, id, code)) return 0;
        if (id >= kLineTest && id < kLineReset + 16) {
            on_schedule_line(id);
            return 0;
        }
        return DefWindowProcA(window, message_id, wparam, lparam);
    }
}
