/*
 * Checks how a standard, a category and a button turn into a test kind, step flags and a next
 * step, and whether the predicates that sort kinds into families agree with each other. The
 * selection tests walk the buttons listed by setup_categories and then a table of exact flag words
 * for unusual inputs. The setter test works on the globals g_step_flags and g_standard_set, each
 * call starting from the bits the previous one left. The family test needs no state and runs the
 * predicates over a range of codes wider than the used ones.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "wizard/setup_categories.h"
#include "wizard/test_kinds.h"

namespace {

// Every code that names a test.
const std::vector<int> kUsedCodes{1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                  18, 19, 20, 30, 31, 32, 33, 34, 35, 36, 37, 38, 80, 81, 82, 83,
                                  84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99};

// Turns a set constant into the three radio flags. At most one of them is true, so the precedence
// between radios plays no part in tests that go through here.
KindChoice choose_in_set(int standard_set, int category, int button)
{
    return choose_test_kind(standard_set == STANDARD_IEC, standard_set == STANDARD_BSEN,
                            standard_set == STANDARD_JIS, category, button);
}

// The page's captions name a kind per shown button; the selection must give that kind,
// with the StepFlags bits that the kind's families call for.
TEST(TestKindSelection, EveryShownButtonGivesItsKindAndFamilyBits)
{
    for (int set : {STANDARD_IEC, STANDARD_BSEN, STANDARD_JIS}) {
        const auto categories = setup_categories(set);
        for (int c = 0; c < static_cast<int>(categories.size()); ++c) {
            for (int b = 0; b < categories[c].button_count; ++b) {
                SCOPED_TRACE(testing::Message() << "set " << set << " category " << c << " button " << b);
                const int kind = categories[c].buttons[b].kind;
                const KindChoice choice = choose_in_set(set, c, b);
                // An assertion that ends the test, because the remaining fields are only worth
                // comparing once a standard was applied.
                ASSERT_TRUE(choice.standard_applied);
                EXPECT_EQ(choice.standard_set, set);
                EXPECT_TRUE(choice.kind_changed);
                EXPECT_EQ(choice.kind, kind);
                // The simulation kind is compared as a whole word and then skipped. Its flags are
                // exactly 0x42, without the JIS bit 0x40000000, so the per-set checks further down
                // would not hold for it.
                if (kind == KIND_FLICKER_SIMULATION) {
                    EXPECT_EQ(choice.step_flags, 0x42);
                    continue;
                }
                const int f = choice.step_flags;
                EXPECT_EQ((f & STEP_HARMONICS) != 0, kind_is_harmonics(kind));
                EXPECT_EQ((f & STEP_FLICKER) != 0, kind_is_flicker(kind));
                EXPECT_EQ((f & STEP_THREE_PHASE) != 0, kind_is_three_phase(kind));
                // Immunity rows carry no family bits, not even for the kinds above 16 A.
                EXPECT_EQ((f & STEP_ABOVE_16A) != 0, kind_is_above_16a(kind) && kind_is_harmonics_or_flicker(kind));
                EXPECT_EQ((f & STEP_SETTINGS_PAGE1) != 0, kind_is_harmonics_or_flicker(kind));
                EXPECT_EQ((f & STEP_STANDARD_IEC) != 0, set == STANDARD_IEC);
                EXPECT_EQ((f & STEP_STANDARD_JIS) != 0, set == STANDARD_JIS);
                // Immunity kinds are the ones that name a following step, 3; the other kinds give
                // -1.
                EXPECT_EQ(choice.next_step, kind_is_immunity(kind) ? 3 : -1);
            }
        }
    }
}

// Expected result for one combination of radios, category and button. The kind is compared only
// when kind_changed is true, so the 0 in the other rows is a filler. The flags are unsigned
// because words such as 0x90000012 do not fit a signed 32-bit int.
struct SelectionCase {
    const char* what;
    bool iec, bsen, other;
    int category, button;
    bool kind_changed;
    int kind;
    unsigned flags;
    int next_step;
};

TEST(TestKindSelection, EdgeCases)
{
    // The flag words can be read bit by bit: 0x80000000 marks IEC, 0x40000000 JIS, and BSEN has no
    // bit of its own. So IEC 61000-3-12 gives 0x90000012 where BS EN gives 0x10000012, and three
    // phases add 0x20000000. A category that is not in the list leaves just the set bit, which for
    // BSEN means 0.
    const SelectionCase cases[] = {
        {"no radio ticked", false, false, false, 2, 0, false, 0, 0x0u, -1},
        {"IEC wins over BSEN", true, true, false, 5, 0, true, 88, 0x90000012u, -1},
        {"BS EN 61000-3-12 after Nov. 2011", false, true, false, 5, 0, true, 37, 0x10000012u, -1},
        {"BS EN 61000-3-12 after Nov. 2011, 3 phase", false, true, false, 5, 1, true, 38, 0x30000012u, -1},
        {"IEC 61000-3-12 3 phase", true, false, false, 5, 1, true, 89, 0xB0000012u, -1},
        {"IEC dips 2004 three-phase", true, false, false, 7, 3, true, 15, 0xA0000000u, 3},
        {"button without a kind keeps its bits", true, false, false, 0, 5, false, 0, 0xA0000012u, -1},
        {"JIS simulation, any button", false, false, true, 2, 4, true, 31, 0x42u, -1},
        {"JIS without such a category", false, false, true, 3, 0, false, 0, 0x40000000u, -1},
        {"no category chosen", true, false, false, -1, 0, false, 0, 0x80000000u, -1},
        {"category past the list", false, true, false, 14, 1, false, 0, 0x0u, -1},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KindChoice choice = choose_test_kind(c.iec, c.bsen, c.other, c.category, c.button);
        EXPECT_EQ(choice.kind_changed, c.kind_changed);
        if (c.kind_changed) {
            EXPECT_EQ(choice.kind, c.kind);
        }
        EXPECT_EQ(static_cast<unsigned>(choice.step_flags), c.flags);
        EXPECT_EQ(choice.next_step, c.next_step);
    }
}

TEST(StandardSet, FirstTickedRadioInTheOrderIecBsenOther)
{
    EXPECT_EQ(standard_set_of_radios(true, true, true), STANDARD_IEC);
    EXPECT_EQ(standard_set_of_radios(false, true, true), STANDARD_BSEN);
    EXPECT_EQ(standard_set_of_radios(false, false, true), STANDARD_JIS);
    EXPECT_EQ(standard_set_of_radios(false, false, false), -1);
}

TEST(StandardSet, SetterSwapsOnlyTheSetBits)
{
    // These two flags make 0x20000010. IEC adds 0x80000000 to give 0xA0000010, and JIS must remove
    // that bit before adding 0x40000000, which gives 0x60000010.
    g_step_flags = STEP_HARMONICS | STEP_THREE_PHASE;
    set_standard_set(STANDARD_IEC);
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0xA0000010u);
    set_standard_set(STANDARD_JIS);
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0x60000010u);
    EXPECT_EQ(g_standard_set, STANDARD_JIS);
    set_standard_set(STANDARD_BSEN);
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0x20000010u);
    // A number that is none of the three sets is still stored as it is, and it adds no set bit.
    set_standard_set(7);
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0x20000010u);
    EXPECT_EQ(g_standard_set, 7);
}

// The family lists are related by rules; a mistyped code breaks one of them.
TEST(TestKindFamilies, ListsAgreeWithEachOther)
{
    // The range runs past both ends of the used codes and through their gaps, such as 7 and 39 to
    // 79, so a stray code in a family list shows up as well.
    for (int kind = -1; kind <= 120; ++kind) {
        SCOPED_TRACE(kind);
        const bool used = std::find(kUsedCodes.begin(), kUsedCodes.end(), kind) != kUsedCodes.end();
        const bool phased = kind_is_three_phase(kind) || kind_is_two_phase(kind);
        // Single phase is what remains of the used codes once the two-phase and three-phase kinds
        // are taken out. Codes 12 and 31 are exceptions that belong to none of the three phase
        // lists.
        EXPECT_EQ(kind_is_single_phase(kind), used && !phased && kind != 12 && kind != 31);
        EXPECT_FALSE(kind_is_three_phase(kind) && kind_is_two_phase(kind));
        EXPECT_FALSE(kind_is_harmonics(kind) && kind_is_flicker(kind));
        EXPECT_FALSE(kind_is_immunity(kind) && kind_is_harmonics_or_flicker(kind));
        const bool window_family = kind_is_dips(kind) || kind_is_dc_dips(kind) ||
                                   kind_is_harmonics_immunity(kind) || kind_is_dc_ripple(kind) ||
                                   kind_is_voltage_fluctuation(kind) || kind_is_frequency_variation(kind);
        EXPECT_EQ(kind_is_immunity(kind), window_family);
        EXPECT_EQ(kind_is_ac_immunity(kind), kind_is_immunity(kind) && !kind_is_dc_dips(kind) && kind != 32);
        if (!used) {
            EXPECT_FALSE(kind_is_harmonics_or_flicker(kind) || kind_is_immunity(kind) || phased ||
                         kind_is_above_16a(kind) || kind_is_flicker_simulation(kind));
        }
        // Edition lists sit inside their families.
        EXPECT_TRUE(!kind_is_harmonics_2018_a1(kind) || kind_is_harmonics_2018_or_later(kind));
        // A condition of the form "not A, or B" fails only when a kind is in the narrower list A
        // but missing from the wider list B. Chained with the next line, a 2014 kind must also be
        // a harmonics kind.
        EXPECT_TRUE(!kind_is_harmonics_2014(kind) || kind_is_older_harmonics_edition(kind));
        EXPECT_TRUE(!kind_is_older_harmonics_edition(kind) || kind_is_harmonics(kind));
        EXPECT_TRUE(!kind_is_harmonics_2018_or_later(kind) || kind_is_harmonics(kind));
        EXPECT_TRUE(!kind_is_flicker_hc_2000(kind) ||
                    (kind_is_flicker_2013_or_hc_2000(kind) && kind_is_above_16a(kind)));
        EXPECT_TRUE(!kind_is_flicker_2013_or_hc_2000(kind) || kind_is_flicker(kind));
    }
    // The members the rules above cannot tell apart.
    EXPECT_TRUE(kind_is_older_harmonics_edition(5));
    // Code 37 is a harmonics kind in no older edition, so adding it to that list would break no
    // rule in the loop.
    EXPECT_FALSE(kind_is_older_harmonics_edition(37));
    EXPECT_TRUE(kind_is_three_phase(18));
    EXPECT_FALSE(kind_is_flicker(12) || kind_is_two_phase(12) || kind_is_above_16a(12));
}

} // namespace
