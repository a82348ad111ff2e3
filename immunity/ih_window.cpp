// The harmonics and interharmonics immunity window: entry and close, its eight pages, what is
// shown and enabled on each, the settings read back from the pages and the stage status texts.
#include "immunity/ih_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/control_builders.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_setup.h"
#include "files/file_services.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "immunity/source_test_window.h"
#include "immunity/ih_templates.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

// Drives the eight pages of the immunity window on top of the shared g_immunity_settings record.
// Showing a page fills its controls from the record, and ih_layout then decides what is visible
// and enabled from the page, the stage state, the record and the source connection. Stepping
// forward from a setup page first reads it back into the record and stays put if a value is
// refused. Pages 4 to 7 each run one stage, whose progress is the number in g_ih_stage_state;
// buttons, status texts and the way out all follow from it. Opening starts at setup, or at the
// schedule for a loaded test.
int g_ih_page = IH_PAGE_EUT_SETUP;
// 0 is idle and 1 is ready to start. Higher numbers depend on the page: 4 means waiting for the
// overswing test on the flat curve page, but finished on the sweep page, so read it together with
// g_ih_page.
std::atomic<int> g_ih_stage_state{0};
// The state whose texts are on screen. The value -1 matches none of the states set here, so the
// next refresh repaints.
int g_ih_status_shown = -1;

using namespace dips_ui;

namespace {

constexpr const char* kPageTitles[8] = {"EUT Setup",
                                        "Test Level Settings",
                                        "Harmonic Levels",
                                        "Schedule",
                                        "Harmonic Combination Testing",
                                        "Sweep in Frequency Testing",
                                        "Individual Harmonics and Interharmonics Testing",
                                        "Meister Curve Testing"};
constexpr int kEutEdits[6] = {18707, 18709, 18711, 18713, 18715, 18717};
// In stage order, so index i here is the same stage as ih_stage(s, i).
constexpr int kStageBoxes[IH_STAGE_COUNT] = {18735, 18737, 18739, 18741};
// Each level row takes four control ids from its base: the label, the tick box at +1 and the edit
// at +2. The third sweep row is thus 18766, 18767 and 18768.
constexpr int kSweepRows = 18758;
constexpr int kMeisterRows = 18780;
constexpr int kInterharmonicRows = 18799;
constexpr int kHarmonicRows = 18821;
// Indexed by verdict + 1, since verdicts run from -1 (not required) to 3 (fail).
constexpr const char* kVerdictTexts[5] = {"Not Required", "Pending...", "Undetermined", "Pass", "Fail"};

char* eut_text(ImmunitySettings& s, int i) {
    // Same order as kEutEdits, which is how an edit finds its text. ih_validate writes through
    // these pointers with IMMUNITY_TEXT_SIZE as the limit, so each buffer must be that large.
    char* texts[6] = {s.description.eut_type,   s.description.input_port, s.description.operation_mode,
                      s.description.connection, s.description.cables,     s.description.peripherals};
    return texts[i];
}

// The record slot of the k-th harmonic row on the page: orders 2 to 11, the even orders 12 to
// 40 together, then the odd orders 13 to 39.
int page_row_slot(int k) {
    // Row 3 is order 5, row 11 is order 13 and row 24 is order 39. The slot is then looked up by
    // order, so the page's row order need not match the record's.
    const int order = k < 10 ? k + 2 : k == 10 ? 12 : 13 + 2 * (k - 11);
    if (k == 10) return IH_EVEN_12_TO_40_SLOT;
    for (int slot = 0; slot < IH_EVEN_12_TO_40_SLOT; ++slot)
        if (IH_HARMONIC_ORDERS[slot] == order) return slot;
    // An order absent from the table falls back to the shared even slot, so the result is still a
    // usable index.
    return IH_EVEN_12_TO_40_SLOT;
}

// Gives -1 when nothing is selected; callers that use the result as an index clamp it.
int selection(int id) { return static_cast<int>(SendMessageA(ctl(id), CB_GETCURSEL, 0, 0)); }

void set_read_only(int id, bool read_only) { SendMessageA(ctl(id), EM_SETREADONLY, read_only ? TRUE : FALSE, 0); }

const char* class_text(int test_class) {
    // Classes 0 to 2 use entries 2362 to 2364, while class X has its text at 2366, not at the next
    // entry.
    return g_ui_text[static_cast<std::size_t>(test_class == IH_CLASS_X ? 2366 : 2362 + std::clamp(test_class, 0, 2))];
}

// One level row: box ticked and the level shown when the stage runs and the level is tested.
void fill_level_row(int box, int edit, bool stage_on, double level, bool editable) {
    // An untested level shows as "N/A" rather than as its marker value, and its edit stays
    // read-only even when the page is editable. Ticking the box unlocks it, in
    // ih_level_box_clicked.
    const bool tested = stage_on && level != IH_NOT_TESTED;
    check(box, tested);
    set_text(edit, tested ? dips_printf("%0.3f", level) : "N/A");
    set_read_only(edit, !editable || !tested);
}

void fill_summary() {
    const ImmunitySettings& s = g_immunity_settings;
    set_text(18923, s.frequency == 60.0 ? "60Hz" : "50Hz");
    set_text(18925, dips_printf("%0.0fV", s.nominal_voltage));
    set_text(18926, dips_printf("Test %s", class_text(s.test_class)));
}

void fill_eut_setup_page() {
    ImmunitySettings& s = g_immunity_settings;
    source_window_fill_list(18730, {"50Hz", "60Hz"});
    SendMessageA(ctl(18730), CB_SETCURSEL, s.frequency == 50.0 ? 0 : 1, 0);
    set_text(18732, dips_printf("%0.0f", s.nominal_voltage));
    source_window_fill_list(18724, {class_text(0), class_text(1), class_text(2), class_text(3)});
    // The list index is the class number. It has to be selected before ih_sync_stage_boxes, which
    // reads the class from this box and lays out the page by it.
    SendMessageA(ctl(18724), CB_SETCURSEL, static_cast<WPARAM>(std::clamp(s.test_class, 0, 3)), 0);
    ih_sync_stage_boxes();
    // Refilling the list puts the template box back to "New..." each time this page is shown.
    ih_template_list();
    for (int i = 0; i < 6; ++i) set_text(kEutEdits[i], eut_text(s, i));
    set_text(18719, s.description.setup_notes);
    set_text(18721, s.description.general_notes);
    // Must come after ih_sync_stage_boxes, which ticks this box for every class but X; here the
    // stored order replaces that tick.
    check(18728, s.run_order == 1);
}

void fill_level_settings_page() {
    const ImmunitySettings& s = g_immunity_settings;
    const bool x = s.test_class == IH_CLASS_X;
    const double f = s.frequency;
    fill_summary();
    const bool comb = s.combination.enabled != 0;
    auto comb_level = [&](int id, double level) {
        set_text(id, comb && level != IH_NOT_TESTED ? dips_printf("%0.1f", level) : "N/A");
        // These three levels have no tick box, so editing depends on the class alone.
        set_read_only(id, !x);
    };
    comb_level(18747, s.HarmCombTLevel);
    comb_level(18751, s.HarmCombH3OverSwing);
    comb_level(18754, s.HarmCombH5OverSwing);
    // The ratio is never typed: for class X it is worked out from the flat curve level, otherwise
    // it is the fixed one of the class.
    set_read_only(18745, true);
    if (!comb) set_text(18745, "N/A");
    else if (x) set_text(18745, ih_flat_curve_ratio_text(s.HarmCombTLevel));
    else set_text(18745, dips_printf("%0.5f", ih_class_ratio(s.test_class)));
    // Six bounds make five adjoining ranges. At 50 Hz they are 16.5, 100, 500, 1000, 1500 and 2000
    // Hz.
    const double sweep_bounds[6] = {0.33 * f, 2 * f, 10 * f, 20 * f, 30 * f, 40 * f};
    for (int i = 0; i < 5; ++i) {
        const int row = kSweepRows + 4 * i;
        set_text(row, dips_printf("%0.1fHz to %0.1fHz", sweep_bounds[i], sweep_bounds[i + 1]));
        fill_level_row(row + 1, row + 2, s.sweep.enabled != 0, s.sweep_levels[i], x);
    }
    // The Meister curve has four ranges; its last covers 20 to 40 times the mains frequency in one
    // piece, 1000 to 2000 Hz at 50 Hz.
    const double meister_bounds[5] = {0.33 * f, 2 * f, 10 * f, 20 * f, 40 * f};
    for (int i = 0; i < 4; ++i) {
        const int row = kMeisterRows + 4 * i;
        set_text(row, dips_printf("%0.1fHz to %0.1fHz", meister_bounds[i], meister_bounds[i + 1]));
        fill_level_row(row + 1, row + 2, s.meister.enabled != 0, s.meister_levels[i], x);
    }
}

void fill_harmonic_levels_page() {
    const ImmunitySettings& s = g_immunity_settings;
    const bool x = s.test_class == IH_CLASS_X;
    const double f = s.frequency;
    fill_summary();
    set_text(18704, "Previous");
    // The lowest bound is shown as a whole number: 16.5 Hz is cut to 16 at 50 Hz, and 19.8 Hz is
    // rounded to 20 at 60 Hz.
    const double g = f == 60.0 ? std::round(0.33 * f) : std::floor(0.33 * f);
    const double bounds[6] = {g, 2 * f, 10 * f, 15 * f, 20 * f, 40 * f};
    const bool on = s.individual.enabled != 0;
    for (int i = 0; i < 5; ++i) {
        const int row = kInterharmonicRows + 4 * i;
        set_text(row, dips_printf("%0.1fHz to %0.1fHz", bounds[i], bounds[i + 1]));
        fill_level_row(row + 1, row + 2, on, s.interharmonic_levels[i], x);
    }
    for (int k = 0; k < IH_HARMONIC_SLOTS; ++k) {
        const int row = kHarmonicRows + 4 * k;
        // ih_read_harmonic_levels uses the same row-to-slot mapping, so each row is stored back
        // where it was read. Only the interharmonic labels above depend on the frequency; these
        // rows keep theirs.
        fill_level_row(row + 1, row + 2, on, ih_harmonic_level(s, page_row_slot(k)), x);
    }
}

void fill_schedule_page() {
    const ImmunitySettings& s = g_immunity_settings;
    fill_summary();
    set_text(18704, "Cancel");
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        // Clamped because it indexes the five texts of kVerdictTexts.
        const int verdict = std::clamp(ih_stage(s, i).verdict, -1, 3);
        set_text(18931 + 4 * i, kVerdictTexts[verdict + 1]);
        // A judged stage offers its results for review; one that is pending or not required keeps
        // the start caption, and ih_layout decides whether it can be pressed.
        set_text(18932 + 4 * i, verdict > 0 ? "Review" : "Test Now");
    }
    set_text(18951, source_output_word(true));
}

