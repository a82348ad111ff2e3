// Puts the stored harmonics, flicker, Ztest and flicker-simulation settings into the Test Setup
// page's controls; the first entry also loads the INI sections and builds the fixed lists and hints.
#include <cstdio>
#include <string>

#include "app/dates.h"
#include "app/float_convert.h"
#include "app/neighbour_services.h"
#include "panes/saved_setups.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/source_settings.h"
#include "wizard/multipart_settings.h"
#include "wizard/setup_categories.h"
#include "wizard/setup_page.h"
#include "wizard/setup_page_controls.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

using namespace setup_ctl;

// Copies the stored settings records into the page's controls, putting a default wherever a value
// was never set. Entry first makes sure the hints and fixed lists exist for the present controls,
// then sets the standard, categories and buttons, and then fills each family's boxes and lists.
// Stored choices are mostly numbered from 1, with anything lower meaning not set, while list
// positions start at 0, so most fills subtract one. Lists must be filled before a position in them
// is selected.
SetupHintTooltips g_setup_hint_tooltips;

namespace {

// The hints and fixed lists belong to the page's controls: the controls they were made for, so
// controls made anew get them anew instead of keeping handles of destroyed ones.
HWND g_setup_page_initialised_for = nullptr;

constexpr int kHintIcon = 165;
constexpr int kHintIconSize = 16;
constexpr int kDtDroppedWidth = 110;

constexpr int kUiMeasureTypeVoltage = 1156;
constexpr int kUiDtModes = 1166;
constexpr int kDtModeCount = 4;
constexpr int kUiMeasKinds = 2577;
constexpr int kFlickerMeasKindCount = 2;
constexpr int kHarmonicsMeasKindCount = 6;
// Both range lists are nine-item windows on one run of texts, the low one starting one text
// earlier. The same range therefore sits one position further down in the low list: 100 A is at 6
// in the normal list and at 7 in the low one.
constexpr int kUiLowRanges = 254;     // "30mA" .. "300A"
constexpr int kUiRanges = 255;        // "100mA" .. "1kA"
constexpr int kRangeCount = 9;
constexpr int kUiPstValues = 2391;
constexpr int kPstValueCount = 3;
constexpr int kUiZtestFrequencies = 1391;
constexpr int kUiPowerLabel = 1206;
constexpr int kUiImUrLabel = 1211;
constexpr int kUiLink = 2795;
constexpr int kUiTotalTime = 1182;
// Counted from SC_CLASS_A as 1, which makes it the SC_CLASS_D_FRIDGE radio.
constexpr int kClassFridge = 8;

// Peak range list items when the range was never chosen: 100 A, or 300 A on three phases.
constexpr int kDefaultRangeIndex = 6;
constexpr int kDefaultRangeIndexThreePhase = 7;
constexpr int kDefaultPltCount = 12;
constexpr float kDefaultPstMinutes = 10.0f;

// There is no bounds check, so the number must be a valid index of g_ui_text.
const char* ui(int number) { return g_ui_text[static_cast<std::size_t>(number)]; }

// Stored tick states: 2 ticked, 1 clear, below 1 not set (clear).
bool stored_tick(int value) { return value - 1 > 0; }

// The shunt choice as both families store it: 1 or below the 50 A rms shunt, 2 the 30 A one.
void set_shunt_radios(int fifty_amps_id, int thirty_amps_id, int low_current)
{
    // An unset choice shows as the 50 A shunt, in line with shunt_offset and fill_range_list.
    if (low_current < 1) {
        set_check(fifty_amps_id, true);
        set_check(thirty_amps_id, false);
        return;
    }
    set_check(thirty_amps_id, stored_tick(low_current));
    set_check(fifty_amps_id, low_current == 1);
}

void fill_range_list(int list_id, int low_current)
{
    clear_list(list_id);
    // Only the value 2 picks the low list; unset and 1 both start at 100 mA.
    const int first = low_current == 2 ? kUiLowRanges : kUiRanges;
    for (int i = 0; i < kRangeCount; ++i)
        add_item(list_id, ui(first + i));
}

int default_range_index()
{
    return (g_step_flags & STEP_THREE_PHASE) ? kDefaultRangeIndexThreePhase : kDefaultRangeIndex;
}

// The range item of the 100 mA-based numbering i in a list, or -1. Indices outside the range
// texts name no range.
int find_range_item(int list_id, int i)
{
    // The lowest index let through is 254 - 255 = -1, which names the 30 mA text just before the
    // 100 mA one. The highest is 8, the last text of the normal list.
    if (i < kUiLowRanges - kUiRanges || i >= kRangeCount)
        return -1;
    // Returns the position in the list as it is now filled, which differs from i when the low list
    // is shown. A text that is not there gives CB_ERR, which is the -1 promised above.
    return static_cast<int>(SendMessageA(find(list_id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(ui(kUiRanges + i))));
}

// "Not set" shunt choices count as the 50 A rms shunt, as the range lists are filled for it.
int shunt_offset(int low_current) { return (low_current < 1 ? 1 : low_current) - 1; }

void create_hints()
{
    HANDLE first_icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHintIcon), IMAGE_ICON, kHintIconSize,
                                   kHintIconSize, LR_DEFAULTCOLOR);
    HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHintIcon), IMAGE_ICON, kHintIconSize,
                             kHintIconSize, LR_DEFAULTCOLOR);
    SendMessageA(find(SC_ZTEST_HINT), STM_SETICON, reinterpret_cast<WPARAM>(first_icon), 0);
    for (int id : {int(SC_SETTLING_HINT), int(SC_FLK_HINT_3_2), int(SC_FLK_HINT_3_12), int(SC_HRM_HINT_3_2),
                   int(SC_HRM_HINT_3_12), int(SC_MULTIPART_HINT)})
        SendMessageA(find(id), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);

    // Owned by the page area, the controls' parent.
    auto tooltip = [](int id, int text) {
        // GetParent is asked only when the control exists; otherwise the tooltip call gets null
        // for both windows.
        HWND control = find(id);
        return ui_create_tooltip(control, control ? GetParent(control) : nullptr, ui(text));
    };
    g_setup_hint_tooltips.ztest = tooltip(SC_ZTEST_HINT, 1590);
    g_setup_hint_tooltips.settling = tooltip(SC_SETTLING_HINT, 1251);
    tooltip(SC_FLK_HINT_3_2, 1816);
    tooltip(SC_HRM_HINT_3_2, 1816);
    tooltip(SC_FLK_HINT_3_12, 1817);
    tooltip(SC_HRM_HINT_3_12, 1817);
    tooltip(SC_MULTIPART_HINT, 1818);
    g_setup_hint_tooltips.class_c_waveform = tooltip(SC_CLASS_C_WAVEFORM, 1431);
    tooltip(SC_CLASS_C_DIMMER, 1430);
    tooltip(SC_CLASS_C_THD, 1433);
}

