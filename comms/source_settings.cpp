// The AC-source settings record: its stored layout, the dialog's opening values and its checks.
#include "comms/source_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ui_text.h"
#include "comms/comms_ui.h"
#include "comms/connection_record.h"
#include "wizard/test_kinds.h"

SourceSettings g_source_settings;
bool g_source_transformer = false;
int g_source_voltage_range = 0;
bool g_simulation_mode = false;

namespace {

constexpr std::size_t kUsingOffset = 0;
constexpr std::size_t kFrequencyOffset = 8;
constexpr std::size_t kVoltageOffset = 16;
constexpr std::size_t kSettlingOffset = 24;
constexpr std::size_t kOutputOffset = 32;
static_assert(kOutputOffset + 8 == kSourceSettingsSize);

void put_double(SourceSettingsImage& out, std::size_t at, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double get_double(const SourceSettingsImage& in, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr int kStandardSetJis = 1;
constexpr double kDefaultSettlingMs = 10000.0;
constexpr double kMaxSettlingMs = 60000.0;
constexpr double kMinFrequency = 1.0;
constexpr double kMaxFrequency = 100.0;
constexpr double kMinVoltage = 1.0;
constexpr double kMaxVoltage = 300.0;
constexpr double kMaxVoltageTqa100Direct = 270.0;
constexpr double kMaxVoltageTqa100Transformer = 404.0;
constexpr double kVoltageRangeLimit = 150.0;
constexpr int kUiTextSwitchingRule = 1617;

constexpr char kRefusalTitle[] = "Error setting up source";

std::string format1(const char* format, double value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool refuse(HWND owner, const std::string& text) {
    comms_ui().message_box(owner, text, kRefusalTitle, MB_ICONWARNING);
    return false;
}

// The clause of the standard that gives the 10-second rule differs between the test kinds.
std::string short_settling_text(int test_kind) {
    const char* section = (test_kind == 1 || test_kind == 6 || test_kind == 8) ? "6.2.3.3" : "6.3.3.3";
    std::string text = std::string("Section ") + section + " states that\n\"" + g_ui_text[kUiTextSwitchingRule] +
                       "\"\nBy setting a settling time of less than 10 seconds you are accepting responsibility for "
                       "waiting for the correct period to elapse before starting the test";
    return text;
}

}  // namespace

SourceSettingsImage source_settings_encode(const SourceSettings& settings) {
    SourceSettingsImage out{};
    out[kUsingOffset] = settings.using_source;
    put_double(out, kFrequencyOffset, settings.frequency_hz);
    put_double(out, kVoltageOffset, settings.voltage_v);
    put_double(out, kSettlingOffset, settings.settling_ms);
    out[kOutputOffset] = settings.output_on_after_test;
    return out;
}

SourceSettings source_settings_decode(const SourceSettingsImage& image) {
    SourceSettings settings;
    settings.using_source = image[kUsingOffset];
    settings.frequency_hz = get_double(image, kFrequencyOffset);
    settings.voltage_v = get_double(image, kVoltageOffset);
    settings.settling_ms = get_double(image, kSettlingOffset);
    settings.output_on_after_test = image[kOutputOffset];
    return settings;
}

SourceSettingsFill source_settings_fill_values(const SourceSettings& settings, int standard_set, int test_kind) {
    if (settings.frequency_hz != 0.0)
        return {settings.frequency_hz, settings.voltage_v, settings.settling_ms / 1000.0,
                settings.output_on_after_test != 0};
    SourceSettingsFill fill{50.0, 230.0, kDefaultSettlingMs / 1000.0, false};
    if (standard_set == kStandardSetJis) {
        fill.frequency_hz = 60.0;
        fill.voltage_v = 100.0;
    }
    if (kind_is_harmonics(test_kind) && settings.settling_ms >= 0.0) fill.settling_s = settings.settling_ms / 1000.0;
    return fill;
}

bool source_settings_validate(HWND owner, const SourceSettingsForm& form, int model, int test_kind) {
    const bool tqa100 = model == MODEL_TQA100;
    double voltage_limit = kMaxVoltage;
    if (tqa100) voltage_limit = form.transformer ? kMaxVoltageTqa100Transformer : kMaxVoltageTqa100Direct;

    const double frequency = std::strtod(form.frequency_text.c_str(), nullptr);
    const double voltage = std::strtod(form.voltage_text.c_str(), nullptr);
    const double settling_ms = std::strtod(form.settling_seconds_text.c_str(), nullptr) * 1000.0;

    if (frequency < kMinFrequency || frequency > kMaxFrequency)
        return refuse(owner, format1("Frequency must be between 1 and %0.1fHz", kMaxFrequency));
    if (voltage < kMinVoltage || voltage > voltage_limit)
        return refuse(owner, format1("Voltage must be between 1 and %0.1fV", voltage_limit));

    if (tqa100) {
        if (!form.direct && !form.transformer) return refuse(owner, "Please select a transformer option");
        if (voltage >= kTransformerThresholdV) {
            comms_ui().message_box(owner,
                                   format1("When using an L-N voltage at or above %0.1fV the TQA100 will be put into "
                                           "Transformer Mode, please ensure you are using the correct output on the "
                                           "source",
                                           kTransformerThresholdV),
                                   "Transformer Setup", MB_ICONWARNING);
            g_source_transformer = true;
        } else {
            g_source_transformer = form.transformer;
        }
    }

    if (kind_is_harmonics(test_kind)) {
        if (settling_ms > kMaxSettlingMs) return refuse(owner, "Settling time must be 1 minute or less");
        if (settling_ms < kDefaultSettlingMs && !comms_ui().ok_cancel_box(owner, short_settling_text(test_kind),
                                                                          kRefusalTitle))
            return false;
    }

    g_source_voltage_range = voltage <= kVoltageRangeLimit ? kVoltageRangeUpTo150 : kVoltageRangeAbove150;
    g_source_settings = SourceSettings{};
    g_source_settings.using_source = 1;
    g_source_settings.frequency_hz = frequency;
    g_source_settings.voltage_v = voltage;
    g_source_settings.settling_ms = settling_ms;
    g_source_settings.output_on_after_test = form.output_on_after_test ? 1 : 0;
    return true;
}
