// The Test Setup page's validations: the settings pages' controls checked and stored into the
// harmonics and flicker records, and the flicker test's total time.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "app/dates.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "comms/source_settings.h"
#include "platform/winapi.h"
#include "wizard/setup_page.h"
#include "wizard/setup_proc_controls.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

using namespace setup_proc;

namespace {

constexpr int kBoxTextLimit = 126;          // characters read from a settings box
constexpr int kMinutesTextLimit = 254;      // the total-time line reads the boxes more freely
constexpr int kCountTextLimit = 14;
constexpr int kTableCount = 4;              // "Table 2" to "Table 5"
// One past the valid table codes, so a record made with no table ticked can be told from "Table
// 5", which is code 4.
constexpr int kNoTableTicked = 5;
constexpr int kClassRadioCount = 8;         // Class A .. Class D - Fridge; Class C - THD is the rest
constexpr std::int32_t kClassFridge = 8;
constexpr std::int32_t kClassThd = 9;
constexpr std::int32_t kMeasuredLimits = 1;
constexpr std::int32_t kSpecifiedLimits = 2;
constexpr std::int32_t kNoLimitsTicked = 3;
constexpr float kUntimedDuration = 2.5f;
constexpr double kMinRsce = 33.0;
constexpr double kMaxSettlingSeconds = 60.0;
constexpr double kLemIt200Scale = 1000.0;
constexpr double kHf100Shunt = 0.001;
constexpr double kHf200Shunt = 0.0005;
constexpr double kMinMinutes = 0.1;
constexpr double kMaxMinutes = 30.0;
constexpr int kUiProductName = 0;
constexpr int kUiSetupFailed = 1210;
constexpr int kUiTotalUnknown = 658;
constexpr int kUiUnknown = 662;
constexpr int kUiTotalTime = 1182;

int tick_setting(int id) {
    return is_ticked(id) ? SETTING_TICKED : SETTING_CLEAR;
}

// A box's number, when it holds one: empty or malformed text gives nothing.
std::optional<double> typed_number(int id) {
    const std::string text = control_text(id, kBoxTextLimit);
    if (text.empty()) return std::nullopt;
    bool valid = false;
    const double number = parse_user_number(text.c_str(), &valid);
    if (!valid) return std::nullopt;
    return number;
}

// Whole numbers the records keep as int32; a typed value past that range is refused rather
// than converted into garbage.
std::optional<std::int32_t> truncated(std::optional<double> number) {
    // The comparison is negated so that NaN is refused as well. Fractions are dropped toward zero:
    // 33.9 becomes 33.
    if (!number || !(std::fabs(*number) < 2147483648.0)) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

// Accepts the minimum itself, unlike number_above, which refuses it: a voltage of 1 passes here,
// while a shunt scale of 0 fails there.
std::optional<double> number_at_least(int id, double minimum) {
    const std::optional<double> n = typed_number(id);
    if (!n || *n < minimum) return std::nullopt;
    return n;
}

std::optional<double> number_above(int id, double minimum) {
    const std::optional<double> n = typed_number(id);
    if (!n || !(*n > minimum)) return std::nullopt;
    return n;
}

bool three_phase_test() {
    return (g_step_flags & STEP_THREE_PHASE) != 0;
}

void set_all(double (&values)[3], double value) {
    for (double& v : values) v = value;
}

// The record's Class field has two meanings: above 16 A it holds a table code, otherwise a class
// code. Readers need the step flag to tell them apart.
std::int32_t harmonics_class() {
    if (g_step_flags & STEP_ABOVE_16A) {
        for (int table = 1; table <= kTableCount; ++table)
            if (is_ticked(ID_TABLE_2 + table - 1)) return table;
        return kNoTableTicked;
    }
    // Tries ids 17472 to 17479 in order. "Class C - THD" is never tested itself, so code 9 also
    // results when no class radio is ticked.
    for (int code = 1; code <= kClassRadioCount; ++code)
        if (is_ticked(ID_CLASS_A + code - 1)) return code;
    return kClassThd;
}

std::int32_t limits_mode() {
    if (is_ticked(ID_MEASURED_LIMITS)) return kMeasuredLimits;
    if (is_ticked(ID_SPECIFIED_LIMITS)) return kSpecifiedLimits;
    return kNoLimitsTicked;
}

// The scale factor and shunt value boxes of a single external input, one value for every phase.
bool read_shunt_boxes(int scale_id, int value_id) {
    // The scale must be above 0, while the shunt value may be 0. The scale is stored before the
    // value is checked, so a refused value leaves the new scale in place.
    const std::optional<double> scale = number_above(scale_id, 0.0);
    if (!scale) return false;
    set_all(g_shunt_scales, *scale);
    const std::optional<double> value = number_at_least(value_id, 0.0);
    if (!value) return false;
    set_all(g_shunt_values, *value);
    return true;
}

bool read_harmonics_shunts() {
    // Works from the global kind, which the caller must set first. The fixed kinds store only
    // their own constant: the LEM IT200 sets the scales, the HF kinds set the shunt values, and
    // the other array keeps what it had.
    switch (g_current_meas_kind) {
    case CURRENT_MEAS_MANUAL_EXTERNAL:
    case CURRENT_MEAS_LEM_INTERFACE:
        // A three-phase test sets each phase in the Shunt dialog.
        return three_phase_test() || read_shunt_boxes(ID_HARM_SCALE, ID_HARM_SHUNT);
    case CURRENT_MEAS_LEM_IT200:
        set_all(g_shunt_scales, kLemIt200Scale);
        return true;
    case CURRENT_MEAS_HF100:
        set_all(g_shunt_values, kHf100Shunt);
        return true;
    case CURRENT_MEAS_HF200:
        set_all(g_shunt_values, kHf200Shunt);
        return true;
    default:
        return true;
    }
}

bool read_power_current_factor(HarmonicsSettings& h) {
    // Above 16 A only the current is read, whichever limits are chosen; power and power factor
    // keep their stored values.
    if (g_step_flags & STEP_ABOVE_16A) {
        const std::optional<double> amps = number_above(ID_CURRENT, 0.0);
        if (!amps) return false;
        h.Amps = *amps;
        return true;
    }
    // Uses Mode and Class as just stored by harm_settings_read_page. The zeros remove figures left
    // from an earlier specified test.
    if (h.Mode != kSpecifiedLimits && h.Class != kClassFridge) {
        h.Watts = h.Amps = h.PowerFactor = 0.0;
        return true;
    }
    const std::optional<double> watts = number_above(ID_POWER, 0.0);
    if (!watts) return false;
    h.Watts = *watts;
    // Class 8 outside specified limits needs the power only. From here on current and power factor
    // are required too, with the factor above 0 and at most 1.
    if (h.Mode != kSpecifiedLimits) return true;
    const std::optional<double> amps = number_above(ID_CURRENT, 0.0);
    if (!amps) return false;
    h.Amps = *amps;
    const std::optional<double> factor = number_above(ID_POWER_FACTOR, 0.0);
    if (!factor || *factor > 1.0) return false;
    h.PowerFactor = *factor;
    return true;
}

// An empty box fails even when Ztest is off, but the range is checked only when it is on. The
// caller must store g_ztest_enabled beforehand.
bool read_ztest() {
    const std::string text = control_text(ID_ZTEST_VALUE, kBoxTextLimit);
    if (text.empty()) return false;
    bool valid = false;
    const double value = parse_user_number(text.c_str(), &valid);
    // Both ends are excluded: the value must lie above 0 and below the reference. The negated
    // comparison also refuses NaN.
    if (g_ztest_enabled && (!valid || value <= 0.0 || !(value < ztest_reference()))) {
        MessageBoxA(ui_wizard_status_pane(), "Invalid Ztest value", "Ztest", MB_OK);
        return false;
    }
    g_ztest_value = value;
    ztest_settings_write();
    return true;
}

// Always returns false, so the apply functions can chain it after a failed read and return the
// result directly.
bool show_setup_failed(UINT icon) {
    MessageBoxA(nullptr, g_ui_text[kUiSetupFailed], g_ui_text[kUiProductName], MB_OK | icon);
    return false;
}

// The standard conversions of the total-time line; -1 for an empty box.
double minutes_for_total() {
    // Malformed text converts to 0, which falls below the minimum just as the -1 for an empty box
    // does, so both lead to the "unknown" line.
    const std::string text = control_text(ID_FLK_MINUTES, kMinutesTextLimit);
    return text.empty() ? -1.0 : std::strtod(text.c_str(), nullptr);
}

long count_for_total() {
    const std::string text = control_text(ID_FLK_PLT, kCountTextLimit);
    return text.empty() ? -1 : std::strtol(text.c_str(), nullptr, 10);
}

// Seconds as a whole number; totals past the counter's range show its largest value.
unsigned total_seconds(long count, double minutes) {
    // For example, 12 periods of 10 minutes give 12 * 10 * 60 = 7200 seconds.
    const float seconds = static_cast<float>(count) * static_cast<float>(minutes) * 60.0f;
    // Converting a float outside the unsigned range is undefined, so the check has to come before
    // the cast. Written as a negation, it catches NaN too.
    if (!(seconds < static_cast<float>(std::numeric_limits<unsigned>::max())))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(seconds);
}

} // namespace

// Fields go straight into the shared record as they are read, so a refusal leaves the earlier ones
// already changed. Class and Mode must be stored before read_power_current_factor, and the
// measurement kind before read_harmonics_shunts.
bool harm_settings_read_page() {
    HarmonicsSettings& h = g_harmonics_settings;
    h.Class = harmonics_class();
    h.CurrentRange = list_index(ID_HARM_RANGE_LIST) + 1;
    h.Mode = limits_mode();
    h.VerifySource = tick_setting(ID_VERIFY_SOURCE);
    h.Timed = tick_setting(ID_TIMED);
    if (h.Timed == SETTING_CLEAR) {
        h.Duration = kUntimedDuration;
    } else {
        const std::optional<double> duration = number_at_least(ID_DURATION, 1.0);
        if (!duration) return false;
        h.Duration = static_cast<float>(*duration);
    }
    const std::optional<std::int32_t> vnom = truncated(number_at_least(ID_VNOM, 1.0));
    if (!vnom) return false;
    h.VNom = *vnom;
    const std::optional<std::int32_t> repeatability = truncated(number_at_least(ID_REPEATABILITY, 1.0));
    if (!repeatability || *repeatability > HARMONICS_MAX_TESTS) return false;
    h.Repeatability = *repeatability;
    h.LowCurrent = tick_setting(ID_30ARMS);
    // Checked for every harmonics test, also when classes rather than tables are in use. The
    // minimum applies before truncation: 32.9 is refused and 33.9 is stored as 33.
    const std::optional<std::int32_t> rsce = truncated(number_at_least(ID_RSCE, kMinRsce));
    if (!rsce) return false;
    h.Rsce = *rsce;
    const std::optional<double> settling = typed_number(ID_SETTLING);
    if (!settling || *settling > kMaxSettlingSeconds) return false;
    // The box holds seconds and the setting milliseconds: 1.5 becomes 1500.
    g_source_settings.settling_ms = *settling * 1000.0;
    g_current_meas_kind = list_index(ID_HARM_CURRENT_MEAS) + 1;
    if (!read_harmonics_shunts()) return false;
    if (!read_power_current_factor(h)) return false;
    g_iec60974_override = is_ticked(ID_IEC60974_OVERRIDE) ? 1 : 0;
    return true;
}

bool flicker_settings_read_page() {
    FlickerSettings& f = g_flicker_settings;
    const std::optional<double> minutes = typed_number(ID_FLK_MINUTES);
    // Both limits are excluded, so exactly 0.1 or 30 minutes is refused.
    if (!minutes || !(*minutes > kMinMinutes) || !(*minutes < kMaxMinutes)) return false;
    f.Minutes = static_cast<float>(*minutes);
    // The count is truncated before its range check: 12.7 is stored as 12, while 0.5 becomes 0 and
    // is refused.
    const std::optional<std::int32_t> plt = truncated(typed_number(ID_FLK_PLT));
    if (!plt || *plt < 1 || *plt > FLICKER_MAX_PST_PERIODS) return false;
    f.PLT = *plt;
    f.MeasureType = list_index(ID_FLK_MEASURE_TYPE) + 1;
    f.MeasureMode = list_index(ID_FLK_MEASURE_MODE) + 1;
    f.Current = list_index(ID_FLK_RANGE_LIST) + 1;
    f.Autostart = tick_setting(ID_FLK_AUTOSTART);
    f.IgnorePLT = tick_setting(ID_FLK_IGNORE_PLT);
    f.IgnorePST = tick_setting(ID_FLK_IGNORE_PST);
    f.LowCurrent = tick_setting(ID_FLK_30ARMS);
    f.Inrush = tick_setting(ID_FLK_INRUSH);
    // Both Ztest globals are set before read_ztest, which decides by the enabled flag and then
    // calls ztest_settings_write.
    g_ztest_enabled = is_ticked(ID_ZTEST_CHECK) ? 1 : 0;
    g_ztest_60hz = list_index(ID_ZTEST_FREQUENCY) != 0 ? 1 : 0;
    if (!read_ztest()) return false;
    g_current_meas_kind = list_index(ID_FLK_CURRENT_MEAS) + 1;
    // With a three-phase test only the LEM interface skips the boxes; a manual external input
    // still reads them. Other kinds leave the shunt arrays untouched.
    const bool boxes_used = g_current_meas_kind == CURRENT_MEAS_MANUAL_EXTERNAL ||
                            (g_current_meas_kind == CURRENT_MEAS_LEM_INTERFACE && !three_phase_test());
    if (boxes_used && !read_shunt_boxes(ID_FLK_SCALE, ID_FLK_SHUNT)) return false;
    return true;
}

// The message appears only when the read fails, because a successful read ends the expression
// early.
bool harm_settings_apply() {
    return harm_settings_read_page() || show_setup_failed(0);
}

bool flicker_settings_apply() {
    return flicker_settings_read_page() || show_setup_failed(MB_ICONWARNING);
}

void setup_total_time_update() {
    const double minutes = minutes_for_total();
    const long count = count_for_total();
    char line[256];
    // An empty count arrives as -1 and malformed text as 0, so both end here. Exactly 0.1 minutes
    // is accepted, and there is no upper limit on the minutes.
    if (count < 1 || minutes < kMinMinutes) {
        std::snprintf(line, sizeof line, g_ui_text[kUiTotalUnknown], g_ui_text[kUiUnknown], "", "");
    } else {
        // Zeroed so that a part left unwritten prints as nothing. The parts are filled from
        // seconds up to days but printed with days first.
        char seconds[32] = {}, mins[32] = {}, hours[32] = {}, days[32] = {};
        fmt_duration_words(total_seconds(count, minutes), false, seconds, mins, hours, days);
        std::snprintf(line, sizeof line, g_ui_text[kUiTotalTime], days, hours, mins, seconds);
    }
    SetWindowTextA(ui_find_control(ID_FLK_TOTAL_TIME), line);
}
