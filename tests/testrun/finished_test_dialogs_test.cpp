// Additional Details, Test Complete and Print Screen Format driven in their modal loops.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "app/ui_fonts.h"
#include "export/export_job.h"
#include "testrun/export_dialogs.h"
#include "testrun/finished_test_dialogs.h"
#include "tests/support/typing.h"
#include "tests/testrun/dialog_driver.h"
#include "wizard/eut_details.h"

using namespace dialog_driver;

namespace {

// Opens the three dialogs through run() and checks what they show, what OK stores and what Cancel
// leaves alone. Values go from g_eut_details, g_page_format and g_show_test_complete into the
// controls and come back on OK; the last two are also written to the settings INI. The fixture
// saves these globals, empties the details and redirects the INI, so a test sets only the values
// it needs before opening a dialog. Control texts are read inside the callback, because the window
// is gone once run() returns.
class FinishedTestDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ui_create_fonts(nullptr);
        saved_details_ = g_eut_details;
        saved_page_ = g_page_format;
        saved_show_ = g_show_test_complete;
        // Zero bytes make the text fields empty strings, which is how the cancel test can tell
        // that nothing was stored.
        std::memset(&g_eut_details, 0, sizeof g_eut_details);
    }
    void TearDown() override {
        g_eut_details = saved_details_;
        g_page_format = saved_page_;
        g_show_test_complete = saved_show_;
    }
    std::string ini_value(const char* section, const char* key) { return ini_.value(section, key); }

    TempSettingsIni ini_{"caldrix_finished_dialogs"};

private:
    EutDetails saved_details_{};
    int saved_page_ = 0;
    bool saved_show_ = true;
};

TEST_F(FinishedTestDialogs, DetailsShowNotesOnTwoLinesAndStoreThemBack) {
    std::strcpy(g_eut_details.brand, "Orvanta");
    // Notes are stored with a lone carriage return at a line break, while the edit shows a
    // carriage return and a line feed. The 4 bytes shown count against 249, which gives the 245
    // expected below.
    std::strcpy(g_eut_details.notes, "a\rb");
    std::string notes, counter, impedance, brand;
    bool rendered = false;
    EXPECT_EQ(run(DUT_DETAILS_DIALOG, dlg_dut_details, [&](HWND d) {
                  notes = text_of(d, 1136);
                  counter = text_of(d, 1168);
                  impedance = text_of(d, 1167);
                  brand = text_of(d, 1115);
                  rendered = platform::render_window_png(d, png_path("additional_details_dialog"));
                  // The model field keeps 49 characters: the other 11 are dropped, and the dialog
                  // still ends with 1.
                  SetDlgItemTextA(d, 1117, std::string(60, 'm').c_str());
                  click(d, 1169);
              }),
              1);
    EXPECT_EQ(notes, "a\r\nb");
    EXPECT_EQ(counter, "bytes left: 245");
    // An empty impedance is shown as N/A, and OK stores that text back.
    EXPECT_EQ(impedance, "N/A");
    EXPECT_EQ(brand, "Orvanta");
    EXPECT_TRUE(rendered);
    EXPECT_STREQ(g_eut_details.notes, "a\rb");
    EXPECT_STREQ(g_eut_details.impedance_id, "N/A");
    EXPECT_EQ(std::string(g_eut_details.model), std::string(49, 'm'));
}

// 249 characters with a carriage return leave no room for its line feed. The edit still shows
// the break (our edit control keeps no lone carriage returns), so the counter stops at 0 and OK
// stores the notes unchanged, last character included.
TEST_F(FinishedTestDialogs, FullNotesKeepEveryCharacter) {
    std::string full(248, 'x');
    full[10] = '\r';
    full.push_back('y');  // 249 characters
    // With its terminator the copy fills 250 bytes of the notes field.
    std::strcpy(g_eut_details.notes, full.c_str());
    std::string counter;
    EXPECT_EQ(run(DUT_DETAILS_DIALOG, dlg_dut_details, [&](HWND d) {
                  counter = text_of(d, 1168);
                  click(d, 1169);
              }),
              1);
    EXPECT_EQ(counter, "bytes left: 0");
    EXPECT_EQ(std::string(g_eut_details.notes), full);
}

