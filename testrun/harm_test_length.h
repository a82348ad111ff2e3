// How long a harmonics test measured, from its records' time stamps, against the time it was set
// to run: a timed test stopped before its time is judged on what it measured and never passes.
#pragma once

#include <cstdint>
#include <ostream>

#include "testrun/harm_test_record.h"

class HarmPrivateTests;

// The time a timed test is set to run, every part of a multi-part test together; 0 when untimed.
std::uint64_t harm_set_length_ms();
// The time the records cover: their windows from the first to the last, each as long as the
// windows' mean spacing. 0 with fewer than two windows or with stamps that run backwards.
std::uint64_t harm_measured_length_ms(const HarmTestRecord& test);
// The one length of a test, which its graph, the elapsed time, the reports and a file opened again
// all give: the length its records measured, or the set time for a finished timed test that ran
// it, its records within 1 % of it.
std::uint64_t harm_test_length_ms(const HarmTestRecord& test);
// The length measured up to the end of window `window` (0 the first), which the graph gives at
// that data point: at the last window the test's length, never above it. 0 where the test's
// records cannot tell a length.
std::uint64_t harm_length_through_ms(const HarmTestRecord& test, int window);
// A finished timed test whose records fall short of its time by more than the analyser's start
// takes. The live test is not judged so while a run measures it or before it measured anything.
bool harm_test_ended_early(const HarmTestRecord& test);
// A length as "48.975 s", "2 min 8.500 s" or "1 h 0 min 5.000 s", in the stream's number format;
// the stream's notation and precision are left as they were.
void harm_write_length(std::ostream& out, std::uint64_t ms);
// The set duration as the reports give it, in fixed notation with one decimal: "1.0 minute",
// "2.5 minutes " (with its blank), or "30.0 minutes (3 parts, 10.0 minutes each)".
void harm_write_set_duration(std::ostream& out);
// The set duration and, when tests of the series stopped early, the length they measured:
// "1.0 minute; stopped early after 48.975 s" for a single test, "...; test 3 stopped early after
// 0.412 s", "...; 2 tests stopped early, the shortest after 0.412 s". The tests are read into
// `stored`; the stream's notation and precision are left as they were.
void harm_write_test_duration(std::ostream& out, HarmPrivateTests& stored, int tests);
