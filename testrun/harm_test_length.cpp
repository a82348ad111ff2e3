// The length a harmonics test measured and whether a timed test ended before its time.
#include "testrun/harm_test_length.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

#include "app/float_convert.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::uint64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::uint64_t kMsPerHour = 60 * kMsPerMinute;
// What the run's timer counts and no record covers: the analyser's first window after START and
// the link's turn-round, with room for a loaded machine.
constexpr std::uint64_t kStartAllowanceMs = 2000;
// The stamps are wall-clock time and the timer counts on a steady clock: 0.1 % of the set time
// for the one to drift from the other over a long test.
constexpr std::uint64_t kClockDriftDivisor = 1000;
// A timed test that ran its time is given its set time when its records come within 1 % of it.
constexpr std::uint64_t kRanItsTimeDivisor = 100;

int part_count() {
    const MultiPartSettings& m = g_multi_part_settings;
    if (!m.multi_part) return 1;
    return m.fourth_part ? 4 : 3;
}

// The live test while a run measures it, or before it has measured anything, is short of its time
// by nature.
bool live_test_unfinished() {
    return g_harm_run_state == HARM_RUNNING || g_harm_run_state == HARM_BETWEEN_PARTS ||
           g_harm_live_test.start_time == 0;
}

// The records' windows (a window holds one record of each phase) and their first and last stamps.
struct RecordSpan {
    std::size_t windows = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

RecordSpan record_span(const HarmTestRecord& test) {
    RecordSpan span;
    const std::size_t phases = static_cast<std::size_t>(harm_phase_count(g_test_kind));
    span.windows = test.records.size() / phases;
    if (span.windows == 0) return span;
    span.first = test.records.front().time_ms;
    span.last = test.records.back().time_ms;
    return span;
}

} // namespace

std::uint64_t harm_set_length_ms() {
    const HarmonicsSettings& s = g_harmonics_settings;
    if (s.Timed <= SETTING_CLEAR) return 0;
    // In single precision and truncated, as the run's timer takes it.
    const float part_ms = s.Duration * 60.0f * 1000.0f;
    return clamp_to<std::uint64_t>(part_ms) * static_cast<std::uint64_t>(part_count());
}

std::uint64_t harm_measured_length_ms(const HarmTestRecord& test) {
    const RecordSpan span = record_span(test);
    if (span.windows < 2 || span.last <= span.first) return 0;
    // Each record measured the window before its stamp: the first one's window counts too.
    const std::uint64_t between = span.last - span.first;
    return between + between / (span.windows - 1);
}

std::uint64_t harm_test_length_ms(const HarmTestRecord& test) {
    const std::uint64_t measured = harm_measured_length_ms(test);
    const std::uint64_t set = harm_set_length_ms();
    if (set == 0 || harm_test_ended_early(test)) return measured;
    if (&test == &g_harm_live_test && live_test_unfinished()) return measured;
    const std::uint64_t tolerance = set / kRanItsTimeDivisor;
    return measured + tolerance >= set && measured <= set + tolerance ? set : measured;
}

std::uint64_t harm_length_through_ms(const HarmTestRecord& test, int window) {
    const RecordSpan span = record_span(test);
    if (span.windows < 2 || span.last <= span.first || window < 0) return 0;
    const std::uint64_t length = harm_test_length_ms(test);
    const std::size_t w = static_cast<std::size_t>(window);
    if (w >= span.windows - 1) return length;
    const std::size_t phases = test.records.size() / span.windows;
    const std::uint64_t stamp = test.records[w * phases].time_ms;
    // As the whole length does, the first window counts: each record measured the window before its stamp.
    const std::uint64_t spacing = (span.last - span.first) / (span.windows - 1);
    const std::uint64_t through = (stamp > span.first ? stamp - span.first : 0) + spacing;
    return std::min(through, length);
}

bool harm_test_ended_early(const HarmTestRecord& test) {
    const std::uint64_t set = harm_set_length_ms();
    if (set == 0) return false;
    if (&test == &g_harm_live_test && live_test_unfinished()) return false;
    const RecordSpan span = record_span(test);
    // Stamps that run backwards (a clock set back during the test) cannot tell its length.
    if (span.windows >= 2 && span.last < span.first) return false;
    return harm_measured_length_ms(test) + kStartAllowanceMs + set / kClockDriftDivisor < set;
}

void harm_write_length(std::ostream& out, std::uint64_t ms) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    const std::uint64_t hours = ms / kMsPerHour, minutes = ms % kMsPerHour / kMsPerMinute;
    const double seconds = static_cast<double>(ms % kMsPerMinute) / static_cast<double>(kMsPerSecond);
    if (hours > 0) out << hours << " h ";
    if (hours > 0 || minutes > 0) out << minutes << " min ";
    out << std::fixed << std::setprecision(3) << seconds << " s";
    out.flags(flags);
    out.precision(precision);
}

void harm_write_set_duration(std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    const double d = g_harmonics_settings.Duration;
    out << std::fixed << std::setprecision(1);
    if (g_multi_part_settings.multi_part) {
        const int parts = part_count();
        out << parts * d << " minutes (" << parts << " parts, " << d << (d == 1.0 ? " minute each)" : " minutes each)");
    } else {
        out << d << (d == 1.0 ? " minute" : " minutes ");
    }
    out.flags(flags);
    out.precision(precision);
}

void harm_write_test_duration(std::ostream& out, HarmPrivateTests& stored, int tests) {
    int stopped = 0, shortest_test = 0;
    std::uint64_t shortest = 0;
    const int held = stored.held;
    for (int n = 1; n <= tests; ++n) {
        const HarmTestRecord& test = stored.load(n);
        if (stored.held != n || !harm_test_ended_early(test)) continue;  // a test not read tells nothing
        const std::uint64_t measured = harm_test_length_ms(test);
        if (stopped++ == 0 || measured < shortest) {
            shortest = measured;
            shortest_test = n;
        }
    }
    if (held > 0) stored.load(held);  // the report goes on with the test it held
    std::ostringstream set;
    set.imbue(out.getloc());
    harm_write_set_duration(set);
    std::string text = set.str();
    if (stopped == 0) {
        out << text;
        return;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "; ";
    if (tests == 1) out << "stopped early after ";
    else if (stopped == 1) out << "test " << shortest_test << " stopped early after ";
    else out << stopped << " tests stopped early, the shortest after ";
    harm_write_length(out, shortest);
}
