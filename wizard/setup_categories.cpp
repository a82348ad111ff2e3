// Lookups over the Test Setup page's categories and the Ztest reference impedance.
#include "wizard/setup_categories.h"

#include <algorithm>
#include <initializer_list>

#include "wizard/test_kinds.h"

namespace {

// Answers the page's questions about categories: which one to show, which one a kind belongs to,
// how wide the list drops, and which impedance applies. A category is known by its position in the
// list from setup_categories, so the kind tables here must keep the same numbering as those lists.
constexpr int kWideDroppedWidth = 560;
constexpr int kJisDroppedWidth = 400;

struct KindCategory {
    int category;
    std::initializer_list<int> kinds;
};

// Broader than the buttons: kinds that only files bring (two-phase forms) find their
// category too.
const KindCategory kIecBsenKindCategories[] = {
    {0, {80, 81, 90, 91, 93, 94}},
    {1, {1, 6, 8}},
    {2, {2, 11, 13, 86, 87, 92, 97, 98, 99}},
    {3, {82, 83}},
    {4, {10, 14}},
    {5, {5, 9, 37, 38, 88, 89}},
    {6, {95, 96}},
    {7, {3, 15, 84, 85}},
    {8, {16, 30}},
    {9, {19, 35}},
    {10, {32}},
    {11, {20, 36}},
    {12, {4, 17}},
    {13, {33, 34}},
};

// Kinds 90 and 91 have no button in the JIS list but still lead to category 0.
const KindCategory kJisKindCategories[] = {
    {0, {80, 81, 90, 91, 93, 94}},
    {1, {1, 6, 8}},
    {2, {31}},
};

// Scans rows in order and returns the row's category number, not its position in this table.
template <std::size_t N>
int find_category(const KindCategory (&table)[N], int kind)
{
    for (const KindCategory& row : table) {
        if (std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end())
            return row.category;
    }
    return -1;
}

// Zref per frequency: item 0 is 50 Hz; 60 Hz also stands for no selection.
constexpr double kZref50HzSinglePhase = 0.47169;
constexpr double kZref50HzThreePhase = 0.283;
constexpr double kZref60HzSinglePhase = 0.49994;
constexpr double kZref60HzThreePhase = 0.3;

} // namespace

const SetupCategory* setup_category_to_show(bool show, int step_flags, int standard_set, int category)
{
    if (!show || (step_flags & (STEP_HARMONICS | STEP_FLICKER | STEP_FLICKER_SIMULATION)) != 0)
        return nullptr;
    const auto categories = setup_categories(standard_set);
    // Testing for negatives first keeps -1 from turning into a huge index in the cast below.
    if (category < 0 || category >= static_cast<int>(categories.size()))
        return nullptr;
    // Points into a static table, so it stays valid after the local span is gone.
    return &categories[static_cast<std::size_t>(category)];
}

int setup_categories_dropped_width(int standard_set)
{
    return standard_set == SETUP_SET_JIS ? kJisDroppedWidth : kWideDroppedWidth;
}

int setup_category_of_kind(int standard_set, int kind)
{
    // Both sets share one table, so kind 37 gives 5 under IEC too, though only the BS EN list has
    // a button for it.
    if (standard_set == SETUP_SET_BSEN || standard_set == SETUP_SET_IEC)
        return find_category(kIecBsenKindCategories, kind);
    if (standard_set == SETUP_SET_JIS)
        return find_category(kJisKindCategories, kind);
    return -1;
}

double ztest_reference_for(int frequency_selection, bool three_phase)
{
    // Selection 0 with three phases gives 0.283; selections 1 and -1 both give 0.3.
    if (frequency_selection == 0)
        return three_phase ? kZref50HzThreePhase : kZref50HzSinglePhase;
    return three_phase ? kZref60HzThreePhase : kZref60HzSinglePhase;
}
