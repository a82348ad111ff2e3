// The category lists and test-button captions of the Test Setup page, per standard set.
#include "wizard/setup_categories.h"

#include <array>

namespace {

// Each button is listed with the kind the selection gives for it; "\r" breaks a caption's line.
constexpr std::array<SetupCategory, 14> kIecCategories{{
    {"IEC61000-3-2:2018 Harmonics",
     4,
     {{
         {"IEC61000-3-2:2018+A1:2020\rHarmonics\r ", 90},
         {"IEC61000-3-2:2018+A1:2020\rHarmonics\r3 Phase", 91},
         {"IEC61000-3-2:2018\rHarmonics\r ", 80},
         {"IEC61000-3-2:2018\rHarmonics\r3 Phase", 81},
     }},
     true},
    {"IEC61000-3-2:2014 Harmonics",
     2,
     {{
         {"IEC61000-3-2:2014\rHarmonics\r ", 1},
         {"IEC61000-3-2:2014\rHarmonics\r3 Phase", 8},
     }},
     true},
    {"IEC61000-3-3:2013 Flickermeter",
     6,
     {{
         {"IEC61000-3-3:2013+A1:2017+A2:2021\r+COR1:2022 Flickermeter\r ", 97},
         {"IEC61000-3-3:2013+A1:2017+A2:2021\r+COR1:2022 Flickermeter\r 3 Phase", 99},
         {"IEC61000-3-3:2013+A1:2017\rFlickermeter\r ", 86},
         {"IEC61000-3-3:2013+A1:2017\rFlickermeter\r 3 Phase", 87},
         {"IEC61000-3-3:2013\rFlickermeter\r ", 2},
         {"IEC61000-3-3:2013\rFlickermeter\r 3 Phase", 13},
     }},
     false},
    {"IEC61000-3-11:2017 Flickermeter >16A",
     2,
     {{
         {"IEC61000-3-11:2017\rFlickermeter >16A\r ", 82},
         {"IEC61000-3-11:2017\rFlickermeter >16A\r3 Phase", 83},
     }},
     false},
    {"IEC61000-3-11:2000 Flickermeter >16A",
     2,
     {{
         {"IEC61000-3-11:2000\rFlickermeter >16A\r ", 10},
         {"IEC61000-3-11:2000\rFlickermeter >16A\r3 Phase", 14},
     }},
     false},
    {"IEC61000-3-12:2011 Harmonics >16A",
     4,
     {{
         {"IEC61000-3-12:2011+A1:2021\rHarmonics >16A\r ", 88},
         {"IEC61000-3-12:2011+A1:2021\rHarmonics >16A\r3 Phase", 89},
         {"IEC61000-3-12:2011\rHarmonics >16A\r ", 5},
         {"IEC61000-3-12:2011\rHarmonics >16A\r3 Phase", 9},
     }},
     false},
    {"IEC61000-4-11:2020 Voltage Dips, Interruptions and Variations immunity testing",
     2,
     {{
         {"IEC61000-4-11:2020\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 95},
         {"IEC61000-4-11:2020\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 96},
     }},
     false},
    {"IEC61000-4-11:2004 Voltage Dips, Interruptions and Variations immunity testing",
     4,
     {{
         {"IEC61000-4-11:2004+A1:2017\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 84},
         {"IEC61000-4-11:2004+A1:2017\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 85},
         {"IEC61000-4-11:2004\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 3},
         {"IEC61000-4-11:2004\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 15},
     }},
     false},
    {"IEC61000-4-13:2002 Harmonics and Interharmonics low frequency immunity testing",
     2,
     {{
         {"IEC61000-4-13:2002+A1:2009\rHarmonics and Interharmonics Low\rFrequency Immunity Testing", 30},
         {"IEC61000-4-13:2002+A1:2009\rHarmonics and Interharmonics Low\rFrequency Immunity Testing 3 Phase", 16},
     }},
     false},
    {"IEC61000-4-14:1999 Voltage Fluctuation immunity testing",
     2,
     {{
         {"IEC61000-4-14:1999+A1:2001+A2:2009\rVoltage Fluctuation Immunity Testing\r ", 35},
         {"IEC61000-4-14:1999+A1:2001+A2:2009\rVoltage Fluctuation Immunity Testing\r3 Phase", 19},
     }},
     false},
    {"IEC61000-4-17:1999 Ripple on DC immunity testing",
     1,
     {{
         {"IEC61000-4-17:1999+A1:2001+A2:2008\rRipple on DC Immunity Testing\r ", 32},
     }},
     false},
    {"IEC61000-4-28:1999 Variation of Power Frequency immunity testing",
     2,
     {{
         {"IEC61000-4-28:1999+A1:2001+A2:2009\rVariation of Power Frequency\rImmunity Testing ", 36},
         {"IEC61000-4-28:1999+A1:2001+A2:2009\rVariation of Power Frequency\rImmunity Testing 3 Phase", 20},
     }},
     false},
    {"IEC61000-4-29:2000 Voltage Dips, Interruptions and Variations on DC immunity testing",
     2,
     {{
         {"IEC61000-4-29:2000\rVoltage Dips, Interruptions and Variations \ron DC Immunity Testing", 4},
         {"IEC61000-4-29:2000\rVoltage Dips, Interruptions and Variations \ron DC Immunity Testing 3 Phase", 17},
     }},
     false},
    {"IEC61000-4-34:2005 Voltage Dips, Interruptions and Variations immunity testing >16A",
     2,
     {{
         {"IEC61000-4-34:2005+A1:2009\rVoltage Dips, Interruptions and\rVariations Immunity Testing >16A", 33},
         {"IEC61000-4-34:2005+A1:2009\rVoltage Dips, Interruptions and Variations\rImmunity Testing >16A 3 Phase", 34},
     }},
     false},
}};

// Position is the category number, and this list shares its kind lookup with the IEC list, so both
// must keep the same order: a row inserted in one alone would shift every later category away from
// its kinds. The two lists give the same kinds in each row except row 5, which has 37 and 38 here
// where IEC has 88 and 89. The array size is fixed at 14: an extra row does not compile, but a
// dropped row does, leaving an empty last category with a null item text. Adding a category
// therefore means changing the size, both lists and the lookup.
constexpr std::array<SetupCategory, 14> kBsenCategories{{
    {"BS EN 61000-3-2:2019 Harmonics",
     4,
     {{
         {"BS EN 61000-3-2:2019+A1:2021\rHarmonics\r ", 90},
         {"BS EN 61000-3-2:2019+A1:2021\rHarmonics\r3 Phase", 91},
         {"BS EN 61000-3-2:2019\rHarmonics\r ", 80},
         {"BS EN 61000-3-2:2019\rHarmonics\r3 Phase", 81},
     }},
     true},
    {"BS EN 61000-3-2:2014 Harmonics",
     2,
     {{
         {"BS EN 61000-3-2:2014\rHarmonics\r ", 1},
         {"BS EN 61000-3-2:2014\rHarmonics\r3 Phase", 8},
     }},
     true},
    {"BS EN 61000-3-3:2013 Flickermeter",
     6,
     {{
         {"BS EN 61000-3-3:2013+A1:2019\r+A2:2021+COR1:2022 Flickermeter\r ", 97},
         {"BS EN 61000-3-3:2013+A1:2019\r+A2:2021+COR1:2022 Flickermeter\r 3 Phase", 99},
         {"BS EN 61000-3-3:2013+A1:2019\rFlickermeter\r ", 86},
         {"BS EN 61000-3-3:2013+A1:2019\rFlickermeter\r 3 Phase", 87},
         {"BS EN 61000-3-3:2013\rFlickermeter\r ", 2},
         {"BS EN 61000-3-3:2013\rFlickermeter\r 3 Phase", 13},
     }},
     false},
    {"BS EN 61000-3-11:2019 Flickermeter >16A",
     2,
     {{
         {"BS EN 61000-3-11:2019\rFlickermeter >16A\r ", 82},
         {"BS EN 61000-3-11:2019\rFlickermeter >16A\r3 Phase", 83},
     }},
     false},
    {"BS EN 61000-3-11:2001 Flickermeter >16A",
     2,
     {{
         {"BS EN 61000-3-11:2001\rFlickermeter >16A\r ", 10},
         {"BS EN 61000-3-11:2001\rFlickermeter >16A\r3 Phase", 14},
     }},
     false},
    {"BS EN 61000-3-12:2011 Harmonics >16A",
     4,
     {{
         {"BS EN 61000-3-12:2011\rHarmonics >16A\rAfter 30 Nov. 2011", 37},
         {"BS EN 61000-3-12:2011\rHarmonics >16A 3 Phase\rAfter 30 Nov. 2011", 38},
         {"BS EN 61000-3-12:2011\rHarmonics >16A\rUntil 30 Nov. 2011", 5},
         {"BS EN 61000-3-12:2011\rHarmonics >16A 3 Phase\rUntil 30 Nov. 2011", 9},
     }},
     false},
    {"BS EN 61000-4-11:2020 Voltage Dips, Interruptions and Variations immunity testing",
     2,
     {{
         {"BS EN 61000-4-11:2020\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 95},
         {"BS EN 61000-4-11:2020\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 96},
     }},
     false},
    {"BS EN 61000-4-11:2004 Voltage Dips, Interruptions and Variations immunity testing",
     4,
     {{
         {"BS EN 61000-4-11:2004+A1:2017\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 84},
         {"BS EN 61000-4-11:2004+A1:2017\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 85},
         {"BS EN 61000-4-11:2004\rVoltage Dips, Interruptions and\rVariations Immunity Testing", 3},
         {"BS EN 61000-4-11:2004\rVoltage Dips, Interruptions and\rVariations Immunity Testing 3 Phase", 15},
     }},
     false},
    {"BS EN 61000-4-13:2002 Harmonics and Interharmonics low frequency immunity testing",
     2,
     {{
         {"BS EN 61000-4-13:2002+A1:2009\rHarmonics and Interharmonics Low\rFrequency Immunity Testing", 30},
         {"BS EN 61000-4-13:2002+A1:2009\rHarmonics and Interharmonics Low\rFrequency Immunity Testing 3 Phase", 16},
     }},
     false},
    {"BS EN 61000-4-14:1999 Voltage Fluctuation immunity testing",
     2,
     {{
         {"BS EN 61000-4-14:1999+A1:2004+A2:2009\rVoltage Fluctuation Immunity Testing\r ", 35},
         {"BS EN 61000-4-14:1999+A1:2004+A2:2009\rVoltage Fluctuation Immunity Testing\r3 Phase", 19},
     }},
     false},
    {"BS EN 61000-4-17:1999 Ripple on DC immunity testing",
     1,
     {{
         {"BS EN 61000-4-17:1999+A1:2004+A2:2009\rRipple on DC Immunity Testing\r ", 32},
     }},
     false},
    {"BS EN 61000-4-28:2000 Variation of Power Frequency immunity testing",
     2,
     {{
         {"BS EN 61000-4-28:2000+A1:2004\r+A2:2009 Variation of Power Frequency\rImmunity Testing ", 36},
         {"BS EN 61000-4-28:2000+A1:2004\r+A2:2009 Variation of Power Frequency\rImmunity Testing 3 Phase", 20},
     }},
     false},
    {"BS EN 61000-4-29:2001 Voltage Dips, Interruptions and Variations on DC immunity testing",
     2,
     {{
         {"BS EN 61000-4-29:2001\rVoltage Dips, Interruptions and Variations \ron DC Immunity Testing", 4},
         {"BS EN 61000-4-29:2001\rVoltage Dips, Interruptions and Variations \ron DC Immunity Testing 3 Phase", 17},
     }},
     false},
    {"BS EN 61000-4-34:2007 Voltage Dips, Interruptions and Variations immunity testing >16A",
     2,
     {{
         {"BS EN 61000-4-34:2007+A1:2009\rVoltage Dips, Interruptions and\rVariations Immunity Testing >16A", 33},
         {"BS EN 61000-4-34:2007+A1:2009\rVoltage Dips, Interruptions and Variations\rImmunity Testing >16A 3 Phase", 34},
     }},
     false},
}};

// JIS has its own numbering and its own kind table, so a category number means nothing without its
// standard set: 2 is the flicker simulation here but the flickermeter in the other two lists. Kind
// 31 is found only under JIS, while kind 2 has no JIS category and gives -1. The button count must
// match the captions filled in, because the unused places of the six hold a null caption and kind
// 0. The simulation row, for example, has a count of 1 and five such empty places. The multi-part
// box goes with the two harmonics rows only.
constexpr std::array<SetupCategory, 3> kJisCategories{{
    {"JIS C 61000-3-2:2019 Harmonics",
     2,
     {{
         {"JIS C 61000-3-2:2019\rHarmonics\r ", 80},
         {"JIS C 61000-3-2:2019\rHarmonics\r3 Phase", 81},
     }},
     true},
    {"JIS C 61000-3-2:2005 Harmonics",
     2,
     {{
         {"JIS C 61000-3-2:2005+A1:2008+A2:2011\rHarmonics\r ", 1},
         {"JIS C 61000-3-2:2005+A1:2008+A2:2011\rHarmonics\r3 Phase", 8},
     }},
     true},
    {"Flicker PST Simulation",
     1,
     {{
         {"Flicker PST Simulation\r ", 31},
     }},
     false},
}};

} // namespace

// Hands out a view, not a copy. The arrays are constants with static lifetime, so the span, and
// pointers to its elements such as the one setup_category_to_show returns, stay valid for the
// whole run. The length comes from the array's type, so callers should take their bounds from
// size() and not from a fixed number: the lists do not all have the same length. Element order is
// both the order of the list on the page and the category number, so sorting or filtering a list
// before display would break the link to the kind lookup.
std::span<const SetupCategory> setup_categories(int standard_set)
{
    // The same set values select the kind table in setup_category_of_kind. A new standard set
    // needs a case here and a branch there; with only the case, its categories would show but its
    // kinds would all come back as -1.
    switch (standard_set) {
    // Valid category numbers are 0 to 13. Row 2 fills all six button places, so another button
    // there needs a larger SETUP_MAX_TEST_BUTTONS.
    case SETUP_SET_BSEN: return kBsenCategories;
    // Valid category numbers are 0 to 2. A number kept from another set may be out of range here:
    // category 5 makes setup_category_to_show return null.
    case SETUP_SET_JIS: return kJisCategories;
    // Also 0 to 13, so a category number carried over from the BS EN list stays in range and lands
    // on the matching row.
    case SETUP_SET_IEC: return kIecCategories;
    // An empty span has size 0, so callers need no separate check for an unknown set. With set 7
    // and category 0, the test 0 >= 0 in setup_category_to_show holds and it returns null before
    // any element is touched.
    default: return {};
    }
}