// The dialog's edits take what their fields hold, in bytes: what OK stores is what was shown.
TEST_F(FinishedTestDialogs, TypedLettersAreStoredAsShown) {
    std::string lab, notes, counter;
    EXPECT_EQ(run(DUT_DETAILS_DIALOG, dlg_dut_details, [&](HWND d) {
                  // Empties the field first, so the typed name has its full length to itself.
                  SetDlgItemTextA(d, 1130, "");
                  // The name takes 50 bytes, as two of its letters need two each. The field holds
                  // 49, so the final r is lost.
                  typing::type_letters(GetDlgItem(d, 1130), "Laboratoire d'essais \u00e9lectriques de la C\u00f4te-d'Or");
                  lab = text_of(d, 1130);
                  std::string typed = "\u00c5";  // two bytes each
                  // Seven doublings make 128 letters, or 256 bytes. After ab there is room for 247
                  // more, so 123 letters fit: 2 + 246 = 248, with one byte left.
                  for (int i = 0; i < 7; ++i) typed += typed;
                  typing::type_letters(GetDlgItem(d, 1136), "ab" + typed);
                  notes = text_of(d, 1136);
                  counter = text_of(d, 1168);
                  click(d, 1169);
              }),
              1);
    EXPECT_EQ(lab, "Laboratoire d'essais \u00e9lectriques de la C\u00f4te-d'O");
    EXPECT_STREQ(g_eut_details.lab_name, lab.c_str());
    EXPECT_EQ(notes.size(), 248u) << "a third byte is no room for another two-byte letter";
    EXPECT_EQ(counter, "bytes left: 1");
    EXPECT_EQ(std::string(g_eut_details.notes), notes);
}

TEST_F(FinishedTestDialogs, CancelChangesNothing) {
    std::string after_edit;
    EXPECT_EQ(run(DUT_DETAILS_DIALOG, dlg_dut_details, [&](HWND d) {
                  SetDlgItemTextA(d, 1136, "short");
                  // The counter follows a change of the notes without waiting for OK: 249 - 5 =
                  // 244.
                  after_edit = text_of(d, 1168);
                  SetDlgItemTextA(d, 1115, "changed");
                  click(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(after_edit, "bytes left: 244");
    EXPECT_STREQ(g_eut_details.brand, "");
    EXPECT_STREQ(g_eut_details.notes, "");
}

TEST_F(FinishedTestDialogs, TestCompleteTickedStopsItForGood) {
    g_show_test_complete = true;
    bool rendered = false;
    EXPECT_EQ(run(TEST_COMPLETE_DIALOG, dlg_test_complete, [&](HWND d) {
                  rendered = platform::render_window_png(d, png_path("test_complete_dialog"));
                  click(d, IDOK);
              }),
              0);
    EXPECT_TRUE(rendered);
    EXPECT_TRUE(g_show_test_complete);
    EXPECT_EQ(ini_value("Init", "TestComplete"), "<none>");

    // Both runs return 0, so only the flag and the INI key tell them apart. The key runs opposite
    // to the flag: 1 is written when the message is switched off.
    EXPECT_EQ(run(TEST_COMPLETE_DIALOG, dlg_test_complete, [](HWND d) {
                  click(d, 1173);
                  click(d, IDOK);
              }),
              0);
    EXPECT_FALSE(g_show_test_complete);
    EXPECT_EQ(ini_value("Init", "TestComplete"), "1");
}

TEST_F(FinishedTestDialogs, PrintScreenFormatStoresThePageSize) {
    g_page_format = PAGE_KOREAN_A4;
    bool korean = false, rendered = false;
    EXPECT_EQ(run(PRINT_SCREEN_FORMAT_DIALOG, dlg_print_screen_format, [&](HWND d) {
                  korean = ticked(d, 1328);
                  rendered = platform::render_window_png(d, png_path("print_screen_format_dialog"));
                  click(d, 1147);
                  click(d, IDOK);
              }),
              1);
    EXPECT_TRUE(korean);
    EXPECT_TRUE(rendered);
    EXPECT_EQ(g_page_format, PAGE_LETTER);
    EXPECT_EQ(ini_value("ExportSettings", "PageFormat"), "3");

    // Another page is picked before Cancel, so the unchanged Letter format shows that a real
    // choice was thrown away.
    EXPECT_EQ(run(PRINT_SCREEN_FORMAT_DIALOG, dlg_print_screen_format, [](HWND d) {
                  click(d, 1174);
                  click(d, IDCANCEL);
              }),
              2);
    EXPECT_EQ(g_page_format, PAGE_LETTER);
}

}  // namespace
