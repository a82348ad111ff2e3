// Imbuing report streams: every type gives its punctuation and none asks the user anything.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "app/number_format.h"
#include "app/settings.h"
#include "platform/winapi.h"

namespace {

TEST(ImbueNumberFormatTest, StreamsGetTheirFormatWithoutALocaleError) {
    int boxes = 0;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    g_decimal_char = ',';
    g_thousands_char = '.';
    setenv("LC_ALL", "C", 1);
    struct Case {
        std::int32_t type;
        const char* expected;
    } cases[] = {{0, "1234567.5"}, {1, "1,234,567.5"}, {2, "1 234 567,5"}, {3, "1.234.567,5"}, {999, "1.234.567,5"},
                 {4, "1234567.5"}};
    for (const Case& c : cases) {
        std::ostringstream os;
        imbue_number_format(os, c.type);
        os << std::fixed << std::setprecision(1) << 1234567.5;
        EXPECT_EQ(os.str(), c.expected) << c.type;
    }
    EXPECT_EQ(boxes, 0);
    platform::set_message_box_handler(nullptr);
}

} // namespace
