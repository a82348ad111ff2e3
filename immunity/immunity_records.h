// The immunity tests' records as their test files store them, with their codecs and the
// live instances the immunity test windows will fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t IMMUNITY_TEXT_SIZE = 64;
inline constexpr std::size_t IMMUNITY_NOTES_SIZE = 128;
inline constexpr std::size_t IMMUNITY_STAGE_NOTES_SIZE = 132;

// The six descriptive texts every immunity record carries, in stored order.
struct ImmunityDescription {
    char eut_type[IMMUNITY_TEXT_SIZE] = {};
    char input_port[IMMUNITY_TEXT_SIZE] = {};
    char operation_mode[IMMUNITY_TEXT_SIZE] = {};
    char connection[IMMUNITY_TEXT_SIZE] = {};
    char cables[IMMUNITY_TEXT_SIZE] = {};
    char peripherals[IMMUNITY_TEXT_SIZE] = {};
    char setup_notes[IMMUNITY_NOTES_SIZE] = {};
    char general_notes[IMMUNITY_NOTES_SIZE] = {};
};

// One stage of the harmonics and interharmonics immunity test.
struct ImmunityStage {
    std::uint8_t enabled = 0;
    std::int32_t verdict = 0;
    char notes[IMMUNITY_STAGE_NOTES_SIZE] = {};
};

inline constexpr std::size_t IMMUNITY_SETTINGS_SIZE = 1576;
struct ImmunitySettings {
    double frequency = 0.0;
    double nominal_voltage = 0.0;
    std::int32_t test_class = 0;
    std::uint8_t run_order = 0;
    ImmunityDescription description;
    ImmunityStage combination;
    double HarmCombTLevel = 0.0;
    double HarmCombH3OverSwing = 0.0;
    double HarmCombH5OverSwing = 0.0;
    ImmunityStage sweep;
    double sweep_levels[5] = {};
    ImmunityStage individual;
    // H5, H7, H11, H13, H17, H19, H23, H25, H29, H31, H35, H37, H3, H9, H15, H21, H27, H33,
    // H39, H2, H4, H6, H8, H10, as stored.
    double individual_levels[24] = {};
    double IndividualH12to40Level = 0.0;
    double interharmonic_levels[5] = {};
    ImmunityStage meister;
    double meister_levels[4] = {};
};

inline constexpr std::size_t DC_RIPPLE_SETTINGS_SIZE = 176;
struct DcRippleSettings {
    double dc_voltage = 0.0;
    double ripple_percent = 0.0;
    double ripple_frequency = 0.0;
    std::int32_t class_index = 0;
    std::uint64_t duration_ms = 0;
    std::int32_t verdict = 0;
    char notes[IMMUNITY_STAGE_NOTES_SIZE] = {};
};

inline constexpr std::size_t VFLUCT_SETTINGS_SIZE = 824;
struct VoltageFluctuationSettings {
    std::int32_t test_class = 0;
    std::uint8_t sequence_enabled[3] = {};  // at Un, Un +10 %, Un -10 %
    double sequence_level[3] = {};
    double nominal_voltage = 0.0;
    double frequency = 0.0;
    ImmunityDescription description;
    std::int32_t verdict = 0;
    char notes[IMMUNITY_STAGE_NOTES_SIZE] = {};
};

inline constexpr std::size_t FVAR_SETTINGS_SIZE = 816;
struct FrequencyVariationSettings {
    std::int32_t test_class = 0;
    std::int32_t transition_s = 0;
    double upper_limit = 0.0;
    double lower_limit = 0.0;
    double nominal_voltage = 0.0;
    double frequency = 0.0;
    ImmunityDescription description;
    std::int32_t verdict = 0;
    char notes[IMMUNITY_STAGE_NOTES_SIZE] = {};
};

void immunity_settings_to_bytes(const ImmunitySettings& s, unsigned char* out);
void immunity_settings_from_bytes(const unsigned char* in, ImmunitySettings& s);
void dc_ripple_settings_to_bytes(const DcRippleSettings& s, unsigned char* out);
void dc_ripple_settings_from_bytes(const unsigned char* in, DcRippleSettings& s);
void vfluct_settings_to_bytes(const VoltageFluctuationSettings& s, unsigned char* out);
void vfluct_settings_from_bytes(const unsigned char* in, VoltageFluctuationSettings& s);
void fvar_settings_to_bytes(const FrequencyVariationSettings& s, unsigned char* out);
void fvar_settings_from_bytes(const unsigned char* in, FrequencyVariationSettings& s);

// Voltage dips: one configuration of nine event rows.
inline constexpr int DIPS_EVENT_ROWS = 9;
struct DipsEvent {
    std::int32_t type = 0;  // 0 an empty row, 1 to 6 as the type texts
    double level = 0.0;     // fractions of Un
    double second_level = 0.0;
    std::int32_t half_cycles_50hz = 0;
    std::int32_t half_cycles_60hz = 0;
    std::int32_t pause = 0;
    std::int32_t start_angle = 0;
};
struct DipsConfig {
    double nominal_voltage = 0.0;
    double frequency = 0.0;
    std::int32_t class_index = 0;
    std::int32_t event_count = 0;
    std::int32_t testing_series = 0;
    ImmunityDescription description;
    char row_label[DIPS_EVENT_ROWS][IMMUNITY_NOTES_SIZE] = {};
    DipsEvent events[DIPS_EVENT_ROWS];
    std::int32_t verdict[DIPS_EVENT_ROWS] = {};
    char event_notes[DIPS_EVENT_ROWS][IMMUNITY_NOTES_SIZE] = {};
};

// DC dips: the test voltage and its rows.
struct DcDipRow {
    std::int32_t dip_type = 0;  // 1 dip, 2 interruption, 3 variation
    double dip_level = 0.0;     // fractions of the DC voltage
    double high_level = 0.0;    // the second level of a variation
    std::uint64_t duration_ms = 0;
    std::int32_t verdict = 0;
    char notes[IMMUNITY_STAGE_NOTES_SIZE] = {};
};
struct DcDipsSetup {
    double dc_voltage = 0.0;
    std::vector<DcDipRow> rows;
};

extern std::vector<DipsConfig> g_dips_configs;
extern DcDipsSetup g_dcdips_setup;
extern ImmunitySettings g_immunity_settings;
extern DcRippleSettings g_dcripple_settings;
extern std::int32_t g_dcripple_type;  // 0 single-phase full wave, 1 three-phase half wave, 2 three-phase full wave
extern VoltageFluctuationSettings g_vfluct_settings;
extern FrequencyVariationSettings g_fvar_settings;

// The records' first values, as each test window starts them.
void dips_results_rewind();
void ih_settings_defaults();
void vfluct_settings_defaults();
void fvar_settings_defaults();

// What a test file gave, checked as its window checks what is typed (the source's limit as it
// stands, the choices its lists offer, the kind's own bounds): the refusal naming the value at
// fault, or nothing for a record the window may show and send to the source.
std::optional<std::string> dips_configs_refusal(const std::vector<DipsConfig>& configs, int kind);
std::optional<std::string> dcdips_setup_refusal(const DcDipsSetup& setup);
std::optional<std::string> ih_settings_refusal(const ImmunitySettings& s);
std::optional<std::string> dcripple_settings_refusal(const DcRippleSettings& s, std::int32_t type);
std::optional<std::string> vfluct_settings_refusal(const VoltageFluctuationSettings& s);
std::optional<std::string> fvar_settings_refusal(const FrequencyVariationSettings& s);
