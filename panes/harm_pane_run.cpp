// A run of the harmonics pane: the measurement thread, the results file "HarmonicResults.DAT",
// the window-side handling of each sample and the results download at the end of the run.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/dates.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/timer_services.h"
#include "app/typed_rating.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "panes/harm_pane.h"
#include "panes/harm_pane_rows.h"
#include "panes/harm_results.h"
#include "testrun/harm_limits.h"
#include "wizard/eut_details.h"

namespace {

// Carries a harmonics run from the analyser to the pane. The measurement thread waits for data,
// starts the run and polls, posting each complete sample to the pane window as a heap copy. The
// window side appends it to the results file, posts itself a read-back, and from that file record
// updates the records, sums, excursions, list and graph. At the end the window side clears the run
// flag and joins the thread, and only after a successful join opens the link itself to download
// the results, so the two do not share it. The thread never touches g_harm_pane.
constexpr int DATA_BITS = 0x07;
constexpr int SAMPLE_VALUES = HARM_VALUE_COUNT;
constexpr int RESULT_VALUES = 4;
constexpr unsigned DOWNLOAD_TIMEOUT_MS = 500;
// An analyser that never reports data would otherwise hold the thread, and the window's join,
// for ever.
constexpr std::uint64_t DATA_WAIT_BOUND_MS = 30000;
// The thread stops within one poll after the run flag falls; a poll is bounded by the link's
// reply time-out, so this is generous.
constexpr DWORD JOIN_BOUND_MS = 15000;
// A link that fails at once would otherwise spin the poll loop.
constexpr DWORD FAILED_POLL_PAUSE_MS = 10;
constexpr double EXCURSION_FACTOR = 1.5;
constexpr double RATED_POWER_LOW = 0.9;
constexpr double RATED_POWER_HIGH = 1.1;
constexpr double FOLLOW_MARGIN = 0.05;
constexpr int MENU_IMPORT_EXPORT = 1;
constexpr int MENU_HARMONICS = 2;
constexpr int MENU_FLICKER = 3;

ConnectionRecord* link() { return &g_analyser_link; }

void send(const char* command) { comms_send(command, link()); }


void stop_sequence() {
    send("stop\n");
    send(kDc4Command);
    send("stop\n");
    Sleep(10);
    send("stop\n");
}

// Waits for the analyser to report data; false when the run was stopped or the bound passed.
bool wait_for_data(HarmPaneThreadStart* start) {
    // The bound covers the whole wait, not a single query. It is checked after the reply, so data
    // arriving with the last query still counts.
    const std::uint64_t end = clock_ms() + DATA_WAIT_BOUND_MS;
    int status = 0;
    for (;;) {
        send("dav?\n");
        char reply[32] = {};
        if (comms_read_line(reply, sizeof reply, link()) > 0) status = static_cast<int>(std::strtod(reply, nullptr));
        // Any of the three low bits will do: 4 passes, 8 does not. The test for 1 or more keeps
        // out negative replies, whose low bits can be set too: -1 & 7 is 7.
        if (status >= 1 && (status & DATA_BITS) != 0) return true;
        if (!start->run) return false;
        if (clock_ms() >= end) {
            comms_log_write("*****     Instrument reported no data     *****\n");
            // Posting does not wait for the window, which may itself be blocked in join_thread
            // waiting for this thread.
            PostMessageA(start->pane, WM_COMMAND, HARM_PANE_NO_DATA, 0);
            return false;
        }
    }
}

void show_file_error(HWND window, const char* format, int error) {
    char text[256];
    // The format's last letter picks the argument: 's' gets the error's text, anything else its
    // number. The format must therefore not be empty and must end in its one conversion.
    if (format[std::strlen(format) - 1] == 's')
        std::snprintf(text, sizeof text, format, std::strerror(error));
    else
        std::snprintf(text, sizeof text, format, error);
    MessageBoxA(window, text, "Caldrix", MB_OK | MB_ICONERROR);
}

// Appends the sample; the newest record's index, or -1 when the file took nothing whole.
int append_to_results_file(HWND window, const HarmonicSample& sample) {
    std::FILE* file = std::fopen(g_harm_results_path, "ab");
    if (!file) {
        show_file_error(window, "While writing the data, the following error occurred:\nError No.:%d", errno);
        return -1;
    }
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    harmonic_sample_to_bytes(sample, bytes);
    // fwrite may only fill the stream's buffer, so the flush is needed to learn of a failure such
    // as a full disk.
    const bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes && std::fflush(file) == 0;
    const long end = std::ftell(file);
    std::fclose(file);
    const long size = static_cast<long>(HARMONIC_SAMPLE_SIZE);
    // A short write or a position that is not the end of a whole record keeps the old index.
    if (!written || end < size || end % size != 0) return -1;
    // The position after the write is the file's length: after the third record it is three record
    // sizes, giving index 2.
    return static_cast<int>(end / size - 1);
}

// Returns a record of zeros when the file cannot be opened, the index is negative or no whole
// record lies there; only the failed open is shown to the user.
HarmonicSample read_record(HWND window, int index) {
    HarmonicSample record{};
    std::FILE* file = std::fopen(g_harm_results_path, "rb");
    if (!file) {
        show_file_error(window, "While reading the data, the following error occured:\nError No.:%s", errno);
        return record;
    }
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    const long at = static_cast<long>(index) * static_cast<long>(HARMONIC_SAMPLE_SIZE);
    if (index >= 0 && std::fseek(file, at, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes)
        harmonic_sample_from_bytes(bytes, record);
    std::fclose(file);
    return record;
}

// Sums cover every value, so that dividing by summed gives a mean; the maxima are kept for the
// harmonic orders alone.
void add_to_summaries(HarmPaneState& s, const HarmonicSample& record) {
    ++s.summed;
    for (int v = 0; v < HARM_VALUE_COUNT; ++v) s.sum.values[v] += record.values[v];
    for (int n = 1; n <= HARM_ORDERS; ++n) {
        const int v = harm_order_value(n);
        if (record.values[v] > s.maximum.values[v]) s.maximum.values[v] = record.values[v];
    }
}

void append_row_and_follow(HarmPaneState& s) {
    HWND list = ui_find_control(HP_LIST);
    if (s.table_mode == 1) {
        harm_pane_fill_results_list();
    } else {
        ++s.row_counter;
        // Refers to the record by index, so it must already have been pushed onto records.
        harm_pane_rows().append_run_record(s.records.size() - 1, s.row_counter);
        harm_pane_list_shown(list, true);
        if (s.results_fetched) s.row_counter = 0;
    }

    HWND bar = ui_find_control(HR_RECORD_SCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    info.nMin = 0;
    info.nMax = s.record_count() - 1;
    // Follows the newest record when the scroll position is near the end. With nMax 100 the
    // threshold is 94: position 95 jumps to 100, while 90 stays where the user left it.
    const double follow_from = info.nMax - FOLLOW_MARGIN * info.nMax - 1;
    if (info.nPos >= follow_from) info.nPos = info.nMax;
    // During a run a comment can be added only while an older record is selected; once the results
    // are fetched, at any position.
    EnableWindow(ui_find_control(HP_COMMENT), s.results_fetched || info.nPos != info.nMax ? TRUE : FALSE);
    info.fMask = SIF_RANGE | SIF_POS;
    SetScrollInfo(bar, SB_CTL, &info, FALSE);

    SCROLLINFO vertical{};
    vertical.cbSize = sizeof vertical;
    vertical.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &vertical);
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    // Scrolls to the new row only if the view is already near the bottom. With nMax 99 and a page
    // of 20, positions from 58 on follow.
    if (rows > 0 && vertical.nPos >= vertical.nMax - 2 * static_cast<int>(vertical.nPage) - 1)
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
}

// The thread is told to stop and joined within its bound; false when it did not end in time.
bool join_thread(HWND window) {
    HarmPaneThreadStart& t = g_harm_pane_thread;
    // The flag must fall before the wait, as the thread's poll loop ends on nothing else.
    t.run = false;
    const bool ended = WaitForSingleObject(t.thread, JOIN_BOUND_MS) == WAIT_OBJECT_0;
    if (!ended) {
        comms_log_write("*****     Measurement thread did not stop in time     *****\n");
        MessageBoxA(window,
                    "The instrument did not finish the measurement in time. The measurement has been stopped and "
                    "the data taken so far are kept.",
                    "Caldrix", MB_OK | MB_ICONWARNING);
    }
    // Closing the handle does not end a thread that is still running. Clearing it makes a second
    // harm_pane_end_of_run return at once.
    CloseHandle(t.thread);
    t.thread = nullptr;
    return ended;
}

void download_results(HWND window) {
    HarmPaneState& s = g_harm_pane;
    send(kDc4Command);
    send("IEC61000?\n");
    comms_set_timeout(DOWNLOAD_TIMEOUT_MS, link());
    for (int row = 0; row < HARM_ORDERS; ++row) {
        double v[RESULT_VALUES] = {};
        if (comms_read_values(v, RESULT_VALUES, link(), 1) == RESULT_VALUES) {
            s.results[row] = HarmOrderResult{v[0], v[1], v[2], v[3]};
            continue;
        }
        if (MessageBoxA(window, "Error Fetching results", "Caldrix", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) break;
        send(kDc4Command);
        send("IEC61000?\n");
        // The loop's increment turns this into 0, so a retry reads the whole table again to match
        // the query just sent. Cancel leaves the rows read so far.
        row = -1;
    }
}

} // namespace

DWORD WINAPI harm_pane_thread(LPVOID parameter) {
    auto* start = static_cast<HarmPaneThreadStart*>(parameter);
    if (!g_analyser_link.connected) return 0;
    if (comms_open_close(LINK_OPEN, link()) != 0) return static_cast<DWORD>(-1);
    send(kDc4Command);
    // START is sent only once data has been reported. The stop sequence and the closing of the
    // link follow in either case.
    if (wait_for_data(start)) {
        send(kDc4Command);
        Sleep(10);
        send("START\n");
        while (start->run) harm_pane_read_sample(start);
    }
    stop_sequence();
    comms_open_close(LINK_CLOSE, link());
    return 0;
}

int harm_pane_read_sample(HarmPaneThreadStart* start) {
    static HarmonicSample sample;
    send("FLUCTU,CURRENT?\n");
    if (comms_read_values(sample.values, SAMPLE_VALUES, link(), 1) != SAMPLE_VALUES) {
        Sleep(FAILED_POLL_PAUSE_MS);
        return 0;
    }
    sample.time_ms = local_time_of_day_ms();
    auto copy = std::make_unique<HarmonicSample>(sample);
    // The window owns the copy once the post succeeds; if it fails, the unique_ptr still frees it.
    if (PostMessageA(start->pane, WM_COMMAND, HARM_PANE_NEW_SAMPLE, reinterpret_cast<LPARAM>(copy.get())))
        copy.release();
    return 0;
}

void harm_pane_new_sample(HWND window, LPARAM lparam) {
    // Takes over the copy the thread released, so it is freed on every way out.
    std::unique_ptr<HarmonicSample> sample(reinterpret_cast<HarmonicSample*>(lparam));
    if (!sample) return;
    HarmPaneState& s = g_harm_pane;
    if (s.first_time == 0) s.first_time = sample->time_ms;
    const int index = append_to_results_file(window, *sample);
    if (index >= 0) {
        g_harm_pane_thread.last_index = index;
        ++g_harm_pane_thread.records_written;
    }
    PostMessageA(window, WM_COMMAND, HARM_PANE_READ_BACK, 0);
}

void harm_pane_read_back(HWND window) {
    HarmPaneState& s = g_harm_pane;
    if (s.records.empty()) s.row_counter = 0;
    const HarmonicSample record = read_record(window, g_harm_pane_thread.last_index);
    s.latest = record;
    const std::uint64_t elapsed = record.time_ms - s.first_time;
    DateTime shown{};
    ms_to_datetime(&shown, &elapsed, false);
    harm_pane_show_elapsed(shown);
    s.records.push_back(record);
    // Must come before the excursions, whose limit power is the mean including this record.
    add_to_summaries(s, record);
    if (s.setup.cls == HARM_CLASS_A)
        harm_pane_update_excursions(s.excursions, record, harm_pane_limit_power(s.sum, s.summed));
    append_row_and_follow(s);
    if (!g_harm_ranges.harmonic_range_set) harm_pane_set_x_range();
    if (!g_harm_ranges.amplitude_range_set) harm_pane_scale_y();
    SendMessageA(ui_harmonics_results_window(), WM_COMMAND, HARM_PANE_READ_BACK, 0);
}

void harm_pane_end_of_run(HWND window) {
    HarmPaneState& s = g_harm_pane;
    if (!g_harm_pane_thread.thread) return;
    const bool joined = join_thread(window);
    pane_menu_bar_items(true, {MENU_IMPORT_EXPORT, MENU_FLICKER, MENU_HARMONICS});
    EnableWindow(ui_find_control(HP_SETUP), TRUE);
    EnableWindow(ui_find_control(HP_START), TRUE);
    // A thread that did not stop still holds the link; its results are not asked for then.
    if (joined) {
        comms_open_close(LINK_OPEN, link());
        download_results(window);
    }
    s.results_fetched = true;
    if (s.view != HPV_REAL_TIME) {
        s.table_mode = 1;
        s.graph_mode = HPG_RESULTS;
        HWND combo = ui_find_control(HP_VIEW_COMBO);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Results"));
        // These positions match HPG_RESULTS (3) for the graph and table_mode 1 for the table.
        SendMessageA(combo, CB_SETCURSEL, s.view == HPV_GRAPH ? 3 : 1, 0);
    }
    // Combines the downloaded statuses, so it has to follow download_results.
    s.verdict_word = harm_pane_verdict_word();
    harm_pane_refresh_view();
    ui_show_harmonics_view(true);
    EnableWindow(ui_find_control(HR_RECORD_SCROLL), TRUE);
    if (joined) comms_open_close(LINK_CLOSE, link());
}

// With a mean of 95 W the band is 85.5 to 104.5 W, so a rating of 100 W is returned in its place;
// with a mean of 90 W it ends at 99 W and 90 is kept. A count of 0 gives a mean of 0.
double harm_pane_limit_power(const HarmonicSample& sum, int count) {
    double power = count > 0 ? sum.values[HV_ACTIVE_POWER] / count : 0.0;
    const std::optional<double> rated = rating_number(fixed_text(g_eut_details.rated_power), "W");
    if (rated && *rated >= RATED_POWER_LOW * power && *rated <= RATED_POWER_HIGH * power) power = *rated;
    return power;
}

// accumulated holds finished excursions, total also the one under way. Above from 1000 to 3000 ms
// gives 2000; above again from 5000, a sample at 5500 makes total 2500. An order with limit 0
// counts as not above, which also closes an open excursion.
void harm_pane_update_excursions(HarmExcursion* rows, const HarmonicSample& sample, double power) {
    const std::uint64_t t = sample.time_ms;
    for (int n = 1; n <= HARM_ORDERS; ++n) {
        HarmExcursion& row = rows[n - 1];
        const double limit =
            harm_current_limit(n, HARM_CLASS_A, sample.values[HV_CURRENT_RMS], 0.0, 0.0, power, false);
        if (limit != 0.0 && sample.values[harm_order_value(n)] > EXCURSION_FACTOR * limit) {
            if (!row.above) {
                row.above = 1;
                row.start = t;
            }
            row.total = row.accumulated + (t - row.start);
        } else {
            if (row.above) {
                row.above = 0;
                row.accumulated += t - row.start;
            }
            row.total = row.accumulated;
        }
    }
}

// Bit 0 is set from the start and each status is cut to an integer and ORed in: statuses 2 and 4
// give 7.
std::uint32_t harm_pane_verdict_word() {
    std::uint32_t word = 1;
    for (const HarmOrderResult& r : g_harm_pane.results) word |= static_cast<std::uint32_t>(static_cast<int>(r.status));
    return word;
}

// Root of the summed squares of the ten odd-order limits from 21 to 39. If each were 0.1 the
// result would be about 0.316.
double harm_pane_pohc_limit() {
    double sum = 0.0;
    for (int n = 21; n <= 39; n += 2) {
        const double l = g_harm_pane.limit.values[harm_order_value(n)];
        sum += l * l;
    }
    return std::sqrt(sum);
}
