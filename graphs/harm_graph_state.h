// What the harmonics graphs show: mode, phase, ranges and series, and the functions that set
// the ranges. The report writers set the mode and phase here and call the range functions too.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/winapi.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_series_verdict.h"
#include "testrun/harm_test_record.h"

enum HarmGraphMode : int {
    HGM_ABSOLUTE = 0,
    HGM_PERCENTAGE = 1,
    HGM_INDIVIDUAL = 2,
    HGM_RESULTS = 3,
    HGM_SOURCE = 4,
};

enum HarmTableMode : int { HTM_ABSOLUTE = 0, HTM_RESULTS = 1, HTM_DIFFERENCE = 2, HTM_SOURCE = 3 };

// The series the bar chart draws in Absolute and Percentage modes.
enum HarmSeries : int { HS_CURRENT = 0, HS_AVERAGE = 1, HS_MINIMUM = 2, HS_PEAK = 3, HS_COUNT = 4 };

// The harmonics pane's views (the test window's view buttons).
enum HarmTestView : int { HTV_DATA = 0, HTV_GRAPH = 1, HTV_TABLE = 2 };

extern int g_harm_graph_mode;
extern int g_harm_table_mode;
extern int g_shown_phase;
extern int g_harm_individual_order;
extern double g_harm_graph_x_min;
extern double g_harm_graph_x_max;
extern double g_harm_graph_y_min;
extern double g_harm_graph_y_max;
extern double g_harm_db_scale_min;
extern double g_harm_db_scale_max;
extern bool g_harm_graph_y_auto;
extern bool g_harm_graph_x_auto;
extern bool g_harm_graph_y_fixed;
extern bool g_harm_graph_x_fixed;
extern bool g_harm_series_shown[HS_COUNT];
extern bool g_harm_results_colour;
extern std::atomic<bool> g_harm_scroll_dragging;

// One hover cell of a pane: its hint, whether it takes part in hit tests, where it lies.
struct TextCell {
    std::string text;
    bool active = false;
    RECT rect{};
};
extern std::map<int, TextCell> g_harm_cells;
extern int g_harm_last_hint;

// What a report's graph shows, handed to its painter so that nothing the window paints from is
// changed: the test, mode, phase, ranges and the phase's verdict words.
struct HarmGraphView {
    const HarmTestRecord* test = nullptr;
    int mode = HGM_RESULTS;
    int phase = 0;
    double x_min = 2.0, x_max = 40.0, y_min = 0.0, y_max = 0.0;
    int verdict = 0;
    int source_verdict = 0;
    HarmUnjudged unjudged = HarmUnjudged::none;  // why the test's verdict is not judged, if it is not
    // The phase's verdict over the series as the reports give it, and the tests it holds. Empty
    // when the view gives its own test's verdict alone; the window's own series is worked out only
    // when a verdict box is drawn (window_series).
    HarmReportVerdict series_line;
    bool series_unjudged = false;
    bool window_series = false;
    int series_tests = 0;
    int test_number = 0;
};
// The window's own view: what its graph state shows now.
HarmGraphView harm_graph_shown_view();
// The view of a report's results or source graph of a test: orders 2 to 40 on an automatic scale.
HarmGraphView harm_graph_report_view(const HarmTestRecord& test, int phase, int mode);
// One line of a graph's verdict box, and whether it is a verdict that is not judged.
struct HarmVerdictBoxLine {
    std::string text;
    bool unjudged = false;
};
// What a graph's verdict box says, top down: the phase's verdict (over the series where the view
// has one), and in a series of several tests the shown test's own, named as the test's.
std::vector<HarmVerdictBoxLine> harm_graph_verdict_lines(const HarmGraphView& view);
// Test `number` of a series of `tests` whose phase is judged `series`: its verdict box gives the
// series' verdict, with the test's own under it when the series holds more than one test.
void harm_graph_view_in_series(HarmGraphView& view, const HarmSeriesVerdict& series, int tests, int number);

// Sets the x range for the current mode and test.
void harm_graph_set_x_range();
// Sets the y scale for the current mode, test, phase and x range.
void harm_graph_scale_y();
// Sets the loss-factor page's scale.
void harm_db_scale();
// The loss-factor page's top: the level of the order furthest below the fundamental in the range.
double harm_db_scale_top(const HarmTestRecord& test, int phase, double x_min, double x_max);
// The view of a report's loss-factor graph of a test: orders 2 to 40, its own decibel scale.
HarmGraphView harm_graph_report_loss_view(const HarmTestRecord& test, int phase);
// Level of a below b in decibels; 0 when either is 0 or a exceeds b.
double harm_db_ratio(double a, double b);

// The data point the bar chart shows: the position of the record scroll bar, kept within the records.
int harm_graph_data_point();
// What a page or picture of test n shows, as the reports head it: "Test 2 Harmonics Graph",
// "Test 2 Harmonics Source Data".
std::string harm_test_page_name(int n, bool graph, bool source);
// Elapsed-time text: "1 Hours, 30 Minutes"; with total set each first part reads "Total Elapsed: ...".
void harm_elapsed_text(std::uint32_t ms, bool total, char* out, std::size_t size);
