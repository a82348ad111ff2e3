// The immunity records' stored layouts and their first values.
#include "immunity/immunity_records.h"

#include <cstring>

#include "app/neighbour_services.h"
#include "app/record_codec.h"
#include "immunity/ih_settings.h"

using namespace record_codec;

// The byte conversions below work on the records handed to them and leave these globals alone; the
// defaults functions overwrite theirs in place.
std::vector<DipsConfig> g_dips_configs;
DcDipsSetup g_dcdips_setup;
ImmunitySettings g_immunity_settings;
DcRippleSettings g_dcripple_settings;
std::int32_t g_dcripple_type = 0;
VoltageFluctuationSettings g_vfluct_settings;
FrequencyVariationSettings g_fvar_settings;

namespace {

// The description's fields are packed without gaps, so its stored size is the plain sum of their
// widths.
constexpr std::size_t kDescriptionSize = 6 * IMMUNITY_TEXT_SIZE + 2 * IMMUNITY_NOTES_SIZE;

// Each text field of a description with its width, in stored order.
template <typename Description, typename Visit>
void each_text(Description& d, Visit visit) {
    // Writing and reading both walk this one list, which keeps their offsets equal. Changing the
    // order or a width changes the layout of all three records that hold a description.
    visit(d.eut_type, IMMUNITY_TEXT_SIZE);
    visit(d.input_port, IMMUNITY_TEXT_SIZE);
    visit(d.operation_mode, IMMUNITY_TEXT_SIZE);
    visit(d.connection, IMMUNITY_TEXT_SIZE);
    visit(d.cables, IMMUNITY_TEXT_SIZE);
    visit(d.peripherals, IMMUNITY_TEXT_SIZE);
    visit(d.setup_notes, IMMUNITY_NOTES_SIZE);
    visit(d.general_notes, IMMUNITY_NOTES_SIZE);
}

void description_to_bytes(const ImmunityDescription& d, unsigned char* out) {
    std::size_t at = 0;
    // Each field starts where the previous one ended; out must have room for kDescriptionSize
    // bytes.
    each_text(d, [&](const char* text, std::size_t width) {
        write_fixed_text(out + at, width, text);
        at += width;
    });
}

void description_from_bytes(const unsigned char* in, ImmunityDescription& d) {
    std::size_t at = 0;
    // The same widths advance the offset here, whatever length the text in a field has.
    each_text(d, [&](char* text, std::size_t width) {
        read_fixed_text(in + at, width, text);
        at += width;
    });
}

void doubles_to_bytes(const double* values, int count, unsigned char* out) {
    // Values lie 8 bytes apart, so the fifth of five starts at offset 32 and the block ends at 40.
    for (int i = 0; i < count; ++i) write_f64_le(out + 8 * i, values[i]);
}

void doubles_from_bytes(const unsigned char* in, int count, double* values) {
    for (int i = 0; i < count; ++i) values[i] = read_f64_le(in + 8 * i);
}

// A stage's flag at its start, its verdict and notes at the given offsets.
void stage_to_bytes(const ImmunityStage& stage, unsigned char* out, std::size_t flag_at, std::size_t verdict_at) {
    // The space between flag and verdict belongs to the stage's levels, which the caller writes.
    // For the sweep the flag is at 832, five levels fill 840 to 879, the verdict is at 880 and the
    // notes start at 884.
    out[flag_at] = stage.enabled;
    write_i32_le(out + verdict_at, stage.verdict);
    write_fixed_text(out + verdict_at + 4, IMMUNITY_STAGE_NOTES_SIZE, stage.notes);
}

void stage_from_bytes(const unsigned char* in, ImmunityStage& stage, std::size_t flag_at, std::size_t verdict_at) {
    // The offsets must be the pair that stage_to_bytes was given for the same stage.
    stage.enabled = in[flag_at];
    stage.verdict = read_i32_le(in + verdict_at);
    read_fixed_text(in + verdict_at + 4, IMMUNITY_STAGE_NOTES_SIZE, stage.notes);
}

void set_not_given(ImmunityDescription& d) {
    // The whole description is reset first, so the two notes fields return to their initial values
    // and only the six short fields get the text.
    d = ImmunityDescription{};
    for (char* text : {d.eut_type, d.input_port, d.operation_mode, d.connection, d.cables, d.peripherals})
        std::strcpy(text, "N/A");
}

// In these four layouts the stage notes come last, and each sum checks that they end exactly at
// the record's stored size. Here the last verdict is at 1440 and takes 4 bytes, so its notes start
// at 1444.
static_assert(1444 + IMMUNITY_STAGE_NOTES_SIZE == IMMUNITY_SETTINGS_SIZE);
static_assert(44 + IMMUNITY_STAGE_NOTES_SIZE == DC_RIPPLE_SETTINGS_SIZE);
static_assert(692 + IMMUNITY_STAGE_NOTES_SIZE == VFLUCT_SETTINGS_SIZE);
static_assert(684 + IMMUNITY_STAGE_NOTES_SIZE == FVAR_SETTINGS_SIZE);
// Pins the description at 640 bytes. It ends at 661 in the immunity settings, before the first
// stage flag at 664, and at 688 and 680 in the other two, exactly where their verdicts start.
static_assert(21 + kDescriptionSize == 661 && 48 + kDescriptionSize == 688 && 40 + kDescriptionSize == 680);

} // namespace

