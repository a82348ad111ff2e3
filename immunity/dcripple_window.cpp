// The DC ripple window: entry and close, the settings check, the source with its ripple, the
// run clock and the test's state.
#include "immunity/dcripple_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/control_builders.h"
#include "app/dates.h"
#include "app/focus_nav.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/timer_services.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "export/export_job.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "testrun/export_dialogs.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

int g_dcripple_state = 0;
std::int32_t g_dcripple_timer = 0;
int g_dcripple_status_shown = -1;

using namespace dips_ui;

namespace {

constexpr int kNotesMax = 126;
constexpr int kClassX = 4;
constexpr const char* kClassRipple[4] = {"2.00", "5.00", "10.00", "15.00"};
constexpr int kTypeRadios[3] = {19316, 19317, 19318};
// The run clock: an entry that never runs out, whose ticks give the elapsed time.
constexpr double kRunClockMs = 4294967295.0;
// When the running ripple last asked the source whether it is still there (program ms).
std::uint64_t g_last_source_check = 0;

std::string duration_text(std::uint64_t ms) {
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string text;
    return fmt_time_record(text, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_TIME_ONLY | TIME_FMT_SECONDS);
}

void refresh() {
    dcripple_status_refresh();
    dcripple_layout_refresh();
    // The indicator says what the program last confirmed of the output, whatever the state: a
    // lost source leaves the test idle with its output still believed on.
    set_text(19323, source_output_word(true));
    InvalidateRect(ctl(19323), nullptr, TRUE);
}

void stop_clock() {
    if (g_dcripple_timer != 0) timer_oneshot_remove(timer_oneshot_service(), g_dcripple_timer);
    g_dcripple_timer = 0;
}

bool source_setup() {
    SourceApplyRequest request;
    request.member = SourceApplyMember::dc_ripple;
    request.frequency_hz = g_dcripple_settings.ripple_frequency;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = g_dcripple_settings.dc_voltage;
    request.ripple_type = g_dcripple_type;
    request.link_held = true;
    return source_apply_and_verify(request);
}

// The link as the window holds it from Start Source on; a link that was lost is opened afresh,
// so a source that is back answers again.
void hold_link() {
    if (source_lost()) comms_open_close(LINK_CLOSE, &g_source_link);
    comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
}

// What the ripple's own stop sends; a source found again after a loss is sent it too.
constexpr const char* kRippleOff = "IEC417,RIPPLE,0.0\n";

// The ripple-off command gets no reply either: a check confirms the source took it.
bool ripple_stop() { return source_send(kRippleOff) && source_check(); }

// The source is asked first, so one that has gone is told as such rather than as a refused
// set-up; the ripple command gets no reply, so a check after it confirms the source took it.
bool ripple_start() {
    if (!source_check()) return false;
    source_setup();
    return source_send(dips_printf("IEC417,RIPPLE,%0.2f\n", g_dcripple_settings.ripple_percent).c_str()) &&
           source_check();
}

// The source is gone: the run ends without a verdict and its clock goes; the link is closed, so
// Start Source or Stop Source open it afresh. The message's try to end the ripple leaves the
// output unknown, and Start Source sets the source up whole again.
void stop_for_lost_source(HWND window) {
    stop_clock();
    g_dcripple_state = 0;
    comms_open_close(LINK_CLOSE, &g_source_link);
    source_lost_message(window, "the DC ripple test has been stopped.", kRippleOff, refresh);
}

void show_times(std::uint64_t elapsed) {
    set_text(19336, duration_text(elapsed));
    set_text(19335, "Elapsed Time:");
    set_text(19338, elapsed >= DCRIPPLE_VALID_MS ? g_ui_text[2670] : duration_text(DCRIPPLE_VALID_MS - elapsed));
    set_text(19337, "Time until test is valid:");
}

void select_verdict() {
    const int verdict = g_dcripple_settings.verdict;
    SendMessageA(ctl(19340), CB_SETCURSEL, verdict > 0 ? static_cast<WPARAM>(verdict - 1) : static_cast<WPARAM>(-1), 0);
}

void on_run_started(HWND window) {
    // The ripple is played, and judged, only on an output confirmed on since the source's last
    // whole set-up.
    if (g_dcripple_state == 1 && !source_ready_for_run()) g_dcripple_state = 0;
    if (g_dcripple_state == 1) {
        hold_link();
        if (!ripple_start()) {
            stop_for_lost_source(window);
            return;
        }
        stop_clock();
        g_last_source_check = clock_ms();
        g_dcripple_timer = timer_oneshot_add_progress(timer_oneshot_service(), kRunClockMs, nullptr, 0, window,
                                                      DIPS_CMD_PROGRESS, true, false);
        g_dcripple_state = 2;
        // The reports are dated by the run they judge: a run stopped before it was valid is
        // thrown away, its start with it.
        g_test_date = test_date_local_now();
        SendMessageA(ctl(19340), CB_SETCURSEL, 0, 0);
    }
    set_text(19336, "");
    set_text(19335, "");
    refresh();
}

void on_tick(HWND window, LPARAM lparam) {
    if (g_dcripple_state != 2) return;
    // The ten-minute hold sends nothing: the source is asked now and then whether it is still
    // there, on the window's own turn rather than the timer's.
    if (clock_ms() - g_last_source_check >= kSourceCheckIntervalMs) {
        g_last_source_check = clock_ms();
        PostMessageA(window, WM_COMMAND, DCRIPPLE_CMD_SOURCE_CHECK, 0);
    }
    // The clock's remaining time is cut to 32 bits: negated it gives the elapsed time (+1 ms).
    const std::int64_t elapsed = -static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam)));
    const std::uint64_t e = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0));
    g_dcripple_settings.duration_ms = e;
    show_times(e);
}

