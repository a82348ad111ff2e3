// The Export and Export Settings dialogs driven in their modal loops, rendered to PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/neighbour_services.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "comms/comms.h"
#include "app/ui_fonts.h"
#include "export/export_job.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "tests/support/desktop_input.h"
#include "tests/testrun/dialog_driver.h"
#include "tests/testrun/export_location_checks.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

using namespace dialog_driver;

namespace {

// Opens the dialogs with run(), works their controls by number from the callback, and checks what
// is shown and what is stored afterwards. The callback copies control states into locals while the
// window exists; the expectations on them follow once run() has returned the dialog's result.
// Choices travel from the controls into g_export_options, g_export_path, the page and number
// format globals and the settings INI, so the fixture saves or resets these and gives the INI a
// file of its own. Tests that can raise a message box or file dialog use an Answers object, which
// replies without a user. One test calls the export launchers directly to check the exported mark
// and the log.
class ExportDialog : public ::testing::Test {
protected:
    // Three-phase harmonics is the starting kind because it leaves all three phase boxes and the
    // text and own-file exports available; the tests count on that unless they set another kind.
    // Default options and an empty path keep one test's choices from showing up in the next.
    void SetUp() override {
        ui_create_fonts(nullptr);
        saved_kind_ = g_test_kind;
        saved_count_ = g_harm_test_count;
        saved_page_ = g_page_format;
        saved_format_ = g_num_format_type.load();
        saved_decimal_ = g_decimal_char.load();
        saved_thousands_ = g_thousands_char.load();
        g_test_kind = KIND_HARM_2018_3PH;
        g_harm_test_count = 1;
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
    }
    // Puts back only what SetUp saved. g_export_options and g_export_path stay as the test made
    // them, since the next SetUp resets both.
    void TearDown() override {
        g_test_kind = saved_kind_;
        g_harm_test_count = saved_count_;
        g_page_format = saved_page_;
        g_num_format_type = saved_format_;
        set_decimal_char(saved_decimal_);
        set_thousands_char(saved_thousands_);
    }
    std::string ini_value(const char* section, const char* key) { return ini_.value(section, key); }

    // As a member it redirects the INI path before SetUp runs and puts it back after TearDown, so
    // what a dialog writes in between lands in the test's own file.
    TempSettingsIni ini_{"caldrix_export_dialog"};

private:
    int saved_kind_ = 0;
    int saved_count_ = 0;
    int saved_page_ = 0;
    int saved_format_ = 0;
    char saved_decimal_ = '.';
    char saved_thousands_ = ',';
};

// The phase check boxes. With all three ticked the stored mask is 7; with the middle one cleared
// it is 5.
constexpr int PHASES[3] = {1151, 1152, 1153};

// The export radio that is checked, or 0.
int selected_export(HWND d) {
    // The first ticked button in this order wins, so the result does not prove the others clear.
    // The opening test checks all four itself for that reason.
    for (int id : {1104, 1387, 1105, 1149})
        if (ticked(d, id)) return id;
    return 0;
}

// Reads the dialog before and after Excel is picked, because the location row changes with the
// choice: 1109 and 1111 serve the plain files, 1158, 1160 and 1416 the workbook.
TEST_F(ExportDialog, OpensOnPdfWithEveryPhaseAndRendersBothViews) {
    bool pdf = false, hide = false, read_only = false, excel_row_hidden = false, plain_row = false;
    bool excel_row_after = false, plain_hidden_after = false, rendered_pdf = false, rendered_excel = false;
    std::string plain_text, excel_text;
    int phases_on = 0;
    const INT_PTR result = run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
        pdf = ticked(d, 1387) && !ticked(d, 1104) && !ticked(d, 1105) && !ticked(d, 1149);
        hide = ticked(d, 1199) && !ticked(d, 1198);
        read_only = ticked(d, 1157);
        // A phase counts only when its box is both ticked and enabled, so a ticked but greyed box
        // would leave the total below 3.
        for (int id : PHASES) phases_on += ticked(d, id) && enabled(d, id);
        excel_row_hidden = !visible(d, 1158) && !visible(d, 1416) && !visible(d, 1146);
        plain_row = visible(d, 1109) && visible(d, 1111);
        plain_text = text_of(d, 1109);
        // Has to be rendered before the click below, which swaps the rows; afterwards the picture
        // would show the Excel view.
        rendered_pdf = platform::render_window_png(d, png_path("export_dialog_pdf"));
        click(d, 1104);
        excel_row_after = visible(d, 1158) && visible(d, 1160) && visible(d, 1416) && visible(d, 1179) && visible(d, 1157);
        plain_hidden_after = !visible(d, 1109);
        excel_text = text_of(d, 1158);
        rendered_excel = platform::render_window_png(d, png_path("export_dialog_excel"));
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, EXPORT_CANCELLED);
    EXPECT_TRUE(pdf);
    EXPECT_TRUE(hide);
    EXPECT_TRUE(read_only);
    EXPECT_EQ(phases_on, 3);
    EXPECT_TRUE(excel_row_hidden);
    EXPECT_TRUE(plain_row);
    EXPECT_EQ(plain_text, "File Location...");
    EXPECT_EQ(excel_text, "File Location...");
    EXPECT_TRUE(excel_row_after);
    EXPECT_TRUE(plain_hidden_after);
    EXPECT_TRUE(rendered_pdf);
    EXPECT_TRUE(rendered_excel);
}