void immunity_settings_to_bytes(const ImmunitySettings& s, unsigned char* out) {
    // Clears the gaps that no field writes, such as bytes 661 to 663 and 665 to 671, so they are
    // stored as zero. The buffer must hold the full record size.
    std::memset(out, 0, IMMUNITY_SETTINGS_SIZE);
    write_f64_le(out, s.frequency);
    write_f64_le(out + 8, s.nominal_voltage);
    write_i32_le(out + 16, s.test_class);
    // A single byte, which is why the description starts at the odd offset 21.
    out[20] = s.run_order;
    description_to_bytes(s.description, out + 21);
    stage_to_bytes(s.combination, out, 664, 696);
    write_f64_le(out + 672, s.HarmCombTLevel);
    write_f64_le(out + 680, s.HarmCombH3OverSwing);
    write_f64_le(out + 688, s.HarmCombH5OverSwing);
    stage_to_bytes(s.sweep, out, 832, 880);
    doubles_to_bytes(s.sweep_levels, 5, out + 840);
    stage_to_bytes(s.individual, out, 1016, 1264);
    // The 24 levels fill 1024 to 1215, the single level follows at 1216, and the five
    // interharmonic levels run from 1224 to 1263, right up to the verdict at 1264.
    doubles_to_bytes(s.individual_levels, 24, out + 1024);
    write_f64_le(out + 1216, s.IndividualH12to40Level);
    doubles_to_bytes(s.interharmonic_levels, 5, out + 1224);
    stage_to_bytes(s.meister, out, 1400, 1440);
    doubles_to_bytes(s.meister_levels, 4, out + 1408);
}

// Mirrors the offsets of immunity_settings_to_bytes, so a field moved in one must move in the
// other. The input must hold IMMUNITY_SETTINGS_SIZE bytes, and values are taken over as stored,
// without a range check.
void immunity_settings_from_bytes(const unsigned char* in, ImmunitySettings& s) {
    s.frequency = read_f64_le(in);
    s.nominal_voltage = read_f64_le(in + 8);
    s.test_class = read_i32_le(in + 16);
    s.run_order = in[20];
    description_from_bytes(in + 21, s.description);
    stage_from_bytes(in, s.combination, 664, 696);
    s.HarmCombTLevel = read_f64_le(in + 672);
    s.HarmCombH3OverSwing = read_f64_le(in + 680);
    s.HarmCombH5OverSwing = read_f64_le(in + 688);
    stage_from_bytes(in, s.sweep, 832, 880);
    doubles_from_bytes(in + 840, 5, s.sweep_levels);
    stage_from_bytes(in, s.individual, 1016, 1264);
    doubles_from_bytes(in + 1024, 24, s.individual_levels);
    s.IndividualH12to40Level = read_f64_le(in + 1216);
    doubles_from_bytes(in + 1224, 5, s.interharmonic_levels);
    stage_from_bytes(in, s.meister, 1400, 1440);
    doubles_from_bytes(in + 1408, 4, s.meister_levels);
}