void fill_fixed_lists()
{
    // These calls only append, so they must run once for each set of controls; a second run would
    // double the items.
    add_item(SC_FLK_MEASURE_TYPE, ui(kUiMeasureTypeVoltage));
    for (int i = 0; i < kDtModeCount; ++i)
        add_item(SC_FLK_DT_MODE, ui(kUiDtModes + i));
    SendMessageA(find(SC_FLK_DT_MODE), CB_SETDROPPEDWIDTH, kDtDroppedWidth, 0);
    // Flicker offers the first two of the six harmonics texts. Position therefore equals kind
    // minus one in both lists, which select_current_measurement relies on.
    for (int i = 0; i < kFlickerMeasKindCount; ++i)
        add_item(SC_FLK_CURRENT_MEAS, ui(kUiMeasKinds + i));
    for (int i = 0; i < kHarmonicsMeasKindCount; ++i)
        add_item(SC_HRM_CURRENT_MEAS, ui(kUiMeasKinds + i));
}

void first_entry()
{
    // Remembers the handle that setup_page_enter compares at the next entry. If the control does
    // not exist yet, null is stored and the whole first entry runs again next time.
    g_setup_page_initialised_for = find(SC_ZTEST_HINT);
    setup_settings_load(true);
    setup_settings_load(false);
    flicker_custom_setup_names(0);
    harm_custom_setup_names(0);
    create_hints();
    // A negative time marks settling as not set, and fill_harmonics then shows 10 seconds. As this
    // runs for each new set of controls, remaking the page drops a settling time entered before.
    g_source_settings.settling_ms = -1.0;
    fill_fixed_lists();
    // Must come before setup_page_enter ticks the multi-part box from this record.
    multipart_settings_reset(g_multi_part_settings);
    set_text(SC_LINK, ui(kUiLink));
}