// The captions of a stage page's two buttons. second is null for a stage with one button, which
// ih_layout hides on that page. The status refresh on entry replaces the captions with those of
// the current state.
struct StageButtons {
    const char* first;
    const char* second;
};
constexpr StageButtons kStageButtons[4] = {{"Begin Flat Curve Test", "Begin Overswing Test"},
                                           {"Begin SIF test", "Pause"},
                                           {"Begin Harmonic Test", "Begin Interharm. Test"},
                                           {"Begin M. Curve Test", nullptr}};

void enter_stage_page(int page) {
    // Timers left by the stage of another page would drive this one.
    ih_clear_timers();
    ImmunityStage& stage = ih_page_stage(page);
    // Any verdict other than pending opens the stage as finished, so its results can be viewed
    // without a source. A pending one starts as ready or idle, depending on the source.
    g_ih_stage_state = stage.verdict != 0 ? ih_finished_state(page) : (source_ready_for_run() ? 1 : 0);
    fill_summary();
    set_text(18948, kPageTitles[page]);
    set_text(18704, "Save and Return");
    const StageButtons& b = kStageButtons[page - IH_PAGE_FLAT_CURVE];
    set_text(18954, b.first);
    if (b.second) set_text(18958, b.second);
    // The list begins with verdict 1, so verdict 2 selects entry 1. Without a verdict, -1 clears
    // the selection.
    SendMessageA(ctl(18968), CB_SETCURSEL, stage.verdict > 0 ? static_cast<WPARAM>(stage.verdict - 1) : static_cast<WPARAM>(-1), 0);
    set_text(18970, stage.notes);
    for (int id : {18963, 18964, 18965, 18966}) set_text(id, "");
    // Forced, because the state number may equal the one last shown for another stage, whose texts
    // differ.
    ih_status_refresh(true);
    ih_layout();
    ih_stage_entry_setup();
}

