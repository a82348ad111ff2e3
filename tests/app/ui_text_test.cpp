// The text table: every number yields a text, and the texts readers and writers share are in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/ui_text.h"

namespace {

TEST(UiTextTest, EveryNumberYieldsATextAndGapsAreEmpty) {
    for (int n = 0; n < UI_TEXT_COUNT; ++n) ASSERT_NE(g_ui_text[n], nullptr) << n;
    for (int n : {10, 11, 27, 3999}) EXPECT_STREQ(g_ui_text[n], "") << n;
}

TEST(UiTextTest, SharedTextsKeepTheirExactForm) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {0, "Caldrix"},
        {1, "v2_7_1 Aug  9 2023"},          // two blanks before the day
        {2, "v2_7_1 (Build 95) Aug  9 2023"},
        {571, "Comport"},
        {576, "FlickerResults.DAT"},
        {579, "HarmonicResults.DAT"},
        {1182, "Total Testing Time:\r\n%s %s %s %s"},
        {1560, "TestComplete"},
        {1660, "UsingSource"},
    };
    for (const Case& c : cases) EXPECT_STREQ(g_ui_text[c.number], c.text) << c.number;
}

TEST(UiTextTest, ComputedBlocksAreContiguous) {
    // Lists are filled as a block's first number plus an index.
    const char* currents[] = {"30mA", "100mA", "300mA", "1A", "3A", "10A", "30A", "100A", "300A", "1kA"};
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(g_ui_text[254 + i], currents[i]);
    EXPECT_STREQ(g_ui_text[1506 + 8], "Class C - THD");
    EXPECT_STREQ(g_ui_text[53 + 17], "Oscilloscope");
}

} // namespace
