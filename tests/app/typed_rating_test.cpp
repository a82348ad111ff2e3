// Ratings typed on the Equipment page: the number each stands for, and what a report prints.
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include "app/typed_rating.h"

namespace {

TEST(TypedRatingTest, ARatingIsANumberOnlyWhenTheWholeTextIsOne) {
    struct Case {
        const char* typed;
        const char* unit;
        std::optional<double> number;
        const char* printed;
    } const cases[] = {
        {"230", "V", 230.0, "230.000V"},
        {"1.5k", "W", 1500.0, "1.500kW"},
        {"2,5", "Hz", 2.5, "2.500Hz"},
        {"0.5", "A", 0.5, "500.000mA"},
        {"0", "V", 0.0, "0.000V"},
        {"-12", "V", -12.0, "-12.000V"},
        {"+5", "V", 5.0, "5.000V"},
        {"2.2E-3", "A", 0.0022, "2.200mA"},
        // The rating's own unit is not printed twice.
        {"230 V", "V", 230.0, "230.000V"},
        {"1000W", "W", 1000.0, "1.000kW"},
        {"50 hz", "Hz", 50.0, "50.000Hz"},
        {"1.5 kW", "W", 1500.0, "1.500kW"},
        // Anything else is printed as typed and read as no number.
        {"100-240", "V", std::nullopt, "100-240"},
        {"5x-2", "A", std::nullopt, "5x-2"},
        {"4k7", "W", std::nullopt, "4k7"},
        {"230 VAC", "V", std::nullopt, "230 VAC"},
        {"1.2.3", "V", std::nullopt, "1.2.3"},
        {"1e999", "W", std::nullopt, "1e999"},
        {"N/A", "V", std::nullopt, "N/A"},
        {"n/a", "A", std::nullopt, "n/a"},
        {"abc", "W", std::nullopt, "abc"},
        {"k", "W", std::nullopt, "k"},
        {"", "V", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<double> number = rating_number(c.typed, c.unit);
        ASSERT_EQ(number.has_value(), c.number.has_value()) << c.typed;
        if (number) {
            EXPECT_NEAR(*number, *c.number, std::fabs(*c.number) * 1e-12) << c.typed;
        }
        EXPECT_EQ(rating_text(c.typed, c.unit), c.printed) << c.typed;
    }
}

// A report's stream keeps its own decimal mark, and after a printed number the three decimals a
// typed quantity leaves in force; a rating printed as typed leaves the stream as it was.
TEST(TypedRatingTest, WritesIntoTheReportsStreamAsATypedQuantityDoes) {
    struct CommaDecimals : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::ostringstream os;
    os.imbue(std::locale(std::locale::classic(), new CommaDecimals));
    write_rating(os, "1.5k", "W") << ' ' << 2.5;
    EXPECT_EQ(os.str(), "1,500kW 2,500");
    std::ostringstream plain;
    write_rating(plain, "100-240", "V") << ' ' << 2.5;
    EXPECT_EQ(plain.str(), "100-240 2.5");
}

}  // namespace
