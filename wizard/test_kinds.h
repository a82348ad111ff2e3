// Test kinds, their families, the standard set and the kind selection of the Test Setup page.
#pragma once

#include <cstdint>

// The chosen test as one code, stored raw in test and configuration files (0 = none).
extern int g_test_kind;
// 0 BS EN, 1 JIS (the "Other" radio), 2 IEC.
extern int g_standard_set;
// The wizard's bit set (StepFlags); starts as the IEC bit.
extern int g_step_flags;

// Test kind codes; the values are a file format.
enum TestKindCode : int {
    KIND_NONE = 0,
    KIND_HARM_2014 = 1,
    KIND_FLICKER_2013 = 2,
    KIND_DIPS_2004 = 3,
    KIND_DC_DIPS = 4,
    KIND_HARM_HC_2011 = 5,
    KIND_HARM_2014_2PH = 6,
    KIND_HARM_2014_3PH = 8,
    KIND_HARM_HC_2011_3PH = 9,
    KIND_FLICKER_HC_2000 = 10,
    KIND_FLICKER_2013_2PH = 11,
    KIND_FLICKER_HC_2000_2PH = 12,
    KIND_FLICKER_2013_3PH = 13,
    KIND_FLICKER_HC_2000_3PH = 14,
    KIND_DIPS_2004_3PH = 15,
    KIND_HARM_IMMUNITY_3PH = 16,
    KIND_DC_DIPS_3PH = 17,
    KIND_THREE_PHASE_ONLY = 18,
    KIND_VOLT_FLUCT_3PH = 19,
    KIND_FREQ_VAR_3PH = 20,
    KIND_HARM_IMMUNITY = 30,
    KIND_FLICKER_SIMULATION = 31,
    KIND_DC_RIPPLE = 32,
    KIND_DIPS_HC = 33,
    KIND_DIPS_HC_3PH = 34,
    KIND_VOLT_FLUCT = 35,
    KIND_FREQ_VAR = 36,
    KIND_HARM_HC_2011_AFTER_NOV = 37,
    KIND_HARM_HC_2011_AFTER_NOV_3PH = 38,
    KIND_HARM_2018 = 80,
    KIND_HARM_2018_3PH = 81,
    KIND_FLICKER_HC_2017 = 82,
    KIND_FLICKER_HC_2017_3PH = 83,
    KIND_DIPS_2004_A1 = 84,
    KIND_DIPS_2004_A1_3PH = 85,
    KIND_FLICKER_2013_A1 = 86,
    KIND_FLICKER_2013_A1_3PH = 87,
    KIND_HARM_HC_2011_A1 = 88,
    KIND_HARM_HC_2011_A1_3PH = 89,
    KIND_HARM_2018_A1 = 90,
    KIND_HARM_2018_A1_3PH = 91,
    KIND_FLICKER_2PH_92 = 92,
    KIND_HARM_2018_A1_2PH = 93,
    KIND_HARM_2018_2PH = 94,
    KIND_DIPS_2020 = 95,
    KIND_DIPS_2020_3PH = 96,
    KIND_FLICKER_2013_A2 = 97,
    KIND_FLICKER_2PH_98 = 98,
    KIND_FLICKER_2013_A2_3PH = 99,
};

enum StandardSet : int {
    STANDARD_BSEN = 0,
    STANDARD_JIS = 1,
    STANDARD_IEC = 2,
};

// StepFlags bits.
inline constexpr int STEP_SETTINGS_PAGE1 = 0x2;
inline constexpr int STEP_SETTINGS_PAGE2 = 0x4;
inline constexpr int STEP_HARMONICS = 0x10;
inline constexpr int STEP_FLICKER = 0x20;
inline constexpr int STEP_FLICKER_SIMULATION = 0x40;
inline constexpr int STEP_ABOVE_16A = 0x10000000;
inline constexpr int STEP_THREE_PHASE = 0x20000000;
inline constexpr int STEP_STANDARD_JIS = 0x40000000;
inline constexpr int STEP_STANDARD_IEC = static_cast<int>(0x80000000u);

// Family membership; each family is a fixed list of codes.
bool kind_is_harmonics(int kind);
bool kind_is_flicker(int kind);
bool kind_is_three_phase(int kind);
bool kind_is_two_phase(int kind);
bool kind_is_single_phase(int kind);
bool kind_is_above_16a(int kind);
bool kind_is_immunity(int kind);
bool kind_is_dips(int kind);
bool kind_is_dc_dips(int kind);
bool kind_is_harmonics_immunity(int kind);
bool kind_is_dc_ripple(int kind);
bool kind_is_voltage_fluctuation(int kind);
bool kind_is_frequency_variation(int kind);
bool kind_is_flicker_simulation(int kind);

// Further lists some decisions test besides the families.
bool kind_is_harmonics_2018_or_later(int kind);   // 61000-3-2:2018 and later
bool kind_is_harmonics_2018_a1(int kind);         // 61000-3-2:2018+AMD1:2020
bool kind_is_harmonics_2014(int kind);            // 61000-3-2:2014
bool kind_is_older_harmonics_edition(int kind);   // 61000-3-2:2014 and 61000-3-12:2011 without amendment
bool kind_is_flicker_2013_or_hc_2000(int kind);   // 61000-3-3:2013 and 61000-3-11:2000
bool kind_is_flicker_hc_2000(int kind);           // 61000-3-11:2000
bool kind_is_harmonics_or_flicker(int kind);      // the tests of the wizard test window
bool kind_is_ac_immunity(int kind);               // immunity kinds without the DC ones

// Stores the set and keeps the JIS and IEC bits of StepFlags in step with it.
void set_standard_set(int standard_set);

// The set of the first ticked standard radio in the order IEC, BSEN, Other; -1 for none.
int standard_set_of_radios(bool iec_ticked, bool bsen_ticked, bool other_ticked);

// Number of test buttons of the kind-selection view (17411 to 17416).
inline constexpr int SETUP_TEST_BUTTON_COUNT = 6;

// What the kind selection decides from the standard radios, the category and the pressed button.
struct KindChoice {
    bool standard_applied = false; // a standard radio was ticked
    int standard_set = 0;
    bool kind_changed = false;
    int kind = KIND_NONE;
    int step_flags = 0;           // the StepFlags value after the choice
    int next_step = -1;           // 3 (AC-source page) or -1 (redraw)
};

// The pure decision of setup_select_test_kind: the first ticked radio in the order
// IEC, BSEN, Other chooses the set; category -1 means no item chosen.
KindChoice choose_test_kind(bool iec_ticked, bool bsen_ticked, bool other_ticked, int category, int button);

// Applies a choice to g_standard_set, g_test_kind and g_step_flags, then loads the settings
// section of the chosen family. Returns the step the wizard goes to next.
int apply_test_kind_choice(const KindChoice& choice);
