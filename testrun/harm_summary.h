// Summary quantities of a harmonics test: THC, PWHC, POHC and THD of a record, of a test's
// records and of every test of a series; the reference current; the crest-factor check; the
// load check. Pure functions over HarmTestRecord; the walking ones read stored tests.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "testrun/harm_test_record.h"

// Reads stored test n into g_harm_loaded_test (the cache files' loader); true when a file was
// read. The cache files install it; until then stored tests cannot be walked. Gives the loader it
// replaces.
using HarmStoredTestLoader = bool (*)(int n);
HarmStoredTestLoader harm_set_stored_test_loader(HarmStoredTestLoader loader);
bool harm_stored_tests_readable();
// Brings stored test n into g_harm_loaded_test through the installed loader, or into the thread's
// own buffer while it has one.
bool harm_load_stored_test(int n);

// What a report reads of the series besides the cache files, taken on the window's thread as
// the export starts: the window may step between tests while the report is written.
struct HarmSeriesSnapshot {
    int test_count = 0;
    int shown_index = 0;    // the current test index then: the test its loads return to
    int loaded_number = 0;  // the test `loaded` is, 0 when it stands for no cache file
    HarmTestRecord loaded;  // shares the loaded test's records, so a day-long test is not read again
};
// The cache files install what takes the loaded test into a snapshot; until then a snapshot holds
// the counts alone.
using HarmSeriesSnapshotTaker = void (*)(HarmSeriesSnapshot& out);
void harm_set_series_snapshot_taker(HarmSeriesSnapshotTaker taker);
// Only on the thread that steps between tests (the window's).
std::shared_ptr<const HarmSeriesSnapshot> harm_take_series_snapshot();

// A report on a thread of its own reads stored tests into a buffer of its own: while one of these
// lives on a thread, the stored-test walks and loads of that thread neither replace the loaded
// test nor change the current test, so a window painting them is left alone, and they read the
// series as its snapshot holds it.
using HarmPrivateTestReader = bool (*)(int n, HarmTestRecord& out);
// Gives the reader it replaces.
HarmPrivateTestReader harm_set_private_test_reader(HarmPrivateTestReader reader);
class HarmPrivateTests {
public:
    // Without a snapshot one is taken now, on this thread.
    explicit HarmPrivateTests(std::shared_ptr<const HarmSeriesSnapshot> series = nullptr);
    ~HarmPrivateTests();
    HarmPrivateTests(const HarmPrivateTests&) = delete;
    HarmPrivateTests& operator=(const HarmPrivateTests&) = delete;
    // Test n, read unless it is the one held.
    const HarmTestRecord& load(int n);
    const HarmSeriesSnapshot& series() const { return *series_; }
    HarmTestRecord test;
    int held = 0;
    // The summaries of the series, gathered once per phase for as long as this lives.
    struct Figures;
    Figures* figures();

private:
    HarmPrivateTests* outer_;
    std::shared_ptr<const HarmSeriesSnapshot> series_;
    std::unique_ptr<Figures> figures_;
};
// The current test index, or on a thread with its own buffer the one its snapshot holds.
int harm_shown_test_index();
// The buffer this thread's loads fill: its own while it has one, else g_harm_loaded_test.
HarmTestRecord& harm_stored_test_buffer();

// Phase count the records of the current kind are stored with.
int harm_record_phase_count();

// Reference current of phase p: the mean rms current, or the specified Amps under Mode 2 when
// within 10 % of it or when the IEC 60974 override is ticked. The verdict, the windows' limits and
// every report take it from here.
double harm_reference_current(const HarmTestRecord& test, int phase);
// The same of a phase's sum record and its count (a live view's sums so far).
double harm_reference_current_of(const HarmonicSample& sum, int count);
// The IEC 61000-3-12 limit of a phase's THC or PWHC (IEC312_SEL_THC, IEC312_SEL_PWHC): the set
// table's percentage of the phase's reference current; 0 without a table row.
double harm_3_12_phase_limit(const HarmTestRecord& test, int phase, int selector);

// One measurement record.
double harm_thc_of_record(const HarmonicSample& r, double iref);
double harm_pwhc_of_record(const HarmonicSample& r, double iref);
double harm_thd_percent(const HarmonicSample& r);
// A test's current THD of a phase, as the window and every report give it: the analyser's
// end-of-test value (whole where harm_take_whole_thds found it), or for a test it gave none of
// (a run it could not end, an older file) the THD of the phase's last record.
double harm_test_thd(const HarmTestRecord& test, int phase);
// After the end-of-test download: each phase's THD reply that is its last record's THD rounded to
// the reply's five digits takes that THD whole; a reply that says otherwise stands.
void harm_take_whole_thds(HarmTestRecord& test);
// A THD as every view and report gives it: fixed notation with three decimals, then "%", in the
// stream's number format; the stream's notation and precision are left as they were.
void harm_write_thd(std::ostream& out, double percent);
// The same for the windows, in the classic number format.
std::string harm_thd_text(double percent);
// The same as a workbook's number format ("0.000%"), for a cell that takes the written THD as a
// percentage: without it the cell shows the two decimals any typed percentage gets.
const char* harm_thd_number_format();
double harm_pohc_of_record(const HarmonicSample& r);
// Element index of a test's record list; 0 past the list.
double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref);
double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref);
double harm_pohc_of_record_at(const HarmTestRecord& test, int index);
double harm_thd_ratio_at(const HarmTestRecord& test, int index);

// Phase p over one test. The three on g_current_test keep running figures per thread, folding in
// only records taken in since the last call; a test cleared or loaded in its place starts afresh.
double harm_mean_thc_current(int phase);
double harm_mean_pwhc_current(int phase);
double harm_max_pohc_current(int phase);
double harm_mean_thc_of(const HarmTestRecord& test, int phase);
double harm_mean_pwhc_of(const HarmTestRecord& test, int phase);
// Over stored test n; -1 when n is outside 1..g_harm_test_count.
double harm_max_thc_of_test(int n, int phase);
double harm_mean_thc_of_test(int n, int phase);
double harm_max_pwhc_of_test(int n, int phase);
double harm_mean_pwhc_of_test(int n, int phase);
double harm_max_pohc_of_test(int n, int phase);
double harm_mean_pohc_of_test(int n, int phase);
double harm_pohc_limit_of_test(int n, int phase);
// POHC limit of a limit record: root sum of squares of its orders 21, 23 .. 39.
double harm_pohc_limit_of(const HarmonicSample& limit);

// Over every test of the series.
double harm_mean_thc_all_tests(int phase);
double harm_max_thd_all_tests(int phase);
// Sums of the 47 values over the records inside each test's averaging limit; returns the count.
int harm_average_spectrum_all(HarmonicSample& out, int phase);
void harm_max_spectrum_all(HarmonicSample& out, int phase, double* power_factor_out);

double harm_min_record_value(const HarmTestRecord& test, int first, int last, int value);
double harm_phase_summary_mean(const HarmTestRecord& test, int phase);
bool harm_crest_factor_ok(double crest_factor);
// A record shows a real load when no harmonic exceeds its fundamental, or when overridden.
bool harm_dut_detected(const HarmonicSample& r, bool override_set);
