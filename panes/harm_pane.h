// The main window's classic harmonics pane: its set-up, run state and records, the run's
// thread and results file, and what its results window reads of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/winapi.h"
#include "testrun/harm_test_record.h"

// Commands of the pane (the measurement thread posts 1068; the pane posts 1036 and 1043 to
// itself; the results window takes 1043 as its repaint request).
inline constexpr int HARM_PANE_RUN_ENDED = 1036;
inline constexpr int HARM_PANE_READ_BACK = 1043;
inline constexpr int HARM_PANE_NEW_SAMPLE = 1068;
// The thread's word that the analyser never reported data within its bound.
inline constexpr int HARM_PANE_NO_DATA = 1071;

// Controls of the pane and of its results window.
enum HarmPaneControl : int {
    HP_LIST = 15000,
    HP_SETUP = 15002,
    HP_VIEW_REAL_TIME = 15004,
    HP_VIEW_GRAPH = 15005,
    HP_VIEW_TABLE = 15006,
    HP_VIEW_COMBO = 15008,
    HP_CONTROL_GROUP = 15009,
    HP_START = 15010,
    HP_COMMENT = 15011,
    HP_ELAPSED = 15013,
    HR_AMP_AUTO = 16001,
    HR_AMP_MAX_LABEL = 16004,
    HR_AMP_MAX = 16005,
    HR_HARM_AUTO = 16007,
    HR_HARM_MIN_LABEL = 16008,
    HR_HARM_MIN = 16009,
    HR_HARM_MAX_LABEL = 16010,
    HR_HARM_MAX = 16011,
    HR_REDRAW = 16012,
    HR_ORDER_DOWN = 16013,
    HR_ORDER_UP = 16014,
    HR_RECORD_SCROLL = 16015,
    HR_TIME_SCROLL = 16016,
    HR_COMMENT_MARKER = 16017,
};

enum HarmPaneRunState : int { HPR_IDLE = 0, HPR_RUNNING = 1, HPR_STOPPED = 2 };
enum HarmPaneView : int { HPV_REAL_TIME = 0, HPV_GRAPH = 1, HPV_TABLE = 2 };
enum HarmPaneGraphMode : int { HPG_ABSOLUTE = 0, HPG_PERCENTAGE = 1, HPG_INDIVIDUAL = 2, HPG_RESULTS = 3 };

// The set-up the "Harmonics Setup" dialog sends to the analyser.
struct HarmPaneSetup {
    std::int32_t cls = 0;           // 1 A, 2 B, 3 C, 4 D; 0 or less: not set
    std::int32_t measure_mode = 0;  // 1 Measure, 2 Specify
    double watts = 0.0;
    double amps = 0.0;
    double power_factor = 0.0;
    std::int32_t current_range = 0;  // 1..9: "3mA" .. "30A"
};

// One row of the analyser's per-order results table, in its reply order.
struct HarmOrderResult {
    double status = 0.0;
    double peak = 0.0;
    double average = 0.0;
    double limit = 0.0;
};

struct HarmPaneState {
    int run_state = HPR_IDLE;
    int view = HPV_REAL_TIME;
    int graph_mode = HPG_ABSOLUTE;
    int table_mode = 0;  // 0 measurement data, 1 results
    bool results_fetched = false;
    HarmonicSample latest{};
    std::vector<HarmonicSample> records;
    int row_counter = 0;
    std::uint64_t first_time = 0;
    HarmonicSample sum{};
    int summed = 0;
    HarmonicSample maximum{};
    HarmonicSample limit{};
    HarmExcursion excursions[HARM_ORDERS]{};
    HarmOrderResult results[HARM_ORDERS]{};
    std::uint32_t verdict_word = 0;
    HarmPaneSetup setup{};
    int record_count() const { return static_cast<int>(records.size()); }
};

// The thread's start record; the thread only reads it, and the run flag between polls.
struct HarmPaneThreadStart {
    HWND parent = nullptr;
    HWND pane = nullptr;
    HANDLE thread = nullptr;
    std::int32_t last_index = 0;
    std::int32_t records_written = 0;
    std::atomic<bool> run{false};
};

extern HarmPaneState g_harm_pane;
extern HarmPaneThreadStart g_harm_pane_thread;

// The pane's window procedure and its command handler.
LRESULT CALLBACK harm_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT harm_pane_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void harm_pane_create_controls();
void harm_pane_refresh_view();
void harm_pane_start_stop_clear(HWND window);
void harm_pane_build_columns(HWND list);
void harm_pane_fill_results_list();
void harm_pane_fill_data_list();
void harm_pane_comment_tooltip(int index);
void harm_pane_show_elapsed(const DateTime& elapsed);
// Whether a comment exists for the record at the record scroll bar's position.
bool harm_pane_comment_shown();
int harm_pane_record_position();

// The run: thread, one poll, and the window-side steps of each sample and of the run's end.
DWORD WINAPI harm_pane_thread(LPVOID start);
int harm_pane_read_sample(HarmPaneThreadStart* start);
void harm_pane_new_sample(HWND window, LPARAM sample);
void harm_pane_read_back(HWND window);
void harm_pane_end_of_run(HWND window);

// Running evaluation of one sample.
// Times the class A excursions above 150 % of the limit; power is the limits' power.
void harm_pane_update_excursions(HarmExcursion* rows, const HarmonicSample& sample, double power);
// The mean watts of the run, or the rated power when it lies within 10 % of that mean.
double harm_pane_limit_power(const HarmonicSample& sum, int count);
std::uint32_t harm_pane_verdict_word();
double harm_pane_pohc_limit();
// The results row of list 15000 for an order (2..40).
inline constexpr std::size_t HARM_PANE_RESULTS_ROW_SIZE = 640;  // a verdict text and four numbers
void harm_pane_results_row(int order, char* out, std::size_t size);
// A data row of list 15000 for the sample, numbered row.
void harm_pane_data_row(const HarmonicSample& sample, int row, char* out, std::size_t size);

// What both panes do to the main window and their lists: enable or disable menu bar items by
// position (redrawing the bar).
void pane_menu_bar_items(bool enabled, std::initializer_list<int> positions);

// The pane's analyser set-up flag the main window's mode display reads.
extern bool g_harm_setup_done;
