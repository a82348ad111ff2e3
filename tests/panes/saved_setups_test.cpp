// What the set-up dialogs share: the total testing time text and the named set-up lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panes/saved_setups.h"

namespace {

TEST(FlickerTotalTime, GivesDaysHoursAndMinutesWithCommasBetweenPresentParts) {
    struct Case {
        int minutes;
        int count;
        const char* text;
    };
    for (const Case& c : {Case{90, 16, "Total Testing Time: 1 Day  "}, Case{1500, 1, "Total Testing Time: 1 Day, 1 Hour "},
                          Case{61, 1, "Total Testing Time:  1 Hour, 1 Minute"},
                          Case{50, 1, "Total Testing Time:   50 Minutes"},
                          Case{10, 12, "Total Testing Time:  2 Hours "},
                          Case{0, 12, "Total Testing Time: Unknown  "}}) {
        char text[128];
        flicker_total_time_text(c.minutes, c.count, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.minutes << " x " << c.count;
    }
}

TEST(CustomSetupList, NamesAreFoundRegardlessOfLetterCase) {
    CustomSetupList list;
    std::strcpy(list.names[0], "Lamp bench");
    std::strcpy(list.names[1], "Motor test");
    list.count = 2;
    EXPECT_EQ(custom_setup_find(list, "MOTOR TEST"), 1);
    EXPECT_EQ(custom_setup_find(list, "lamp bench"), 0);
    EXPECT_EQ(custom_setup_find(list, "Lamp"), -1);
}

} // namespace
