// The analyser configuration block and its read and write exchanges.
#include "comms/instrument_config.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "comms/comms.h"
#include "comms/comms_ui.h"

int config_page = 0;
int config_range_subpage = 0;

namespace {

using K = ConfigFieldKind;
constexpr std::size_t I = 4;   // an integer field's width
constexpr std::size_t T = kConfigTextSize;

// Field offsets walk the layout; reserved runs are skipped by their width.
constexpr std::size_t kAcquisition = 0;
constexpr std::size_t kAdvanced = kAcquisition + 9 * I + T;
constexpr std::size_t kCoupling = kAdvanced + 3 * I + T + 68;
constexpr std::size_t kRanging = kCoupling + 3 * I + 16 + 3 * I + 16;
constexpr std::size_t kDataLog = kRanging + 3 * kRangeRecordSize;
constexpr std::size_t kApplication = kDataLog + I + T + 20;
constexpr std::size_t kAuxiliary = kApplication + 6 * I + 4 * T + I + 20;
constexpr std::size_t kSystem = kAuxiliary + 5 * I + 20;
constexpr std::size_t kMode = kSystem + 8 * I + 20;
constexpr std::size_t kModeSize = 22 * I + 7 * T + 4;
constexpr std::size_t kTrailingReserved = 952;
static_assert(kRanging == kRangeRecordOffset);
static_assert(8 * I + 4 * T + I + 40 == kRangeRecordSize);
static_assert(kMode + kModeSize + kTrailingReserved == kConfigBlockSize);

constexpr ConfigField kFields[] = {
    {"wiring", kAcquisition + 0 * I, K::integer},
    {"speed", kAcquisition + 1 * I, K::integer},
    {"smoothing", kAcquisition + 2 * I, K::integer},
    {"smoothing_response", kAcquisition + 3 * I, K::integer},
    {"frequency_reference", kAcquisition + 4 * I, K::integer},
    {"frequency_reference_phase", kAcquisition + 5 * I, K::integer},
    {"phase_angle_reference", kAcquisition + 6 * I, K::integer},
    {"low_frequency", kAcquisition + 7 * I, K::integer},
    {"phase3_reference", kAcquisition + 8 * I, K::integer},
    {"window", kAcquisition + 9 * I, K::text},
    {"dft_selectivity", kAdvanced + 0 * I, K::integer},
    {"ignore_overload", kAdvanced + 1 * I, K::integer},
    {"frequency_lock", kAdvanced + 2 * I, K::integer},
    {"frequency", kAdvanced + 3 * I, K::text},
    {"coupling", kCoupling + 0 * I, K::integer},
    {"bandwidth", kCoupling + 1 * I, K::integer},
    {"noise_filter", kCoupling + 2 * I, K::integer},
    {"phase2_coupling", kCoupling + 3 * I + 16, K::integer},
    {"phase2_bandwidth", kCoupling + 4 * I + 16, K::integer},
    {"phase2_noise_filter", kCoupling + 5 * I + 16, K::integer},
    {"voltage_input", kRanging + 0 * I, K::integer},
    {"voltage_autoranging", kRanging + 1 * I, K::integer},
    {"voltage_minimum_range", kRanging + 2 * I, K::integer},
    {"voltage_range", kRanging + 3 * I, K::integer},
    {"voltage_scale_factor", kRanging + 4 * I, K::text},
    {"attenuator", kRanging + 4 * I + T, K::text},
    {"current_input", kRanging + 4 * I + 2 * T, K::integer},
    {"current_autoranging", kRanging + 5 * I + 2 * T, K::integer},
    {"current_minimum_range", kRanging + 6 * I + 2 * T, K::integer},
    {"current_range", kRanging + 7 * I + 2 * T, K::integer},
    {"current_scale_factor", kRanging + 8 * I + 2 * T, K::text},
    {"shunt", kRanging + 8 * I + 3 * T, K::text},
    {"lock_across_phase", kRanging + 8 * I + 4 * T, K::integer},
    {"data_log", kDataLog, K::integer},
    {"interval", kDataLog + I, K::text},
    {"application_mode", kApplication + 0 * I, K::integer},
    {"temperature", kApplication + 1 * I, K::integer},
    {"frequency_tracking", kApplication + 2 * I, K::integer},
    {"application_minimum_range", kApplication + 3 * I, K::integer},
    {"frequency_filter", kApplication + 4 * I, K::integer},
    {"torque_and_speed", kApplication + 5 * I, K::integer},
    {"scale_factor_1", kApplication + 6 * I, K::text},
    {"offset_1", kApplication + 6 * I + T, K::text},
    {"scale_factor_2", kApplication + 6 * I + 2 * T, K::text},
    {"offset_2", kApplication + 6 * I + 3 * T, K::text},
    {"efficiency", kApplication + 6 * I + 4 * T, K::integer},
    {"master_slave", kAuxiliary + 0 * I, K::integer},
    {"auxiliary_device", kAuxiliary + 1 * I, K::integer},
    {"switch_phase_offset", kAuxiliary + 2 * I, K::integer},
    {"switch_on_cycles", kAuxiliary + 3 * I, K::integer},
    {"sum_watts", kAuxiliary + 4 * I, K::integer},
    {"phase_convention", kSystem + 0 * I, K::integer},
    {"low_blanking", kSystem + 1 * I, K::integer},
    {"graph", kSystem + 2 * I, K::integer},
    {"keyboard_beep", kSystem + 3 * I, K::integer},
    {"auto_zero", kSystem + 4 * I, K::integer},
    {"direct_load", kSystem + 5 * I, K::integer},
    {"zoom_high_resolution", kSystem + 6 * I, K::integer},
    {"independent_input_control", kSystem + 7 * I, K::integer},
    {"operating_mode", kMode + 0 * I, K::integer},
    {"selected_harmonic", kMode + 1 * I, K::integer},  // stored as the number minus 2
    {"phase_meter_ratio", kMode + 2 * I, K::integer},
    {"phase_meter_offset", kMode + 3 * I, K::text},
    {"var_sign", kMode + 3 * I + T, K::integer},
    {"power_factor_sign", kMode + 4 * I + T, K::integer},
    {"phase_to_phase", kMode + 5 * I + T, K::integer},
    {"sum_current", kMode + 6 * I + T, K::integer},
    {"difference_thd", kMode + 7 * I + T, K::integer},
    {"impedance_parameter", kMode + 8 * I + T, K::integer},
    {"impedance_model", kMode + 9 * I + T, K::integer},
    {"phase_offset", kMode + 10 * I + T, K::text},
    {"integration", kMode + 10 * I + 2 * T + 4, K::integer},
    {"display", kMode + 11 * I + 2 * T + 4, K::integer},
    {"run_time", kMode + 12 * I + 2 * T + 4, K::text},
    {"harmonic_computation", kMode + 12 * I + 3 * T + 4, K::integer},
    {"current_rating", kMode + 13 * I + 3 * T + 4, K::text},
    {"harmonic_series_limit", kMode + 13 * I + 4 * T + 4, K::integer},  // the number minus 2
    {"bargraph_scale", kMode + 14 * I + 4 * T + 4, K::text},
    {"timebase", kMode + 14 * I + 5 * T + 4, K::text},
    {"trigger_reference", kMode + 14 * I + 6 * T + 4, K::integer},
    {"trigger_phase", kMode + 15 * I + 6 * T + 4, K::integer},
    {"trigger_level", kMode + 16 * I + 6 * T + 4, K::text},
    {"trigger_type", kMode + 16 * I + 7 * T + 4, K::integer},
    {"trigger_polarity", kMode + 17 * I + 7 * T + 4, K::integer},
    {"trigger_hf_reject", kMode + 18 * I + 7 * T + 4, K::integer},
    {"pre_trigger", kMode + 19 * I + 7 * T + 4, K::integer},
    {"cursors", kMode + 20 * I + 7 * T + 4, K::integer},
    {"harmonic_analyser_mode", kMode + 21 * I + 7 * T + 4, K::integer},
};
static_assert(kMode + 22 * I + 7 * T + 4 == kMode + kModeSize);

std::mutex g_block_lock;
ConfigBlock g_config_block{};

constexpr char kLinkFailedText[] = "Communications with the instrument have failed";

std::string query_failure_text(const char* format, int code) {
    char text[160];
    std::snprintf(text, sizeof text, format, code & 0xFFFF, code >> 16);
    return text;
}

// Frames the exchange with the analyser's suspend; the block moves without any item being
// sent, so a thrown query code can only come from a later exchange added here.
int suspended_exchange(HWND owner, const char* title, const char* failure_format, void (*move)()) {
    int result = -1;
    try {
        CommsWaitCursor cursor;
        comms_send("SUSPEN,ON\n", &g_analyser_link);
        result = 0;
        move();
    } catch (int code) {
        comms_ui().message_box(owner, query_failure_text(failure_format, code), title, MB_ICONWARNING);
        result = -1;
    }
    comms_send("SUSPEN,OFF\n", &g_analyser_link);
    return result;
}

}  // namespace