// The dialog opens with the keys on PDF, the export it opens on, so a space keeps it; Shift+Tab
// from the next control comes back to it, and an arrow moves the choice and its location row.
TEST_F(ExportDialog, OpensWithTheKeysOnTheCheckedExport) {
    int at_open = 0, after_space = 0, after_tab_back = 0, after_arrow = 0;
    bool plain_row_after_arrow = false;
    run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
        // Keys sent before the window has the focus would not reach its controls, and GetFocus
        // would not name one of them.
        ASSERT_TRUE(desktop_input::wait_until_keys_reach(d));
        at_open = GetDlgCtrlID(GetFocus());
        desktop_input::space();
        after_space = selected_export(d);
        desktop_input::tab();
        desktop_input::tab(true);
        after_tab_back = GetDlgCtrlID(GetFocus());
        desktop_input::type_key(Qt::Key_Left);
        after_arrow = selected_export(d);
        plain_row_after_arrow = visible(d, 1109);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(at_open, 1387);
    EXPECT_EQ(after_space, 1387);
    EXPECT_EQ(after_tab_back, 1387);
    EXPECT_EQ(after_arrow, 1104) << "Left from PDF is Excel";
    EXPECT_FALSE(plain_row_after_arrow) << "the dialog heard the choice change";
}

