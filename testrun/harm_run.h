// What other rooms use of a harmonics run in the wizard test window: its state, its steps and
// the files it keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/winapi.h"
#include "testrun/harm_test_record.h"

// Commands of the wizard test window that workers, timers and other windows send or post.
inline constexpr int CMD_RUN_ENDED = 1036;
inline constexpr int CMD_REFRESH = 1043;
inline constexpr int CMD_ELAPSED_TICK = 1046;
inline constexpr int CMD_SAMPLE_1PH = 1068;
inline constexpr int CMD_RUN_TIME_UP = 1069;
inline constexpr int CMD_SAMPLES_3PH = 1150;
// The measurement thread's word that the analyser stopped answering.
inline constexpr int CMD_DEVICE_LOST = 1071;
// A window of the run came in without a supply: the engineer is told once, after the intake.
inline constexpr int CMD_SUPPLY_LOST = 1074;
// Windows in a row without a complete block before the run is ended as lost.
inline constexpr int HARM_SILENT_WINDOW_LIMIT = 10;

// Controls of the harmonics family (and shared ones) that several steps touch.
enum TestWindowControl : int {
    ID_PRINT_SCREEN = 17600,
    ID_STATUS_LINE = 17602,
    ID_SOURCE_STATUS = 17604,
    ID_SHUTDOWN_SOURCE = 17605,
    ID_HARM_START = 17607,
    ID_HARM_CLEAR = 17608,
    ID_HARM_WFA = 17609,
    ID_VIEW_DATA = 17611,
    ID_VIEW_GRAPH = 17612,
    ID_VIEW_TABLE = 17613,
    ID_VIEW_MODE = 17615,
    ID_PHASE_LABEL = 17616,
    ID_PHASE_PREVIOUS = 17617,
    ID_PHASE_NEXT = 17618,
    ID_HARM_EXPORT = 17620,
    ID_NOTE = 17621,
    ID_REPLAY = 17622,
    ID_TIME_LEFT_CAPTION = 17623,
    ID_TIME_LEFT = 17624,
    ID_ELAPSED = 17625,
    ID_TEST_COUNT = 17627,
    ID_TEST_PREVIOUS = 17629,
    ID_TEST_NEXT = 17630,
    ID_HARM_TABLE = 17631,
    ID_FLICKER_START = 17634,
    ID_FLICKER_PHASE_LABEL = 17642,
    ID_FLICKER_EXPORT = 17646,
    ID_FLICKER_TABLE = 17653,
    ID_FLICKER_RESULTS = 17654,
    ID_HARM_RECORD_SCROLL = 17713,
    ID_HARM_TIME_SCROLL = 17714,
    ID_HARM_COMMENT_MARKER = 17715,
    ID_PST_LEFT = 17716,
    ID_PST_RIGHT = 17717,
};

enum HarmRunState : int {
    HARM_IDLE = 0,
    HARM_RUNNING = 1,
    HARM_TESTS_DONE = 2,
    HARM_BETWEEN_PARTS = 3,
};

// The measurement thread's control block; the window fills it before the thread starts.
struct HarmMeasureControl {
    HWND parent = nullptr;
    HWND window = nullptr;
    HANDLE thread = nullptr;
    std::atomic<bool> running{false};
    std::atomic<std::int32_t> timer_entry{0};
    // The run the window takes readings of. Each start numbers a new one and every reading
    // carries its run's number, so what a run posts after it ended never counts for a later one.
    std::atomic<std::uint32_t> run{0};
};

// The thread of `run` measures while the window runs that run and no later one.
inline bool harm_run_goes_on(const HarmMeasureControl& control, std::uint32_t run) {
    return control.running && control.run == run;
}

// The shown harmonics view: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;
extern bool g_harm_results_final;
extern bool g_test_exported;
extern int g_harm_run_state;
extern int g_harm_start_retries;   // 1..4 restarting for a missing EUT, 5 after a refusal
extern int g_harm_part;            // parts begun in a multi-part test
extern std::int64_t g_harm_part_time_offset;
extern bool g_harm_dut_override;
// The engineer has heard that this test went without its supply (and chose to run on): the test
// is not asked about or told of it again.
extern bool g_harm_supply_told;
extern HarmMeasureControl g_harm_measure;
extern std::FILE* g_harm_results_file;
extern int g_harm_results_index;
extern HarmonicSample g_harm_latest_records[HARM_PHASES];
extern int g_harm_row_number;
// The analyser stopped answering during the run: its end takes no download.
extern bool g_harm_device_lost;
// How long the end of a run waits for the measurement thread (answering meanwhile) before it
// gives up with a message; tests shorten it.
inline constexpr DWORD HARM_MEASURE_JOIN_BOUND_MS = 15000;
extern DWORD g_harm_measure_join_bound_ms;
extern bool g_harm_replay_running;
// How far a replay has come, in milliseconds; the time plot draws its cursor there.
extern std::atomic<std::int64_t> g_replay_elapsed_ms;

