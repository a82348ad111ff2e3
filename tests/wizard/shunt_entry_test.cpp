/*
 * Feeds pairs of typed texts to shunt_entry_check and compares the two numbers and the single
 * failure message that come back. The numbers are compared on failing rows too, so the parsed
 * result is part of the contract even when the entry is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "wizard/shunt_entry.h"

namespace {

struct ShuntCase {
    const char* scale;
    const char* value;
    double stored_scale;
    double stored_value;
    const char* failure; // null: both pass
};

TEST(ShuntEntry, FirstFailedCheckNamesTheMessage)
{
    // With two bad fields the scale is reported first ("abc" with "-5"). A stored 0 does not
    // decide the outcome for a value: "0" passes, while "12 V" is stored as 0 and fails.
    const ShuntCase cases[] = {
        {"2", "0.01", 2.0, 0.01, nullptr},
        {"1k", "0", 1000.0, 0.0, nullptr},
        {"0", "1", 0.0, 1.0, "Shunt Scale invalid, please choose a scale above 0"},
        {"1", "-1", 1.0, -1.0, "Shunt Value invalid, please choose a value above 0"},
        {"", "", 0.0, 0.0, "Please enter a Shunt Scale"},
        {"1", "", 1.0, 0.0, "Please enter a Shunt Value"},
        {"abc", "-5", 0.0, -5.0, "Shunt Scale invalid, please choose a scale above 0"},
        {"1", "12 V", 1.0, 0.0, "Shunt Value invalid, please choose a value above 0"},
    };
    for (const ShuntCase& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " / " + c.value);
        const ShuntEntry e = shunt_entry_check(c.scale, c.value);
        EXPECT_DOUBLE_EQ(e.scale, c.stored_scale);
        EXPECT_DOUBLE_EQ(e.value, c.stored_value);
        if (c.failure == nullptr) {
            EXPECT_EQ(e.failure, nullptr);
        } else {
            ASSERT_NE(e.failure, nullptr);
            EXPECT_STREQ(e.failure, c.failure);
        }
    }
}

} // namespace