void select_current_measurement()
{
    const int kind = g_current_meas_kind;
    if (kind >= 1) {
        select(SC_HRM_CURRENT_MEAS, kind - 1);
        // Kinds beyond the manual external one are not in the flicker list, so flicker falls back
        // to its first item while harmonics keeps the real kind.
        select(SC_FLK_CURRENT_MEAS, kind <= CURRENT_MEAS_MANUAL_EXTERNAL ? kind - 1 : 0);
    } else {
        select(SC_HRM_CURRENT_MEAS, 0);
        select(SC_FLK_CURRENT_MEAS, 0);
    }
}

void fill_shunt_boxes()
{
    char text[64];
    // Element 0 serves both families, so the flicker and harmonics boxes show the same scale and,
    // below, the same shunt value.
    std::snprintf(text, sizeof text, "%0.4f", g_shunt_scales[0]);
    set_text(SC_FLK_SCALE, text);
    set_text(SC_HRM_SCALE, text);
    std::snprintf(text, sizeof text, "%0.4f", g_shunt_values[0]);
    set_text(SC_FLK_SHUNT, text);
    set_text(SC_HRM_SHUNT, text);
}

void tick_only(int first, int last, int ticked)
{
    // Clears the other radios explicitly. A ticked id outside first to last leaves the whole run
    // clear.
    for (int id = first; id <= last; ++id)
        set_check(id, id == ticked);
}

// Only the radio of a stored class or table that exists is ticked; anything else ticks none.
void set_class_radios(const HarmonicsSettings& h)
{
    // With no stored class both groups get their first radio, whichever of them the test kind
    // uses.
    if (h.Class < 1) {
        tick_only(SC_TABLE_2, SC_TABLE_5, SC_TABLE_2);
        tick_only(SC_CLASS_A, SC_CLASS_C_THD, SC_CLASS_A);
    } else if (kind_is_above_16a(g_test_kind)) {
        // Class 1 gives 17481, Table 2, and class 4 gives 17484, Table 5. Class 5 gives 17485,
        // outside the run, so no table is ticked.
        tick_only(SC_TABLE_2, SC_TABLE_5, SC_TABLE_2 - 1 + h.Class);
    } else {
        tick_only(SC_CLASS_A, SC_CLASS_C_THD, SC_CLASS_A - 1 + h.Class);
    }
    set_text(SC_POWER_LABEL, ui(h.Class == kClassFridge ? kUiImUrLabel : kUiPowerLabel));
}

void set_vnom(const HarmonicsSettings& h)
{
    const bool three_phase = kind_is_three_phase(g_test_kind);
    std::string text;
    if (h.VNom < 1) {
        set_text(SC_VNOM, three_phase ? "400" : "230");
        return;
    }
    // The bracket shows the nominal voltage divided by the stored one: 115 V on a single phase
    // gives 230 / 115, shown as 2.00.
    string_printf(text, "Vnom [%0.2f] (V):", (three_phase ? 400.0 : 230.0) / h.VNom);
    set_text(SC_VNOM_LABEL, text);
    set_text(SC_VNOM, string_printf(text, "%d", h.VNom));
}

void set_harmonics_range(const HarmonicsSettings& h)
{
    const int fallback = default_range_index();
    if (h.CurrentRange < 1) {
        select(SC_HRM_RANGE_LIST, fallback);
        set_check(SC_HRM_MANUAL, false);
        return;
    }
    const bool internal = g_current_meas_kind == CURRENT_MEAS_INTERNAL;
    // The stored range counts from 1. For the internal measurement it also counts from the start
    // of the shunt's own list, so the offset turns it into the 100 mA-based numbering. A stored 7
    // gives 6, 100 A, with the 50 A shunt, but 5, 30 A, with the 30 A shunt.
    int i = h.CurrentRange - 1;
    if (internal)
        i -= shunt_offset(h.LowCurrent);
    const int n = find_range_item(SC_HRM_RANGE_LIST, i);
    // A stored range that the present list does not hold is shown as the default, with the manual
    // box clear.
    if (n < 0) {
        select(SC_HRM_RANGE_LIST, fallback);
        set_check(SC_HRM_MANUAL, false);
        return;
    }
    select(SC_HRM_RANGE_LIST, n);
    const int compared = internal ? n + shunt_offset(h.LowCurrent) : n + 1;
    set_check(SC_HRM_MANUAL, compared != fallback);
}

