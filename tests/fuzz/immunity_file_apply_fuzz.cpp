// Opens arbitrary immunity test files the way the program does: the loader puts the body into
// the live records of its family only when its window's checks pass it (a loaded record that
// its own check refuses stops the run), the family's window puts back in range what it cannot
// show or run, and the window then makes its texts and the source's commands from them. The first
// byte picks the head written before the input's body: a family's test kind and data version.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "files/vavozo_file.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dcripple_window.h"
#include "immunity/dips_config.h"
#include "immunity/fvar_window.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "immunity/vfluct_window.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

struct Head {
    int kind;
    const char* data_version;
};

constexpr Head kHeads[] = {
    {KIND_DIPS_2004, "1.1"},       {KIND_DIPS_2004_3PH, "1.0"}, {KIND_DC_DIPS, "1.0"},
    {KIND_HARM_IMMUNITY, "1.0"},   {KIND_DC_RIPPLE, "2.0"},     {KIND_DC_RIPPLE, "1.0"},
    {KIND_VOLT_FLUCT_3PH, "1.0"},  {KIND_FREQ_VAR, "1.0"},
};

// The common head: file version, kind, standard set, data version, the EUT and source blocks, the date.
std::string head_of(const Head& head) {
    std::string out = "1.1\n";
    unsigned char word[4];
    record_codec::write_i32_le(word, head.kind);
    out.append(reinterpret_cast<const char*>(word), sizeof word);
    record_codec::write_i32_le(word, 2);
    out.append(reinterpret_cast<const char*>(word), sizeof word);
    out += std::string(head.data_version) + "\n";
    out += std::to_string(EUT_DETAILS_SIZE) + "\n" + std::string(EUT_DETAILS_SIZE, '\0');
    out += std::to_string(kConnectionRecordSize) + "\n" + std::string(kConnectionRecordSize, '\0');
    return out + std::string(TEST_DATE_SIZE, '\0');
}

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    return text;
}

void use_dips() {
    dips_configs_sanitise(g_dips_configs);
    for (const DipsConfig& c : g_dips_configs)
        for (int e = 0; e < c.event_count; ++e) {
            const DipsEvent& event = c.events[e];
            if (event.type == DIPS_NONE) continue;
            dips_own_length_ms(c, event);
            for (int step = 0; step < 6; ++step) dips_program_commands(c, event, step, true);
            dips_program_commands(c, event, 0, false);
        }
}

void use_dc_dips() {
    dcdips_setup_sanitise(g_dcdips_setup);
    for (const DcDipRow& row : g_dcdips_setup.rows) {
        dcdips_program_lines(g_dcdips_setup.dc_voltage, row);
        dcdips_schedule_line(row);
        dcdips_row_description(row);
    }
    DcDipsRefusal refusal;
    dcdips_check(g_dcdips_setup, two_decimals(g_dcdips_setup.dc_voltage), refusal);
}

void use_harmonics_immunity() {
    ih_settings_sanitise(g_immunity_settings);
    ih_flat_curve_ratio_text(g_immunity_settings.HarmCombTLevel);
    ih_class_ratio(g_immunity_settings.test_class);
}

void use_dc_ripple() {
    dcripple_settings_sanitise(g_dcripple_settings, g_dcripple_type);
    DcRippleSettings checked = g_dcripple_settings;
    DcRippleRefusal refusal;
    dcripple_check(two_decimals(checked.dc_voltage), two_decimals(checked.ripple_percent),
                   two_decimals(checked.ripple_frequency), checked.class_index, checked, refusal);
}

void use_voltage_fluctuation() {
    vfluct_settings_sanitise(g_vfluct_settings);
    for (int level = 0; level < 3; ++level) vfluct_upload_lines(g_vfluct_settings, level);
}

void use_frequency_variation() {
    fvar_settings_sanitise(g_fvar_settings);
    for (const int kind : {0, 2, 4, 6}) {
        const std::vector<FvarRampStep> steps = fvar_ramp_steps(g_fvar_settings, kind);
        for (std::size_t k = 0; k < steps.size(); ++k)
            fvar_sequence_line(static_cast<int>(k) + 1, g_fvar_settings.nominal_voltage, steps[k]);
    }
}

// What the family's own check says of the record the loader took: nothing, or the loader let
// through what a window refuses.
bool loaded_refusal(int loaded) {
    switch (loaded) {
    case IMMUNITY_LOADED_DIPS: return dips_configs_refusal(g_dips_configs, g_test_kind).has_value();
    case IMMUNITY_LOADED_DC_DIPS: return dcdips_setup_refusal(g_dcdips_setup).has_value();
    case IMMUNITY_LOADED_HARMONICS_IMMUNITY: return ih_settings_refusal(g_immunity_settings).has_value();
    case IMMUNITY_LOADED_DC_RIPPLE: return dcripple_settings_refusal(g_dcripple_settings, g_dcripple_type).has_value();
    case IMMUNITY_LOADED_VOLTAGE_FLUCTUATION: return vfluct_settings_refusal(g_vfluct_settings).has_value();
    case IMMUNITY_LOADED_FREQUENCY_VARIATION: return fvar_settings_refusal(g_fvar_settings).has_value();
    default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string file = head_of(kHeads[data[0] % (sizeof kHeads / sizeof kHeads[0])]) +
                             std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path =
        fuzz_support::write_file("input.vovava", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    const int loaded = testfile_load_immunity(nullptr, path.c_str());
    if (loaded > 0 && loaded_refusal(loaded)) __builtin_trap();
    switch (loaded) {
    case IMMUNITY_LOADED_DIPS: use_dips(); break;
    case IMMUNITY_LOADED_DC_DIPS: use_dc_dips(); break;
    case IMMUNITY_LOADED_HARMONICS_IMMUNITY: use_harmonics_immunity(); break;
    case IMMUNITY_LOADED_DC_RIPPLE: use_dc_ripple(); break;
    case IMMUNITY_LOADED_VOLTAGE_FLUCTUATION: use_voltage_fluctuation(); break;
    case IMMUNITY_LOADED_FREQUENCY_VARIATION: use_frequency_variation(); break;
    default: break;
    }
    return 0;
}
