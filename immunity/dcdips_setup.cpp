/*
 * Checks, orders, stores and words a DC dips set-up, and turns one row into the command lines the
 * run sends to the source. Levels are held as fractions of the DC voltage and durations as whole
 * milliseconds, while edits, messages and the ini file use percent and seconds. The check before a
 * run takes the typed voltage, refuses what cannot be played and, on success, leaves the rows
 * grouped by type. The ini part writes texts and judges them when they are read back, in a
 * separate set-up that replaces the caller's once its used slots have passed. The defaults and the
 * clearing of results change the shared g_dcdips_setup; the checks work on the set-up handed to
 * them.
 */
#include "immunity/dcdips_setup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/settings.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "immunity/ini_sections.h"

// The result is finite for any text. strtod reads the leading number and ignores the rest, so
// "12abc" gives 12 and plain letters give 0.
double dcdips_number(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    // NaN compares false with any bound; as DBL_MAX it lands above an upper bound and can be
    // refused like other large numbers.
    if (std::isnan(v)) return DBL_MAX;
    if (std::isinf(v)) return v < 0 ? -DBL_MAX : DBL_MAX;
    return v;
}

const DcDipsEntryLimit& dcdips_level_limit(int dip_type) {
    return dip_type == DCDIP_VARIATION ? DCDIPS_VARIATION_LEVEL_LIMIT : DCDIPS_LEVEL_LIMIT;
}

// Rounding keeps a product that lands just under a whole millisecond from losing one. Callers hold
// the seconds to the duration bounds first, as a negative value would wrap to a huge unsigned
// count.
std::uint64_t dcdips_duration_ms(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * 1000.0)); }

// A value must lie within the bounds and on a whole number of steps; a step of 0 or less leaves
// the bounds as the sole test.
bool dcdips_playable(const DcDipsEntryLimit& limit, double value) {
    if (!dcdips_within(limit, value)) return false;
    if (limit.step <= 0.0) return true;
    // 1.001 s is 1000.9999... steps of 1 ms: a step's rounding is no part of a step.
    constexpr double kStepTolerance = 1e-6;
    // With a step of 0.001, 0.1 s is 100 steps and passes, while 0.1005 s is 100.5 steps, half a
    // step from a whole number, and is refused.
    const double steps = value / limit.step;
    return std::fabs(steps - std::round(steps)) < kStepTolerance;
}

DcDipRow dcdips_default_row() {
    DcDipRow row;
    row.dip_type = DCDIP_DIP;
    row.dip_level = 0.6;
    row.high_level = 1.2;
    row.duration_ms = 100;
    return row;
}

// Assigning the row list drops the earlier rows together with their verdicts and notes.
void dcdips_setup_defaults() {
    g_dcdips_setup.dc_voltage = 12.0;
    g_dcdips_setup.rows.assign(1, dcdips_default_row());
}

// Types, levels and durations stay. The window's stage and run dates are not touched here, so the
// return to the setup page resets them itself.
void dcdips_clear_results() {
    for (DcDipRow& row : g_dcdips_setup.rows) {
        row.verdict = 0;
        row.notes[0] = '\0';
    }
}

// Repairs values instead of refusing them: surplus rows are cut from the end and an unknown type
// becomes 0. Levels are only made finite, not held to their percent bounds.
void dcdips_setup_sanitise(DcDipsSetup& setup) {
    if (setup.rows.size() > DCDIPS_MAX_ROWS) setup.rows.resize(DCDIPS_MAX_ROWS);
    if (!std::isfinite(setup.dc_voltage)) setup.dc_voltage = 0.0;
    for (DcDipRow& row : setup.rows) {
        if (row.dip_type < DCDIP_DIP || row.dip_type > DCDIP_VARIATION) row.dip_type = 0;
        if (row.verdict < 0 || row.verdict > 3) row.verdict = 0;
        if (!std::isfinite(row.dip_level)) row.dip_level = 0.0;
        if (!std::isfinite(row.high_level)) row.high_level = 0.0;
        // The notes are used as a C string, so the last byte is forced to end it even when the
        // text fills the array.
        row.notes[sizeof row.notes - 1] = '\0';
    }
}