void on_source_check(HWND window) {
    if (g_dcripple_state == 2 && !source_check()) stop_for_lost_source(window);
}

// The test counts once the window shows it valid; a run stopped before then is thrown away.
bool run_is_valid() { return text_of(19338, 126) == g_ui_text[2670]; }

// The window left ready or idle does not say that a run was thrown away: the engineer is told
// so, with how long it ran and how long it needed.
void tell_run_not_kept(HWND window) {
    message(window,
            dips_printf("The test was stopped after %s, before it was valid: the ripple must run for %s.\n"
                        "This run has not been kept.",
                        duration_text(g_dcripple_settings.duration_ms).c_str(), duration_text(DCRIPPLE_VALID_MS).c_str()),
            "Test Not Kept", MB_OK | MB_ICONINFORMATION);
}

void on_begin(HWND window) {
    const int state = g_dcripple_state;
    if (state == 4 || state == 5) {
        g_dcripple_state = source_ready_for_run() ? 1 : 0;
        g_dcripple_settings.notes[0] = '\0';
        g_dcripple_settings.verdict = 0;
    } else if (state == 2) {
        stop_clock();
        const bool kept = run_is_valid();
        if (kept) {
            g_dcripple_state = 4;
            g_dcripple_settings.verdict = 1;
        } else {
            g_dcripple_state = 1;
        }
        // The engineer's stop stands; the source that did not take it is named.
        if (!ripple_stop()) {
            comms_open_close(LINK_CLOSE, &g_source_link);
            // No ripple begins again before Start Source has set the source up once more.
            if (g_dcripple_state == 1) g_dcripple_state = 0;
            source_lost_message(window, "the ripple may still be on.", kRippleOff, refresh);
            return;
        }
        refresh();
        if (!kept) tell_run_not_kept(window);
        return;
    } else if (state == 1) {
        SendMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
        return;
    }
    refresh();
}

void on_start_source(HWND window) {
    if (!dcripple_validate(window)) return;
    // The DC form and the ripple's supply: after a loss the wizard's recall has left the generator.
    source_switch_on(
        [] {
            source_send("MODE,IEC61000\n");
            return source_setup();
        },
        true);
    device_pause(100);
    // The link stays open while the source runs; a source that refused its set-up stays off,
    // and no ripple can be begun on it.
    if (source_ready_for_run()) g_dcripple_state = 1;
    else comms_open_close(LINK_CLOSE, &g_source_link);
    refresh();
}

void on_stop_source(HWND window) {
    stop_clock();
    const int state = g_dcripple_state;
    // A running ripple that has become valid ends as Stop Test ends it, to be judged; one that
    // has not is thrown away, and the engineer told.
    const bool running = state == 2;
    const bool kept = running && run_is_valid();
    // A lost source fails the off here and says so; the output stays shown as it was.
    if (source_connected()) hold_link();
    if (state <= 4) {
        if (running) ripple_stop();
        if (kept) g_dcripple_settings.verdict = 1;
        g_dcripple_state = state == 4 || kept ? 5 : 0;
        if (g_dcripple_state < 4) set_text(19324, "Source Deactivated");
    }
    if (source_connected()) source_output_off(true);
    comms_open_close(LINK_CLOSE, &g_source_link);
    refresh();
    if (running && !kept) tell_run_not_kept(window);
}

