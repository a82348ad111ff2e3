// Page tables of the configuration pane: rows in input order, with the field and list of each.
#include "comms/config_window_pages.h"

#include <iterator>

namespace {

constexpr int L = CONFIG_INPUT_LIST;
constexpr int T = CONFIG_INPUT_TEXT;
constexpr int H = CONFIG_INPUT_HARMONIC;
constexpr ConfigListRange kNoList{0, 0};
constexpr ConfigListRange kOffOn{140, 2};
constexpr ConfigListRange kModes{435, 7};

constexpr ConfigInputLayout kAcquisition[] = {
    {"wiring", L, {100, 8}, true},
    {"phase3_reference", L, {110, 4}, false},
    {"speed", L, {116, 6}, true},
    {"window", T, kNoList, false},
    {"smoothing", L, {123, 3}, true},
    {"smoothing_response", L, {128, 2}, false},
    {"frequency_reference", L, {132, 3}, false},
    {"frequency_reference_phase", L, {136, 2}, false},
    {"phase_angle_reference", L, {132, 2}, false},
    {"low_frequency", L, kOffOn, false},
};

constexpr ConfigInputLayout kAdvanced[] = {
    {"dft_selectivity", L, {160, 2}, false},
    {"ignore_overload", L, kOffOn, false},
    {"frequency_lock", L, {143, 3}, true},
    {"frequency", T, kNoList, false},
};

// The phase 3 rows offer no entries; they keep the phase 2 fields.
constexpr ConfigInputLayout kCoupling[] = {
    {"coupling", L, {180, 3}, false},
    {"bandwidth", L, {186, 3}, false},
    {"noise_filter", L, {180, 3}, false},
    {"phase2_coupling", L, {192, 3}, false},
    {"phase2_bandwidth", L, {180, 3}, false},
    {"phase2_noise_filter", L, {192, 3}, false},
    {"phase2_coupling", L, kNoList, false},
    {"phase2_bandwidth", L, kNoList, false},
    {"phase2_noise_filter", L, kNoList, false},
};

// The range lists depend on the analyser and are chosen when the page is built.
constexpr ConfigInputLayout kRanging[] = {
    {"voltage_input", L, {220, 2}, true},
    {"voltage_autoranging", L, {225, 3}, true},
    {"voltage_minimum_range", L, {229, 9}, false},
    {"voltage_range", L, {239, 9}, false},
    {"voltage_scale_factor", T, kNoList, false},
    {"attenuator", T, kNoList, false},
    {"current_input", L, {250, 2}, true},
    {"current_autoranging", L, {225, 3}, true},
    {"current_minimum_range", L, {254, 9}, false},
    {"current_range", L, {239, 9}, false},
    {"current_scale_factor", T, kNoList, false},
    {"shunt", T, kNoList, false},
    {"lock_across_phase", L, {265, 2}, false},
};

constexpr ConfigInputLayout kDataLog[] = {
    {"data_log", L, {280, 3}, true},
    {"interval", T, kNoList, false},
};

constexpr ConfigInputLayout kApplication[] = {
    {"application_mode", L, {310, 8}, true},
    {"temperature", L, {320, 3}, true},
    {"frequency_tracking", L, {325, 4}, false},
    {"application_minimum_range", L, {240, 8}, false},
    {"frequency_filter", L, {332, 3}, false},
    {"frequency_reference", L, {132, 3}, false},
    {"low_frequency", L, kOffOn, false},
    {"torque_and_speed", L, {338, 3}, true},
    {"scale_factor_1", T, kNoList, false},
    {"offset_1", T, kNoList, false},
    {"scale_factor_2", T, kNoList, false},
    {"offset_2", T, kNoList, false},
    {"efficiency", L, {344, 9}, false},
};

constexpr ConfigInputLayout kAuxiliary[] = {
    {"master_slave", L, {370, 4}, true},
    {"auxiliary_device", L, {375, 2}, true},
    {"switch_phase_offset", L, {380, 8}, false},
    {"switch_on_cycles", L, {390, 3}, false},
    {"sum_watts", L, {395, 2}, false},
};

constexpr ConfigInputLayout kSystem[] = {
    {"phase_convention", L, {410, 3}, false},
    {"low_blanking", L, kOffOn, false},
    {"graph", L, {416, 2}, false},
    {"keyboard_beep", L, kOffOn, false},
    {"auto_zero", L, {420, 2}, false},
    {"direct_load", L, {265, 2}, false},
    {"zoom_high_resolution", L, {265, 2}, false},
    {"independent_input_control", L, {265, 2}, false},
};

constexpr ConfigInputLayout kRms[] = {
    {"operating_mode", L, kModes, true},
    {"low_blanking", L, kOffOn, false},
};

constexpr ConfigInputLayout kPhaseMeter[] = {
    {"operating_mode", L, kModes, true},
    {"phase_meter_ratio", L, {450, 2}, false},
    {"phase_meter_offset", T, kNoList, false},
};

constexpr ConfigInputLayout kPower[] = {
    {"operating_mode", L, kModes, true},
    {"var_sign", L, {464, 2}, false},
    {"power_factor_sign", L, {464, 2}, false},
    {"selected_harmonic", H, kNoList, false},
    {"sum_current", L, {502, 2}, false},
    {"difference_thd", L, {265, 3}, false},
    {"phase_to_phase", L, {469, 2}, false},
    {"efficiency", L, {344, 9}, false},
};

constexpr ConfigInputLayout kImpedance[] = {
    {"operating_mode", L, kModes, true},
    {"impedance_parameter", L, {480, 4}, true},
    {"impedance_model", L, {487, 2}, false},
    {"phase_offset", T, kNoList, false},
};

constexpr ConfigInputLayout kIntegrator[] = {
    {"operating_mode", L, kModes, true},
    {"integration", L, {497, 2}, false},
    {"display", L, {502, 2}, false},
    {"run_time", T, kNoList, false},
};

constexpr ConfigInputLayout kHarmonic[] = {
    {"operating_mode", L, kModes, true},
    {"harmonic_computation", L, {520, 7}, true},
    {"harmonic_analyser_mode", L, {506, 2}, true},
    {"current_rating", T, kNoList, false},
    {"selected_harmonic", H, kNoList, false},
    {"harmonic_series_limit", H, kNoList, false},
    {"bargraph_scale", T, kNoList, false},
};

constexpr ConfigInputLayout kScope[] = {
    {"operating_mode", L, kModes, true},
    {"timebase", T, kNoList, false},
    {"trigger_reference", L, {132, 2}, false},
    {"trigger_phase", L, {136, 3}, false},
    {"trigger_level", T, kNoList, false},
    {"trigger_type", L, {543, 3}, false},
    {"trigger_polarity", L, {549, 2}, false},
    {"trigger_hf_reject", L, kOffOn, false},
    {"pre_trigger", L, {554, 4}, false},
    {"cursors", L, kOffOn, false},
};

template <std::size_t N>
constexpr ConfigPageLayout page(int number, int title, int first_label, int labels, const ConfigInputLayout (&rows)[N],
                              int button) {
    return ConfigPageLayout{number, title, first_label, labels, rows, static_cast<int>(N), button};
}

constexpr ConfigPageLayout kPages[PAGE_TABLE_COUNT] = {
    page(0, 53, 80, 10, kAcquisition, CONFIG_ACQU),
    page(1, 54, 150, 4, kAdvanced, CONFIG_ACQU),
    page(2, 55, 170, 9, kCoupling, CONFIG_COUPLING),
    page(3, 56, 198, 11, kRanging, CONFIG_RANGE),
    page(4, 60, 270, 2, kDataLog, CONFIG_DATALOG),
    page(5, 61, 290, 13, kApplication, CONFIG_APP),
    page(6, 62, 360, 5, kAuxiliary, CONFIG_AUX),
    page(7, 63, 400, 8, kSystem, CONFIG_SYS),
    page(8, 64, 430, 2, kRms, CONFIG_MODE),
    page(8, 65, 445, 3, kPhaseMeter, CONFIG_MODE),
    page(8, 66, 455, 8, kPower, CONFIG_MODE),
    page(8, 67, 474, 4, kImpedance, CONFIG_MODE),
    page(8, 68, 490, 4, kIntegrator, CONFIG_MODE),
    page(8, 69, 510, 7, kHarmonic, CONFIG_MODE),
    page(8, 70, 530, 10, kScope, CONFIG_MODE),
};

} // namespace

const ConfigPageLayout& config_page_layout(int table) { return kPages[table]; }
