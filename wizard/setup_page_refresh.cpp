// Brings the Test Setup page's controls in line with StepFlags, the test kind and the choices
// already made on the page: what is shown and enabled, captions, range lists, summaries, hints.
#include <cstdlib>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "wizard/setup_page.h"
#include "wizard/setup_page_controls.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

using namespace setup_ctl;

namespace {

// Summary values are right-aligned in a field of this many characters.
constexpr int kSummaryWidth = 15;
// Passed to text() by range_head, so a longer list item is cut at this length before its first
// blank is looked for.
constexpr int kRangeTextLimit = 30;

// One below the first class radio, because first_ticked counts from 1: id 17472 is class 1 and id
// 17480 is class 9. The table radios follow directly, with 17481 as table 1.
constexpr int kClassRadioBase = 17471;
constexpr int kClassRadioCount = 9;
constexpr int kTableRadioBase = 17480;         // table radio ids are 17480 + table
constexpr int kTableRadioCount = 4;
constexpr int kClassFridge = 8;

constexpr int kUiDurationPerPart = 1239;
constexpr int kUiDurationOfTest = 1241;
constexpr int kUiWaveformHint2014 = 1431;
constexpr int kUiWaveformHint = 1432;
constexpr int kUiSettlingHint2014 = 1251;
constexpr int kUiSettlingHint = 1246;
constexpr int kUiZtestHintHc2000 = 1590;
constexpr int kUiZtestHint = 1589;
constexpr int kUiTestingDt = 1164;
constexpr int kUiTestingDmax = 1162;
constexpr int kUiTableNames = 1419;            // + table: "Table 2" .. "Table 5"
constexpr int kUiClassNames = 1506;            // + Class - 1: "Class A" .. "Class C - THD"
constexpr int kUiMeasNames = 2600;             // + kind - 1: "Internal" .. "Extern (LEM Int)"
constexpr int kMeasNameCount = 6;
// Only the first item of the measure type list has a name here, so list_name gives an empty text
// for a later one.
constexpr int kUiMeasureTypes = 1156;
constexpr int kMeasureTypeCount = 1;
constexpr int kUiDtModes = 1166;
constexpr int kDtModeCount = 4;

constexpr int kVnomSinglePhase = 230;
constexpr int kVnomThreePhase = 400;

// Everything a decision of the refresh depends on, read once.
struct View {
    // Copy of the argument of setup_page_refresh. The page tests include it, so a hidden page
    // fails them whatever the step flags say.
    bool v = false;
    bool h = false, f = false, s = false, any = false;
    bool p1 = false, p2 = false;
    bool a16 = false, t3 = false, jis = false;
    // Set from the test kind, not from the step flags. It hides the "Class C - THD" radio and
    // picks the 2014 hint texts.
    bool k168 = false;
    int cls = 0;    // Class code of the ticked class radio; 0 when the page is hidden
    int table = 0;  // 1..4 of the ticked table radio; 0 when the page is hidden
    // read_view leaves specified at false. apply_limit_radios fills it in, because that step may
    // still change the radio it is read from.
    bool specified = false, manual = false, timed = false, multipart = false;
    // Current-measurement kinds of the harmonics and flicker lists, counted from 1 to match the
    // CURRENT_MEAS values. A list with no selection (-1) gives 0, which matches no kind.
    int hk = 0, fk = 0;
};

// Gives the position, counted from 1, of the lowest ticked id after base, or none when nothing is
// ticked.
int first_ticked(int base, int count, int none)
{
    for (int i = 1; i <= count; ++i) {
        if (checked(base + i))
            return i;
    }
    return none;
}

// Takes the flags, the kind and the control states in one go, so the later steps decide from the
// same values even while they change controls. The one exception is the limit radios, which are
// read in apply_limit_radios.
View read_view(bool visible)
{
    View w;
    const int flags = g_step_flags;
    w.v = visible;
    w.h = (flags & STEP_HARMONICS) != 0;
    w.f = (flags & STEP_FLICKER) != 0;
    w.s = (flags & STEP_FLICKER_SIMULATION) != 0;
    w.any = w.h || w.f || w.s;
    w.p1 = (flags & STEP_SETTINGS_PAGE1) != 0;
    w.p2 = (flags & STEP_SETTINGS_PAGE2) != 0;
    w.a16 = (flags & STEP_ABOVE_16A) != 0;
    w.t3 = (flags & STEP_THREE_PHASE) != 0;
    w.jis = (flags & STEP_STANDARD_JIS) != 0;
    w.k168 = kind_is_harmonics_2014(g_test_kind);
    if (visible) {
        // With no radio ticked the last code stands in: class 9 here and table 4 below. A visible
        // page therefore always has a class of 1 to 9 and a table of 1 to 4, which the summaries
        // rely on when they index the texts.
        w.cls = first_ticked(kClassRadioBase, kClassRadioCount, kClassRadioCount);
        w.table = first_ticked(kTableRadioBase, kTableRadioCount, kTableRadioCount);
    }
    w.manual = checked(SC_HRM_MANUAL);
    w.timed = checked(SC_TIMED);
    w.multipart = checked(SC_MULTIPART);
    w.hk = selection(SC_HRM_CURRENT_MEAS) + 1;
    w.fk = selection(SC_FLK_CURRENT_MEAS) + 1;
    return w;
}

// Classes with fixed limits take "Measured Limits"; the Fridge class has no measured form.
void apply_limit_radios(View& w)
{
    // The class radios are read even for a test above 16 A, where they are hidden, so a leftover
    // class 1, 2 or 7 must not force the limits there.
    const bool fixed_limits = w.v && !w.a16 && (w.cls == 1 || w.cls == 2 || w.cls == 7);
    if (fixed_limits) {
        enable(SC_MEASURED_LIMITS, true);
        set_check(SC_MEASURED_LIMITS, true);
        enable(SC_SPECIFIED_LIMITS, false);
        set_check(SC_SPECIFIED_LIMITS, false);
    } else {
        // This branch changes only what can be clicked and leaves the ticks alone. Class 3 gets
        // both radios and class 8 only "Specified Limits". On a hidden page the class is 0, so
        // both are enabled.
        enable(SC_SPECIFIED_LIMITS, true);
        enable(SC_MEASURED_LIMITS, w.cls != kClassFridge);
    }
    // Read after the branch above so that a forced change counts: with class 1 chosen while
    // "Specified Limits" was ticked, the tick has just been cleared and this gives false.
    w.specified = checked(SC_SPECIFIED_LIMITS);
}

// One answer for a run of control ids. The run goes by number, so a new control whose id falls
// between first and last follows this rule too; a single control has both ends equal. The test is
// a plain function pointer, so a lambda used here cannot capture and must work from the View or
// from globals.
struct VisibilityRule {
    int first;
    int last;
    bool (*shown)(const View&);
};

// Kinds whose scale and shunt are entered by the user. The rules then split them by phase count:
// single boxes for one phase, the phase controls for three.
bool external_boxes(const View& w) { return w.hk == CURRENT_MEAS_MANUAL_EXTERNAL || w.hk == CURRENT_MEAS_LEM_INTERFACE; }
bool harm_p1(const View& w) { return w.v && w.h && w.p1; }
bool harm_p2(const View& w) { return w.v && w.h && w.p2; }
bool flick_p1(const View& w) { return w.v && w.f && w.p1; }
bool flick_p2(const View& w) { return w.v && w.f && w.p2; }
// Looks at the global test kind directly, not at the View. For kinds 90, 91 and 93 the power
// factor label and box stay hidden whatever the class.
bool specified_pf_kind() { return g_test_kind != 90 && g_test_kind != 91 && g_test_kind != 93; }

// Test buttons, the link control and the multi-part box are laid out separately.
const VisibilityRule kVisibility[] = {
    {SC_TITLE, SC_BACK, [](const View& w) { return w.v; }},
    {SC_SAVE_CONFIG, SC_SAVE_CONFIG, [](const View& w) { return w.v && w.any && w.p2; }},
    {SC_SELECT_MODE, SC_SELECT_MODE, [](const View& w) { return w.v && w.any; }},
    {SC_STANDARD_LABEL, SC_CATEGORY_LIST, [](const View& w) { return w.v && !w.any; }},
    {SC_DEMO_MODE, SC_DEMO_MODE, [](const View&) { return false; }},
    {SC_IEC60974_OVERRIDE, SC_IEC60974_OVERRIDE, [](const View&) { return false; }},
    {SC_BLANK_AREA, SC_BLANK_AREA, [](const View&) { return false; }},
    // Flicker, first page; its own peak range stays the stored or default one.
    {SC_FLK_MEASUREMENT_GROUP, SC_FLK_CURRENT_MEAS, flick_p1},
    {SC_FLK_SCALE_LABEL, SC_FLK_OHMS, [](const View& w) { return flick_p1(w) && w.fk == CURRENT_MEAS_MANUAL_EXTERNAL; }},
    {SC_FLK_RANGE_GROUP, SC_FLK_RANGE_GROUP, flick_p1},
    {SC_FLK_RANGE_LABEL, SC_FLK_RANGE_LIST, [](const View&) { return false; }},
    {SC_FLK_DEFAULT_TEXT, SC_FLK_DEFAULT_TEXT, flick_p1},
    {SC_FLK_MANUAL, SC_FLK_30A, [](const View&) { return false; }},
    // Flicker, second page.
    {SC_FLK_PST_LABEL, SC_ZTEST_VALUE, flick_p2},
    {SC_ZTEST_HINT, SC_ZTEST_HINT, [](const View& w) { return flick_p2(w) && g_ztest_enabled != 0; }},
    {SC_ZTEST_FREQ_LABEL, SC_ZTEST_FREQUENCY, flick_p2},
    // Harmonics, both pages.
    {SC_HRM_CLASS_GROUP, SC_HRM_CLASS_GROUP, [](const View& w) { return w.v && w.h; }},
    {SC_HRM_SETTINGS_GROUP, SC_HRM_SETTINGS_GROUP, [](const View& w) { return w.v && w.h; }},
    // Harmonics, first page.
    {SC_CLASS_A, SC_CLASS_D_FRIDGE, [](const View& w) { return harm_p1(w) && !w.a16; }},
    {SC_CLASS_C_THD, SC_CLASS_C_THD, [](const View& w) { return harm_p1(w) && !w.a16 && !w.k168; }},
    {SC_TABLE_2, SC_RSCE, [](const View& w) { return harm_p1(w) && w.a16; }},
    {SC_MEASURED_LIMITS, SC_SPECIFIED_LIMITS, harm_p1},
    {SC_CURRENT_MEAS_LABEL, SC_HRM_CURRENT_MEAS, harm_p1},
    {SC_HRM_MANUAL, SC_HRM_MANUAL, harm_p1},
    {SC_POWER_LABEL, SC_POWER_LABEL, [](const View& w) { return harm_p1(w) && !w.a16; }},
    {SC_POWER, SC_POWER, [](const View& w) { return harm_p1(w) && !w.a16; }},
    {SC_CURRENT_LABEL, SC_CURRENT_LABEL, [](const View& w) { return harm_p1(w) && w.cls != kClassFridge; }},
    {SC_CURRENT, SC_CURRENT, [](const View& w) { return harm_p1(w) && w.cls != kClassFridge; }},
    {SC_PF_LABEL, SC_PF_LABEL, [](const View& w) { return harm_p1(w) && w.cls != kClassFridge && specified_pf_kind(); }},
    {SC_POWER_FACTOR, SC_POWER_FACTOR, [](const View& w) { return harm_p1(w) && w.cls != kClassFridge && specified_pf_kind(); }},
    {SC_MEASURE_IM, SC_MEASURE_IM, [](const View& w) { return harm_p1(w) && !w.a16 && w.cls == kClassFridge; }},
    {SC_HRM_SCALE_LABEL, SC_HRM_SHUNT, [](const View& w) { return harm_p1(w) && external_boxes(w) && !w.t3; }},
    {SC_HRM_OHMS, SC_HRM_OHMS, [](const View& w) { return harm_p1(w) && w.hk == CURRENT_MEAS_MANUAL_EXTERNAL; }},
    {SC_PHASE_1, SC_PHASE_3, [](const View& w) { return harm_p1(w) && external_boxes(w) && w.t3; }},
    {SC_HRM_HINT_3_2, SC_HRM_HINT_3_2, [](const View& w) { return harm_p1(w) && !w.a16; }},
    {SC_HRM_HINT_3_12, SC_HRM_HINT_3_12, [](const View& w) { return harm_p1(w) && w.a16; }},
    {SC_HRM_DEFAULT_TEXT, SC_HRM_DEFAULT_TEXT, [](const View& w) { return harm_p1(w) && !w.manual; }},
    {SC_HRM_SHUNT_CAPTION, SC_HRM_RANGE_LIST, [](const View& w) { return harm_p1(w) && w.manual; }},
    // Harmonics, second page.
    {SC_EVALUATE_SOURCE, SC_EVALUATE_SOURCE, harm_p2},
    {SC_TIMED, SC_HRM_NOTE, harm_p2},
    {SC_VNOM_LABEL, SC_VNOM_UNIT, [](const View& w) { return harm_p2(w) && w.jis; }},
    // Flicker simulation.
    {SC_SIM_FIRST, SC_SIM_PST_LIST, [](const View& w) { return w.v && w.s && w.p1; }},
};

// Rules run from top to bottom and each one either shows or hides its range, so where two ranges
// overlap the later rule decides. For class 8 at up to 16 A on the first harmonics page, the power
// box and SC_MEASURE_IM appear while current and power factor go away.
void apply_visibility(const View& w)
{
    for (const VisibilityRule& rule : kVisibility)
        show_range(rule.first, rule.last, rule.shown(w));
    setup_layout_test_buttons(w.v);
}

// With "Class C - THD" hidden, the two Class D radios move up into its row.
void place_class_d_radios(const View& w)
{
    constexpr int kX = 12, kWidth = 135, kHeight = 19;
    // The positions are absolute, so repeated refreshes do not shift the radios. With the THD
    // radio hidden the pair sits at 188 and 208, otherwise at 208 and 228.
    const int top = w.k168 ? 188 : 208;
    MoveWindow(find(SC_CLASS_D), kX, top, kWidth, kHeight, TRUE);
    MoveWindow(find(SC_CLASS_D_FRIDGE), kX, top + 20, kWidth, kHeight, TRUE);
}

// The tests run in order of precedence: if several test flags are set, harmonics names the page
// before flicker, and flicker before simulation. The page number is 1 whenever the second-page
// flag is clear.
void set_subtitle(const View& w)
{
    std::string text;
    if (!w.v)
        text.clear();
    else if (w.h)
        string_printf(text, "Harmonics Test Settings Page %d", w.p2 ? 2 : 1);
    else if (w.f)
        string_printf(text, "Flicker Test Settings Page %d", w.p2 ? 2 : 1);
    else if (w.s)
        text = "Flicker PST Simulation Test Settings";
    else
        text = "What type of test would you like to run?";
    set_text(SC_SUBTITLE, text);
}

// Needs the final value of specified, so it must run after apply_limit_radios. Enabling is set
// apart from visibility: a box can be shown but greyed, such as the power box under measured
// limits.
void apply_enabling(const View& w)
{
    // Leaves out classes 1, 2 and 7, the ones apply_limit_radios holds at measured limits. With
    // specified limits, class 3 opens power, current and power factor, class 5 opens power alone,
    // and a test above 16 A opens current and power factor but not power.
    const bool power_class = w.cls == 3 || w.cls == 4 || w.cls == 5 || w.cls == 6 || w.cls == kClassFridge || w.cls == 9;
    const bool current_on = w.specified && (w.cls == 3 || w.a16);
    const bool power_on = w.specified && !w.a16 && power_class;
    const bool pf_on = w.specified && (w.a16 || w.cls == 3);
    enable(SC_CURRENT_LABEL, current_on);
    enable(SC_CURRENT, current_on);
    enable(SC_POWER_LABEL, power_on);
    enable(SC_POWER, power_on);
    enable(SC_PF_LABEL, pf_on);
    enable(SC_POWER_FACTOR, pf_on);
    enable(SC_CLASS_A_600W, w.jis);
    enable(SC_VNOM_LABEL, w.jis);
    enable(SC_VNOM, w.jis);
    enable(SC_CLASS_D_FRIDGE, !(w.jis && w.k168));
    enable(SC_DURATION_LABEL, w.timed);
    enable(SC_DURATION, w.timed);
    enable(SC_DURATION_UNIT, w.timed);
    // Without a harmonics, flicker or simulation flag the page is still asking for the test type,
    // so there is no next page to go to yet.
    enable(SC_NEXT, w.any);
    // The list is never open to the user here, yet its selection still counts: read_view takes fk
    // from it for the flicker ranges and the summary.
    enable(SC_FLK_CURRENT_MEAS, false);
    enable(SC_TIMED, !w.multipart);
    // Other pages leave these controls as they were. The state comes from the stored
    // g_ztest_enabled, not from the check box, so that global must be up to date before a refresh.
    // The loop needs the ids from label to frequency to be consecutive.
    if (flick_p2(w)) {
        for (int id = SC_ZTEST_LABEL; id <= SC_ZTEST_FREQUENCY; ++id)
            enable(id, g_ztest_enabled != 0);
    }
}

// Must run before the summaries, which read the peak range back from these lists. The 30 A box
// counts only while the manual box is ticked; with manual clear, the last argument asks for the
// default instead.
void fill_range_lists(const View& w)
{
    const bool flicker_manual = checked(SC_FLK_MANUAL);
    setup_fill_current_ranges(find(SC_FLK_RANGE_LIST), find(SC_FLK_SHUNT), find(SC_FLK_SCALE),
                              find(SC_FLK_DEFAULT_TEXT), w.fk, flicker_manual && checked(SC_FLK_30A), !flicker_manual);
    setup_fill_current_ranges(find(SC_HRM_RANGE_LIST), find(SC_HRM_SHUNT), find(SC_HRM_SCALE),
                              find(SC_HRM_DEFAULT_TEXT), w.hk, w.manual && checked(SC_HRM_30A), !w.manual);
}

void set_group_captions(const View& w)
{
    // The second page is tested first and wins if both page flags are set. With neither flag the
    // captions keep their last text, while the current label below is set regardless.
    if (w.p2)
        set_text(SC_HRM_CLASS_GROUP, "Current Settings");
    else if (w.p1)
        set_text(SC_HRM_CLASS_GROUP, w.a16 ? "Table" : "Class");
    if (w.p2)
        set_text(SC_HRM_SETTINGS_GROUP, "Test Settings");
    else if (w.p1)
        set_text(SC_HRM_SETTINGS_GROUP, "Measurement Settings");
    set_text(SC_CURRENT_LABEL, w.a16 ? "IRef (A):" : "Current (A):");
}

// 230 V and 400 V follow the phase count; the label shows the ratio to the phase's nominal.
void update_vnom(const View& w)
{
    // Empty or non-numeric text gives 0, which is also the value that must not reach the division
    // below; the label then stays at "N/A".
    int vnom = static_cast<int>(std::strtol(text(SC_VNOM).c_str(), nullptr, 10));
    // Only the exact nominal of the other phase count is swapped. A value the user typed, such as
    // 200, survives a change between one and three phases.
    if (w.t3 && vnom == kVnomSinglePhase) {
        vnom = kVnomThreePhase;
        set_text(SC_VNOM, "400");
    } else if (!w.t3 && vnom == kVnomThreePhase) {
        vnom = kVnomSinglePhase;
        set_text(SC_VNOM, "230");
    }
    std::string label = "Vnom [N/A]:";
    // The cast keeps this from being an integer division. A single-phase test at 100 V gives 230 /
    // 100 and the label "Vnom [2.30]:"; at three phases the same box gives "Vnom [4.00]:".
    if (vnom != 0)
        string_printf(label, "Vnom [%0.2f]:", (w.t3 ? kVnomThreePhase : kVnomSinglePhase) / static_cast<double>(vnom));
    set_text(SC_VNOM_LABEL, label);
}

// Changes the text of a tool already registered with the tooltip. If the tooltip, the control or
// the registration is absent, nothing happens.
void set_hint(HWND tooltip, int control_id, int ui_text)
{
    HWND control = find(control_id);
    if (!tooltip || !control)
        return;
    // The tooltip finds a tool by its window and id together, and the id here is the control's own
    // handle. The size must be set before the query, and the query fills in the remaining fields
    // so that the update sends them back unchanged.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    if (!SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)))
        return;
    // The structure's text field is not const, hence the cast; the update message only reads the
    // string.
    tool.lpszText = const_cast<char*>(g_ui_text[static_cast<std::size_t>(ui_text)]);
    SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

// Touches only the hints of the page being shown, so the others keep their text until their page
// is refreshed.
void update_hints(const View& w)
{
    const bool hc_2000 = kind_is_flicker_hc_2000(g_test_kind);
    if (harm_p1(w))
        set_hint(g_setup_hint_tooltips.class_c_waveform, SC_CLASS_C_WAVEFORM, w.k168 ? kUiWaveformHint2014 : kUiWaveformHint);
    if (harm_p2(w))
        set_hint(g_setup_hint_tooltips.settling, SC_SETTLING_HINT, w.k168 ? kUiSettlingHint2014 : kUiSettlingHint);
    if (flick_p2(w)) {
        set_hint(g_setup_hint_tooltips.ztest, SC_ZTEST_HINT, hc_2000 ? kUiZtestHintHc2000 : kUiZtestHint);
        set_text(SC_FLK_DT_SUMMARY_LABEL, g_ui_text[hc_2000 ? kUiTestingDt : kUiTestingDmax]);
    }
}

// A list's shown item up to its first blank: "100A" of "100.0A  [100mV]".
std::string range_head(int list_id)
{
    // An item without a blank is returned whole, and an empty list text stays empty.
    std::string shown = text(list_id, kRangeTextLimit);
    const auto blank = shown.find(' ');
    if (blank != std::string::npos)
        shown.resize(blank);
    return shown;
}

// The name of a current-measurement kind; kinds without a choice count as internal, as the
// range lists treat them.
const char* meas_name(int kind)
{
    // A list with no selection arrives as 0 and ends up here. The clamp also keeps the index
    // inside the block of six names: kind 1 reads text 2600 and kind 6 reads text 2605.
    if (kind < 1 || kind > kMeasNameCount)
        kind = CURRENT_MEAS_INTERNAL;
    return g_ui_text[static_cast<std::size_t>(kUiMeasNames + kind - 1)];
}

// A list item's name from a block of texts; empty when nothing valid is chosen.
const char* list_name(int list_id, int ui_first, int count)
{
    // The upper bound matters as much as the -1 for no selection: an index past the block would
    // fetch an unrelated text that happens to follow it.
    const int index = selection(list_id);
    if (index < 0 || index >= count)
        return "";
    return g_ui_text[static_cast<std::size_t>(ui_first + index)];
}

// Parses without asking whether the text was valid, so a malformed box is not reported here;
// refusing it is left to the validations. The unit is appended directly to the formatted number.
std::string eng_text(int id, const char* unit)
{
    char number[64];
    format_eng_prec(parse_user_number(text(id).c_str(), nullptr), number, sizeof number - 1, 2);
    return std::string(number) + unit;
}

// Builds the summary from the controls and the View, not from the stored record. It needs a
// visible page, because with class or table at 0 the text index would fall just before the
// intended names.
void write_harmonics_summary(const View& w)
{
    std::string value;
    std::string type;
    if (w.a16) {
        set_text(SC_CLASS_SUMMARY_LABEL, "Table:");
        const int rsce = static_cast<int>(std::strtol(text(SC_RSCE).c_str(), nullptr, 10));
        // Each "%*s" takes two arguments, the width and then the string, so they must stay paired.
        // Table 1 with a ratio of 33 gives "Table 2" right-aligned in 15 characters, followed by
        // "(33)".
        string_printf(value, "  %*s(%d)", kSummaryWidth, g_ui_text[static_cast<std::size_t>(kUiTableNames + w.table)], rsce);
        if (w.specified)
            string_printf(type, "  %*s\n  IRef:%*s", kSummaryWidth, "Specified Limits", kSummaryWidth, text(SC_CURRENT).c_str());
        else
            string_printf(type, "  %*s", kSummaryWidth, "Measured Limits");
    } else {
        set_text(SC_CLASS_SUMMARY_LABEL, "Class:");
        string_printf(value, "      %*s", kSummaryWidth, g_ui_text[static_cast<std::size_t>(kUiClassNames + w.cls - 1)]);
        // Mirrors apply_enabling: class 3 is the one class whose current and power factor boxes
        // open, so the other classes list power alone.
        if (w.specified && w.cls == 3)
            string_printf(type, "  %*s\n  Power:%*s\n  Current:%*s\n  P. Factor:%*s", kSummaryWidth, "Specified Limits",
                          kSummaryWidth, eng_text(SC_POWER, "W").c_str(), kSummaryWidth,
                          eng_text(SC_CURRENT, "A").c_str(), kSummaryWidth, text(SC_POWER_FACTOR).c_str());
        else if (w.specified)
            string_printf(type, "  %*s\n  Power:%*s", kSummaryWidth, "Specified Limits", kSummaryWidth,
                          eng_text(SC_POWER, "W").c_str());
        else
            string_printf(type, "  %*s", kSummaryWidth, "Measured Limits");
    }
    set_text(SC_CLASS_SUMMARY, value);
    set_text(SC_TYPE_SUMMARY, type);

    std::string range;
    string_printf(range, "  Peak  %*s\n  Shunt  %*s", kSummaryWidth, range_head(SC_HRM_RANGE_LIST).c_str(),
                  kSummaryWidth, meas_name(w.hk));
    set_text(SC_RANGE_SUMMARY, range);
}

void write_flicker_summary(const View& w)
{
    // One buffer serves all three lines. Each text is handed to set_text before the next call
    // overwrites it.
    std::string line;
    set_text(SC_FLK_MODE_SUMMARY,
             string_printf(line, "  %*s", kSummaryWidth, list_name(SC_FLK_MEASURE_TYPE, kUiMeasureTypes, kMeasureTypeCount)));
    set_text(SC_FLK_DT_SUMMARY, string_printf(line, "  %*s", kSummaryWidth, list_name(SC_FLK_DT_MODE, kUiDtModes, kDtModeCount)));
    set_text(SC_FLK_RANGE_SUMMARY, string_printf(line, "Peak  %*s\nShunt  %*s", kSummaryWidth,
                                                 range_head(SC_FLK_RANGE_LIST).c_str(), kSummaryWidth, meas_name(w.fk)));
}

// The duration label is kept right even on a hidden page. The early return then protects the
// summaries from class and table codes of 0. Of the rest, the range lists come first because the
// summaries quote them.
void update_captions_and_lists(const View& w)
{
    set_text(SC_DURATION_LABEL, g_ui_text[w.multipart ? kUiDurationPerPart : kUiDurationOfTest]);
    if (!w.v)
        return;
    fill_range_lists(w);
    set_group_captions(w);
    update_vnom(w);
    update_hints(w);
    if (harm_p2(w))
        write_harmonics_summary(w);
    if (flick_p1(w))
        set_text(SC_FLK_DT_LABEL, "Dmax Testing:");
    else if (flick_p2(w))
        write_flicker_summary(w);
}

} // namespace

// Call it again after any change to the step flags, the test kind or a choice on the page, since
// no View is kept between calls. apply_limit_radios must come straight after the read: it is the
// one step that writes to the View, and the enabling and summaries depend on it. Passing false
// runs the same steps and hides the controls.
void setup_page_refresh(bool visible)
{
    View w = read_view(visible);
    apply_limit_radios(w);
    apply_visibility(w);
    place_class_d_radios(w);
    set_subtitle(w);
    apply_enabling(w);
    update_captions_and_lists(w);
    setup_check_standard_radio(g_standard_set);
}
