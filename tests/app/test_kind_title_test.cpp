/*
 * Checks the title looked up for a pair of style and test kind. One test goes through a table of
 * pairs and compares each title with the numbered entry of g_ui_text, the other compares chosen
 * titles with their full wording. A pair without a title must give an empty string, never null.
 */
#include <gtest/gtest.h>

#include "app/test_kind_title.h"
#include "app/ui_text.h"

namespace {

constexpr int kBsen = 0;
constexpr int kJis = 1;
constexpr int kIec = 2;

struct TitleCase {
    int style;
    int kind;
    int text; // UI text number, 0 for the empty title
};

TEST(TestKindTitle, EachStyleHasItsOwnColumn)
{
    // The styles do not cover the same kinds: 38 has a title in kBsen but none in kIec. Styles 3
    // and -1 lie just outside the known 0 to 2.
    const TitleCase cases[] = {
        {kIec, 1, 3504}, {kBsen, 1, 3654}, {kJis, 1, 3802},
        {kIec, 81, 3503}, {kBsen, 81, 3653}, {kJis, 81, 3801},
        {kIec, 90, 3500}, {kBsen, 90, 3650}, {kJis, 90, 0},
        {kIec, 34, 3536}, {kBsen, 34, 3684},
        {kIec, 97, 3506}, {kBsen, 99, 3657},
        {kIec, 37, 3518}, {kBsen, 37, 3666}, {kBsen, 38, 3667}, {kIec, 38, 0},
        {kIec, 31, 3804}, {kJis, 31, 3804}, {kBsen, 31, 0},
        {kBsen, 88, 0}, {kBsen, 89, 0}, {kIec, 89, 3517},
        {kJis, 2, 0}, {kIec, 0, 0}, {kIec, 12, 0}, {kIec, 18, 0}, {kIec, 100, 0},
        {3, 1, 0}, {-1, 1, 0},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " kind " << c.kind);
        const char* title = test_kind_title(c.style, c.kind);
        ASSERT_NE(title, nullptr);
        if (c.text == 0) {
            EXPECT_STREQ(title, "");
        } else {
            EXPECT_EQ(title, g_ui_text[c.text]);
        }
    }
}

TEST(TestKindTitle, TextsAreTheEditionsOfTheSet)
{
    EXPECT_STREQ(test_kind_title(kIec, 1), "IEC61000-3-2:2014 \rFluctuating Harmonics");
    EXPECT_STREQ(test_kind_title(kBsen, 1), "BS EN 61000-3-2:2014 \rFluctuating Harmonics");
    EXPECT_STREQ(test_kind_title(kJis, 1), "JIS C 61000-3-2:2005+A1:2008+A2:2011 \rFluctuating Harmonics");
    EXPECT_STREQ(test_kind_title(kBsen, 97), "BS EN 61000-3-3:2013+AMD1:2019+AMD2:2021 \r+COR1:2022 Flickermeter");
    EXPECT_STREQ(test_kind_title(kIec, 15),
                 "IEC61000-4-11:2004 3 Phase Voltage Dips, \rInterruptions and Variations Immunity Testing ");
    // Two kinds can share a title. By the table above, 37 in kIec is text 3518 and 38 in kBsen is
    // text 3667.
    EXPECT_STREQ(test_kind_title(kIec, 5), test_kind_title(kIec, 37));
    EXPECT_STREQ(test_kind_title(kBsen, 9), test_kind_title(kBsen, 38));
}

} // namespace
