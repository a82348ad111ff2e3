// The demo road of a harmonics run: Start checks the remembered test file for a stored test,
// and the measurement thread replays that test's windows into the live test.
#include "testrun/harm_demo.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/demo_test_file.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// A stop is noticed within one pause.
constexpr DWORD REPLAY_PAUSE_MS = 10;

// What the thread read, and the windows the window thread copied out for it.
struct DemoReplayHandover {
    bool read_ok = false;
    DemoHarmonicsRead read;
    int phase_count = 0;
    HarmRecordStore records;  // phase_count records per window, as stored
};

bool source_fits(int phases) {
    return g_sim_source_phase_count == phases && harm_record_at(g_sim_source_test, phases, 0, 0).has_value();
}

void post_window(HarmMeasureControl* control, std::uint32_t run, const HarmRecordStore& records, std::size_t first,
                 int phases) {
    auto post = std::make_unique<HarmWindowPost>();
    post->run = run;
    post->phases = phases;
    const std::uint64_t stamp = local_time_stamp_ms() + static_cast<std::uint64_t>(g_harm_part_time_offset);
    for (int p = 0; p < phases; ++p) {
        post->records[p] = records[first + static_cast<std::size_t>(p)];
        post->records[p].time_ms = stamp;
        post->records[p].test_number = 0;
        post->records[p].reserved = 0;
    }
    const int command = phases == 3 ? CMD_SAMPLES_3PH : CMD_SAMPLE_1PH;
    if (PostMessageA(control->window, WM_COMMAND, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(post.get())))
        post.release();
}

bool wait_until(HarmMeasureControl* control, std::uint32_t run, std::uint64_t begun, std::uint64_t due) {
    while (harm_run_goes_on(*control, run) && test_clock_ms() - begun < due) Sleep(REPLAY_PAUSE_MS);
    return harm_run_goes_on(*control, run);
}

// The analyser road's time bookkeeping: parts after the first go on from the end of the last.
void start_part_clock() {
    const bool multi_part = g_multi_part_settings.multi_part != 0;
    if (multi_part) g_harm_part_time_offset -= static_cast<std::int64_t>(test_clock_ms());
    if (!multi_part || g_harm_part == 1) g_harm_part_time_offset = 0;
}

} // namespace

std::vector<std::uint64_t> harm_demo_due_times(const std::vector<std::uint64_t>& stamps) {
    std::vector<std::uint64_t> due;
    due.reserve(stamps.size());
    for (std::size_t w = 0; w < stamps.size(); ++w) {
        const std::uint64_t previous = w == 0 ? 0 : due.back();
        const std::uint64_t gap = w > 0 && stamps[w] > stamps[w - 1] ? stamps[w] - stamps[w - 1] : 0;
        due.push_back(previous + std::min(gap, HARM_DEMO_LONGEST_GAP_MS));
    }
    return due;
}

bool harm_demo_start_allowed(HWND window) {
    testfile_read_harmonics_test(1);
    // A stored test of another phase count has no windows for this test kind either.
    if (source_fits(harm_phase_count(g_test_kind))) return true;
    MessageBoxA(window, "The loaded test has no Harmonics data to simulate from", "No Data", MB_OK);
    return false;
}

void harm_demo_take_source(LPARAM lparam) {
    auto* handover = reinterpret_cast<DemoReplayHandover*>(lparam);
    if (!handover) return;
    if (handover->read_ok) demo_harmonics_take(handover->read);
    const int phases = harm_phase_count(g_test_kind);
    if (!source_fits(phases)) return;
    handover->phase_count = phases;
    // The store is compact; the thread reads its own copy, window by window.
    handover->records = g_sim_source_test.records;
}

DWORD harm_demo_replay(HarmMeasureControl* control) {
    const std::uint32_t run = control->run;
    // The file is read here, off the window's thread; the window takes the result over.
    DemoReplayHandover source;
    source.read_ok = demo_harmonics_read(g_harm_current_test_index, true, source.read);
    SendMessageA(control->window, WM_COMMAND, CMD_DEMO_SOURCE, reinterpret_cast<LPARAM>(&source));
    start_part_clock();
    if (control->timer_entry == 0) harm_register_run_timer(control);
    const std::size_t phases = static_cast<std::size_t>(source.phase_count);
    std::vector<std::uint64_t> stamps;
    for (std::size_t w = 0; phases && w < source.records.size() / phases; ++w)
        stamps.push_back(source.records[w * phases].time_ms);
    const std::vector<std::uint64_t> due = harm_demo_due_times(stamps);
    const std::uint64_t begun = test_clock_ms();
    for (std::size_t w = 0; w < due.size(); ++w) {
        if (!wait_until(control, run, begun, due[w])) break;
        post_window(control, run, source.records, w * phases, source.phase_count);
    }
    // The stored test is over; the run ends as any run does, by Stop or by its timer.
    while (harm_run_goes_on(*control, run)) Sleep(REPLAY_PAUSE_MS);
    return 0;
}
