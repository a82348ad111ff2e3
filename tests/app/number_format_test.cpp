// Export number formats: the five types and the custom separators.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "app/number_format.h"
#include "app/settings.h"

namespace {

std::string written(std::int32_t type, double value, int precision) {
    std::ostringstream os;
    os.imbue(number_format_locale(type));
    os << std::fixed << std::setprecision(precision) << value;
    return os.str();
}

TEST(NumberFormatTest, EachTypeWritesItsPunctuation) {
    g_decimal_char = ',';
    g_thousands_char = '.';
    struct Case {
        std::int32_t type;
        const char* expected;
    } cases[] = {
        {NUM_FORMAT_UK, "1,234,567.5"},
        {NUM_FORMAT_FRENCH, "1 234 567,5"},
        {NUM_FORMAT_GERMAN, "1.234.567,5"},
        {NUM_FORMAT_CUSTOM, "1.234.567,5"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.type, 1234567.5, 1), c.expected) << c.type;
    // The user's default comes from the environment; the test run's is the classic locale.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(written(NUM_FORMAT_DEFAULT, 1234567.5, 1), "1234567.5");
    EXPECT_EQ(written(4, 1234567.5, 1), written(NUM_FORMAT_DEFAULT, 1234567.5, 1));
}

TEST(NumberFormatTest, StreamsImbuedAfterAChangeUseItAndEqualSeparatorsAreKept) {
    g_decimal_char = '.';
    g_thousands_char = ',';
    EXPECT_EQ(written(NUM_FORMAT_CUSTOM, 1234.5, 2), "1,234.50");
    g_decimal_char = ';';
    g_thousands_char = ';';
    EXPECT_EQ(written(NUM_FORMAT_CUSTOM, 1234.5, 2), "1;234;50");
    EXPECT_STREQ(number_format_locale_name(NUM_FORMAT_CUSTOM), "Custom");
    EXPECT_STREQ(number_format_locale_name(0), "");
}

} // namespace