// Tells whether a stage has anything to run; one where every level is marked untested keeps its
// start button disabled.
bool any_level(const double* levels, int count) {
    for (int i = 0; i < count; ++i)
        if (levels[i] != IH_NOT_TESTED) return true;
    return false;
}

// The order of tests of Figure 1a and 1b: may this stage be started now?
bool sequence_permits(const ImmunitySettings& s, int stage) {
    // A free run order and class X put no condition on the sequence.
    if (s.run_order == 0 || s.test_class == IH_CLASS_X) return true;
    const int comb = s.combination.verdict;
    // Everything except pending (0) and fail (3) counts as passed, so an undetermined combination
    // test lets the sequence go on.
    const bool comb_passed = comb != 0 && comb != 3;
    // Class 2 has only the combination test and then the Meister curve.
    if (s.test_class == IH_CLASS_2) {
        if (stage == IH_STAGE_COMBINATION) return true;
        return stage == IH_STAGE_MEISTER && comb_passed;
    }
    switch (stage) {
    case IH_STAGE_COMBINATION: return true;
    case IH_STAGE_SWEEP: return comb_passed;
    // The individual test opens only after the sweep was undetermined (1) or failed (3). A sweep
    // that passed leaves it closed.
    case IH_STAGE_INDIVIDUAL: return comb_passed && (s.sweep.verdict == 1 || s.sweep.verdict == 3);
    default: return false;
    }
}

}  // namespace

bool ih_is_stage_page(int page) { return page >= IH_PAGE_FLAT_CURVE && page <= IH_PAGE_MEISTER; }

ImmunityStage& ih_page_stage(int page) {
    // A page that is not a stage page still yields a valid stage, the first one for the setup and
    // schedule pages, so callers that care must ask ih_is_stage_page first.
    return ih_stage(g_immunity_settings, std::clamp(page - IH_PAGE_FLAT_CURVE, 0, IH_STAGE_COUNT - 1));
}

// The lowest state at which a stage counts as finished, matching the states from which ih_layout
// opens the verdict and notes. Other pages give 0, which an idle state already reaches, so check
// the page before comparing.
int ih_finished_threshold(int page) {
    constexpr int kThresholds[4] = {6, 4, 7, 4};
    return ih_is_stage_page(page) ? kThresholds[page - IH_PAGE_FLAT_CURVE] : 0;
}

// One above the threshold of the same page. The layout and texts here compare with "at least", so
// both numbers look the same on screen.
int ih_finished_state(int page) {
    constexpr int kFinished[4] = {7, 5, 8, 5};
    return ih_is_stage_page(page) ? kFinished[page - IH_PAGE_FLAT_CURVE] : 0;
}

bool ih_three_phase_kind() { return kind_is_three_phase(g_test_kind); }

std::string ih_countdown_text(std::int64_t ms_left) {
    // A second is added before formatting, so 4200 ms left is formatted as 5200 ms. A deadline
    // more than a second past gives 0; without the limit, the negative number would wrap to a huge
    // unsigned one.
    const std::uint64_t ms = static_cast<std::uint64_t>(std::max<std::int64_t>(ms_left + 1000, 0));
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string text;
    fmt_time_record(text, parts, 0x113);
    return text;
}

// ---- Layout