namespace {

// A row's test voltages within the source's limit at DC voltage u; p counts from 1.
std::optional<std::string> row_limit_refusal(const DcDipRow& row, int p, double u) {
    // The high level counts only for a variation, because the program lines of the other types do
    // not use it. At 12 V, levels 0.85 and 1.2 are tested as 10.2 V and 14.4 V.
    const bool variation = row.dip_type == DCDIP_VARIATION;
    if (u * row.dip_level <= DCDIPS_SOURCE_LIMIT_V && !(variation && u * row.high_level > DCDIPS_SOURCE_LIMIT_V))
        return std::nullopt;
    if (variation)
        return dips_printf("Test %d in the sequence exceeds the limit of the source\nTest voltage: "
                           "%0.2fV DC to %0.2fV DC\nSource limit: +%0.2fV DC",
                           p, u * row.dip_level, u * row.high_level, DCDIPS_SOURCE_LIMIT_V);
    return dips_printf("Test %d in the sequence exceeds the limit of the source\nTest voltage: "
                       "%0.2fV DC\nSource limit: +%0.2fV DC",
                       p, u * row.dip_level, DCDIPS_SOURCE_LIMIT_V);
}

// 0 ms is also what a row holds while its duration edit has no usable value.
bool duration_refused(const DcDipRow& row) { return row.duration_ms == 0; }

std::string voltage_refusal() {
    return dips_printf("DC Voltage should be between %0.2fV and %0.2fV", 0.0, DCDIPS_SOURCE_LIMIT_V);
}

// Both ends are allowed, and NaN fails both comparisons.
bool volts_within(double volts) { return volts >= 0.0 && volts <= DCDIPS_SOURCE_LIMIT_V; }

// A stored fraction as the percent typed for it: the file keeps six decimals, and a hundredth of a
// bound times a hundred may land a hair beyond it.
bool percent_within(const DcDipsEntryLimit& limit, double fraction) {
    // 0.07 * 100 gives 7.000000000000001, which a bound of 7 would refuse without this margin. The
    // sixth decimal of a fraction is worth 0.0001 percent, far more than the margin, so a stored
    // value really beyond a bound is still refused.
    constexpr double kRoundingPercent = 1e-9;
    const double percent = fraction * 100.0;
    return percent >= limit.low - kRoundingPercent && percent <= limit.high + kRoundingPercent;
}

}  // namespace

// Durations are judged first, then the voltage, then each row's volts at that voltage. The new
// voltage is stored as soon as it passes, even if a row is refused afterwards; the rows change
// only on success.
bool dcdips_check(DcDipsSetup& setup, const std::string& voltage_text, DcDipsRefusal& refusal) {
    for (const DcDipRow& row : setup.rows) {
        if (!duration_refused(row)) continue;
        refusal = {DCDIPS_DURATION_LIMIT.text, DCDIPS_DURATION_LIMIT.caption, 0};
        return false;
    }
    double u = 0.0;
    if (!dcdips_voltage_check(voltage_text, u, refusal)) return false;
    setup.dc_voltage = u;

    // One pass per type keeps rows of the same type in their order: variation A, dip B, dip C
    // become B, C, A. A row of unknown type matches no pass, and a blank row at the end takes its
    // place so that the count stays the same.
    std::vector<DcDipRow> ordered;
    for (int type = DCDIP_DIP; type <= DCDIP_VARIATION; ++type)
        for (const DcDipRow& row : setup.rows)
            if (row.dip_type == type && ordered.size() < DCDIPS_MAX_ROWS) ordered.push_back(row);
    while (ordered.size() < std::min<std::size_t>(setup.rows.size(), DCDIPS_MAX_ROWS)) ordered.push_back(DcDipRow{});

    // The number in the message is the place in the grouped order, which can differ from the row's
    // place on the setup page.
    for (std::size_t p = 0; p < ordered.size(); ++p) {
        const auto text = row_limit_refusal(ordered[p], static_cast<int>(p + 1), u);
        if (!text) continue;
        refusal = {*text, "Voltage out of range", MB_ICONWARNING};
        return false;
    }
    setup.rows = std::move(ordered);
    return true;
}

bool dcdips_voltage_check(const std::string& voltage_text, double& volts, DcDipsRefusal& refusal) {
    // Letters are no voltage: they get the range message, never 0 V.
    const std::optional<double> typed = typed_number(voltage_text, "V");
    // volts is written even on a refusal, as 0 for text that is no number or as the value out of
    // range, so a caller may use it only when the result is true.
    volts = typed.value_or(0.0);
    if (typed && volts_within(volts)) return true;
    refusal = {voltage_refusal(), "Invalid DC Voltage", 0};
    return false;
}