void on_class() {
    const LRESULT selected = SendMessageA(ctl(19311), CB_GETCURSEL, 0, 0);
    if (selected >= 0 && selected < kClassX) set_text(19313, kClassRipple[selected]);
    refresh();
}

void export_results(HWND window) {
    const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IMMUNITY_EXPORT_DIALOG), window,
                                           dcripple_export_dlgproc, 0);
    switch (result) {
    case EXPORT_EXCEL: export_start_dc_ripple_excel(window, 0, g_test_date, g_export_options); break;
    case EXPORT_TEST_FILE: testfile_save_dc_ripple(g_export_path); break;
    case EXPORT_PDF: export_start_dc_ripple_pdf(window, g_export_path, g_test_date, g_export_options); break;
    default: break;
    }
}

void show_settings() {
    const DcRippleSettings& s = g_dcripple_settings;
    set_text(19305, dips_printf("%0.2f", s.dc_voltage));
    set_text(19308, dips_printf("%0.2f", s.ripple_frequency));
    set_text(19313, dips_printf("%0.2f", s.ripple_percent));
}

}  // namespace

// ---- Settings

namespace {

// The three values in the order the window checks them: the refusal of the first out of range.
std::optional<DcRippleRefusal> values_refusal(double u, double p, double f) {
    if (!(u >= 0.0 && u <= 1200.0))
        return DcRippleRefusal{dips_printf("DC Voltage should be between %0.2fV and %0.2fV", 0.0, 1200.0), "Invalid DC Voltage"};
    if (!(p >= 1.0 && p <= 30.0))
        return DcRippleRefusal{dips_printf("DC Ripple should be between %0.2f%% and %0.2f%%", 1.0, 30.0), "Invalid DC Ripple"};
    if (!(f >= 1.0 && f <= 120.0))
        return DcRippleRefusal{dips_printf("Ripple frequency should be between %0.2fHz and %0.2fHz", 1.0, 120.0),
                               "Invalid Ripple frequency"};
    return std::nullopt;
}

// The source is sent each value with two decimals: the record keeps what it plays.
double as_played(double value) { return std::strtod(dips_printf("%0.2f", value).c_str(), nullptr); }

}  // namespace

bool dcripple_check(const std::string& voltage, const std::string& ripple, const std::string& frequency,
                    int class_index, DcRippleSettings& settings, DcRippleRefusal& refusal) {
    // A field that holds no number is refused as one out of range, never read as 0.
    const double u = typed_number(voltage, "V").value_or(-1.0);
    const double p = typed_number(ripple, "%").value_or(0.0);
    const double f = typed_number(frequency, "Hz").value_or(0.0);
    if (auto refused = values_refusal(u, p, f)) {
        refusal = *refused;
        return false;
    }
    settings.ripple_frequency = as_played(f);
    settings.ripple_percent = as_played(p);
    settings.dc_voltage = as_played(u);
    settings.class_index = std::clamp(class_index, 0, kClassX);
    return true;
}

std::optional<std::string> dcripple_settings_refusal(const DcRippleSettings& s, std::int32_t type) {
    if (auto refused = values_refusal(s.dc_voltage, s.ripple_percent, s.ripple_frequency))
        return dips_printf("DC Voltage %g V, DC Ripple %g%%, Ripple frequency %g Hz: %s", s.dc_voltage, s.ripple_percent,
                           s.ripple_frequency, refused->text.c_str());
    if (s.class_index < 0 || s.class_index > kClassX) return dips_printf("Class %d is not a class of this test", s.class_index);
    if (type < 0 || type > 2) return dips_printf("Rectifier type %d is not a type of this test", type);
    if (s.verdict < 0 || s.verdict > 3) return dips_printf("Verdict %d is not a verdict", s.verdict);
    return std::nullopt;
}

bool dcripple_validate(HWND window) {
    DcRippleRefusal refusal;
    const int class_index = static_cast<int>(SendMessageA(ctl(19311), CB_GETCURSEL, 0, 0));
    if (dcripple_check(text_of(19305, 126), text_of(19313, 126), text_of(19308, 126), class_index,
                       g_dcripple_settings, refusal)) {
        // The fields show the values taken as a reopened test shows them, not as they were typed.
        show_settings();
        return true;
    }
    message(window, refusal.text, refusal.caption, MB_OK);
    return false;
}

