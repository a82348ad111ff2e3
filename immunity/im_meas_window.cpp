// The "Measure Im Value" window and its run: connecting the analyser and the source, the hour
// of readings on a measurement thread, the five-minute averages, and the close that hands
// Ur x Im to the Test Setup page.
#include "immunity/im_meas_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/control_builders.h"
#include "app/dates.h"
#include "app/record_codec.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/typed_rating.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_check.h"
#include "comms/source_dialogs.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/source_test_window.h"
#include "testrun/harm_setup.h"
#include "wizard/eut_details.h"
#include "wizard/setup_proc_controls.h"
#include "wizard/test_kinds.h"

// Runs an hour of current readings and turns them into one figure, Im, the highest five-minute
// average. Start switches the source on and launches a worker thread, which polls the analyser and
// hands each reading over with SendMessageA, so samples, maxima and controls are handled in the
// window's command handler. A one-shot timer clears the run flag after the hour; the thread then
// leaves its loop and sends a last command that publishes the result. Cancel or a lost source
// clears the same flag but marks the run as not to be published. Closing the window after a
// finished run writes the voltage and the voltage times Im back to the wizard.
int g_im_meas_state = IM_MEAS_IDLE;
std::atomic<bool> g_im_meas_run_flag{false};
// Non-null from Start until the thread's last command is handled, which can be later than the
// state's return to idle; Start does nothing in that gap.
std::atomic<HANDLE> g_im_meas_thread{nullptr};
// Written by the measurement thread and taken by the window's handlers, hence atomic; 0 means no
// timer.
std::atomic<std::int32_t> g_im_meas_timer_entry{0};
std::vector<ImSample> g_im_meas_samples;
double g_im_meas_start_time = 0.0;
double g_im_meas_max[3] = {};

using namespace dips_ui;
using setup_proc::ID_30ARMS;
using setup_proc::ID_50ARMS;
using setup_proc::ID_HARM_RANGE_LIST;
using setup_proc::ID_POWER;

