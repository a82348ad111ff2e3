// The live reads of a flicker run: the status check for a finished Pst period, one reading and
// one block of time bins per phase, handed to the test window; two failures in a row end the run.
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/dates.h"
#include "comms/comms.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int PST_CHANGE = 0x40;

FlickerResultRecord g_reader_readings[FLICKER_PHASES];
int g_reader_value_counts[FLICKER_PHASES];
FlickerTimeBins g_reader_bins[FLICKER_PHASES];
int g_reader_bins_counts[FLICKER_PHASES];

// The hand-over: a ring of generations, so the blocks of a post stay valid while the window is
// still behind by a few posts (it copies what it keeps).
struct HandOver {
    std::unique_ptr<FlickerTimeBins> bins[FLICKER_PHASES];
    std::unique_ptr<FlickerResultRecord> readings[FLICKER_PHASES];
    FlickerTimeBins* bins_array[FLICKER_PHASES] = {};
    FlickerResultRecord* readings_array[FLICKER_PHASES] = {};
};
constexpr int HAND_OVER_GENERATIONS = 64;
HandOver g_hand_over[HAND_OVER_GENERATIONS];
int g_hand_over_next = 0;

const char* readings_query(int phases) {
    switch (phases) {
    case 3: return "FLICKER,PHASE1?;FLICKER,PHASE2?;FLICKER,PHASE3?\n";
    case 2: return "FLICKER,PHASE1?;FLICKER,PHASE2?\n";
    default: return "FLICKER?\n";
    }
}

const char* bins_query(int phases) {
    switch (phases) {
    case 3: return "FLICKER,PHASE1,TBINS?;FLICKER,PHASE2,TBINS?;FLICKER,PHASE3,TBINS?\n";
    case 2: return "FLICKER,PHASE1,TBINS?;FLICKER,PHASE2,TBINS?\n";
    default: return "FLICKER,TBINS?\n";
    }
}

void post(HWND window, int command, const void* data) {
    PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(data));
}

int recover(FlickerMeasureControl* c, const char* line) {
    comms_log_write(line);
    c->failed = true;
    comms_drain(&g_analyser_link, 10);
    comms_send(kDc4Command, &g_analyser_link);
    Sleep(20);
    return 0;
}

int give_up(FlickerMeasureControl* c, const char* line, int code) {
    c->running = false;
    if (line) comms_log_write(line);
    return code;
}

} // namespace

bool flicker_dav_check() {
    comms_send("dav?\n", &g_analyser_link);
    char reply[32] = {};
    comms_read_line(reply, sizeof reply, &g_analyser_link);
    if ((std::atoi(reply) & PST_CHANGE) == 0) return false;
    comms_log_write("pst change detected\n");
    return true;
}

int flicker_read_live(FlickerMeasureControl* c) {
    const int phases = flicker_phase_count(g_test_kind);
    if (!c->failed && !g_flicker_pst_change) g_flicker_pst_change = flicker_dav_check();
    comms_send(readings_query(phases), &g_analyser_link);
    double values[FLICKER_BIN_COUNT];
    for (int p = 0; p < phases; ++p) {
        const int n = comms_read_values(values, FLICKER_VALUE_COUNT, &g_analyser_link, 1);
        g_reader_value_counts[p] = n > 0 ? n : 0;
        for (int i = 0; i < g_reader_value_counts[p] && i < FLICKER_VALUE_COUNT; ++i)
            g_reader_readings[p].set_value(i, values[i]);
    }
    const auto stamp = static_cast<std::int64_t>(local_time_stamp_ms());
    for (int p = 0; p < phases; ++p) g_reader_readings[p].time_ms = stamp;
    bool readings_ok = true;
    for (int p = 0; p < phases; ++p) readings_ok = readings_ok && g_reader_value_counts[p] == FLICKER_VALUE_COUNT;
    for (int p = 0; p < phases; ++p) g_reader_bins_counts[p] = -1;
    bool bins_ok = false;
    if (readings_ok) {
        comms_send(bins_query(phases), &g_analyser_link);
        bins_ok = true;
        for (int p = 0; p < phases; ++p) {
            const int n = comms_read_values(g_reader_bins[p].values, FLICKER_BIN_COUNT, &g_analyser_link, 0);
            g_reader_bins_counts[p] = n > 0 ? n : 0;
            bins_ok = bins_ok && g_reader_bins_counts[p] == FLICKER_BIN_COUNT;
        }
    }
    if (readings_ok && bins_ok) {
        HandOver& h = g_hand_over[g_hand_over_next];
        g_hand_over_next = (g_hand_over_next + 1) % HAND_OVER_GENERATIONS;
        for (int p = 0; p < phases; ++p) {
            h.bins[p] = std::make_unique<FlickerTimeBins>(g_reader_bins[p]);
            h.readings[p] = std::make_unique<FlickerResultRecord>(g_reader_readings[p]);
            h.bins_array[p] = h.bins[p].get();
            h.readings_array[p] = h.readings[p].get();
        }
        if (phases == 1) {
            post(c->window, CMD_FLICKER_BINS_1PH, h.bins_array[0]);
            post(c->window, CMD_SAMPLE_1PH, h.readings_array[0]);
        } else {
            post(c->window, phases == 3 ? CMD_FLICKER_BINS_3PH : CMD_FLICKER_BINS_2PH, h.bins_array);
            post(c->window, phases == 3 ? CMD_SAMPLES_3PH : CMD_FLICKER_READINGS_2PH, h.readings_array);
        }
        c->failed = false;
        return 0;
    }
    const bool second = c->failed;
    auto any = [&](const int* counts, auto test) {
        for (int p = 0; p < phases; ++p)
            if (test(counts[p])) return true;
        return false;
    };
    if (any(g_reader_value_counts, [](int n) { return n == 0; }))
        return second ? give_up(c, nullptr, -3) : recover(c, "Flicker read failure\n");
    if (any(g_reader_value_counts, [](int n) { return n != FLICKER_VALUE_COUNT; }))
        return second ? give_up(c, "PartialRead - flicker\n", -4) : recover(c, "Flicker partial read failure\n");
    if (any(g_reader_bins_counts, [](int n) { return n == 0; }))
        return second ? give_up(c, "TimeOut - bins\n", -2) : recover(c, "Bins read failure\n");
    return second ? give_up(c, "PartialRead - bins\n", -1) : recover(c, "bins partial read failure\n");
}