void dc_ripple_settings_to_bytes(const DcRippleSettings& s, unsigned char* out) {
    std::memset(out, 0, DC_RIPPLE_SETTINGS_SIZE);
    write_f64_le(out, s.dc_voltage);
    write_f64_le(out + 8, s.ripple_percent);
    write_f64_le(out + 16, s.ripple_frequency);
    write_i32_le(out + 24, s.class_index);
    // The duration is a 64-bit value placed at a multiple of 8, which leaves bytes 28 to 31 as a
    // zero gap after the class.
    write_u64_le(out + 32, s.duration_ms);
    write_i32_le(out + 40, s.verdict);
    write_fixed_text(out + 44, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void dc_ripple_settings_from_bytes(const unsigned char* in, DcRippleSettings& s) {
    s.dc_voltage = read_f64_le(in);
    s.ripple_percent = read_f64_le(in + 8);
    s.ripple_frequency = read_f64_le(in + 16);
    s.class_index = read_i32_le(in + 24);
    s.duration_ms = read_u64_le(in + 32);
    s.verdict = read_i32_le(in + 40);
    read_fixed_text(in + 44, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void vfluct_settings_to_bytes(const VoltageFluctuationSettings& s, unsigned char* out) {
    std::memset(out, 0, VFLUCT_SETTINGS_SIZE);
    write_i32_le(out, s.test_class);
    // The three flags take one byte each at 4, 5 and 6; byte 7 stays zero and the levels start at
    // 8.
    for (int i = 0; i < 3; ++i) out[4 + i] = s.sequence_enabled[i];
    doubles_to_bytes(s.sequence_level, 3, out + 8);
    write_f64_le(out + 32, s.nominal_voltage);
    write_f64_le(out + 40, s.frequency);
    description_to_bytes(s.description, out + 48);
    write_i32_le(out + 688, s.verdict);
    write_fixed_text(out + 692, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void vfluct_settings_from_bytes(const unsigned char* in, VoltageFluctuationSettings& s) {
    s.test_class = read_i32_le(in);
    for (int i = 0; i < 3; ++i) s.sequence_enabled[i] = in[4 + i];
    doubles_from_bytes(in + 8, 3, s.sequence_level);
    s.nominal_voltage = read_f64_le(in + 32);
    s.frequency = read_f64_le(in + 40);
    // Starts at 48 and ends at 688, where the verdict is read.
    description_from_bytes(in + 48, s.description);
    s.verdict = read_i32_le(in + 688);
    read_fixed_text(in + 692, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void fvar_settings_to_bytes(const FrequencyVariationSettings& s, unsigned char* out) {
    std::memset(out, 0, FVAR_SETTINGS_SIZE);
    write_i32_le(out, s.test_class);
    // Two 4-byte integers fill the first 8 bytes, so the doubles from 8 to 39 and the description
    // at 40 follow without a gap.
    write_i32_le(out + 4, s.transition_s);
    write_f64_le(out + 8, s.upper_limit);
    write_f64_le(out + 16, s.lower_limit);
    write_f64_le(out + 24, s.nominal_voltage);
    write_f64_le(out + 32, s.frequency);
    description_to_bytes(s.description, out + 40);
    write_i32_le(out + 680, s.verdict);
    write_fixed_text(out + 684, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void fvar_settings_from_bytes(const unsigned char* in, FrequencyVariationSettings& s) {
    s.test_class = read_i32_le(in);
    s.transition_s = read_i32_le(in + 4);
    s.upper_limit = read_f64_le(in + 8);
    s.lower_limit = read_f64_le(in + 16);
    s.nominal_voltage = read_f64_le(in + 24);
    s.frequency = read_f64_le(in + 32);
    description_from_bytes(in + 40, s.description);
    s.verdict = read_i32_le(in + 680);
    read_fixed_text(in + 684, IMMUNITY_STAGE_NOTES_SIZE, s.notes);
}

void ih_settings_defaults() {
    ImmunitySettings& s = g_immunity_settings;
    // Starts from a fresh record, so nothing of an earlier test remains, verdicts and notes
    // included.
    s = ImmunitySettings{};
    s.frequency = 50.0;
    s.nominal_voltage = 230.0;
    s.run_order = 1;
    set_not_given(s.description);
    for (ImmunityStage* stage : {&s.combination, &s.sweep, &s.individual, &s.meister}) stage->enabled = 1;
    // Applied last, because the reset above would wipe what the preset sets; by now the frequency,
    // voltage and enabled stages are in place.
    ih_apply_class_preset(s, IH_CLASS_1, false);
}

void vfluct_settings_defaults() {
    VoltageFluctuationSettings& s = g_vfluct_settings;
    // Fields not set below, such as the test class, verdict and notes, keep the initial values of
    // the type.
    s = VoltageFluctuationSettings{};
    set_not_given(s.description);
    s.frequency = 50.0;
    s.nominal_voltage = 230.0;
    for (int i = 0; i < 3; ++i) {
        s.sequence_enabled[i] = 1;
        s.sequence_level[i] = 8.0;
    }
}

void fvar_settings_defaults() {
    FrequencyVariationSettings& s = g_fvar_settings;
    // The reset has to come before the assignments, since it would undo them.
    s = FrequencyVariationSettings{};
    set_not_given(s.description);
    s.frequency = 50.0;
    s.nominal_voltage = 230.0;
    s.transition_s = 10;
    s.upper_limit = 3.0;
    s.lower_limit = 3.0;
}