namespace {

// Only the total shown beside the elapsed time; the run itself ends by the timer set with
// IM_MEAS_HOUR_MS.
constexpr double kHourShownMs = 3600000.0;

// True from a successful Start until Cancel or a lost source; on_thread_ended publishes a result
// only while it holds.
bool g_not_cancelled = false;
bool g_start_guard = false;
SourceWatch g_source_watch;
// The run's source stopped answering: its output is left as last confirmed.
bool g_source_gone = false;
HWND g_target = nullptr;
// Continuous time: the last raw stamp and what the wraps so far add to it.
bool g_have_start = false;
double g_last_raw = 0.0;
double g_offset = 0.0;

bool three_phase() { return kind_is_three_phase(g_test_kind); }
bool analyser_connected() { return g_analyser_link.connected != 0; }

void show_output_state() {
    set_text(19214, !source_connected() ? "N/A" : source_output_word(false));
    InvalidateRect(ctl(19214), nullptr, TRUE);
}

// Each device as it stands: its identification and the button that disconnects it while it is
// connected, whichever window connected it; the source's output settings and state with it.
void show_analyser() {
    set_text(19204, analyser_connected() ? g_analyser_link.id_reply : "No Connection");
    set_text(19203, analyser_connected() ? "Disconnect LMQ" : "Connect LMQ");
}

void show_source() {
    const bool connected = source_connected();
    set_text(19206, connected ? g_source_link.id_reply : "No Connection");
    set_text(19216, connected ? dips_printf("%0.2fV at %0.2fHz", g_source_settings.voltage_v, g_source_settings.frequency_hz)
                              : std::string("N/A"));
    show_output_state();
    set_text(19205, connected ? "Disconnect Source" : "Connect Source");
}

void set_start_caption() {
    set_text(19208, g_im_meas_state == IM_MEAS_RUNNING ? "Cancel" : g_im_meas_state == IM_MEAS_FINISHED ? "Clear" : "Start");
}

// Takes an array of at least three values unless phases is 1; any other count prints three.
std::string amps(const double* values, int phases) {
    if (phases == 1) return dips_printf("%0.3fA", values[0]);
    return dips_printf("%0.3fA\t%0.3fA\t%0.3fA", values[0], values[1], values[2]);
}

// On three-phase kinds the worst phase counts: maxima of 1.2, 1.5 and 1.3 A give 1.5 A. Other
// kinds use the first phase alone.
double calculated_im() {
    return three_phase() ? std::max({g_im_meas_max[0], g_im_meas_max[1], g_im_meas_max[2]}) : g_im_meas_max[0];
}

std::string duration_text(double ms) {
    // A negative value is raised to zero first, since converting a negative double to an unsigned
    // integer is undefined.
    const std::uint64_t whole = static_cast<std::uint64_t>(ms < 0.0 ? 0.0 : ms);
    DateTime parts{};
    ms_to_datetime(&parts, &whole, false);
    std::string text;
    fmt_time_record(text, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_TIME_ONLY | TIME_FMT_SECONDS);
    return text;
}

// The exchange takes the id and leaves 0 in one step, so a second call finds nothing to remove.
void remove_timer() {
    const std::int32_t entry = g_im_meas_timer_entry.exchange(0);
    if (entry != 0) timer_oneshot_remove(timer_oneshot_service(), entry);
}

// One reading of the multilog: the time stamp and each measured phase's current.
int im_meas_read(HWND target) {
    const int phases = three_phase() ? 3 : kind_is_two_phase(g_test_kind) ? 2 : 1;
    double values[4] = {};
    int got = 0;
    {
        const LinkExchange exchange(&g_analyser_link);
        comms_send("MULTIL#?\n", &g_analyser_link);
        got = comms_read_values(values, phases + 1, &g_analyser_link, 1);
    }
    if (got != phases + 1) return -1;
    ImSample sample;
    sample.time_ms = values[0];
    for (int p = 0; p < phases; ++p) sample.current[p] = values[p + 1];
    // SendMessageA returns only after the window has handled the command, so the pointer to this
    // stack variable stays valid; a posted message would outlive it. Two-phase readings go under
    // the single-phase command, so on_sample shows and averages just their first current.
    SendMessageA(target, WM_COMMAND, three_phase() ? IM_MEAS_CMD_SAMPLE_3PH : IM_MEAS_CMD_SAMPLE,
                 reinterpret_cast<LPARAM>(&sample));
    return 0;
}

// Sets the analyser up, then reads until the run flag falls. It touches no control itself; both
// the readings and its own end reach the window as commands.
DWORD WINAPI im_meas_thread(LPVOID) {
    HWND target = g_target;
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("mode,power\n", &g_analyser_link);
    comms_send("speed,fast\n", &g_analyser_link);
    comms_send("multil,0\n", &g_analyser_link);
    comms_send("multil,1,1,0\n", &g_analyser_link);
    comms_send("multil,2,1,51\n", &g_analyser_link);
    // Two-phase tests read the second phase too, so every reply holds the values asked for.
    if (three_phase() || kind_is_two_phase(g_test_kind)) comms_send("multil,3,2,51\n", &g_analyser_link);
    if (three_phase()) comms_send("multil,4,3,51\n", &g_analyser_link);
    Sleep(1000);
    // The hour counts from here, after the setup and the one-second pause, not from the click on
    // Start. A run cancelled during the setup gets no timer.
    if (g_im_meas_run_flag)
        g_im_meas_timer_entry =
            timer_oneshot_add(timer_oneshot_service(), IM_MEAS_HOUR_MS, target, IM_MEAS_CMD_HOUR_OVER, true);
    while (g_im_meas_run_flag) {
        // A failed reading does not end the run: the link is drained, so that leftovers of a bad
        // reply are not taken for the next one, and the loop tries again after the pause.
        if (im_meas_read(target) == -1) {
            comms_send("\x14", &g_analyser_link);
            comms_drain(&g_analyser_link, 100);
        }
        Sleep(200);
    }
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    // Sent after the link is closed, so the window learns of the end only when this thread has
    // finished with the analyser.
    SendMessageA(target, WM_COMMAND, IM_MEAS_CMD_THREAD_ENDED, 0);
    return 0;
}

void on_sample(int id, const ImSample& in) {
    // A reading that comes after Cancel belongs to no run.
    if (g_im_meas_thread.load() == nullptr || g_im_meas_state != IM_MEAS_RUNNING) return;
    const int phases = id == IM_MEAS_CMD_SAMPLE_3PH ? 3 : 1;
    ImSample s = in;
    // The first reading of a run sets its zero point, so the analyser's clock need not start at
    // zero.
    if (!g_have_start) {
        g_have_start = true;
        g_last_raw = s.time_ms;
        g_offset = 0.0;
        g_im_meas_start_time = s.time_ms;
    }
    // A raw stamp lower than the one before means the analyser's clock wrapped. With a wrap of W,
    // raw stamps W-100 and then 100 become W-100 and W+100, so stored times keep rising. The
    // comparison needs raw stamps, which is why g_last_raw is saved before the offset is added.
    if (g_last_raw > s.time_ms) g_offset += IM_MEAS_STAMP_WRAP_MS;
    g_last_raw = s.time_ms;
    s.time_ms += g_offset;
    g_im_meas_samples.push_back(s);
    // The hour can run out while a reading is under way. That reading is stored but no longer
    // averaged, and the result shown comes from the maxima reached so far.
    if (!g_im_meas_run_flag) {
        set_text(19226, dips_printf("%0.3fA", calculated_im()));
        return;
    }
    set_text(19220, amps(s.current, phases));
    set_text(19218, duration_text(s.time_ms - g_im_meas_start_time) + " / " + duration_text(kHourShownMs));
    const std::string none = phases == 1 ? "N/A" : "N/A\tN/A\tN/A";
    // Averaging waits until 299.8 s have passed, one 200 ms polling pause short of five minutes.
    // With a start stamp of 5000, the first averaged reading is one later than 304800. Before that
    // the maxima stay zero, so a short early peak cannot become Im.
    if (s.time_ms > g_im_meas_start_time + 299800.0) {
        const double cut_off = s.time_ms - IM_MEAS_AVERAGE_MS;
        double average[3] = {};
        for (int p = 0; p < phases; ++p) {
            double sum = 0.0;
            int n = 0;
            // Walks back from the newest reading and stops at the first one outside the window.
            // This relies on the samples being in time order, which the wrap offset provides.
            for (auto it = g_im_meas_samples.rbegin(); it != g_im_meas_samples.rend() && it->time_ms > cut_off; ++it) {
                sum += it->current[p];
                ++n;
            }
            average[p] = n > 0 ? sum / n : 0.0;
            // Keeps the highest average per phase over the whole run; these maxima are what
            // calculated_im reads.
            if (average[p] > g_im_meas_max[p]) g_im_meas_max[p] = average[p];
        }
        set_text(19222, amps(average, phases));
    } else {
        set_text(19222, none);
    }
    // A first-phase maximum of zero stands for no average yet, so a true average of zero also
    // shows as N/A.
    set_text(19224, g_im_meas_max[0] == 0.0 ? none : amps(g_im_meas_max, phases));
}

void on_thread_ended(HWND window) {
    // Clearing the handle lets the next Start through. The thread is still inside its SendMessageA
    // at this point; closing the handle does not stop it.
    HANDLE thread = g_im_meas_thread.exchange(nullptr);
    if (thread) CloseHandle(thread);
    g_source_watch.stop();
    // Ends the output after a full hour and repeats the switch-off after Cancel; a source that
    // stopped answering is left alone.
    if (source_connected() && !g_source_gone) source_output_off(false);
    if (g_not_cancelled) {
        // The timer has already fired when a run ends by itself, so its id is just forgotten.
        g_im_meas_timer_entry = 0;
        g_im_meas_state = IM_MEAS_FINISHED;
        set_text(19226, dips_printf("%0.3fA", calculated_im()));
        im_meas_refresh();
        set_start_caption();
        if (source_connected()) show_output_state();
    }
    (void)window;
}

// The source is checked while the hour runs. One that stopped answering ends the run as Cancel
// does, without switching the output: the message's try to stop it leaves its output unknown,
// and the next Start sets it up whole again.
void check_source(HWND window) {
    if (g_im_meas_state != IM_MEAS_RUNNING || !source_connected()) return;
    if (source_window_check(false)) return;
    g_source_watch.stop();
    // Set before the thread can report its end, so on_thread_ended sends no switch-off to this
    // source. The run is also fully reset before the message appears, so a reading that arrives
    // meanwhile is dropped by on_sample.
    g_source_gone = true;
    g_im_meas_state = IM_MEAS_IDLE;
    g_not_cancelled = false;
    g_im_meas_run_flag = false;
    remove_timer();
    im_meas_reset_results();
    im_meas_refresh();
    set_start_caption();
    source_lost_message(window, "the Im measurement has been stopped.", kSourceStopCommands, show_output_state);
}

// One button both ways: while connected it only clears the link's flag, otherwise it runs the
// connection dialog and configures wiring, range and shunt for the current test kind.
void connect_analyser(HWND window) {
    if (analyser_connected()) {
        g_analyser_link.connected = 0;
    } else if (DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(104), window, connect_dlgproc, 0) == 1) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send("program,recall,0;\n", &g_analyser_link);
        Sleep(1000);
        comms_send(dips_printf("RANGE,%s,%s,%d\n", "CH1", "MANUAL", 8).c_str(), &g_analyser_link);
        comms_send(three_phase() ? "WIRING,3PH3WA\n" : "WIRING,SINGLE\n", &g_analyser_link);
        // The list counts from 0 and the ranges from 1, so the first entry gives range 1.
        int range = static_cast<int>(SendMessageA(ctl(ID_HARM_RANGE_LIST), CB_GETCURSEL, 0, 0)) + 1;
        int shunt = SendMessageA(ctl(ID_30ARMS), BM_GETCHECK, 0, 0) == BST_CHECKED ? 2 : 1;
        const int asked = shunt;
        // Both values go in by pointer and the shunt may come back changed; the two tick boxes are
        // then set to match what was really applied.
        instr_setup_ranges(&range, &shunt);
        if (shunt != asked) {
            SendMessageA(ctl(ID_30ARMS), BM_SETCHECK, shunt == 2 ? BST_CHECKED : BST_UNCHECKED, 0);
            SendMessageA(ctl(ID_50ARMS), BM_SETCHECK, shunt == 2 ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    show_analyser();
    im_meas_refresh();
}

constexpr const char* kPacificThreePhase =
    "The connected AC source will be configured to:\n\nSense: \"External\"\n\nPlease ensure you have connected the "
    "external voltage sense wires to the input of the Impedance Network.\n\nIf L-N Voltage exceeds 150Vrms, a "
    "T-Version including step up output transformer is required.\n\nFor communications to be received by the power "
    "source, please ensure the output switch on the front of the source is set to On/Auto.";
constexpr const char* kPacificSingle =
    "The connected AC source will be configured to:\n\nSense: \"External\"\n\nPlease ensure you have connected the "
    "external voltage sense wires to the input of the Impedance Network.\n\nNote: If the Voltage RMS is set above "
    "150V, \"Split Phase\" mode will be enabled, please ensure you have connected between Phase A and Phase B for "
    "split phase operation.\n\nFor communications to be received by the power source, please ensure the output "
    "switch on the front of the source is set to On/Auto.";

void connect_source(HWND window) {
    if (source_connected()) {
        g_source_link.connected = 0;
    } else if (DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(104), window, connect_dlgproc, 1) == 1) {
        if (g_source_link.model == MODEL_PACIFIC_UPC)
            message(window, three_phase() ? kPacificThreePhase : kPacificSingle, "Pacific Source Setup information",
                    MB_OK | MB_ICONINFORMATION);
        // Leaving the setup dialog with 2, the value of IDCANCEL, drops the new connection. The
        // early return needs no redraw, as the window still shows the source as not connected.
        if (DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(186), window, source_setup_dlgproc, 0) == 2) {
            g_source_link.connected = 0;
            return;
        }
    }
    show_source();
    im_meas_refresh();
}

