// Feeds arbitrary Interharmonics.ini files to the level template reader. A template it loads
// must hold switches of 0 or 1 and levels the level pages accept (or "not tested"); one it
// refuses, or finds incomplete, must leave the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "immunity/ih_settings.h"
#include "immunity/ih_templates.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

bool level_ok(double level, IhLevelKind kind) { return level == IH_NOT_TESTED || ih_level_accepted(level, kind); }

void read_and_use(const std::string& name) {
    ih_settings_defaults();
    ImmunitySettings s = g_immunity_settings;
    std::vector<unsigned char> before(IMMUNITY_SETTINGS_SIZE), after(IMMUNITY_SETTINGS_SIZE);
    immunity_settings_to_bytes(s, before.data());
    std::string refusal;
    const IhTemplateRead read = ih_template_load(name, s, refusal);
    immunity_settings_to_bytes(s, after.data());
    if (read != IhTemplateRead::loaded) {
        check(after == before && (read != IhTemplateRead::refused || !refusal.empty()));
        return;
    }
    for (int stage = 0; stage < IH_STAGE_COUNT; ++stage) check(ih_stage(s, stage).enabled <= 1);
    check(level_ok(s.HarmCombTLevel, IhLevelKind::flat_curve));
    check(level_ok(s.HarmCombH3OverSwing, IhLevelKind::overswing) && level_ok(s.HarmCombH5OverSwing, IhLevelKind::overswing));
    for (const double level : s.sweep_levels) check(level_ok(level, IhLevelKind::range));
    for (int slot = 0; slot < IH_HARMONIC_SLOTS; ++slot) check(level_ok(ih_harmonic_level(s, slot), IhLevelKind::range));
    for (const double level : s.interharmonic_levels) check(level_ok(level, IhLevelKind::range));
    for (const double level : s.meister_levels) check(level_ok(level, IhLevelKind::range));
    ih_flat_curve_ratio_text(s.HarmCombTLevel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::each_entry("Interharmonics.ini", data, size, ih_template_names, read_and_use);
    return 0;
}