void dcripple_settings_sanitise(DcRippleSettings& s, std::int32_t& type) {
    for (double* v : {&s.dc_voltage, &s.ripple_percent, &s.ripple_frequency})
        if (!std::isfinite(*v)) *v = 0.0;
    if (s.class_index < 0 || s.class_index > kClassX) s.class_index = 0;
    if (s.verdict < 0 || s.verdict > 3) s.verdict = 0;
    if (type < 0 || type > 2) type = 0;
    s.notes[sizeof s.notes - 1] = '\0';
}

// ---- Display

void dcripple_layout_refresh() {
    const int state = g_dcripple_state;
    const bool connected = source_connected();
    show(19330, false);
    show(19343, false);
    for (int id : {19320, 19335, 19336, 19337, 19338}) show(id, state >= 2);
    enable(19326, state >= 1);
    enable(19321, state == 0 && connected);
    for (int id = 19304; id <= 19318; ++id)
        if (id != 19313) enable(id, state == 0);
    enable(19313, state == 0 && SendMessageA(ctl(19311), CB_GETCURSEL, 0, 0) == kClassX);
    for (int id : {19340, 19342, 19344}) enable(id, state >= 4);
    enable(19345, state == 0 || state >= 4);
    enable(19325, true);
    select_verdict();
    set_text(19342, g_dcripple_settings.notes);
}

void dcripple_status_refresh() {
    const int state = g_dcripple_state;
    if (state == g_dcripple_status_shown) return;
    const DcRippleSettings& s = g_dcripple_settings;
    set_text(19320, state >= 2 ? dips_printf("Testing a DC Ripple of %0.2f%% on a DC Voltage of %0.2fV", s.ripple_percent,
                                             s.dc_voltage)
                               : "");
    const char* source = state == 0   ? source_idle_status()
                         : state <= 2 ? "AC Source Activated"
                         : state == 4 ? "AC Source waiting to be Deactivated"
                                      : "AC Source Deactivated";
    set_text(19324, source);
    set_text(19327, state == 0 ? "Waiting..." : state == 1 ? "Ready" : "Event Triggered");
    set_text(19328, state == 2 ? "Event Running..." : state >= 4 ? "Event Complete" : "");
    set_text(19326, state <= 1 ? g_ui_text[2758] : state == 2 ? "Stop Test" : g_ui_text[2762]);
    set_text(19329, state == 5 ? "Test Complete" : "");
    if (state < 2) {
        set_text(19336, "");
        set_text(19338, "");
    }
    g_dcripple_status_shown = state;
}

void dcripple_clear() {
    g_dcripple_state = 0;
    immunity_fill_combo(ctl(19340), {1780, 1781, 1782});
    set_text(19342, "");
    g_dcripple_settings.notes[0] = '\0';
    g_dcripple_settings.verdict = 0;
    g_dcripple_settings.duration_ms = 0;
    set_text(19336, "");
    set_text(19338, "");
    refresh();
}

// ---- Entry and close