void close_window(HWND window) {
    // The state is tested as well as the flag: after the hour the flag is already down while the
    // thread has yet to report its end.
    if (g_im_meas_run_flag || g_im_meas_state == IM_MEAS_RUNNING) return;
    if (source_connected()) {
        source_output_off(false);
        g_source_link.connected = 0;
        set_text(19205, "Connect Source");
    }
    if (analyser_connected()) {
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_analyser_link.connected = 0;
        set_text(19203, "Connect LMQ");
    }
    if (g_im_meas_state == IM_MEAS_FINISHED) {
        // Ur becomes the rating, so it is read as every report reads the rating.
        const std::string ur = text_of(19211, 127);
        const std::optional<double> volts = rating_number(ur, "V");
        // Without a positive voltage neither the rating nor the power field is touched. With 230 V
        // and an Im of 1.234 A the power field gets 283.820.
        if (volts && *volts > 0.0) {
            record_codec::copy_fixed_text(g_eut_details.rated_voltage, ur);
            SetWindowTextA(ctl(ID_POWER), dips_printf("%0.3f", *volts * calculated_im()).c_str());
        }
    }
    ShowWindow(g_wizard_window, SW_SHOW);
    // The window is hidden, not destroyed, and its state is kept, so a finished result is still
    // there when it is shown again.
    ShowWindow(window, SW_HIDE);
}

}  // namespace

