/*
 * Checks the tables behind the test-kind selection: the categories each standard set offers, the
 * kinds on their buttons, and the wizard states in which a category's buttons are shown. The
 * forward table is walked and each kind is fed to the inverse lookup, so a button whose kind leads
 * to another category fails here. A last test pins the Ztest reference values by frequency and
 * phases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wizard/setup_categories.h"
#include "wizard/test_kinds.h"

namespace {

TEST(SetupCategories, ListsHaveTheirItemsAndWidths)
{
    EXPECT_EQ(setup_categories(SETUP_SET_IEC).size(), 14u);
    EXPECT_EQ(setup_categories(SETUP_SET_BSEN).size(), 14u);
    EXPECT_EQ(setup_categories(SETUP_SET_JIS).size(), 3u);
    // A set number outside the three lists gives an empty list, not another set's items.
    EXPECT_TRUE(setup_categories(3).empty());
    EXPECT_EQ(setup_categories_dropped_width(SETUP_SET_IEC), 560);
    EXPECT_EQ(setup_categories_dropped_width(SETUP_SET_BSEN), 560);
    EXPECT_EQ(setup_categories_dropped_width(SETUP_SET_JIS), 400);

    EXPECT_STREQ(setup_categories(SETUP_SET_BSEN)[2].item, "BS EN 61000-3-3:2013 Flickermeter");
    const SetupCategory& ripple = setup_categories(SETUP_SET_IEC)[10];
    EXPECT_EQ(ripple.button_count, 1);
    const SetupCategory& simulation = setup_categories(SETUP_SET_JIS)[2];
    EXPECT_EQ(simulation.button_count, 1);
    EXPECT_STREQ(simulation.buttons[0].caption, "Flicker PST Simulation\r ");
    EXPECT_FALSE(simulation.multipart_box);
}

// Only the 61000-3-2 harmonics categories offer a multi-part test; every shown button has a
// caption and a kind, and no caption stands beyond the shown ones.
TEST(SetupCategories, EveryCategoryIsWellFormed)
{
    for (int set : {SETUP_SET_BSEN, SETUP_SET_JIS, SETUP_SET_IEC}) {
        const auto categories = setup_categories(set);
        for (std::size_t c = 0; c < categories.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "set " << set << " category " << c);
            const SetupCategory& cat = categories[c];
            // The harmonics categories stand first in each list, so the index alone decides: 0 and
            // 1 have the box, later ones do not.
            EXPECT_EQ(cat.multipart_box, c <= 1);
            ASSERT_GE(cat.button_count, 1);
            ASSERT_LE(cat.button_count, SETUP_MAX_TEST_BUTTONS);
            for (int b = 0; b < SETUP_MAX_TEST_BUTTONS; ++b) {
                const bool shown = b < cat.button_count;
                EXPECT_EQ(cat.buttons[b].caption != nullptr, shown);
                EXPECT_EQ(cat.buttons[b].kind != 0, shown);
                // Captions past the count are null, so strchr may run only on shown buttons.
                if (shown) {
                    EXPECT_NE(std::strchr(cat.buttons[b].caption, '\r'), nullptr);
                }
            }
        }
    }
}

// The inverse lookup brings every button's kind back to the category that offers it.
TEST(SetupCategories, KindOfEveryButtonLeadsBackToItsCategory)
{
    for (int set : {SETUP_SET_BSEN, SETUP_SET_JIS, SETUP_SET_IEC}) {
        const auto categories = setup_categories(set);
        for (int c = 0; c < static_cast<int>(categories.size()); ++c) {
            // This holds only while no kind appears under two categories of the same set, since
            // the lookup returns a single category.
            for (int b = 0; b < categories[c].button_count; ++b)
                EXPECT_EQ(setup_category_of_kind(set, categories[c].buttons[b].kind), c)
                    << "set " << set << " kind " << categories[c].buttons[b].kind;
        }
    }
}

TEST(SetupCategories, CategoryOfKindsOnlyFilesBring)
{
    struct Case { int set, kind, category; };
    // The same kind can be known to one set and not to another: 31 gives category 2 in set 1 and
    // -1 in set 2. Kind 0 and the sets 3 and -1 give -1 too.
    const Case cases[] = {
        {1, 2, -1}, {0, 92, 2}, {2, 31, -1}, {1, 31, 2}, {2, 6, 1}, {1, 93, 0}, {0, 98, 2},
        {2, 94, 0}, {2, 11, 2}, {0, 12, -1}, {2, 18, -1}, {3, 1, -1}, {-1, 1, -1}, {2, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup_category_of_kind(c.set, c.kind), c.category) << c.set << ", " << c.kind;
}

TEST(SetupCategories, ButtonsAreShownOnlyOnTheKindSelection)
{
    // Pointers are compared, so the result must be the table's own entry and not a copy.
    EXPECT_EQ(setup_category_to_show(true, STEP_STANDARD_IEC, SETUP_SET_IEC, 10),
              &setup_categories(SETUP_SET_IEC)[10]);
    EXPECT_EQ(setup_category_to_show(true, 0x40000000, SETUP_SET_JIS, 2), &setup_categories(SETUP_SET_JIS)[2]);
    EXPECT_EQ(setup_category_to_show(false, 0, SETUP_SET_IEC, 0), nullptr);
    // An open settings page hides the buttons although set and category are valid.
    EXPECT_EQ(setup_category_to_show(true, STEP_FLICKER | STEP_SETTINGS_PAGE1, SETUP_SET_IEC, 2), nullptr);
    EXPECT_EQ(setup_category_to_show(true, STEP_HARMONICS | STEP_SETTINGS_PAGE2, SETUP_SET_BSEN, 0), nullptr);
    EXPECT_EQ(setup_category_to_show(true, 0x42, SETUP_SET_JIS, 2), nullptr);
    // JIS has three categories, so index 3 is one past its end.
    EXPECT_EQ(setup_category_to_show(true, 0, SETUP_SET_JIS, 3), nullptr);
    EXPECT_EQ(setup_category_to_show(true, 0, SETUP_SET_IEC, -1), nullptr);
    EXPECT_EQ(setup_category_to_show(true, 0, -1, 0), nullptr);
}

TEST(ZtestReference, ByFrequencyAndPhases)
{
    EXPECT_DOUBLE_EQ(ztest_reference_for(0, false), 0.47169);
    EXPECT_DOUBLE_EQ(ztest_reference_for(0, true), 0.283);
    EXPECT_DOUBLE_EQ(ztest_reference_for(1, false), 0.49994);
    EXPECT_DOUBLE_EQ(ztest_reference_for(1, true), 0.3);
    // Index -1, which a list box without a selection reports, takes the same values as index 1.
    EXPECT_DOUBLE_EQ(ztest_reference_for(-1, false), 0.49994);
    EXPECT_DOUBLE_EQ(ztest_reference_for(-1, true), 0.3);
}

} // namespace
