// The devices' texts as the workbooks show them.
#include <gtest/gtest.h>

#include <cstring>

#include "reports/report_texts.h"

namespace {

// Runs calibration texts stored in a link through calibration_row() and checks the label, value
// and stated flag. A day_month_year text becomes a written date, so 05_Mar_2021 reads 05th March
// 2021. Other text loses its leading control byte and shows underscores as spaces; an empty text
// or a bare line end gives N/A, not stated.
TEST(CalibrationRow, DateCodeLaboratoryTextOrNothing) {
    struct Case {
        const char* stored;
        const char* label;
        const char* value;
        bool stated;
    } cases[] = {
        {"05_Mar_2021", "ZOR Calibration Date", "05th March 2021", true},
        {"05_Mar_2021\r\n", "ZOR Calibration Date", "05th March 2021", true},  // a line end a link left on it
        {"\x01" "Lab_North_2024", "Last Calibrated", "Lab North 2024", true},
        {"", "Last Calibrated", "N/A", false},
        {"\n", "Last Calibrated", "N/A", false},
    };
    for (const auto& c : cases) {
        ConnectionRecord link;
        std::strcpy(link.cal_text, c.stored);
        const CalibrationRow row = calibration_row(link);
        EXPECT_EQ(row.label, c.label) << c.stored;
        EXPECT_EQ(row.value, c.value) << c.stored;
        EXPECT_EQ(row.stated, c.stated) << c.stored;
    }
}

} // namespace