bool im_meas_source_setup(double volts) {
    SourceApplyRequest request;
    request.member = SourceApplyMember::impedance;
    request.frequency_hz = g_source_settings.frequency_hz;
    request.amplitude[0] = volts;
    return source_apply_and_verify(request);
}

void im_meas_page_reset() {
    im_meas_refresh();
    show_analyser();
    show_source();
    // The length is bounded because the fixed field may be filled to its end with no terminator. A
    // rating of N/A is offered as 1.000, with which the product handed over equals Im.
    const std::string rated(g_eut_details.rated_voltage, strnlen(g_eut_details.rated_voltage, sizeof g_eut_details.rated_voltage));
    set_text(19211, rated == "N/A" ? "1.000" : rated);
}

void im_meas_refresh() {
    const bool running = g_im_meas_state == IM_MEAS_RUNNING;
    const bool finished = g_im_meas_state == IM_MEAS_FINISHED;
    for (int id = 19201; id <= 19216; ++id) show(id, true);
    for (int id : {19217, 19218}) show(id, running || finished);
    for (int id = 19219; id <= 19224; ++id) show(id, running);
    for (int id : {19225, 19226}) show(id, finished);
    for (int id : {19203, 19205, 19209}) enable(id, !running);
    // A finished run keeps the button usable without an analyser, because it then serves as Clear.
    enable(19208, analyser_connected() || finished);
}