// The window and its views.
void ui_show_test_harmonics_view(bool show);
// Only the controls of the harmonics view, as the view state stands: no scale is worked out.
void ui_show_test_harmonics_controls(bool show);
void ui_show_test_flicker_view(bool show);
void test_window_family_layout();
void harm_comment_tooltip(int data_number);
void test_show_elapsed_time(const DateTime& elapsed);
// The flicker run's clock as the labels read it; null shows zero times.
struct FlickerClock {
    std::int64_t start;
    std::int64_t period_start;
    std::int64_t elapsed;
    int period_changes;
};
void flicker_show_times(const FlickerClock* clock);

// Step 5 of the wizard: prepares and shows the test window; false leaves the wizard where it was.
bool wizard_begin_test(bool reconnect);

// The harmonics command handler and the run's steps.
LRESULT harm_test_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT flicker_test_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void harm_test_start_stop(HWND window, bool silent);
bool harm_measure_thread_join();
bool harm_part_finished();
void harm_test_clear(HWND window, bool confirm);
bool flicker_test_clear(HWND window, bool confirm);
int harm_test_finish(HWND window, std::FILE** results_file);
void harm_discard_run();
// Empties the live test's records, summaries, excursions and comments for a new run.
void harm_live_test_reset();
void harm_show_test(int n);

// Starts or stops the replay of the shown test.
void harm_replay_toggle();

// Intake of measurement windows.
void harm_take_record(HWND window, LPARAM holder);
void harm_take_records_3ph(HWND window, LPARAM holders);
// Folds in the window whose records start at results_index of the results file.
void harm_refresh_newest(HWND window, int results_index);
// Tells the engineer that the run `run` lost its supply, and stops it when asked to.
void harm_supply_lost_question(HWND window, std::uint32_t run);

// Result tables.
void harm_tables_refresh(bool force);
void harm_table_columns(HWND list);

// Cache files: test n of the series in "harmonfile<n>.dat" of the temporary folder.
void harm_cache_save_test();
// The same on a thread of its own, for a test file's tests as it opens; the first use of a
// cache file (harm_cache_path) waits for it and reports a failure.
void harm_cache_save_test_in_background();
// A test's cache file made while a test file is read: the records go into it as they come, so
// the opened test is not unpacked again to be written. Null when it could not be started.
struct HarmCacheDraft;
std::shared_ptr<HarmCacheDraft> harm_cache_draft_begin(const HarmTestRecord& head);  // sums and record count
// Records at byte offset `at` of the draft's records; from any thread, several at once.
void harm_cache_draft_records(HarmCacheDraft& draft, std::size_t at, const unsigned char* bytes, std::size_t size);
// Completes the draft from the live test and the comments shown and puts it in place as the
// live test's cache file; a draft that failed, or none, is saved in the background instead.
void harm_cache_save_test_from_draft(const std::shared_ptr<HarmCacheDraft>& draft);
// Waits for the cache files still being written (and reports a failure).
void harm_cache_finish_writes();
// Writes the shown test's cache file again with the comments shown (a note was added): the live
// test's own, or the one the loaded test was read from; never another test's.
void harm_cache_save_shown_test();
bool harm_cache_load_test(int n);
// Reads the cache file of test n into `out` alone, leaving the loaded test, its stamp and what is
// shown as they are (a report's thread reads so); false when the file is missing, damaged or of
// an older form.
bool harm_cache_read_test(int n, HarmTestRecord& out);
// What tells one write of test n's cache file from another: the writes of it in this process and
// the file's identity, size and time. Nothing when there is no such file. On the window's thread.
struct HarmCacheVersion {
    std::uint64_t generation = 0;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const HarmCacheVersion&) const = default;
};
std::optional<HarmCacheVersion> harm_cache_version(int n);
bool harm_cache_load_test_old(int n);
// The mean of one value of one phase of stored test n, as loading it would give: from the loaded
// test when it is test n, else from the sums at the head of its cache file alone. 0 when there is
// no such file or its head is cut.
double harm_cache_stored_average(int n, int phase, int value);
// For a g_harm_loaded_test that was copied from the test just written to the cache file of
// test n: loading n then needs no read, and the rest of a load (latest records, verdicts) is done.
void harm_cache_adopt_loaded(int n);
// Writes the live test's cache file and loads test n as harm_cache_load_test would after it.
// When n is the live test's own number the loaded test is made from the live one as its file
// gives it back, with no read. False, with nothing written, when it cannot be made so.
bool harm_cache_save_and_load_live(int n);
std::string harm_cache_path(int n);
// The name of test n's cache file within the temporary folder.
std::string harm_cache_file_name(int n);