bool dcripple_open() {
    HWND window = ui_dcripple_window();
    stop_clock();
    g_dcripple_status_shown = -1;
    if (g_test_from_file) {
        dcripple_settings_sanitise(g_dcripple_settings, g_dcripple_type);
        if (!immunity_reconnection_offer(window, false)) return false;
        g_dcripple_state = 0;
    } else {
        dcripple_clear();
        g_dcripple_settings.dc_voltage = 10.0;
        g_dcripple_settings.class_index = 0;
        g_dcripple_settings.ripple_percent = 2.0;
        g_dcripple_settings.ripple_frequency = 50.0;
        g_test_date = TestDate{};
    }
    if (source_connected()) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        comms_send("*RST;\n", &g_source_link);
        comms_set_timeout(500, &g_source_link);
        device_pause(1000);
        comms_send("MODE,IEC61000\n", &g_source_link);
        comms_send("IEC417,RIPPLE,0.0\n", &g_source_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    char title[1024];
    std::snprintf(title, sizeof title, "%s", test_kind_title(g_standard_set, g_test_kind));
    set_text(19301, title);
    show_settings();
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    immunity_fill_combo(ctl(19340), {1780, 1781, 1782});
    immunity_fill_combo(ctl(19311), {2362, 2363, 2364, 2365, 2366});
    // A loaded test shows the class it was run at.
    SendMessageA(ctl(19311), CB_SETCURSEL, g_test_from_file ? static_cast<WPARAM>(g_dcripple_settings.class_index) : 0,
                 0);
    SendMessageA(ctl(19342), EM_LIMITTEXT, kNotesMax, 0);
    if (is_three_phase_source(g_source_link.model)) g_dcripple_type = 0;
    for (int i = 0; i < 3; ++i) check(kTypeRadios[i], i == g_dcripple_type);
    if (g_test_from_file) {
        show_times(g_dcripple_settings.duration_ms);
        select_verdict();
        set_text(19342, g_dcripple_settings.notes);
        if (g_dcripple_settings.verdict != 0) g_dcripple_state = 5;
    }
    refresh();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

namespace {

// The title bar closes the window in any state; a running ripple is not thrown away unasked.
bool close_confirmed(HWND window) {
    if (g_dcripple_state != 2) return true;
    return message(window, "A DC ripple test is running, closing will stop it\nWould you like to close the window?",
                   "Test Running", MB_YESNO | MB_ICONWARNING) == IDYES;
}

void close_window(HWND window) {
    // The run clock goes with the window, so a later run gets one tick stream only.
    stop_clock();
    if (g_dcripple_state == 1 || g_dcripple_state == 2) g_dcripple_state = 0;
    if (g_dcripple_state == 4) g_dcripple_state = 5;
    if (source_connected()) {
        hold_link();
        source_output_off(true);
    }
    comms_open_close(LINK_CLOSE, &g_source_link);
    dcripple_layout_refresh();
    wizard_set_step(g_test_from_file ? WIZARD_STEP_WELCOME : WIZARD_STEP_SOURCE);
    g_test_from_file = false;
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    g_source_link.connected = 0;
}

LRESULT validity_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    const LRESULT brush = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetBkMode(dc, TRANSPARENT);
    char text[16] = {};
    GetWindowTextA(reinterpret_cast<HWND>(lparam), text, sizeof text);
    SetTextColor(dc, std::string(text) == g_ui_text[2670] ? RGB(20, 200, 20) : RGB(255, 128, 0));
    return brush;
}

}  // namespace

LRESULT dcripple_on_command(HWND window, UINT message_id, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case DIPS_CMD_FOCUS_NEXT: ui_focus_next_dc_ripple(false); return 0;
    case DIPS_CMD_FOCUS_PREVIOUS: ui_focus_next_dc_ripple(true); return 0;
    case DIPS_CMD_PHASE_EXPIRED:
        if (IsWindowVisible(window)) on_run_started(window);
        return 0;
    case DIPS_CMD_PROGRESS: on_tick(window, lparam); return 0;
    case DCRIPPLE_CMD_SOURCE_CHECK: on_source_check(window); return 0;
    case 19311:
        if (code == CBN_SELENDOK) on_class();
        return 0;
    case 19316:
    case 19317:
    case 19318: g_dcripple_type = id - 19316; return 0;
    case 19321: on_start_source(window); return 0;
    case 19325: on_stop_source(window); return 0;
    case 19326: on_begin(window); return 0;
    case 19340:
        if (code == CBN_SELENDOK) {
            const LRESULT selected = SendMessageA(ctl(19340), CB_GETCURSEL, 0, 0);
            if (selected >= 0 && selected < 3) g_dcripple_settings.verdict = static_cast<int>(selected) + 1;
        }
        return 0;
    case 19342:
        if (code == EN_CHANGE)
            std::snprintf(g_dcripple_settings.notes, sizeof g_dcripple_settings.notes, "%s",
                          text_of(19342, kNotesMax).c_str());
        return 0;
    case 19343: dcripple_clear(); return 0;
    case 19344: export_results(window); return 0;
    case 19345: PostMessageA(window, WM_CLOSE, 0, 0); return 0;
    default: return DefWindowProcA(window, message_id, wparam, lparam);
    }
}

LRESULT CALLBACK dcripple_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_dc_ripple_controls(window);
        immunity_fit_to_controls(window, &g_top_windows[TOP_DCRIPPLE]);
        return 0;
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (id == 19323) return immunity_indicator_colour(reinterpret_cast<HDC>(wparam));
        if (id == 19338) return validity_colour(window, wparam, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
    case WM_CLOSE:
        if (close_confirmed(window)) close_window(window);
        return 0;
    case WM_DESTROY: close_window(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = g_top_windows[TOP_DCRIPPLE].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_DCRIPPLE].current.height;
        return 0;
    }
    case WM_COMMAND: return dcripple_on_command(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