void im_meas_reset_results() {
    g_im_meas_samples.clear();
    g_im_meas_start_time = 0.0;
    // Makes the next reading set a new start time and a zero wrap offset.
    g_have_start = false;
    for (double& m : g_im_meas_max) m = 0.0;
    for (int id : {19218, 19220, 19222, 19224, 19226}) set_text(id, "");
}

// The one button's action depends on the state: Start when idle, Cancel when running, Clear when
// finished. Apart from a refused output, which returns to idle, each path ends in the common
// refresh of controls and caption.
void im_meas_start(HWND window) {
    switch (g_im_meas_state) {
    case IM_MEAS_IDLE:
        if (g_im_meas_thread.load() != nullptr) break;  // the cancelled run's thread is still ending
        im_meas_reset_results();
        g_im_meas_state = IM_MEAS_RUNNING;
        g_source_gone = false;
        // A source is optional: without one the run goes ahead on the analyser alone, with no
        // source watch.
        if (source_connected()) {
            source_switch_on([] { return im_meas_source_setup(g_source_settings.voltage_v); }, false);
            // The hour runs, and Im is worked out, only on an output confirmed on; a refusal has
            // said so.
            if (!source_ready_for_run()) {
                g_im_meas_state = IM_MEAS_IDLE;
                show_output_state();
                break;
            }
        }
        show_output_state();
        g_not_cancelled = true;
        g_target = window;
        // The flag and the target window must be set before the thread is created; a thread that
        // found the flag down would take no reading and report its end at once.
        g_im_meas_run_flag = true;
        g_im_meas_thread = CreateThread(nullptr, 0, im_meas_thread, nullptr, 0, nullptr);
        if (source_connected()) g_source_watch.start(window);
        break;
    case IM_MEAS_RUNNING:
        g_source_watch.stop();
        if (source_connected()) source_output_off(false);
        show_output_state();
        // Going idle makes on_sample drop any reading still on its way, and the lowered flag lets
        // the thread finish by itself. Nothing waits for it here, since its SendMessageA needs
        // this window to answer.
        g_im_meas_state = IM_MEAS_IDLE;
        g_not_cancelled = false;
        g_im_meas_run_flag = false;
        remove_timer();
        im_meas_reset_results();
        break;
    default:
        remove_timer();
        g_im_meas_state = IM_MEAS_IDLE;
        im_meas_reset_results();
        break;
    }
    im_meas_refresh();
    set_start_caption();
}

