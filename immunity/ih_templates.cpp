// Level templates in Interharmonics.ini, read and written by key name.
#include "immunity/ih_templates.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <type_traits>

#include "app/settings.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_frame.h"
#include "platform/winapi.h"

namespace {

// Maps a test's stage switches and levels onto one section of Interharmonics.ini and back. The
// walk in each_field fixes which key belongs to which record field, and loading, saving and
// checking a record all go through it, so the three agree on key order. Loading collects the
// values first, judges them on a copy of the settings, and hands the copy over once every value
// has passed. The remaining functions list, name-check and delete sections of the same file. Key
// names come from consecutive entries of the UI text table, starting here.
constexpr int kFirstKeyText = 2420;

// The record's fields in key order: the stage switches, and the levels with how the level
// pages check each.
template <typename Settings, typename Visit>
void each_field(Settings& s, Visit visit) {
    constexpr IhLevelKind kRange = IhLevelKind::range;
    // The visitor gets no index: callers count their own calls to find the key, so moving, adding
    // or dropping a visit shifts every later key. Settings may be const or not, which lets one
    // walk serve both reading and writing.
    visit(s.combination.enabled, kRange);
    visit(s.HarmCombTLevel, IhLevelKind::flat_curve);
    visit(s.HarmCombH3OverSwing, IhLevelKind::overswing);
    visit(s.HarmCombH5OverSwing, IhLevelKind::overswing);
    visit(s.sweep.enabled, kRange);
    for (auto& level : s.sweep_levels) visit(level, kRange);
    visit(s.individual.enabled, kRange);
    for (auto& level : s.individual_levels) visit(level, kRange);
    visit(s.IndividualH12to40Level, kRange);
    for (auto& level : s.interharmonic_levels) visit(level, kRange);
    visit(s.meister.enabled, kRange);
    for (auto& level : s.meister_levels) visit(level, kRange);
}

// In the visitors decltype(field) is a reference, often to const. Without stripping both, no field
// would match uint8_t and switches would be treated as levels.
template <typename Field>
constexpr bool is_switch = std::is_same_v<std::remove_cv_t<std::remove_reference_t<Field>>, std::uint8_t>;

// Position 0 is entry 2420 and position 45, the last of the 46 keys, is entry 2465.
const char* key_name(int position) { return g_ui_text[static_cast<std::size_t>(kFirstKeyText + position)]; }

}  // namespace

std::string ih_templates_path() { return std::string(g_app_data_dir) + "/Interharmonics.ini"; }

std::vector<std::string> ih_template_names() { return ini_section_names(ih_templates_path()); }

// Expects refusal to be empty on entry: the walk below skips every field once it holds text, and
// the result would then be refused.
IhTemplateRead ih_template_load(const std::string& name, ImmunitySettings& s, std::string& refusal) {
    const IniSection section(ih_templates_path(), name);
    std::vector<std::string> values;
    int found = 0;
    int first_missing = -1;
    // All keys are read before anything is judged, so that a section with no values at all can be
    // told from one with gaps. A key present but empty counts as missing.
    for (int position = 0; position < IH_TEMPLATE_KEY_COUNT; ++position) {
        values.push_back(section.value(key_name(position), ""));
        if (!values.back().empty()) ++found;
        else if (first_missing < 0) first_missing = position;
    }
    if (found == 0) {
        refusal = "The template \"" + name + "\" was not found and was not loaded";
        return IhTemplateRead::missing;
    }
    if (found < IH_TEMPLATE_KEY_COUNT) {
        refusal = "The template \"" + name + "\" is incomplete and was not loaded: " + key_name(first_missing) +
                  " has no value";
        return IhTemplateRead::incomplete;
    }
    // Work goes into a copy, so a refusal halfway leaves the caller's record untouched.
    ImmunitySettings loaded = s;
    int position = 0;
    each_field(loaded, [&](auto& field, IhLevelKind kind) {
        const std::string& value = values[static_cast<std::size_t>(position)];
        const char* key = key_name(position++);
        // The position has already moved on; the first refusal is kept and later fields are left
        // alone.
        if (!refusal.empty()) return;
        if constexpr (is_switch<decltype(field)>) {
            long number = 0;
            if (!ini_whole_number(value, number) || (number != 0 && number != 1))
                refusal = ini_value_refusal("template", name, key, value, "A test is switched on with 1 and off with 0");
            field = number == 1 ? 1 : 0;
        } else {
            // As the level pages read a typed level; letters fail every check. The stage's
            // switch comes before its levels, so the flat curve knows whether it runs.
            field = ih_level_typed(value).value_or(std::numeric_limits<double>::quiet_NaN());
            if (!ih_stored_level_accepted(field, kind, loaded.combination.enabled != 0))
                refusal = ini_value_refusal("template", name, key, value, ih_level_bounds_text(kind));
        }
    });
    if (!refusal.empty()) return IhTemplateRead::refused;
    s = loaded;
    return IhTemplateRead::loaded;
}

