// Test kinds: the family lists, the standard set and the kind selection's decision.
#include "wizard/test_kinds.h"

#include <algorithm>
#include <array>

#include "wizard/test_settings.h"

// Answers which families a test kind code belongs to, and turns the state of the kind-selection
// view into a test kind, a standard set and wizard flags. The family predicates are lookups in
// fixed code lists. choose_test_kind only computes: it picks the standard set, finds the row of
// the category and returns a KindChoice without touching the globals. apply_test_kind_choice then
// writes that choice to the three globals below and loads the matching settings, whose defaults
// depend on those globals.
int g_test_kind = KIND_NONE;
int g_standard_set = STANDARD_IEC;
int g_step_flags = STEP_STANDARD_IEC;

namespace {

// A linear search, so the lists need no sorting, and a code missing from a list gives false.
template <std::size_t N>
bool member(const std::array<int, N>& list, int kind)
{
    return std::find(list.begin(), list.end(), kind) != list.end();
}

// A code can sit in several lists: 9 is harmonics, three-phase and above 16 A at once. Each array
// size must equal the number of codes listed, since a larger size would pad the list with zeros
// and make KIND_NONE a member.
constexpr std::array<int, 15> kHarmonics{1, 5, 6, 8, 9, 37, 38, 80, 81, 88, 89, 90, 91, 93, 94};
constexpr std::array<int, 13> kFlicker{2, 10, 11, 13, 14, 82, 83, 86, 87, 92, 97, 98, 99};
constexpr std::array<int, 20> kThreePhase{8, 9, 13, 14, 15, 16, 17, 18, 19, 20,
                                          34, 38, 81, 83, 85, 87, 89, 91, 96, 99};
// No selection row below holds one of these codes, so choose_test_kind never returns a two-phase
// kind.
constexpr std::array<int, 6> kTwoPhase{6, 11, 92, 93, 94, 98};
constexpr std::array<int, 20> kSinglePhase{1, 2, 3, 4, 5, 10, 30, 32, 33, 35,
                                           36, 37, 80, 82, 84, 86, 88, 90, 95, 97};
// Kinds 33 and 34 belong here although their selection row does not set STEP_ABOVE_16A, so the
// list and the flag are not interchangeable.
constexpr std::array<int, 12> kAbove16A{5, 9, 10, 14, 33, 34, 37, 38, 82, 83, 88, 89};
constexpr std::array<int, 17> kImmunity{3, 4, 15, 16, 17, 19, 20, 30, 32, 33, 34, 35, 36, 84, 85, 95, 96};
constexpr std::array<int, 8> kDips{3, 15, 33, 34, 84, 85, 95, 96};
constexpr std::array<int, 2> kDcDips{4, 17};
constexpr std::array<int, 2> kHarmonicsImmunity{16, 30};
constexpr std::array<int, 2> kVoltageFluctuation{19, 35};
constexpr std::array<int, 2> kFrequencyVariation{20, 36};

constexpr std::array<int, 6> kHarmonics2018OrLater{80, 81, 90, 91, 93, 94};
constexpr std::array<int, 3> kHarmonics2018A1{90, 91, 93};
constexpr std::array<int, 3> kHarmonics2014{1, 6, 8};
constexpr std::array<int, 5> kOlderHarmonicsEdition{1, 5, 6, 8, 9};
constexpr std::array<int, 5> kFlicker2013OrHc2000{2, 10, 11, 13, 14};
constexpr std::array<int, 2> kFlickerHc2000{10, 14};
constexpr std::array<int, 14> kAcImmunity{3, 15, 16, 19, 20, 30, 33, 34, 35, 36, 84, 85, 95, 96};

// One row of the kind selection: the kind of each button (0 = the button gives none) and
// the bits it ORs into StepFlags.
struct SelectionRow {
    // Indexed by button. The odd places hold the three-phase variants, which is what
    // is_three_phase_button relies on.
    std::array<int, SETUP_TEST_BUTTON_COUNT> kinds;
    int bits;
};

constexpr int kHarmonicsRowBits = STEP_SETTINGS_PAGE1 | STEP_HARMONICS;
constexpr int kFlickerRowBits = STEP_SETTINGS_PAGE1 | STEP_FLICKER;

// IEC and BS EN share every row but the 61000-3-12 one (category 5).
constexpr std::array<SelectionRow, 14> kIecRows{{
    {{90, 91, 80, 81, 0, 0}, kHarmonicsRowBits},
    {{1, 8, 0, 0, 0, 0}, kHarmonicsRowBits},
    {{97, 99, 86, 87, 2, 13}, kFlickerRowBits},
    {{82, 83, 0, 0, 0, 0}, kFlickerRowBits | STEP_ABOVE_16A},
    {{10, 14, 0, 0, 0, 0}, kFlickerRowBits | STEP_ABOVE_16A},
    {{88, 89, 5, 9, 0, 0}, kHarmonicsRowBits | STEP_ABOVE_16A},
    {{95, 96, 0, 0, 0, 0}, 0},
    {{84, 85, 3, 15, 0, 0}, 0},
    {{30, 16, 0, 0, 0, 0}, 0},
    {{35, 19, 0, 0, 0, 0}, 0},
    {{32, 0, 0, 0, 0, 0}, 0},
    {{36, 20, 0, 0, 0, 0}, 0},
    {{4, 17, 0, 0, 0, 0}, 0},
    {{33, 34, 0, 0, 0, 0}, 0},
}};
constexpr int kHarmonicsHcCategory = 5;
constexpr SelectionRow kBsenHarmonicsHcRow{{37, 38, 5, 9, 0, 0}, kHarmonicsRowBits | STEP_ABOVE_16A};

constexpr std::array<SelectionRow, 2> kJisRows{{
    {{80, 81, 0, 0, 0, 0}, kHarmonicsRowBits},
    {{1, 8, 0, 0, 0, 0}, kHarmonicsRowBits},
}};
// The flicker simulation row sets StepFlags to exactly this, dropping the JIS bit.
constexpr int kJisSimulationCategory = 2;
constexpr int kJisSimulationFlags = STEP_SETTINGS_PAGE1 | STEP_FLICKER_SIMULATION;

// The immunity categories go straight on to the AC-source page.
constexpr int kFirstImmunityCategory = 6;
// Both bounds are row indexes into kIecRows, as is kHarmonicsHcCategory, so inserting or moving a
// row there means adjusting them.
constexpr int kLastImmunityCategory = 13;
constexpr int kSourcePageStep = 3;
constexpr int kRedrawStep = -1;

bool is_three_phase_button(int button)
{
    return button == 1 || button == 3 || button == 5;
}

// BS EN has no bit of its own and gives 0. Flags without either bit do not prove BS EN, because
// the JIS simulation row lacks them too; g_standard_set tells the two apart.
int standard_bits(int standard_set)
{
    if (standard_set == STANDARD_JIS)
        return STEP_STANDARD_JIS;
    if (standard_set == STANDARD_IEC)
        return STEP_STANDARD_IEC;
    return 0;
}

// Overlays one row on a choice whose flags already hold the standard bit. IEC category 0 with
// button 1 gives kind 91 and adds the harmonics, settings page 1 and three-phase bits. A button
// that is out of range or has no kind leaves the kind unchanged, yet the bits of the row are still
// added.
void apply_row(KindChoice& choice, const SelectionRow& row, int button)
{
    if (button >= 0 && button < SETUP_TEST_BUTTON_COUNT && row.kinds[button] != KIND_NONE) {
        choice.kind_changed = true;
        choice.kind = row.kinds[button];
    }
    choice.step_flags |= row.bits;
    if (is_three_phase_button(button))
        choice.step_flags |= STEP_THREE_PHASE;
}

void choose_iec_or_bsen(KindChoice& choice, int category, int button)
{
    if (category < 0 || category >= static_cast<int>(kIecRows.size()))
        return;
    // For category 5, BS EN offers kinds 37 and 38 on the first two buttons where IEC offers 88
    // and 89; the remaining buttons agree.
    const bool bsen_row = choice.standard_set == STANDARD_BSEN && category == kHarmonicsHcCategory;
    apply_row(choice, bsen_row ? kBsenHarmonicsHcRow : kIecRows[category], button);
    // Depends on the category alone, so the next step is the source page even when the button gave
    // no kind, as with button 1 of category 10.
    if (category >= kFirstImmunityCategory && category <= kLastImmunityCategory)
        choice.next_step = kSourcePageStep;
}

void choose_jis(KindChoice& choice, int category, int button)
{
    // Tested before the row lookup because category 2 lies past the two JIS rows. The button plays
    // no part here: the kind is 31 whichever was pressed.
    if (category == kJisSimulationCategory) {
        choice.kind_changed = true;
        choice.kind = KIND_FLICKER_SIMULATION;
        choice.step_flags = kJisSimulationFlags;
        return;
    }
    if (category >= 0 && category < static_cast<int>(kJisRows.size()))
        apply_row(choice, kJisRows[category], button);
}

} // namespace

