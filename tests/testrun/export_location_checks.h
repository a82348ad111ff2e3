// Checks shared by the Export dialogs (the tests' and the immunity windows'), which share their
// controls: what OK writes is what the location field shows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "export/export_job.h"
#include "testrun/export_dialogs.h"
#include "tests/testrun/dialog_driver.h"

namespace export_location {

inline constexpr int EXCEL = 1104, PDF = 1387, CSV = 1105, OWN_FILE = 1149;
inline constexpr int FILE_FIELD = 1109, FILE_BROWSE = 1111, EXCEL_FIELD = 1158, EXCEL_BROWSE = 1160;
inline constexpr char CHOSEN[] = "/tmp/caldrix-never-written";

// A location given up in the file dialog, or chosen before another kind of file was picked, is
// shown as none and OK writes nothing.
inline void expect_ok_writes_no_file_the_field_does_not_show(int dialog, DLGPROC proc) {
    using namespace dialog_driver;
    struct Case {
        const char* name;
        int choice;
        int then;  // 0: browse again and cancel; otherwise the kind of file picked after
    } cases[] = {
        {"pdf browse cancelled", PDF, 0},
        {"pdf then csv", PDF, CSV},
        {"csv then own file", CSV, OWN_FILE},
    };
    for (const Case& c : cases) {
        Answers answers;
        answers.next_path = CHOSEN;
        g_export_path[0] = '\0';
        std::string chosen, shown;
        const INT_PTR result = run(dialog, proc, [&](HWND d) {
            click(d, c.choice);
            click(d, FILE_BROWSE);
            chosen = text_of(d, FILE_FIELD);
            if (c.then == 0) {
                answers.next_path.clear();
                click(d, FILE_BROWSE);
            } else {
                click(d, c.then);
            }
            shown = text_of(d, FILE_FIELD);
            click(d, IDOK);
        });
        EXPECT_EQ(chosen.rfind(CHOSEN, 0), 0u) << c.name;
        EXPECT_EQ(shown, "File Location...") << c.name;
        EXPECT_EQ(result, EXPORT_CANCELLED) << c.name;
        EXPECT_STREQ(g_export_path, "") << c.name;
        ASSERT_EQ(answers.boxes.size(), 1u) << c.name;
        EXPECT_EQ(answers.boxes[0].text, "Invalid save location") << c.name;
    }
}

// A read-only workbook's location given up in the file dialog is shown as none, and OK asks again.
inline void expect_excel_location_given_up_shown_as_none(int dialog, DLGPROC proc) {
    using namespace dialog_driver;
    Answers answers;
    answers.next_path = CHOSEN;
    std::string chosen, shown;
    EXPECT_EQ(run(dialog, proc, [&](HWND d) {
                  click(d, EXCEL);
                  click(d, EXCEL_BROWSE);
                  chosen = text_of(d, EXCEL_FIELD);
                  answers.next_path.clear();
                  click(d, EXCEL_BROWSE);
                  shown = text_of(d, EXCEL_FIELD);
                  click(d, IDOK);  // read-only: stays open
                  click(d, IDCANCEL);
              }),
              EXPORT_CANCELLED);
    EXPECT_EQ(chosen.rfind(CHOSEN, 0), 0u);
    EXPECT_EQ(shown, "File Location...");
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "Invalid save location");
}

}  // namespace export_location