// Judges a whole set-up without changing it and returns the text for the first value refused, or
// nothing when all pass. Unlike the sanitising it repairs nothing, and a set-up with no rows is
// accepted.
std::optional<std::string> dcdips_setup_refusal(const DcDipsSetup& setup) {
    if (setup.rows.size() > DCDIPS_MAX_ROWS)
        return dips_printf("%d tests: a set-up holds at most %d", static_cast<int>(setup.rows.size()), DCDIPS_MAX_ROWS);
    if (!volts_within(setup.dc_voltage)) return dips_printf("DC Voltage %g V: %s", setup.dc_voltage, voltage_refusal().c_str());
    for (std::size_t i = 0; i < setup.rows.size(); ++i) {
        const DcDipRow& row = setup.rows[i];
        const int p = static_cast<int>(i + 1);
        // The type comes before the level because the level's bounds depend on it.
        if (row.dip_type < DCDIP_DIP || row.dip_type > DCDIP_VARIATION)
            return dips_printf("Test %d: type %d is not a type of dip", p, row.dip_type);
        if (!percent_within(dcdips_level_limit(row.dip_type), row.dip_level))
            return dips_printf("Test %d, level %g%%: %s", p, row.dip_level * 100, dcdips_level_limit(row.dip_type).text);
        // The high level is held to its bounds for every type, also where it is not played.
        if (!percent_within(DCDIPS_HIGH_LIMIT, row.high_level))
            return dips_printf("Test %d, high level %g%%: %s", p, row.high_level * 100, DCDIPS_HIGH_LIMIT.text);
        const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
        if (duration_refused(row) || !dcdips_within(DCDIPS_DURATION_LIMIT, seconds))
            return dips_printf("Test %d, duration %g s: %s", p, seconds, DCDIPS_DURATION_LIMIT.text);
        if (row.verdict < 0 || row.verdict > 3) return dips_printf("Test %d: verdict %d is not a verdict", p, row.verdict);
        if (auto text = row_limit_refusal(row, p, setup.dc_voltage)) return text;
    }
    return std::nullopt;
}

// For 12 V and a dip to 0.6 for 100 ms, the steps are 12.000 V for 0.030 s, 7.200 V for 0.100 s
// and 12.000 V for 0.001 s. The last step brings the output back to the DC voltage.
std::vector<std::string> dcdips_program_lines(double u, const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    auto step = [](int n, double volts, double time, const char* shape) {
        return dips_printf("seqdc,%d,%0.3f,%0.3f,%s\n", n, volts, time, shape);
    };
    // The clear must go first: a variation fills four steps and the other types three, so a
    // shorter row would not overwrite step 4.
    std::vector<std::string> lines{"seqdc,clear;seqdc,single;\n", step(1, u, 0.030, "step")};
    if (row.dip_type == DCDIP_VARIATION) {
        // The low level and the whole duration go in the linear step, and the high level in the
        // step after it. At 12 V with 0.85 and 1.2 the volts run 12, 10.2, 14.4, 12.
        lines.push_back(step(2, u * row.dip_level, seconds, "linear"));
        lines.push_back(step(3, u * row.high_level, 0.001, "step"));
        lines.push_back(step(4, u, 0.001, "step"));
    } else {
        lines.push_back(step(2, u * row.dip_level, seconds, "step"));
        lines.push_back(step(3, u, 0.001, "step"));
    }
    return lines;
}

std::string dcdips_schedule_line(const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    if (row.dip_type == DCDIP_VARIATION)
        return dips_printf("\t%0.2f%% to %0.2f%% over %.3f s", row.dip_level * 100, row.high_level * 100, seconds);
    return dips_printf("\t%0.2f%% during %.3f s", row.dip_level * 100, seconds);
}

std::string dcdips_row_description(const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    // The clamp keeps the text index between 1763 and 1765; type 0 or below gets an empty name.
    const int type = std::clamp(row.dip_type, 0, 3);
    const char* name = type > 0 ? g_ui_text[static_cast<std::size_t>(1762 + type)] : "";
    if (type == DCDIP_VARIATION)
        return dips_printf("%s from %0.2f%% to %0.2f%% during %.3f seconds", name, row.dip_level * 100,
                           row.high_level * 100, seconds);
    if (type == DCDIP_INTERRUPTION)
        return dips_printf("%s at %0.2f%% for %.3f seconds", name, row.dip_level * 100, seconds);
    return dips_printf("%s to %0.2f%% for %.3f seconds", name, row.dip_level * 100, seconds);
}

// ---- DCDips.ini

namespace {

constexpr int kVoltageKey = 1806;
// These are indexes into g_ui_text, whose entries serve as formats for the slot number, so they
// are turned into keys by key_name.
constexpr int kRowKeys[4] = {1807, 1808, 1809, 1810};  // type, level, high level, duration
// The type slot of a row the set-up does not use.
constexpr const char* kEmptySlot = "-2";

// The looked-up text is the format itself and must take a single int. Slots count from 1, and a
// key is cut at 31 characters.
std::string key_name(int text, int n) {
    char key[32];
    std::snprintf(key, sizeof key, g_ui_text[static_cast<std::size_t>(text)], n);
    return key;
}

// A field's text as a value: control characters would end the line and start another key.
std::string value_text(const std::string& text) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be dropped
    // with the control characters.
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    return out;
}

}  // namespace

