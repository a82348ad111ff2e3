// The inrush measurement thread: polls the analyser's flicker values every 200 ms while the
// switching test measures and hands each poll to the inrush window as a sample message. It
// talks only to the analyser link and posts; it never touches a window or a test record.
#include <cmath>
#include <cstdio>
#include <string>

#include "comms/comms.h"
#include "comms/source_settings.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "testrun/flicker_records.h"
#include "wizard/test_kinds.h"

namespace {

constexpr DWORD POLL_PAUSE_MS = 200;
constexpr int DRAIN_MS = 100;
constexpr unsigned REPLY_TIMEOUT_MS = 1000;
constexpr int START_REPEATS = 3;
// A posted poll stays readable this many polls on: the window takes each well within one, and a
// late one is never read from freed memory.
constexpr int POLL_RING = 16;

struct PollRecords {
    FlickerResultRecord records[INRUSH_PHASES];
    const FlickerResultRecord* table[INRUSH_PHASES] = {};
};
constinit PollRecords g_ring[POLL_RING];
int g_ring_next = 0;

// Bounds of a plausible reading; anything outside is a garbled reply.
struct ValueBound {
    double low;
    double high;
};
constexpr ValueBound VALUE_BOUNDS[FLICKER_VALUE_COUNT] = {
    {0.0, 1000.0},     // frequency, Hz
    {0.0, 100000.0},   // Vrms
    {0.0, 1e6},        // Pinst
    {0.0, 1e6},        // Pinst max
    {0.0, 1e6},        // PST0
    {0.0, 1e6},        // PST
    {0.0, 1e6},        // PLT
    {-100.0, 100.0},   // d, percent
    {-100.0, 100.0},   // dmax, percent
    {-100.0, 100.0},   // dc, percent
    {0.0, 86400.0},    // Tmax, seconds
};

void send(const char* command) { comms_send(command, &g_analyser_link); }

bool phased(int kind) { return inrush_phase_count(kind) > 1; }

// Reads one reply into the record; false when it is short, garbled or out of range, with the
// reason in `why`.
bool read_record(FlickerResultRecord& record, std::string& why) {
    double values[FLICKER_VALUE_COUNT + 1] = {};
    const int count = comms_read_values(values, FLICKER_VALUE_COUNT, &g_analyser_link, 1);
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) record.set_value(i, values[i]);
    if (count != FLICKER_VALUE_COUNT) {
        why = "the reply held " + std::to_string(count < 0 ? 0 : count) + " of 11 values";
        return false;
    }
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) {
        if (!std::isfinite(values[i]) || values[i] < VALUE_BOUNDS[i].low || values[i] > VALUE_BOUNDS[i].high) {
            why = "value " + std::to_string(i + 1) + " is out of range";
            return false;
        }
    }
    return true;
}

void refuse(const std::string& why) {
    comms_log_write(("Inrush poll refused: " + why + "\n").c_str());
    MessageBoxA(nullptr, "Error getting Inrush data", "Error", MB_OK | MB_ICONERROR);
}

} // namespace

int inrush_fetch(InrushRun* run) {
    const int phases = inrush_phase_count(g_test_kind);
    const bool enforced = !(g_simulation_mode && !g_analyser_link.connected);
    PollRecords& poll = g_ring[g_ring_next];
    g_ring_next = (g_ring_next + 1) % POLL_RING;
    if (phases == 1) {
        send("FLICKER?\n");
    } else {
        for (int p = 1; p <= phases; ++p) send(("FLICKER,PHASE" + std::to_string(p) + "?\n").c_str());
    }
    std::string why;
    bool good = true;
    for (int p = 0; p < phases; ++p) {
        if (!read_record(poll.records[p], why)) {
            good = false;
            break;  // the replies after a bad one are drained by the closing resynchronisation
        }
    }
    if (!good && enforced) {
        refuse(why);
        return 1;
    }
    if (phases == 1) {
        PostMessageA(run->window, WM_COMMAND, INRUSH_MSG_ONE_PHASE, reinterpret_cast<LPARAM>(&poll.records[0]));
        return 0;
    }
    for (int p = 0; p < INRUSH_PHASES; ++p) poll.table[p] = p < phases ? &poll.records[p] : nullptr;
    PostMessageA(run->window, WM_COMMAND, inrush_sample_message(g_test_kind), reinterpret_cast<LPARAM>(poll.table));
    return 0;
}

DWORD WINAPI inrush_thread(LPVOID parameter) {
    auto* run = static_cast<InrushRun*>(parameter);
    if (!g_analyser_link.connected && !g_simulation_mode) return 0;
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_drain(&g_analyser_link, DRAIN_MS);
    comms_set_timeout(REPLY_TIMEOUT_MS, &g_analyser_link);
    char line[64];
    std::snprintf(line, sizeof line, "***\tSTARTING INRUSH TEST %d\t***\n", static_cast<int>(g_inrush_summary.test_count));
    comms_log_write(line);
    for (int i = 0; i < START_REPEATS; ++i) send("start\n");
    Sleep(POLL_PAUSE_MS);
    const bool multi = phased(g_test_kind);
    while (run->running) {
        if (multi) send("NEWLOC\n");
        if (inrush_fetch(run) != 0) break;
        Sleep(POLL_PAUSE_MS);
    }
    run->running = false;
    if (multi) send("SUSPEND,OFF\n");
    send(kDc4Command);
    send("stop\n");
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return 0;
}
