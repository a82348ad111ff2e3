// The Test Setup page's category lists and test buttons per standard set, the lookup from
// a kind back to its category, and the reference impedance of the Ztest check.
#pragma once

#include <array>
#include <span>

// Standard sets as the page's radios choose them (the values of g_standard_set).
inline constexpr int SETUP_SET_BSEN = 0;
inline constexpr int SETUP_SET_JIS = 1;
inline constexpr int SETUP_SET_IEC = 2;

inline constexpr int SETUP_FIRST_TEST_BUTTON_ID = 17411;
inline constexpr int SETUP_MAX_TEST_BUTTONS = 6;

struct SetupTestButton {
    const char* caption;
    int kind; // what the kind selection gives for this button
};

struct SetupCategory {
    const char* item;           // text of the category list item
    int button_count;           // buttons 17411 onwards that are shown
    std::array<SetupTestButton, SETUP_MAX_TEST_BUTTONS> buttons;
    bool multipart_box;         // the "Multipart Test" box and its hint are shown
};

// The categories of a standard set in list order; empty for any other value.
std::span<const SetupCategory> setup_categories(int standard_set);

// The category whose buttons the kind-selection view shows: none when show is false, when
// StepFlags holds a family or the flicker-simulation bit, or when the set has no such category.
const SetupCategory* setup_category_to_show(bool show, int step_flags, int standard_set, int category);

// Width of the dropped-down category list in pixels.
int setup_categories_dropped_width(int standard_set);

// The category index (0 to 13) that offers the kind in the set, or -1.
int setup_category_of_kind(int standard_set, int kind);

// Zref in ohms for the Ztest frequency list's selection (-1 for none) and the phase count.
double ztest_reference_for(int frequency_selection, bool three_phase);