const ConfigField* config_block_fields(std::size_t* count) {
    *count = std::size(kFields);
    return kFields;
}

const ConfigField* config_block_field(const std::string& name) {
    for (const auto& field : kFields)
        if (name == field.name) return &field;
    return nullptr;
}

std::int32_t config_block_int(const ConfigBlock& block, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(block[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

void config_block_set_int(ConfigBlock& block, std::size_t offset, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string config_block_text(const ConfigBlock& block, std::size_t offset) {
    std::size_t n = 0;
    while (n < kConfigTextSize - 1 && block[offset + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(&block[offset]), n);
}

void config_block_set_text(ConfigBlock& block, std::size_t offset, const std::string& text) {
    const std::size_t n = std::min(text.size(), kConfigTextSize - 1);
    std::memset(&block[offset], 0, kConfigTextSize);
    std::memcpy(&block[offset], text.data(), n);
}

void config_block_store(const ConfigBlock& source) {
    std::lock_guard lock(g_block_lock);
    g_config_block = source;
}

void config_block_fetch(ConfigBlock& destination) {
    std::lock_guard lock(g_block_lock);
    destination = g_config_block;
}

int instrument_read_config(HWND owner, bool link_open) {
    if (!link_open && comms_open_close(LINK_OPEN, &g_analyser_link) != 0) {
        comms_ui().message_box(owner, kLinkFailedText, "Read LMQ", MB_ICONWARNING);
        return -1;
    }
    const int result = suspended_exchange(owner, "Read LMQ",
                                          "An error occurred reading the config from the LMQ (Id:%d Ret:%d)",
                                          [] { config_block_store(ConfigBlock{}); });
    if (!link_open) comms_open_close(LINK_CLOSE, &g_analyser_link);
    return result;
}

int instrument_write_config(HWND owner) {
    ConfigBlock block;
    config_block_fetch(block);
    if (comms_open_close(LINK_OPEN, &g_analyser_link) != 0) {
        comms_ui().message_box(owner, kLinkFailedText, "Write LMQ", MB_ICONWARNING);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        return -1;
    }
    const int result = suspended_exchange(owner, "Write LMQ",
                                          "An error occurred writing the config to the LMQ (Id:%d Ret:%d)", [] {});
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return result;
}
