// Harmonics and flicker settings: the stored records, the single values beside them and
// their settings INI sections.
#pragma once

#include <cstddef>
#include <cstdint>

// Tick boxes are stored as 1 (clear) or 2 (ticked), lists as the 1-based item index; a
// value below 1 means "not set" and the page shows its own default.
inline constexpr std::int32_t SETTING_CLEAR = 1;
inline constexpr std::int32_t SETTING_TICKED = 2;

struct HarmonicsSettings {
    std::int32_t Class = 0;        // 1..9 class of 61000-3-2; table 2..5 as 1..4 above 16 A
    std::int32_t Mode = 0;         // 1 measured limits, 2 specified limits
    double Watts = 0.0;
    double Amps = 0.0;             // IRef above 16 A
    double PowerFactor = 0.0;
    std::int32_t reserved = 0;     // carried along by whole-record copies
    std::int32_t CurrentRange = 0;
    std::int32_t Repeatability = 0;
    std::int32_t LowCurrent = 0;   // 1 the 50 A rms shunt, 2 the 30 A rms shunt
    std::int32_t Timed = 0;
    float Duration = 0.0f;         // minutes
    std::int32_t VerifySource = 0;
    std::int32_t Rsce = 0;
    std::int32_t VNom = 0;
};

struct FlickerSettings {
    std::int32_t PLT = 0;          // PST periods in one PLT period
    std::int32_t PST = 0;          // as read from the INI; the page uses Minutes
    std::int32_t MeasureType = 0;
    std::int32_t MeasureMode = 0;  // d(t) testing
    std::int32_t Voltage = 0;
    std::int32_t Current = 0;
    std::int32_t Autostart = 0;
    std::int32_t Inrush = 0;
    std::int32_t LowCurrent = 0;
    float Minutes = 0.0f;          // PST period in minutes
    std::int32_t IgnorePLT = 0;
    std::int32_t IgnorePST = 0;
};

inline constexpr std::size_t HARMONICS_SETTINGS_SIZE = 72;
inline constexpr std::size_t FLICKER_SETTINGS_SIZE = 48;
static_assert(sizeof(HarmonicsSettings) == HARMONICS_SETTINGS_SIZE);
static_assert(sizeof(FlickerSettings) == FLICKER_SETTINGS_SIZE);

void harmonics_settings_to_bytes(const HarmonicsSettings& settings, unsigned char* out);
void harmonics_settings_from_bytes(const unsigned char* bytes, HarmonicsSettings& settings);
void flicker_settings_to_bytes(const FlickerSettings& settings, unsigned char* out);
void flicker_settings_from_bytes(const unsigned char* bytes, FlickerSettings& settings);

// The flicker-simulation page's choices; kept in the INI only.
struct FlickerSimulationSettings {
    std::int32_t pst_index = 0;    // 0..2: "1.000", "0.800", "0.500"
    std::int32_t output_index = 0; // 0 "50Hz at 230V", 1 "60Hz at 120V"
    std::uint8_t external_unit = 0; // 1 when an external unit measures instead of the analyser
};

// Most Pst periods of a flicker test: the analyser's results reply gives one Pst per period in
// a field of up to twelve characters, and one reply holds at most kValuesReplyMax of them.
inline constexpr std::int32_t FLICKER_MAX_PST_PERIODS = 3493;
// Most tests of a harmonics series: one cache file each, numbered 1 to 99.
inline constexpr std::int32_t HARMONICS_MAX_TESTS = 99;

// Whether no count of the records is past its maximum (a count below 1 is "not set").
bool test_settings_counts_fit(const HarmonicsSettings& harmonics, const FlickerSettings& flicker);
// Counts past their maximum become "not set", so the page offers its defaults.
void test_settings_drop_unfit_counts(HarmonicsSettings& harmonics, FlickerSettings& flicker);

extern HarmonicsSettings g_harmonics_settings;
extern FlickerSettings g_flicker_settings;
extern FlickerSimulationSettings g_flicker_simulation_settings;

// Current-measurement kinds.
enum CurrentMeasKind : std::int32_t {
    CURRENT_MEAS_NOT_SET = 0,
    CURRENT_MEAS_INTERNAL = 1,
    CURRENT_MEAS_MANUAL_EXTERNAL = 2,
    CURRENT_MEAS_LEM_IT200 = 3,
    CURRENT_MEAS_HF200 = 4,
    CURRENT_MEAS_HF100 = 5,
    CURRENT_MEAS_LEM_INTERFACE = 6,
};
// An external sensor on the analyser's external input; any other kind measures on its internal
// shunt, whose ranges depend on the shunt.
inline bool current_meas_external(int kind) {
    return kind >= CURRENT_MEAS_MANUAL_EXTERNAL && kind <= CURRENT_MEAS_LEM_INTERFACE;
}

extern std::int32_t g_current_meas_kind;
extern double g_shunt_scales[3];   // per phase, phase 1 first
extern double g_shunt_values[3];   // ohms, per phase
extern std::uint8_t g_ztest_enabled;
extern double g_ztest_value;       // ohms; 1.0 means no value chosen yet
extern std::uint8_t g_ztest_60hz;  // 0 50 Hz, 1 60 Hz
extern std::uint8_t g_iec60974_override;

// Loads [Harmonics] (true) or [Flicker] (false) into its record, creating a missing section
// first, then resets the current-measurement kind and the shunt arrays.
void setup_settings_load(bool harmonics);
// Writes "0" to the keys of [Harmonics] (true) or [Flicker] (false).
void setup_settings_write_blank(bool harmonics);

// [Ztest]: read at every entry of the Test Setup page, written when the Ztest check passes.
void ztest_settings_read();
void ztest_settings_write();
// [FlickerSimulation]: read at every entry of the page, written by Next on its simulation view.
void flicker_simulation_settings_read();
void flicker_simulation_settings_write();