// Checks a whole record and returns the first objection, or nothing if it can be used. Class,
// order, frequency, voltage and verdicts come before the template fields.
std::optional<std::string> ih_settings_refusal(const ImmunitySettings& s) {
    if (s.test_class < IH_CLASS_1 || s.test_class > IH_CLASS_X) return dips_printf("Class %d is not a class of this test", s.test_class);
    if (s.run_order > 1) return dips_printf("Run order %d is neither in sequence nor not", s.run_order);
    if (s.frequency != 50.0 && s.frequency != 60.0) return dips_printf("Frequency %g Hz: the test runs at 50 Hz or 60 Hz", s.frequency);
    if (auto refusal = immunity_voltage_refusal(s.nominal_voltage, ih_max_nominal_voltage()))
        return dips_printf("Nominal Voltage %g V: %s", s.nominal_voltage, refusal->c_str());
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        const ImmunityStage& stage = ih_stage(s, i);
        if (stage.verdict < IH_VERDICT_NOT_REQUIRED || stage.verdict > 3)
            return dips_printf("Stage %d: verdict %d is not a verdict", i + 1, stage.verdict);
    }
    // The switches and levels as a template holds them, named by their keys. A flat curve's
    // fraction was never played: the window takes the level that was.
    std::optional<std::string> refusal;
    int position = 0;
    each_field(s, [&](const auto& field, IhLevelKind kind) {
        const char* key = key_name(position++);
        if (refusal) return;
        if constexpr (is_switch<decltype(field)>) {
            // The switch is an unsigned byte, so testing above 1 covers every wrong value.
            if (field > 1) refusal = dips_printf("%s=%d: a test is switched on with 1 and off with 0", key, field);
        } else if (const double played = kind == IhLevelKind::flat_curve ? ih_flat_level_played(field) : field;
                   !ih_stored_level_accepted(played, kind, s.combination.enabled != 0)) {
            refusal = dips_printf("%s=%g: %s", key, field, ih_level_bounds_text(kind).c_str());
        }
    });
    return refusal;
}

void ih_template_write(const std::string& name, const ImmunitySettings& s) {
    IniKeys keys;
    each_field(s, [&](const auto& field, IhLevelKind) {
        char value[64];
        if constexpr (is_switch<decltype(field)>)
            std::snprintf(value, sizeof value, "%d", static_cast<int>(field));
        else
            std::snprintf(value, sizeof value, "%0.2f", field);
        // The number of keys gathered so far is the position of the field being visited. Levels
        // are kept to two decimals: 4.256 is stored as 4.26.
        keys.emplace_back(key_name(static_cast<int>(keys.size())), value);
    });
    ini_write_section(ih_templates_path(), name, keys);
}

bool ih_template_name_taken(const std::string& name) {
    return name == IH_TEMPLATE_NEW || ini_section_exists(ih_templates_path(), name);
}

bool ih_template_name_usable(const std::string& name) {
    // The file is searched only for a name that has passed the name check.
    return ini_name_check(name, kIhTemplateNameMax) == IniNameCheck::ok && !ih_template_name_taken(name);
}

bool ih_template_delete_named(const std::string& name) {
    if (name == IH_TEMPLATE_NEW) return false;
    return ini_delete_section(ih_templates_path(), name);
}