bool kind_is_harmonics(int kind) { return member(kHarmonics, kind); }
bool kind_is_flicker(int kind) { return member(kFlicker, kind); }
bool kind_is_three_phase(int kind) { return member(kThreePhase, kind); }
bool kind_is_two_phase(int kind) { return member(kTwoPhase, kind); }
bool kind_is_single_phase(int kind) { return member(kSinglePhase, kind); }
bool kind_is_above_16a(int kind) { return member(kAbove16A, kind); }
bool kind_is_immunity(int kind) { return member(kImmunity, kind); }
bool kind_is_dips(int kind) { return member(kDips, kind); }
bool kind_is_dc_dips(int kind) { return member(kDcDips, kind); }
bool kind_is_harmonics_immunity(int kind) { return member(kHarmonicsImmunity, kind); }
bool kind_is_dc_ripple(int kind) { return kind == KIND_DC_RIPPLE; }
bool kind_is_voltage_fluctuation(int kind) { return member(kVoltageFluctuation, kind); }
bool kind_is_frequency_variation(int kind) { return member(kFrequencyVariation, kind); }
bool kind_is_flicker_simulation(int kind) { return kind == KIND_FLICKER_SIMULATION; }

bool kind_is_harmonics_2018_or_later(int kind) { return member(kHarmonics2018OrLater, kind); }
bool kind_is_harmonics_2018_a1(int kind) { return member(kHarmonics2018A1, kind); }
bool kind_is_harmonics_2014(int kind) { return member(kHarmonics2014, kind); }
bool kind_is_older_harmonics_edition(int kind) { return member(kOlderHarmonicsEdition, kind); }
bool kind_is_flicker_2013_or_hc_2000(int kind) { return member(kFlicker2013OrHc2000, kind); }
bool kind_is_flicker_hc_2000(int kind) { return member(kFlickerHc2000, kind); }
bool kind_is_harmonics_or_flicker(int kind) { return kind_is_harmonics(kind) || kind_is_flicker(kind); }
bool kind_is_ac_immunity(int kind) { return member(kAcImmunity, kind); }