void fill_harmonics(const HarmonicsSettings& h)
{
    set_shunt_radios(SC_HRM_50A, SC_HRM_30A, h.LowCurrent);
    // The list must match the stored shunt before set_harmonics_range searches it by text.
    fill_range_list(SC_HRM_RANGE_LIST, h.LowCurrent);
    set_class_radios(h);
    set_vnom(h);

    std::string text;
    set_text(SC_DURATION, h.Duration > 0 ? string_printf(text, "%0.1f", static_cast<double>(h.Duration)) : "2.5");
    // Reads the live multi-part box, which setup_page_enter must therefore have set already. A
    // multi-part test shows as timed whatever was stored.
    set_check(SC_TIMED, checked(SC_MULTIPART) || stored_tick(h.Timed));
    set_check(SC_EVALUATE_SOURCE, stored_tick(h.VerifySource));
    // Unset counts as measured limits. A mode above 2 ticks neither radio.
    set_check(SC_MEASURED_LIMITS, h.Mode < 1 || h.Mode == 1);
    set_check(SC_SPECIFIED_LIMITS, h.Mode == 2);
    // Without a stored value the box keeps what it shows; the other boxes here get a default
    // instead.
    if (h.Rsce > 0)
        set_text(SC_RSCE, string_printf(text, "%d", h.Rsce));
    set_harmonics_range(h);

    set_text(SC_POWER, h.Watts > 0 ? string_printf(text, "%0.3f", h.Watts) : "2300");
    set_text(SC_CURRENT, h.Amps > 0 ? string_printf(text, "%0.3f", h.Amps) : "10");
    set_text(SC_POWER_FACTOR, h.PowerFactor > 0 ? string_printf(text, "%0.3f", h.PowerFactor) : "1.0");
    set_text(SC_REPEATABILITY, h.Repeatability >= 1 ? string_printf(text, "%d", h.Repeatability) : "1");
    // Stored in milliseconds and shown in seconds, so 1500 reads 1.500. Zero is a real setting and
    // reads 0.000.
    const double settling_ms = g_source_settings.settling_ms;
    set_text(SC_SETTLING, settling_ms >= 0 ? string_printf(text, "%0.3f", settling_ms / 1000.0) : "10");
}

void set_flicker_range(const FlickerSettings& f)
{
    const int fallback = default_range_index();
    if (f.Current < 1) {
        set_check(SC_FLK_MANUAL, false);
        select(SC_FLK_RANGE_LIST, fallback);
        return;
    }
    // The shunt offset is taken off whatever the current measurement kind. A stored 8 gives 7, 300
    // A, with the 50 A shunt and 6, 100 A, with the 30 A one; both are at position 7 of their own
    // list.
    const int n = find_range_item(SC_FLK_RANGE_LIST, (f.Current - 1) - shunt_offset(f.LowCurrent));
    select(SC_FLK_RANGE_LIST, n < 0 ? fallback : n);
    // The manual tick is not stored but worked out: it means that the range was found and is not
    // at the default position. Position 7 is thus manual on a single phase and the default on
    // three phases.
    set_check(SC_FLK_MANUAL, n >= 0 && n != fallback);
}

void fill_flicker(const FlickerSettings& f)
{
    set_shunt_radios(SC_FLK_50A, SC_FLK_30A, f.LowCurrent);
    fill_range_list(SC_FLK_RANGE_LIST, f.LowCurrent);

    std::string text;
    select(SC_FLK_MEASURE_TYPE, f.MeasureType < 1 ? 0 : f.MeasureType - 1);
    // An unset mode selects the second item, unlike the measure type above, which falls back to
    // the first.
    select(SC_FLK_DT_MODE, f.MeasureMode < 1 ? 1 : f.MeasureMode - 1);
    set_text(SC_FLK_PST_MINUTES, f.Minutes > 0 ? string_printf(text, "%0.1f", static_cast<double>(f.Minutes)) : "10.0");
    set_text(SC_FLK_PLT_COUNT, f.PLT >= 1 ? string_printf(text, "%d", f.PLT) : "12");
    set_flicker_range(f);

    set_check(SC_FLK_AUTO_START, stored_tick(f.Autostart));
    set_check(SC_FLK_AUTO_INRUSH, stored_tick(f.Inrush));
    set_check(SC_FLK_IGNORE_PLT, stored_tick(f.IgnorePLT));
    set_check(SC_FLK_IGNORE_PST, stored_tick(f.IgnorePST));

    char total[256];
    // Uses the same defaults as the two boxes above, 12 periods of 10 minutes, so the total agrees
    // with what they show.
    setup_total_time_text(total, sizeof total, f.PLT >= 1 ? f.PLT : kDefaultPltCount,
                          f.Minutes > 0 ? f.Minutes : kDefaultPstMinutes);
    set_text(SC_FLK_TOTAL_TIME, total);
}