std::string dcdips_ini_path() { return std::string(g_app_data_dir) + "/DCDips.ini"; }

bool dcdips_setup_name_ok(const std::string& name) {
    return ini_name_check(name, DCDIPS_NOTES_MAX) == IniNameCheck::ok;
}

std::vector<std::string> dcdips_setup_names() { return ini_section_names(dcdips_ini_path()); }

bool dcdips_setup_exists(const std::string& name) { return ini_section_exists(dcdips_ini_path(), name); }

void dcdips_ini_write_named(const std::string& name, const DcDipsSetupTexts& texts) {
    IniKeys keys{{g_ui_text[kVoltageKey], value_text(texts.voltage)}};
    for (int n = 1; n <= DCDIPS_MAX_ROWS; ++n) {
        // Every slot is written, used or not. With two rows, slots 3 onwards get -2 in all four
        // keys, so the reader passes them over.
        if (static_cast<std::size_t>(n) > texts.rows.size()) {
            for (int key : kRowKeys) keys.emplace_back(key_name(key, n), kEmptySlot);
            continue;
        }
        const DcDipsSetupTexts::Row& row = texts.rows[static_cast<std::size_t>(n - 1)];
        // The file holds the list index, 0 to 2, one less than the row's dip_type; the reader adds
        // the one back.
        keys.emplace_back(key_name(kRowKeys[0], n), std::to_string(std::clamp(row.type_index, 0, 2)));
        keys.emplace_back(key_name(kRowKeys[1], n), value_text(row.dip));
        keys.emplace_back(key_name(kRowKeys[2], n), value_text(row.high));
        keys.emplace_back(key_name(kRowKeys[3], n), value_text(row.duration));
    }
    ini_write_section(dcdips_ini_path(), name, keys);
}

// On a refusal the caller's set-up is left as it was and the text names the key and value at
// issue. A name that does not exist is no refusal: it yields 12 V and no rows.
bool dcdips_ini_read_named(const std::string& name, DcDipsSetup& setup, std::string& refusal) {
    auto refuse = [&](const std::string& key, const std::string& value, const std::string& why) {
        refusal = ini_value_refusal("set-up", name, key, value, why);
        return false;
    };
    DcDipsSetup read;
    read.dc_voltage = 12.0;
    if (dcdips_setup_exists(name)) {
        const IniSection section(dcdips_ini_path(), name);
        const std::string voltage = section.value(g_ui_text[kVoltageKey], "12.00");
        DcDipsRefusal voltage_refusal;
        if (!dcdips_voltage_check(voltage, read.dc_voltage, voltage_refusal))
            return refuse(g_ui_text[kVoltageKey], voltage, voltage_refusal.text);
        for (int n = 1; n <= DCDIPS_MAX_ROWS; ++n) {
            // An unused slot holds -2 (any number below 0), a slot of an unknown type is passed over.
            const std::string type_key = key_name(kRowKeys[0], n);
            const std::string type_text = section.value(type_key, kEmptySlot);
            long index = 0;
            if (!ini_whole_number(type_text, index)) return refuse(type_key, type_text, "The type is not a whole number");
            // Skipped slots leave no gap: slots 1 and 3 in use become the first and second row.
            if (index < 0 || index > 2) continue;
            DcDipRow row;
            row.dip_type = static_cast<int>(index) + 1;
            // The table is built after the type is known, since the level's bounds follow from it.
            // The fallbacks match the default row: 60 %, 120 % and 0.1 s.
            const struct {
                int key;
                const char* fallback;
                const DcDipsEntryLimit& limit;
            } fields[] = {{kRowKeys[1], "60.00", dcdips_level_limit(row.dip_type)},
                          {kRowKeys[2], "120.00", DCDIPS_HIGH_LIMIT},
                          {kRowKeys[3], "0.100", DCDIPS_DURATION_LIMIT}};
            double values[3] = {};
            for (int f = 0; f < 3; ++f) {
                const std::string key = key_name(fields[f].key, n);
                const std::string text = section.value(key, fields[f].fallback);
                values[f] = ini_number(text);
                // Only the bounds are tested here, not the step, so a stored 0.1004 s is accepted
                // and then rounded to 100 ms.
                if (!dcdips_within(fields[f].limit, values[f])) return refuse(key, text, fields[f].limit.text);
            }
            row.dip_level = values[0] / 100.0;
            row.high_level = values[1] / 100.0;
            row.duration_ms = dcdips_duration_ms(values[2]);
            read.rows.push_back(row);
        }
    }
    // Reached only when nothing was refused, so the caller never receives a partly read set-up.
    setup = std::move(read);
    return true;
}

bool dcdips_ini_delete_named(const std::string& name) { return ini_delete_section(dcdips_ini_path(), name); }
