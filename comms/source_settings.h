// The AC-source settings of the current test: the record test files store, its checks, and the
// values the settings dialog opens with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/winapi.h"

struct SourceSettings {
    std::uint8_t using_source = 0;  // the test drives a programmable source through the program
    double frequency_hz = 0.0;      // 0.0: never set
    double voltage_v = 0.0;         // line to neutral, V rms
    double settling_ms = 0.0;       // -1.0: not set
    std::uint8_t output_on_after_test = 0;
};

// Stored layout (harmonics and flicker files keep it after its byte count): little-endian,
// padding bytes zero.
inline constexpr std::size_t kSourceSettingsSize = 40;
using SourceSettingsImage = std::array<std::uint8_t, kSourceSettingsSize>;
SourceSettingsImage source_settings_encode(const SourceSettings& settings);
SourceSettings source_settings_decode(const SourceSettingsImage& image);

extern SourceSettings g_source_settings;
// The TQA100 is to use its transformer output.
extern bool g_source_transformer;
// 7 "Up to 150Vrms L-N", 8 "Above 150Vrms L-N"; read by the report writers.
extern int g_source_voltage_range;
// The Test Setup page's "Demo Mode": the program runs without devices.
extern bool g_simulation_mode;

inline constexpr int kVoltageRangeUpTo150 = 7;
inline constexpr int kVoltageRangeAbove150 = 8;
// At or above this L-N voltage the TQA100 must use its transformer output.
inline constexpr double kTransformerThresholdV = 270.0;

// What the settings dialog opens with.
struct SourceSettingsFill {
    double frequency_hz;
    double voltage_v;
    double settling_s;
    bool output_on_after_test;
};
SourceSettingsFill source_settings_fill_values(const SourceSettings& settings, int standard_set, int test_kind);

// The settings dialog's fields as the engineer left them.
struct SourceSettingsForm {
    std::string frequency_text;
    std::string voltage_text;
    std::string settling_seconds_text;
    bool output_on_after_test = false;
    bool direct = false;       // the TQA100's output choice
    bool transformer = false;
};

// The Setup check: refuses with a box and stores nothing, or stores the form into
// g_source_settings (and the voltage range). g_source_transformer is set for a TQA100 before
// the settling check, as the dialog always did.
bool source_settings_validate(HWND owner, const SourceSettingsForm& form, int model, int test_kind);