void fill_ztest()
{
    ztest_settings_read();
    set_check(SC_ZTEST_CHECK, g_ztest_enabled != 0);
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", g_ztest_value);
    set_text(SC_ZTEST_VALUE, text);
    // The flag serves directly as the list position, so the frequency list must already hold its
    // two items.
    select(SC_ZTEST_FREQUENCY, g_ztest_60hz);
}

void fill_flicker_simulation()
{
    flicker_simulation_settings_read();
    const FlickerSimulationSettings& sim = g_flicker_simulation_settings;
    set_check(SC_SIM_ANALYSER, sim.external_unit == 0);
    set_check(SC_SIM_EXTERNAL, sim.external_unit != 0);
    // An output index other than 0 or 1 leaves both frequency radios clear.
    set_check(SC_SIM_50HZ, sim.output_index == 0);
    set_check(SC_SIM_60HZ, sim.output_index == 1);
    select(SC_SIM_PST_LIST, sim.pst_index);
}

void refill_list(int list_id, int first_text, int count)
{
    // Emptying first lets the page be entered repeatedly without doubled items. It also drops the
    // selection, so the caller must select again afterwards.
    clear_list(list_id);
    for (int i = 0; i < count; ++i)
        add_item(list_id, ui(first_text + i));
}

} // namespace

void setup_total_time_text(char* out, int size, int count, float minutes)
{
    // Minutes become seconds here: 12 periods of 10 minutes give 7200, two hours.
    const float total = static_cast<float>(count) * minutes * 60.0f;
    char seconds_text[32], minutes_text[32], hours_text[32], days_text[32];
    // The buffers go in from seconds up to days, but the format below takes them from days down to
    // seconds. All four have the same type, so the compiler would not catch a swap.
    fmt_duration_words(clamp_to<unsigned>(total), false, seconds_text, minutes_text, hours_text, days_text);
    std::snprintf(out, static_cast<std::size_t>(size), ui(kUiTotalTime), days_text, hours_text, minutes_text,
                  seconds_text);
}

void setup_page_enter()
{
    // A changed handle means that the controls were made anew and need their hints and fixed lists
    // again.
    if (!g_setup_page_initialised_for || g_setup_page_initialised_for != find(SC_ZTEST_HINT))
        first_entry();

    set_check(SC_DEMO_MODE, g_simulation_mode);
    set_check(SC_MULTIPART, g_multi_part_settings.multi_part != 0);

    // The categories are chosen by the ticked radio and the buttons by the selected category, so
    // these three calls must keep their order.
    setup_check_standard_radio(g_standard_set);
    setup_fill_categories(false);
    setup_layout_test_buttons(true);

    select_current_measurement();
    fill_shunt_boxes();
    fill_harmonics(g_harmonics_settings);
    // Both refills must come before fill_ztest and fill_flicker_simulation, which select positions
    // in these lists.
    refill_list(SC_SIM_PST_LIST, kUiPstValues, kPstValueCount);
    refill_list(SC_ZTEST_FREQUENCY, kUiZtestFrequencies, 2);
    fill_flicker(g_flicker_settings);
    fill_ztest();
    fill_flicker_simulation();

    // Replaces the selection kept by text above with the category of the current kind, or with the
    // first one when no kind is chosen.
    select(SC_CATEGORY_LIST, g_test_kind != KIND_NONE ? setup_category_of_kind(g_standard_set, g_test_kind) : 0);
    wizard_set_step(-1);
}