// The callback clicks OK alone, with no Cancel after it, so the return of run() shows that a plain
// export without a location closes the dialog after the message. A read-only workbook differs:
// there OK leaves the dialog open.
TEST_F(ExportDialog, PdfWithoutALocationIsAnInvalidSaveLocation) {
    Answers answers;
    EXPECT_EQ(run(EXPORT_DIALOG, dlg_test_export, [](HWND d) { click(d, IDOK); }), EXPORT_CANCELLED);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "Invalid save location");
    EXPECT_EQ(answers.boxes[0].caption, "Error");
    // MB_ICONWARNING is 0x30 and shares its bits with the error icon, 0x10, and the question icon,
    // 0x20. The masked value must therefore equal the whole constant; a test for non-zero would
    // accept those icons too.
    EXPECT_EQ(answers.boxes[0].type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

// The field keeps the path as chosen, and the extension is added only on the way to g_export_path:
// /tmp/report is shown unchanged and stored as /tmp/report.pdf, while /tmp/my.pdf.old already has
// .pdf in it and is stored as it is.
TEST_F(ExportDialog, BrowsedPlainPathsGetTheirExtension) {
    struct Case {
        int radio;
        const char* chosen;
        INT_PTR result;
        const char* stored;
        const char* filter;
    } cases[] = {
        {1387, "/tmp/report", EXPORT_PDF, "/tmp/report.pdf", "*.pdf"},
        {1387, "/tmp/my.pdf.old", EXPORT_PDF, "/tmp/my.pdf.old", "*.pdf"},
        {1105, "/tmp/table", EXPORT_TEXT, "/tmp/table.txt", "*.txt"},
        {1149, "/tmp/series", EXPORT_TEST_FILE, "/tmp/series.vavozo", "*.vavozo"},
    };
    for (const Case& c : cases) {
        // New for each case, so the request count starts at zero and the handlers are removed
        // before the next case installs its own.
        Answers answers;
        answers.next_path = c.chosen;
        std::string shown;
        const INT_PTR result = run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
            // The kind comes first: it decides the filter of the file dialog, and picking another
            // kind after browsing gives the chosen location up.
            click(d, c.radio);
            click(d, 1111);
            shown = text_of(d, 1109);
            click(d, IDOK);
        });
        EXPECT_EQ(result, c.result) << c.chosen;
        EXPECT_STREQ(g_export_path, c.stored);
        EXPECT_EQ(shown, c.chosen);
        // Ends the test unless the file dialog was asked exactly once, since the next line indexes
        // that request.
        ASSERT_EQ(answers.files.size(), 1u);
        const platform::FileDialogRequest& r = answers.files[0];
        EXPECT_EQ(r.kind, platform::FileDialogRequest::Kind::save);
        EXPECT_EQ(r.title, "Choose file location");
        ASSERT_EQ(r.filters.size(), 1u);
        EXPECT_EQ(r.filters[0].second, c.filter);
        // Only the length is checked, as the name carries the current time: 4 digits for the year
        // and five groups of an underscore and 2 digits give 4 + 5 * 3 = 19.
        EXPECT_EQ(r.initial_name.size(), 19u);  // yyyy_mm_dd_hh_mm_ss
        // The mask lets the request carry further flags, but all three of these must be set.
        EXPECT_EQ(r.flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST),
                  static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
        EXPECT_TRUE(answers.boxes.empty());
    }
}

// The shared helper runs three cases, one with a cancelled second browse and two with another kind
// picked after browsing. Each must end with an empty g_export_path and one message box.
TEST_F(ExportDialog, OkWritesNoFileTheLocationFieldDoesNotShow) {
    export_location::expect_ok_writes_no_file_the_field_does_not_show(EXPORT_DIALOG, dlg_test_export);
}

// Relies on read-only being ticked at opening: OK then keeps the dialog open after its message,
// and the helper has to click Cancel to end the loop.
TEST_F(ExportDialog, AnExcelLocationGivenUpIsShownAsNone) {
    export_location::expect_excel_location_given_up_shown_as_none(EXPORT_DIALOG, dlg_test_export);
}

TEST_F(ExportDialog, PdfStoresTheTickedPhases) {
    Answers answers;
    answers.next_path = "/tmp/r.pdf";
    EXPECT_EQ(run(EXPORT_DIALOG, dlg_test_export, [](HWND d) {
                  // The three boxes start ticked, so this click clears the middle one: 7 loses its
                  // 2 and leaves 1 | 4 = 5.
                  click(d, 1152);
                  click(d, 1111);
                  click(d, IDOK);
              }),
              EXPORT_PDF);
    EXPECT_EQ(g_export_options.phases, 1 | 4);
}

TEST_F(ExportDialog, ExcelWithoutReadOnlyNeedsNoLocation) {
    // Set before the dialog runs and expected back in the options, which shows that OK takes over
    // the page format in force although the test touches no control for it.
    g_page_format = PAGE_LETTER;
    Answers answers;
    EXPECT_EQ(run(EXPORT_DIALOG, dlg_test_export, [](HWND d) {
                  click(d, 1104);
                  click(d, 1157);  // read-only off
                  click(d, 1198);  // show invalid data
                  click(d, 1146);
                  click(d, 1179);
                  click(d, IDOK);
              }),
              EXPORT_EXCEL);
    // With read-only off, OK treats the placeholder as no location at all and not as an error, so
    // no box appears and the path stays empty.
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_EQ(g_export_options.excel_save_path[0], u'\0');
    EXPECT_EQ(g_export_options.read_only, 0);
    EXPECT_EQ(g_export_options.show_invalid, 1);
    EXPECT_EQ(g_export_options.single_worksheet, 1);
    EXPECT_EQ(g_export_options.add_db_graphs, 1);
    EXPECT_EQ(g_export_options.phases, 7);
    EXPECT_EQ(g_export_options.page_format, PAGE_LETTER);
}