void ih_layout() {
    // Works out the visibility and enabling of every control afresh and changes no settings, so it
    // can be called after any change of page, state, class or connection.
    const int page = g_ih_page;
    const ImmunitySettings& s = g_immunity_settings;
    // Two classes are in play: the setup page follows the one selected in its box, which is not
    // stored until Next, while the later pages follow the record.
    const int box_class = selection(18724);
    const bool box_x = box_class == IH_CLASS_X;
    const bool x = s.test_class == IH_CLASS_X;
    const int st = g_ih_stage_state;
    const bool connected = source_connected();
    auto between = [](int id, int first, int last) { return id >= first && id <= last; };
    for (int row = 0; row < IH_CONTROL_COUNT; ++row) {
        // The first matching branch decides. Single ids stand before the ranges that contain them,
        // as 18725 does before 18705 to 18734, so a new exception has to go above its range.
        const int id = g_ih_controls[row].id;
        bool on = false;
        if (id == 18701 || id == 18702) on = true;
        else if (id == 18703) on = page <= 2;
        else if (id == 18704) on = page >= 1;
        else if (id == 18725) on = false;
        else if (id == 18726 || id == 18727 || id == 18735 || id == 18737 || id == 18739 || id == 18741)
            on = page == 0 && box_x;
        else if (id == 18728 || id == 18736) on = page == 0 && !box_x;
        else if (id == 18738 || id == 18740) on = page == 0 && (box_class == IH_CLASS_1 || box_class == IH_CLASS_3);
        else if (id == 18742) on = page == 0 && box_class == IH_CLASS_2;
        else if (between(id, 18705, 18734)) on = page == 0;
        else if (between(id, 18743, 18795)) {
            // Every fourth id in these spans is a row's tick box. Only class X shows them, since
            // the levels of the other classes are not editable.
            const bool row_box = (between(id, 18759, 18775) && (id - 18759) % 4 == 0) || (between(id, 18781, 18793) && (id - 18781) % 4 == 0);
            on = page == 1 && (!row_box || x);
        } else if (between(id, 18796, 18921)) {
            const bool row_box = (between(id, 18800, 18816) && (id - 18800) % 4 == 0) ||
                                 (between(id, 18822, 18918) && (id - 18822) % 4 == 0) || id == 18921;
            on = page == 2 && (!row_box || x);
        } else if (between(id, 18922, 18926)) on = page >= 1;
        else if (id == 18933 || id == 18937 || id == 18941 || id == 18945)
            on = page == 3 && ih_stage(s, (id - 18933) / 4).verdict > 0;
        else if (between(id, 18927, 18946)) on = page == 3;
        else if (id == 18949 || id == 18951 || id == 18953) on = page >= 3;
        else if (id == 18958) on = page >= 4 && page <= 6;
        else if (id == 18963 || id == 18964)
            // The paused sweep keeps its elapsed line, which then reads "Paused".
            on = (page == 4 && st >= 2 && st <= 5) || ((page == 5 || page == 7) && st == 2) || (page == 5 && st == 3) ||
                 (page == 6 && (st == 2 || st == 4 || st == 6));
        else if (id == 18965 || id == 18966) on = ((page == 5 || page == 7) && st == 2) || (page == 6 && (st == 2 || st == 6));
        else if (between(id, 18947, 18970)) on = page >= 4;
        show(id, on);
    }

    // Each block of level controls follows its own stage switch, whichever page is showing.
    for (int id = 18743; id <= 18755; ++id) enable(id, s.combination.enabled != 0);
    for (int id = 18756; id <= 18777; ++id) enable(id, s.sweep.enabled != 0);
    for (int id = 18778; id <= 18795; ++id) enable(id, s.meister.enabled != 0);
    for (int id = 18797; id <= 18920; ++id) enable(id, s.individual.enabled != 0);
    enable(18946, true);
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        const ImmunityStage& stage = ih_stage(s, i);
        const int row = 18930 + 4 * i;
        for (int id : {row, row + 1, row + 3}) enable(id, stage.enabled != 0);
        // A judged stage can be opened for review without a source. A pending one from a loaded
        // test needs the connection; a new test is not held back here.
        const bool may_start = stage.verdict != 0 || !g_test_from_file || connected;
        enable(row + 2, stage.enabled != 0 && may_start && sequence_permits(s, i));
    }
    enable(18949, connected && !g_source_output_on);
    enable(18953, connected);
    // Entry 0 is "New...", so 18727 is live only while a stored template is selected.
    if (page == 0 && box_x) enable(18727, selection(18726) > 0);

    // The other pages have no run to protect; enabling the button here undoes a lock left by a
    // stage page.
    if (!ih_is_stage_page(page)) {
        enable(18704, true);
        return;
    }
    // The flags stand for the two test buttons, the verdict and notes controls, and the lock that
    // keeps the user on the page while a test is under way.
    bool first = false, second = false, result = false, locked = false;
    switch (page) {
    case IH_PAGE_FLAT_CURVE:
        // The first button stays live during the flat curve because it then reads "Cancel". In
        // state 5 the overswing is running and cancelling moves to the second button.
        first = st >= 1 && st != 5;
        second = st == 4 || st == 5;
        result = st >= 6;
        locked = st >= 2 && st <= 5;
        break;
    case IH_PAGE_SWEEP: {
        const bool levels = any_level(s.sweep_levels, 5);
        // With no level to test there is nothing to start, so both buttons stay off even in the
        // ready state.
        first = st >= 1 && levels;
        second = (st == 2 || st == 3) && levels;
        result = st >= 4;
        locked = st == 2 || st == 3;
        break;
    }
    case IH_PAGE_INDIVIDUAL:
        // Same pattern as the flat curve page, one state later: in state 6 the interharmonic test
        // runs and the second button cancels it.
        first = st >= 1 && st != 6;
        second = st == 5 || st == 6;
        result = st >= 7;
        locked = st >= 2 && st <= 6;
        break;
    default:
        first = st >= 1 && any_level(s.meister_levels, 4);
        result = st >= 4;
        locked = st == 2 || st == 3;
        break;
    }
    // Without a connection neither test button can be pressed, whatever the state; the verdict
    // controls and the way back do not depend on it.
    enable(18954, first && connected);
    enable(18958, second && connected);
    for (int id = 18967; id <= 18970; ++id) enable(id, result);
    enable(18704, !locked);
}

// ---- Pages

void ih_show_page(int page) {
    // Set before the page is filled, because filling the setup page already runs ih_layout, which
    // reads it.
    g_ih_page = std::clamp(page, 0, 7);
    set_text(18702, kPageTitles[g_ih_page]);
    switch (g_ih_page) {
    case IH_PAGE_LEVELS: fill_level_settings_page(); break;
    case IH_PAGE_HARMONIC_LEVELS: fill_harmonic_levels_page(); break;
    case IH_PAGE_SCHEDULE: fill_schedule_page(); break;
    case IH_PAGE_EUT_SETUP: fill_eut_setup_page(); break;
    // enter_stage_page does its own layout, before the stage's entry setup, so the common call
    // below is skipped.
    default: enter_stage_page(g_ih_page); return;
    }
    ih_layout();
}

