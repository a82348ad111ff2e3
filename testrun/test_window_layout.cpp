// Which family's controls the test window shows, the comment tooltip and the clock labels.
#include <cstdio>
#include <cstdlib>

#include "app/comment_table.h"
#include "app/dates.h"
#include "app/float_convert.h"
#include "app/neighbour_services.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "testrun/flicker_records.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int FIRST_HARM_CONTROL = 17606;
constexpr int LAST_HARM_CONTROL = 17630;
constexpr int FIRST_FLICKER_CONTROL = 17633;
constexpr int LAST_FLICKER_CONTROL = 17652;
constexpr int TOTAL_TIME_LABEL = 17648;
constexpr int PERIOD_TIME_LABEL = 17650;
constexpr int PERIOD_COUNT_LABEL = 17652;

void show(int id, bool on) { ShowWindow(ui_find_control(id), on ? SW_SHOW : SW_HIDE); }
void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void write_duration_label(int id, unsigned elapsed_s, unsigned total_s) {
    char elapsed[4][64];
    char total[4][64];
    fmt_duration_words(elapsed_s, true, elapsed[0], elapsed[1], elapsed[2], elapsed[3]);
    fmt_duration_words(total_s, true, total[0], total[1], total[2], total[3]);
    char text[96];
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d / %0d:%02d:%02d:%02d", std::atoi(elapsed[3]),
                  std::atoi(elapsed[2]), std::atoi(elapsed[1]), std::atoi(elapsed[0]), std::atoi(total[3]),
                  std::atoi(total[2]), std::atoi(total[1]), std::atoi(total[0]));
    SetWindowTextA(ui_find_control(id), text);
}

unsigned seconds_rounded_up(std::int64_t ms) {
    return ms <= 0 ? 0u : static_cast<unsigned>((ms + 999) / 1000);
}

// One tool for the comment icon, kept so the next comment replaces it.
TOOLINFOA g_comment_tool{};

} // namespace

void test_window_family_layout() {
    const bool harmonics = kind_is_harmonics(g_test_kind);
    const bool flicker = kind_is_flicker(g_test_kind);
    ShowWindow(ui_test_flicker_pane(), flicker ? SW_SHOW : SW_HIDE);
    ShowWindow(ui_test_harmonics_pane(), harmonics ? SW_SHOW : SW_HIDE);
    for (int id = FIRST_HARM_CONTROL; id <= LAST_HARM_CONTROL; ++id) show(id, harmonics);
    show(ID_HARM_TABLE, harmonics && g_test_view == 2);
    for (int id = FIRST_FLICKER_CONTROL; id <= LAST_FLICKER_CONTROL; ++id) show(id, flicker);
    // The flicker lists share the panes' rectangle: another family must not find them on top.
    show(ID_FLICKER_TABLE, flicker && g_flicker_view == 3);
    show(ID_FLICKER_RESULTS, flicker && g_flicker_view == 4);
    for (const int id : {17716, 17717, 17718, 17719, 17722}) show(id, flicker && g_flicker_view == 1);
    const bool phases = !kind_is_single_phase(g_test_kind);
    const int last_phase = flicker_phase_count(g_test_kind) - 1;
    enable(ID_FLICKER_PHASE_LABEL, phases);
    enable(17644, phases && g_shown_phase < last_phase);
    enable(17643, phases && g_shown_phase > 0);
}

void harm_comment_tooltip(int data_number) {
    static char text[CommentTable::TEXT_SIZE];
    HWND tooltip = ui_main_tooltip();
    HWND icon = ui_find_control(ID_HARM_COMMENT_MARKER);
    g_comment_tool.cbSize = sizeof g_comment_tool;
    g_comment_tool.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT | TTF_IDISHWND;
    g_comment_tool.hwnd = ui_wizard_test_window();
    g_comment_tool.uId = reinterpret_cast<UINT_PTR>(icon);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&g_comment_tool));
    if (!g_test_comments.lookup(data_number, text)) text[0] = '\0';
    g_comment_tool.lpszText = text;
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&g_comment_tool));
    SendMessageA(tooltip, TTM_ACTIVATE, TRUE, 0);
}

void test_show_elapsed_time(const DateTime& elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", elapsed.hour, elapsed.minute, elapsed.second,
                  elapsed.millisecond);
    SetWindowTextA(ui_find_control(ID_ELAPSED), text);
}

void flicker_show_times(const FlickerClock* clock) {
    const int periods = g_flicker_settings.PLT;
    const float minutes = g_flicker_settings.Minutes;
    // A loaded file's minutes may be NaN or endless: shown as 0 or the longest time.
    const auto total_s = clamp_to<unsigned>(static_cast<float>(periods) * minutes * 60.0f);
    const auto period_s = clamp_to<unsigned>(minutes * 60.0f);
    const std::int64_t elapsed_ms = clock ? static_cast<std::uint32_t>(clock->elapsed) : 0;
    const unsigned elapsed_s = clock ? seconds_rounded_up(elapsed_ms) : 0;
    const unsigned in_period_s =
        clock ? seconds_rounded_up(elapsed_ms - (clock->period_start - clock->start)) : 0;
    write_duration_label(TOTAL_TIME_LABEL, elapsed_s, total_s);
    write_duration_label(PERIOD_TIME_LABEL, in_period_s, period_s);
    char count[32];
    std::snprintf(count, sizeof count, "%d / %d", clock ? clock->period_changes + 1 : 0, periods);
    SetWindowTextA(ui_find_control(PERIOD_COUNT_LABEL), count);
}