TEST_F(ExportDialog, ReadOnlyExcelAsksForALocationAndStaysOpen) {
    Answers answers;
    answers.next_path = "/tmp/book";
    std::string after_browse;
    EXPECT_EQ(run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
                  click(d, 1104);
                  click(d, IDOK);  // placeholder shown, no path: invalid, stays
                  // Blanks the field to tell two refusals apart: the placeholder text is an
                  // invalid location, an empty field a missing one.
                  SetDlgItemTextA(d, 1158, "");
                  click(d, IDOK);  // empty field: asks for a location, stays
                  click(d, 1160);
                  after_browse = text_of(d, 1158);
                  click(d, IDOK);
              }),
              EXPORT_EXCEL);
    // Two boxes for three clicks on OK: the third finds /tmp/book in the field, stores it with
    // .xlsx added and closes the dialog.
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[0].text, "Invalid save location");
    EXPECT_EQ(answers.boxes[1].text, "Enter a save location for the Excel report");
    EXPECT_EQ(answers.boxes[1].caption, "Export Error");
    EXPECT_EQ(after_browse, "/tmp/book");
    EXPECT_EQ(std::u16string(g_export_options.excel_save_path), u"/tmp/book.xlsx");
    EXPECT_EQ(g_export_options.read_only, 1);
    ASSERT_EQ(answers.files.size(), 1u);
    EXPECT_EQ(answers.files[0].filters[0].second, "*.xlsx");
}

TEST_F(ExportDialog, ClearEmptiesTheExcelLocation) {
    Answers answers;
    answers.next_path = "/tmp/book.xlsx";
    std::string cleared;
    EXPECT_EQ(run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
                  click(d, 1104);
                  click(d, 1160);
                  click(d, 1416);
                  cleared = text_of(d, 1158);
                  // Read-only opens ticked and would refuse the placeholder that Clear has put
                  // back, so it goes off before OK.
                  click(d, 1157);
                  click(d, IDOK);
              }),
              EXPORT_EXCEL);
    EXPECT_EQ(cleared, "File Location...");
    EXPECT_EQ(g_export_options.excel_save_path[0], u'\0');
}

TEST_F(ExportDialog, ChoicesFollowTheTestKind) {
    struct Case {
        int kind;
        bool csv;
        int phases_enabled;
    } cases[] = {{KIND_FLICKER_SIMULATION, false, 0}, {KIND_HARM_2018, true, 1}, {KIND_FLICKER_2013_2PH, true, 2}};
    for (const Case& c : cases) {
        // The kind has to be in place before the dialog opens, as the callback reads the enabled
        // states without a click in between.
        g_test_kind = c.kind;
        bool csv = false, vavozo = false, excel = false, pdf = false;
        int phases_enabled = 0;
        run(EXPORT_DIALOG, dlg_test_export, [&](HWND d) {
            csv = enabled(d, 1105);
            vavozo = enabled(d, 1149);
            excel = enabled(d, 1104);
            pdf = enabled(d, 1387);
            for (int id : PHASES) phases_enabled += enabled(d, id);
            click(d, IDCANCEL);
        });
        // One column serves both checks: the text and own-file exports are disabled together for
        // the flicker simulation, while Excel and PDF stay enabled for the three kinds listed.
        EXPECT_EQ(csv, c.csv) << c.kind;
        EXPECT_EQ(vavozo, c.csv) << c.kind;
        EXPECT_TRUE(excel);
        EXPECT_TRUE(pdf);
        EXPECT_EQ(phases_enabled, c.phases_enabled) << c.kind;
    }
}