// Forward leads only from the setup pages to the schedule, and a page that refuses its input is
// not left. Backward leads from a stage to the schedule and otherwise one page back.
void ih_page_step(bool forward) {
    const int page = g_ih_page;
    const bool x = g_immunity_settings.test_class == IH_CLASS_X;
    if (forward) {
        bool ok = true;
        if (page == 0) ok = ih_validate();
        else if (page == 1) ok = !x || ih_read_level_settings();
        else if (page == 2) ok = !x || ih_read_harmonic_levels();
        if (!ok || page > 2) return;
        ih_show_page(page + 1);
        return;
    }
    int next = page;
    if (page == IH_PAGE_SCHEDULE) {
        if (message(ui_ih_window(), "Returning to setup will clear any results\nWould you like to return to setup?",
                    "Clear results", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
            // Results are cleared only after a Yes, and a connected source is then switched off.
            // With No, next is still the schedule, which is simply shown again.
            ih_results_clear(g_immunity_settings);
            ih_test_date_sync();
            next = IH_PAGE_HARMONIC_LEVELS;
            if (source_connected()) source_output_off(false);
        }
    } else if (ih_is_stage_page(page)) {
        next = IH_PAGE_SCHEDULE;
    } else if (page >= 1) {
        // This way back stores nothing from the page: levels typed since the last Next are
        // replaced by the record's when the page is filled again.
        next = page - 1;
    }
    ih_show_page(next);
}

void ih_sync_stage_boxes() {
    const ImmunitySettings& s = g_immunity_settings;
    for (int i = 0; i < IH_STAGE_COUNT; ++i) check(kStageBoxes[i], ih_stage(s, i).enabled != 0);
    // Classes other than X start with the sequence box ticked. A caller that wants the stored
    // order shown has to set it afterwards.
    if (selection(18724) != IH_CLASS_X) check(18728, true);
    ih_layout();
}

// Reads the setup page into the record, step by step. If the voltage is refused, the class and
// stage switches have already been stored, while voltage, frequency and descriptions keep their
// old values; the page stays open, and the next attempt reads it all again.
bool ih_validate() {
    ImmunitySettings& s = g_immunity_settings;
    const int test_class = std::clamp(selection(18724), 0, 3);
    if (test_class == IH_CLASS_X) {
        bool any = false;
        for (int i = 0; i < IH_STAGE_COUNT; ++i) {
            ih_stage(s, i).enabled = checked(kStageBoxes[i]) ? 1 : 0;
            any = any || ih_stage(s, i).enabled;
        }
        // Class X has no prescribed sequence, so the order is always free.
        s.run_order = 0;
        if (!any) {
            message(ui_ih_window(), "You must perform at least one test", "Setup Error", MB_OK | MB_ICONWARNING);
            return false;
        }
    } else {
        for (int i = 0; i < IH_STAGE_COUNT; ++i) ih_stage(s, i).enabled = ih_class_runs_stage(test_class, i) ? 1 : 0;
        s.run_order = checked(18728) ? 1 : 0;
    }
    // Must follow both branches above, since it works from the stage switches they have just set.
    ih_verdicts_from_enables(s);
    s.test_class = test_class;
    const bool sixty = selection(18730) == 1;
    // A field that holds no number is refused as a voltage out of range, never run at 0 V.
    const double voltage = ih_nominal_voltage_typed(text_of(18732, 254)).value_or(-1.0);
    if (const auto refusal = immunity_voltage_refusal(voltage, ih_max_nominal_voltage())) {
        message(ui_ih_window(), *refusal, "Error setting up source", MB_OK | MB_ICONWARNING);
        return false;
    }
    s.nominal_voltage = voltage;
    s.frequency = sixty ? 60.0 : 50.0;
    if (test_class == IH_CLASS_X && selection(18726) > 0) {
        // A template refused stays refused: no test runs on the levels it would have replaced.
        if (!ih_template_read()) return false;
        // The template brought its own switches; the tick boxes take precedence again, which also
        // keeps the switches in line with the verdicts set above.
        for (int i = 0; i < IH_STAGE_COUNT; ++i) ih_stage(s, i).enabled = checked(kStageBoxes[i]) ? 1 : 0;
        s.run_order = 0;
    } else {
        // Class X with "New..." selected takes this path too, like the standard classes.
        ih_apply_class_preset(s, test_class, sixty);
    }
    // Reads no more than the 62 characters ih_open allows in these edits, and the copy is cut to
    // the buffer in any case.
    for (int i = 0; i < 6; ++i) std::snprintf(eut_text(s, i), IMMUNITY_TEXT_SIZE, "%s", text_of(kEutEdits[i], 62).c_str());
    std::snprintf(s.description.setup_notes, IMMUNITY_NOTES_SIZE, "%s", text_of(18719, 126).c_str());
    std::snprintf(s.description.general_notes, IMMUNITY_NOTES_SIZE, "%s", text_of(18721, 126).c_str());
    return true;
}

namespace {

// A level as its page reads it; a refused one is named with its bounds and takes the focus.
bool read_level(int id, IhLevelKind kind, double& level, const std::string& name) {
    // The focus goes to the refused edit only after the message is closed, so the user can correct
    // it at once.
    if (ih_level_from_text(text_of(id, 126), kind, level)) return true;
    message(ui_ih_window(), "Invalid " + name + ", " + ih_level_bounds_text(kind), "Invalid Level", MB_OK | MB_ICONWARNING);
    SetFocus(ctl(id));
    return false;
}

// A row of levels: its label (a frequency range or an order) names it.
bool read_row_level(int row, const char* what, double& level) {
    // Takes the label from the row's own control, so a message can read "Invalid Sweep in
    // Frequency level (16.5Hz to 100.0Hz)".
    return read_level(row + 2, IhLevelKind::range, level, std::string(what) + " level (" + text_of(row, 62) + ")");
}

}  // namespace

bool ih_read_level_settings() {
    ImmunitySettings& s = g_immunity_settings;
    if (s.test_class != IH_CLASS_X) return true;
    // The edits of a stage that is off show "N/A", so they are not read and its stored levels
    // stay. Reading stops at the first refused level; those before it are already in the record.
    if (s.combination.enabled) {
        if (!read_level(18747, IhLevelKind::flat_curve, s.HarmCombTLevel, "Flat Curve level")) return false;
        if (!read_level(18751, IhLevelKind::overswing, s.HarmCombH3OverSwing, "H3 Overswing level")) return false;
        if (!read_level(18754, IhLevelKind::overswing, s.HarmCombH5OverSwing, "H5 Overswing level")) return false;
    }
    if (s.sweep.enabled)
        for (int i = 0; i < 5; ++i)
            if (!read_row_level(kSweepRows + 4 * i, "Sweep in Frequency", s.sweep_levels[i])) return false;
    if (s.meister.enabled)
        for (int i = 0; i < 4; ++i)
            if (!read_row_level(kMeisterRows + 4 * i, "Meister Curve", s.meister_levels[i])) return false;
    return true;
}

bool ih_read_harmonic_levels() {
    ImmunitySettings& s = g_immunity_settings;
    // Only class X can edit this page, and only when the individual test runs; otherwise there is
    // nothing to read back.
    if (s.test_class != IH_CLASS_X || !s.individual.enabled) return true;
    for (int i = 0; i < 5; ++i)
        if (!read_row_level(kInterharmonicRows + 4 * i, "Interharmonic", s.interharmonic_levels[i])) return false;
    for (int k = 0; k < IH_HARMONIC_SLOTS; ++k)
        if (!read_row_level(kHarmonicRows + 4 * k, "Harmonic", ih_harmonic_level(s, page_row_slot(k)))) return false;
    return true;
}

void ih_show_flat_curve_ratio(double level) { set_text(18745, ih_flat_curve_ratio_text(level)); }

// ---- Level tick boxes

namespace {

// The stored level a level tick box shows, or null for any other control.
double* level_of_box(int id) {
    ImmunitySettings& s = g_immunity_settings;
    // Undoes the row layout: box 18767 lies 8 past the first sweep box, which gives
    // sweep_levels[2]. The upper limit of 17 is the box of the fifth row.
    if (id >= kSweepRows + 1 && id <= kSweepRows + 17 && (id - kSweepRows - 1) % 4 == 0) return &s.sweep_levels[(id - kSweepRows - 1) / 4];
    if (id >= kMeisterRows + 1 && id <= kMeisterRows + 13 && (id - kMeisterRows - 1) % 4 == 0)
        return &s.meister_levels[(id - kMeisterRows - 1) / 4];
    if (id >= kInterharmonicRows + 1 && id <= kInterharmonicRows + 17 && (id - kInterharmonicRows - 1) % 4 == 0)
        return &s.interharmonic_levels[(id - kInterharmonicRows - 1) / 4];
    // The limit of 97 is the box of the 25th harmonic row, whose slot comes from the same mapping
    // that filled it.
    if (id >= kHarmonicRows + 1 && id <= kHarmonicRows + 97 && (id - kHarmonicRows - 1) % 4 == 0)
        return &ih_harmonic_level(s, page_row_slot((id - kHarmonicRows - 1) / 4));
    return nullptr;
}

}  // namespace

bool ih_level_box_clicked(int id) {
    const double* level = level_of_box(id);
    // False tells the caller that the control was not a level box and still needs handling.
    if (!level) return false;
    const bool on = checked(id);
    set_read_only(id + 1, !on);
    // Only the edit changes: unticking leaves the stored level alone until the page is read, so
    // ticking again brings it back. A level marked untested starts at 0.000.
    set_text(id + 1, on ? dips_printf("%0.3f", *level == IH_NOT_TESTED ? 0.0 : *level) : "N/A");
    ih_layout();
    return true;
}

// ---- Template box

namespace {
// The template box's entry last taken (0 "New..."): a refused template puts the box back to it.
LRESULT g_template_choice = 0;
}  // namespace

void ih_template_list() {
    // The entries are about to be replaced, so an index remembered from the old list would no
    // longer name the same template.
    g_template_choice = 0;
    HWND box = ctl(18726);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(IH_TEMPLATE_NEW));
    for (const std::string& name : ih_template_names()) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

namespace {

// Empty for "New..." as well as for no selection, so callers need a single test for having no
// template.
std::string template_selected() { return SendMessageA(ctl(18726), CB_GETCURSEL, 0, 0) > 0 ? immunity_list_text(ctl(18726)) : std::string(); }

}  // namespace

bool ih_template_read() {
    const std::string name = template_selected();
    if (name.empty()) return false;
    // Starts empty for each attempt, as ih_template_load requires.
    std::string refusal;
    if (ih_template_load(name, g_immunity_settings, refusal) == IhTemplateRead::loaded) {
        // Remembered only after a successful load, so it names the template whose levels went into
        // the record.
        g_template_choice = SendMessageA(ctl(18726), CB_GETCURSEL, 0, 0);
        return true;
    }
    // The box shows what the levels hold: the template last taken, or "New...".
    SendMessageA(ctl(18726), CB_SETCURSEL, static_cast<WPARAM>(g_template_choice), 0);
    message(ui_ih_window(), refusal, "Template", MB_OK | MB_ICONWARNING);
    return false;
}

void ih_template_delete() {
    const std::string name = template_selected();
    if (name.empty()) return;
    ih_template_delete_named(name);
    // Reading the list again drops the deleted name and selects "New...". Levels already loaded
    // from that template stay in the record.
    ih_template_list();
}

INT_PTR CALLBACK ih_save_dlgproc(HWND dialog, UINT message_id, WPARAM wparam, LPARAM) {
    switch (message_id) {
    case WM_CREATE:
    case WM_INITDIALOG:
        SendMessageA(GetDlgItem(dialog, 1321), WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[5]), TRUE);
        for (int id : {1324, 1325, 1, 2}) SendMessageA(GetDlgItem(dialog, id), WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
        // With the terminator, 126 characters just fill the 127 that are read back on OK.
        SendDlgItemMessageA(dialog, 1325, EM_LIMITTEXT, kIhTemplateNameMax, 0);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wparam) == 1) {
            char name[128] = {};
            GetDlgItemTextA(dialog, 1325, name, 127);
            // What is saved is the record, not what is typed on a page and not yet read. An
            // existing name is refused, so a template cannot be overwritten from here.
            if (ih_template_name_usable(name)) ih_template_write(name, g_immunity_settings);
            else MessageBoxA(dialog, "Name not available", "", MB_OK);
            // The dialog closes with 1 whether or not the name was accepted, so the result does
            // not tell the caller that a template was written.
            EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wparam) == 2) {
            EndDialog(dialog, 2);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// ---- Status texts

void ih_status_refresh(bool force) {
    // Read once, so the texts drawn and the state remembered as shown agree even if the state
    // changes meanwhile.
    const int s = g_ih_stage_state;
    // Within one state the frequency and voltage lines can still change; a caller that wants them
    // updated has to force the refresh.
    if (!force && s == g_ih_status_shown) return;
    switch (g_ih_page) {
    case IH_PAGE_FLAT_CURVE: ih_status_flat_curve(s); break;
    case IH_PAGE_SWEEP: ih_status_sweep(s); break;
    case IH_PAGE_INDIVIDUAL: ih_status_harmonics(s); break;
    case IH_PAGE_MEISTER: ih_status_meister(s); break;
    default: break;
    }
    g_ih_status_shown = s;
    set_text(18951, source_output_word(true));
    // Repaints the indicator even when its word is unchanged, since its colour is chosen while
    // painting.
    InvalidateRect(ctl(18951), nullptr, TRUE);
}

namespace {

// An active output is reported whatever the state. Otherwise the line reads deactivated from state
// end onward, gives the idle status before a run and stays blank in between.
void source_line(int s, int end) {
    if (g_source_output_on) set_text(18952, "AC Source Activated");
    else if (s >= end) set_text(18952, "AC Source Deactivated");
    else if (s <= 0) set_text(18952, source_idle_status());
    else set_text(18952, "");
}

// The first three lines sit beside the first button and the next three beside the second. Id 18958
// between them is the second button itself, hence the jump from 18957 to 18959.
void lines(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f, const std::string& title) {
    set_text(18955, a);
    set_text(18956, b);
    set_text(18957, c);
    set_text(18959, d);
    set_text(18960, e);
    set_text(18961, f);
    set_text(18962, title);
}

std::string between_text() {
    return dips_printf("Testing between %0.2fHz and %0.2fHz", g_ih_sweep.range_start, g_ih_sweep.range_end);
}

}  // namespace

void ih_status_flat_curve(int s) {
    source_line(s, 6);
    // In state 4 the flat curve is done: this button offers "Reset" and the second one "Begin
    // Overswing Test". In state 5 the second one turns into "Cancel".
    set_text(18954, s <= 1 ? "Begin Flat Curve Test" : s <= 3 ? "Cancel" : "Reset");
    set_text(18958, s <= 4 ? "Begin Overswing Test" : "Cancel");
    lines(s == 1 ? "Ready" : s >= 2 ? "Test Begun" : "", s == 2 ? "Flat Curve Running..." : s >= 3 ? "Flat Curve Finished" : "",
          s >= 3 ? "Flat Curve Testing Complete" : "", s == 4 ? "Ready" : s >= 5 ? "Test Begun" : "",
          s == 5 ? "Overswing Running..." : s >= 6 ? "Overswing Finished" : "", s >= 6 ? "Overswing Testing Complete" : "", "");
}

void ih_status_sweep(int s) {
    const bool empty = !any_level(g_immunity_settings.sweep_levels, 5);
    // State 3 is a paused sweep. It counts as running here, so the frequency, voltage and range
    // stay on screen while the second button offers "Resume".
    const bool running = s == 2 || s == 3;
    source_line(s, 4);
    set_text(18954, s <= 1 ? "Begin SIF Test" : running ? "Cancel" : "Reset");
    set_text(18958, s == 3 ? "Resume" : "Pause");
    // The strings built by dips_printf in this call live until it has finished, so their c_str()
    // pointers are valid throughout lines.
    lines(s == 1 ? (empty ? "SIF not required" : "Ready") : s >= 2 ? "Test Begun" : "",
          running ? "SIF test Running..." : s >= 4 ? "SIF test Finished" : "", s >= 4 ? "SIF Testing Complete" : "",
          running ? "Currently Testing:" : "", running ? dips_printf("Frequency %0.2fHz", g_ih_sweep.frequency).c_str() : "",
          running ? dips_printf("Voltage %0.2fV", g_ih_sweep.voltage).c_str() : "", running ? between_text() : "");
}

void ih_status_harmonics(int s) {
    const ImmunitySettings& set = g_immunity_settings;
    const bool empty = !any_level(set.interharmonic_levels, 5);
    // One copy is used for the whole refresh, so order, level and phase belong together in the
    // text.
    const IhHarmonicCursor h = ih_harmonic_snapshot();
    // An order outside the test's span leaves the lower lines blank instead of showing a harmonic
    // that is not being played.
    const bool in_range = h.order >= h.first_order && h.order <= h.last_order;
    const bool begun = s == 2 || s == 4 || s == 5 || s >= 7;
    const bool done = s == 4 || s == 5 || s >= 7;
    source_line(s, 7);
    set_text(18954, s <= 1 ? "Begin Harmonic Test" : s <= 4 ? "Cancel" : "Reset");
    set_text(18958, s == 2 || s == 4 ? "Pause" : s <= 1 || s == 5 ? "Begin Interharm. Test" : "Cancel");
    // Kept as named strings because pointers into them are chosen below and used in a later
    // statement.
    const std::string frequency = dips_printf("Frequency %0.2fHz", g_ih_sweep.frequency);
    const std::string voltage = dips_printf("Voltage %0.2fV", g_ih_sweep.voltage);
    const std::string order = dips_printf("Harmonic %d at %0.1f%% and", h.order, h.level);
    const std::string phase = dips_printf("%0.0f\u00b0 at frequency %0.0fHz", h.phase, set.frequency);
    // The two groups lend each other space: while the harmonics run (2) these lower lines carry
    // the details, and while the interharmonics run (6) the upper three do.
    const char* second_first = s == 2 && in_range ? "Currently Testing:" : s == 5 ? "Ready" : s >= 6 && empty ? "Interharmonics not required" : s >= 6 ? "Test Begun" : "";
    const char* second_middle = s == 2 && in_range ? order.c_str() : s == 6 && !empty ? "Interharm. test Running..." : s >= 7 && !empty ? "Interharm. test Finished" : "";
    const char* second_last = s == 2 && in_range ? phase.c_str() : s >= 7 && !empty ? "Interharm. Testing Complete" : "";
    lines(s == 1 ? "Ready" : s == 6 ? "Currently Testing:" : begun ? "Test Begun" : "",
          s == 2 ? "Harmonic test Running..." : s == 6 ? frequency.c_str() : done ? "Harmonic test Finished" : "",
          s == 6 ? voltage.c_str() : done ? "Harmonic Testing Complete" : "", second_first, second_middle, second_last,
          s == 6 ? between_text() : "");
}

// In the two upper ranges the level is divided by the frequency, so the voltage falls as the sweep
// rises: a level of 4500 at 750 Hz is 6 %, or 13.8 V of a nominal 230 V. The lower ranges use the
// sweep's own voltage.
double ih_meister_voltage() {
    const ImmunitySettings& s = g_immunity_settings;
    const IhSweepCursor& c = g_ih_sweep;
    // An exact comparison: range_end has to come from the same products of the mains frequency, or
    // the range is taken for a lower one.
    if (c.range_end == 20 * s.frequency) return s.meister_levels[2] / c.frequency / 100.0 * s.nominal_voltage;
    if (c.range_end == 40 * s.frequency) return s.meister_levels[3] / c.frequency / 100.0 * s.nominal_voltage;
    return c.voltage;
}

// This stage has one button, so 18958 is left alone and the lower lines are free for the running
// frequency and voltage.
void ih_status_meister(int s) {
    const bool empty = !any_level(g_immunity_settings.meister_levels, 4);
    source_line(s, 4);
    set_text(18954, s <= 1 ? "Begin M. Curve Test" : s <= 3 ? "Cancel" : "Reset");
    lines(s == 1 ? (empty ? "M. Curve not required" : "Ready") : s >= 2 ? "Test Begun" : "",
          !empty && s == 2 ? "M. Curve test Running..." : !empty && s >= 3 ? "M. Curve test Finished" : "",
          !empty && s >= 4 ? "M. Curve Testing Complete" : "", s == 2 ? "Currently Testing:" : "",
          s == 2 ? dips_printf("Frequency %0.2fHz", g_ih_sweep.frequency).c_str() : "",
          s == 2 ? dips_printf("Voltage %0.2fV", ih_meister_voltage()).c_str() : "", s == 2 ? between_text() : "");
}

// ---- Entry and close

bool ih_open() {
    HWND window = ui_ih_window();
    ih_clear_timers();
    g_ih_stage_state = 0;
    g_ih_status_shown = -1;
    if (g_test_from_file) {
        // Comes first, so the checks below judge the tidied record. Either refusal returns before
        // the window is shown, leaving the wizard in place.
        ih_settings_sanitise(g_immunity_settings);
        if (!immunity_reconnection_offer(window, true)) return false;
        if (!immunity_loaded_test_fits(window, ih_settings_refusal(g_immunity_settings))) return false;
        // A loaded test already has its settings, so it opens where its stages can be run or
        // reviewed.
        g_ih_page = IH_PAGE_SCHEDULE;
    } else {
        ih_settings_defaults();
        g_ih_page = IH_PAGE_EUT_SETUP;
    }
    // A new test has no date yet; a loaded one keeps its own for the stages it judged.
    ih_test_dates_forget(g_test_from_file ? g_test_date : TestDate{});
    ih_test_date_sync();
    if (source_connected()) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        // The reset comes before the phase selection because it returns the source to its
        // defaults; the pause gives it time before the next command. The link is open only for
        // this exchange.
        comms_send("*RST;\n", &g_source_link);
        comms_set_timeout(500, &g_source_link);
        device_pause(1000);
        ih_select_phases();
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    // Needed before a stage page is entered, which selects a verdict in this list: entries 0 to 2
    // stand for verdicts 1 to 3.
    source_window_fill_list(18968, {g_ui_text[1780], g_ui_text[1781], g_ui_text[1782]});
    // The same lengths with which ih_validate reads these edits back, so nothing typed is cut off
    // there.
    for (int id : {18719, 18721, 18970}) SendMessageA(ctl(id), EM_LIMITTEXT, 126, 0);
    for (int id : kEutEdits) SendMessageA(ctl(id), EM_LIMITTEXT, 62, 0);
    ih_show_page(g_ih_page);
    char title[1024];
    std::snprintf(title, sizeof title, "%s", test_kind_title(g_standard_set, g_test_kind));
    set_text(18701, title);
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    ih_layout();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

// Needs an open link. ih_open calls it between opening and closing the link and does not use the
// result.
bool ih_select_phases() {
    return source_send(dips_printf("config,119,%d\n", ih_three_phase_kind() ? 3 : 0).c_str());
}

void ih_close(HWND window) {
    // Nothing of a stage may drive the source once the window is hidden: timers, start and
    // order threads go first, and the stage returns to idle.
    ih_clear_timers();
    ih_forget_start();
    g_ih_stage_state = 0;
    ih_join_threads();
    // Only after the threads have ended, as one still running could otherwise switch the output on
    // again.
    if (source_connected()) source_output_off(false);
    ih_layout();
    immunity_return_to_wizard(window);
}

// ---- Window procedure

namespace {

// Matches the words of kVerdictTexts exactly. Any other text, "Pending..." included, gets the last
// colour, so a reworded verdict has to be changed in both places.
COLORREF verdict_colour(const char* text) {
    if (std::strcmp(text, "Undetermined") == 0) return RGB(112, 48, 160);
    if (std::strcmp(text, "Pass") == 0) return RGB(20, 200, 20);
    if (std::strcmp(text, "Fail") == 0) return RGB(200, 20, 20);
    if (std::strcmp(text, "Not Required") == 0) return RGB(66, 0, 0);
    return RGB(255, 128, 0);
}

LRESULT static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    HWND control = reinterpret_cast<HWND>(lparam);
    HDC dc = reinterpret_cast<HDC>(wparam);
    const int id = GetDlgCtrlID(control);
    if (id == 18951) return immunity_indicator_colour(dc);
    // The default handler runs first because it sets the colours of the device context as well;
    // the verdict colour then replaces its text colour.
    const LRESULT brush = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    // The four verdict fields of the schedule page, four ids apart like its rows.
    if (id == 18931 || id == 18935 || id == 18939 || id == 18943) {
        char text[128] = {};
        GetWindowTextA(control, text, sizeof text);
        SetTextColor(dc, verdict_colour(text));
    }
    return brush;
}

}  // namespace

LRESULT CALLBACK ih_wndproc(HWND window, UINT message_id, WPARAM wparam, LPARAM lparam) {
    switch (message_id) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        // The controls have to exist before the window can be fitted to them.
        ui_create_ih_controls(window);
        immunity_fit_to_controls(window, &g_top_windows[TOP_IH]);
        return 0;
    case WM_CLOSE:
    // Closing is answered here without the default handler, which would destroy the window;
    // ih_close goes back to the wizard, and the window can be opened again.
    case WM_DESTROY: ih_close(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The window can be enlarged but not dragged below the size recorded for it.
        info->ptMinTrackSize.x = g_top_windows[TOP_IH].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_IH].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: return static_colour(window, wparam, lparam);
    case WM_COMMAND: return ih_on_command(window, message_id, wparam, lparam);
    default: return DefWindowProcA(window, message_id, wparam, lparam);
    }
}