LRESULT im_meas_on_command(HWND window, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case 19203: connect_analyser(window); return 0;
    case 19205: connect_source(window); return 0;
    case 19208:
        // Ignores a second click that is dispatched while im_meas_start is still at work, for
        // instance during its exchanges with the source.
        if (!g_start_guard) {
            g_start_guard = true;
            im_meas_start(window);
            g_start_guard = false;
        }
        return 0;
    case 19209: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
    case IM_MEAS_CMD_SAMPLE:
    case IM_MEAS_CMD_SAMPLE_3PH:
        if (lparam != 0) on_sample(LOWORD(wparam), *reinterpret_cast<const ImSample*>(lparam));
        return 0;
    case IM_MEAS_CMD_HOUR_OVER:
        // The timer passes its entry id, so a late fire from a removed timer does not match and
        // cannot cut a newer run short.
        if (lparam != 0 && lparam == g_im_meas_timer_entry.load()) g_im_meas_run_flag = false;
        return 0;
    case IM_MEAS_CMD_THREAD_ENDED: on_thread_ended(window); return 0;
    case SOURCE_CMD_CHECK: check_source(window); return 0;
    default: return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
    }
}

LRESULT CALLBACK im_meas_wndproc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_imped_controls(window);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = g_top_windows[TOP_IMPED].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_IMPED].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        // The output state has a colour of its own only while a source is connected.
        if (!source_connected()) return DefWindowProcA(window, msg, wparam, lparam);
        return source_window_static_colour(window, wparam, lparam, 19214);
    case WM_CLOSE:
    // Returning here without DefWindowProcA keeps WM_CLOSE from destroying the window, and a close
    // during a run has no effect.
    case WM_DESTROY: close_window(window); return 0;
    case WM_COMMAND: return im_meas_on_command(window, wparam, lparam);
    default: return DefWindowProcA(window, msg, wparam, lparam);
    }
}