TEST(ExportPaths, ExtensionRules) {
    char out[260];
    EXPECT_TRUE(export_path_with_extension("report", ".pdf", out));
    EXPECT_STREQ(out, "report.pdf");
    EXPECT_TRUE(export_path_with_extension("my.pdf.old", ".pdf", out));
    EXPECT_STREQ(out, "my.pdf.old");
    // An empty name and the field's placeholder both mean that no location was chosen, so neither
    // gets an extension.
    EXPECT_FALSE(export_path_with_extension("", ".pdf", out));
    EXPECT_FALSE(export_path_with_extension("File Location...", ".pdf", out));
    // 258 letters and their terminator would fit in 260 bytes; the 4 of .pdf bring the total to
    // 263, so the call refuses the name and does not cut it.
    EXPECT_FALSE(export_path_with_extension(std::string(258, 'a').c_str(), ".pdf", out));  // would not fit
}

// Every chosen target marks the test exported, even when a launcher had no path to write to;
// a cancel does not. The PDF exports of the harmonics test sit between their two log lines.
TEST_F(ExportDialog, ChosenExportsMarkTheTestExportedAndACancelDoesNot) {
    Answers answers;
    // The process id in the name keeps test programs running side by side out of each other's log.
    const std::string log = (std::filesystem::temp_directory_path() / ("caldrix_export_log_" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    comms_log_set_path(log.c_str());
    // The toggle flips the state, so it is called only while logging is off; otherwise it would
    // stop the log this test reads.
    if (!comms_log_is_enabled()) comms_log_toggle();
    g_export_path[0] = '\0';  // the launchers then write nothing
    g_export_options.phases = 5;
    // A stale title, planted so that the empty one expected after the loop shows that an export
    // cleared it.
    std::snprintf(g_export_options.report_title, sizeof g_export_options.report_title, "%s", "old title");
    // A text file is written there and then; one not written leaves the test unexported.
    const std::string text_file =
        (std::filesystem::temp_directory_path() / ("caldrix_export_" + std::to_string(getpid()) + ".txt")).string();
    // A copy of the text, because the buffer is overwritten on the next line and restored from
    // this after the loop.
    const std::string results_was = g_harm_results_path;
    std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", "results");
    struct Case {
        bool harmonics;
        int target;
        const char* path;
        bool exported;
    };
    // Text and PDF differ when the path is empty: the text export leaves the test unexported, the
    // PDF launch marks it anyway. The third case gives the text export a real path and accounts
    // for the file checked below.
    for (const Case c : {Case{true, EXPORT_CANCELLED, "", false}, Case{true, EXPORT_TEXT, "", false},
                         Case{true, EXPORT_TEXT, text_file.c_str(), true}, Case{true, EXPORT_PDF, "", true},
                         Case{false, EXPORT_CANCELLED, "", false}, Case{false, EXPORT_PDF, "", true}}) {
        std::snprintf(g_export_path, sizeof g_export_path, "%s", c.path);
        // Cleared for each case; otherwise the mark of the harmonics PDF export would carry over
        // into the cancelled flicker case after it.
        g_test_exported = false;
        if (c.harmonics) test_export_harmonics(nullptr, c.target);
        else test_export_flicker(nullptr, c.target);
        EXPECT_EQ(g_test_exported, c.exported) << c.harmonics << " " << c.target << " " << c.path;
    }
    EXPECT_TRUE(std::filesystem::exists(text_file));
    std::filesystem::remove(text_file);
    std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", results_was.c_str());
    comms_log_toggle();
    EXPECT_STREQ(g_export_options.report_title, "");
    EXPECT_TRUE(answers.boxes.empty());
    std::ifstream in(log);
    // The extra parentheses round the first iterator keep this a variable; without them C++ would
    // read the line as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = text.find("PDF: Export Start");
    ASSERT_NE(start, std::string::npos) << text;
    // Searches from the start line onwards, so an End line that came earlier would not count.
    EXPECT_NE(text.find("PDF: Export End", start), std::string::npos) << text;
    std::filesystem::remove(log);
    // The fixture does not save this flag, and the last case leaves it set.
    g_test_exported = false;
}

// ---- Export Settings

TEST_F(ExportDialog, SettingsOpenOnTheFormatInForceAndRender) {
    g_num_format_type = NUM_FORMAT_UK;
    g_page_format = PAGE_JAPANESE_A4_OPTION_2;
    std::string example, decimal, thousands;
    // custom_fields starts true because the test expects false: the check can pass only if the
    // callback really read the two fields.
    bool custom_fields = true, japanese2 = false, rendered = false;
    EXPECT_EQ(run(EXPORT_SETTINGS_DIALOG, dlg_export_settings, [&](HWND d) {
                  example = text_of(d, 1382);
                  decimal = text_of(d, 1379);
                  thousands = text_of(d, 1380);
                  custom_fields = enabled(d, 1379) || enabled(d, 1380);
                  japanese2 = ticked(d, 1176);
                  rendered = platform::render_window_png(d, png_path("export_settings_dialog"));
                  click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(example, "123,456.789");
    EXPECT_EQ(decimal, ".");
    EXPECT_EQ(thousands, ",");
    EXPECT_FALSE(custom_fields);
    EXPECT_TRUE(japanese2);
    EXPECT_TRUE(rendered);
    EXPECT_EQ(ini_value("ExportSettings", "NumFormatType"), "<none>");
}

TEST_F(ExportDialog, CustomSeparatorsRefuseLettersAndSigns) {
    g_num_format_type = NUM_FORMAT_CUSTOM;
    // Comma and point are swapped against the UK pair, so a refused entry that returns to the
    // custom value cannot be mistaken for a fall back to that pair.
    set_decimal_char(',');
    set_thousands_char('.');
    std::string after_letter, after_dollar, example;
    bool custom_fields = false;
    EXPECT_EQ(run(EXPORT_SETTINGS_DIALOG, dlg_export_settings, [&](HWND d) {
                  custom_fields = enabled(d, 1379) && enabled(d, 1380);
                  SetDlgItemTextA(d, 1379, "a");
                  after_letter = text_of(d, 1379);
                  SetDlgItemTextA(d, 1380, "$");
                  after_dollar = text_of(d, 1380);
                  // A space is accepted, and the example follows at once: 123 456,789, with the
                  // comma still in force because the letter was refused.
                  SetDlgItemTextA(d, 1380, " ");
                  example = text_of(d, 1382);
                  click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_TRUE(custom_fields);
    EXPECT_EQ(after_letter, ",");
    EXPECT_EQ(after_dollar, ".");
    EXPECT_EQ(example, "123 456,789");
    EXPECT_EQ(g_thousands_char.load(), ' ');  // in force at once, though cancelled
    EXPECT_EQ(ini_value("ExportSettings", "NumFormatThousand"), "<none>");
}

TEST_F(ExportDialog, SettingsOkWritesTheExportSettingsSection) {
    g_num_format_type = NUM_FORMAT_DEFAULT;
    EXPECT_EQ(run(EXPORT_SETTINGS_DIALOG, dlg_export_settings, [](HWND d) {
                  // CB_SETCURSEL moves the selection without notifying the parent, so the next
                  // line sends CBN_SELCHANGE by hand. Entry 4 ends up as the custom format.
                  SendDlgItemMessageA(d, 1376, CB_SETCURSEL, 4, 0);
                  SendMessageA(d, WM_COMMAND, MAKEWPARAM(1376, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 1376)));
                  // With none of the five page buttons ticked, OK falls back to PAGE_A4, which is
                  // written as 0.
                  for (int id : {1174, 1175, 1176, 1328, 1147}) CheckDlgButton(d, id, BST_UNCHECKED);
                  click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(g_num_format_type.load(), NUM_FORMAT_CUSTOM);
    EXPECT_EQ(g_page_format, PAGE_A4);
    EXPECT_EQ(ini_value("ExportSettings", "NumFormatType"), "999");
    EXPECT_EQ(ini_value("ExportSettings", "PageFormat"), "0");
    // Compared with the separators in force and not with fixed characters, since this test sets
    // neither.
    EXPECT_EQ(ini_value("ExportSettings", "NumFormatDecimal"), std::string(1, g_decimal_char.load()));
    EXPECT_EQ(ini_value("ExportSettings", "NumFormatThousand"), std::string(1, g_thousands_char.load()));
}

}  // namespace