void set_standard_set(int standard_set)
{
    g_standard_set = standard_set;
    // Clearing both bits first keeps JIS and IEC from being set together after a switch; the other
    // flags stay as they were.
    g_step_flags &= ~(STEP_STANDARD_JIS | STEP_STANDARD_IEC);
    g_step_flags |= standard_bits(standard_set);
}

int standard_set_of_radios(bool iec_ticked, bool bsen_ticked, bool other_ticked)
{
    if (iec_ticked)
        return STANDARD_IEC;
    if (bsen_ticked)
        return STANDARD_BSEN;
    if (other_ticked)
        return STANDARD_JIS;
    return -1;
}

KindChoice choose_test_kind(bool iec_ticked, bool bsen_ticked, bool other_ticked, int category, int button)
{
    KindChoice choice;
    const int standard_set = standard_set_of_radios(iec_ticked, bsen_ticked, other_ticked);
    if (standard_set < 0)
        return choice; // no set: StepFlags 0, kind unchanged, redraw

    choice.standard_applied = true;
    choice.standard_set = standard_set;
    // Starts from the standard bit alone, so nothing of the previous StepFlags carries over into
    // the new choice.
    choice.step_flags = standard_bits(choice.standard_set);
    if (choice.standard_set == STANDARD_JIS)
        choose_jis(choice, category, button);
    else
        choose_iec_or_bsen(choice, category, button);
    return choice;
}

int apply_test_kind_choice(const KindChoice& choice)
{
    if (choice.standard_applied)
        set_standard_set(choice.standard_set);
    if (choice.kind_changed)
        g_test_kind = choice.kind;
    g_step_flags = choice.step_flags; // already holds the set's bit, or exactly 0x42
    // Kind and flags must be stored before this call, since the loaders derive defaults from them.
    // Every choice without the harmonics bit loads the flicker section, immunity and flicker
    // simulation included.
    setup_settings_load((g_step_flags & STEP_HARMONICS) != 0);
    return choice.next_step;
}
