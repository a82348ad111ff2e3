// The Equipment Under Test page: filled from the details record, stored by Next, left by Back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/layout.h"
#include "files/config_file.h"
#include "files/file_services.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "tests/support/typing.h"
#include "wizard/eut_details.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

LRESULT CALLBACK page_area_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) return eut_page_proc(hwnd, message, wparam, lparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

const char* page_area_class() {
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = page_area_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "EutPageArea";
        RegisterClassExA(&wc);
        return "EutPageArea";
    }();
    return name;
}

// The eleven single-line edits, in the order of the record's fields.
struct FieldEdit {
    int id;
    char (EutDetails::*field)[EUT_FIELD_SIZE];
};
constexpr FieldEdit kEdits[] = {
    {17803, &EutDetails::brand},         {17805, &EutDetails::model},
    {17807, &EutDetails::serial},        {17809, &EutDetails::rated_voltage},
    {17811, &EutDetails::rated_current}, {17813, &EutDetails::rated_frequency},
    {17815, &EutDetails::rated_power},   {17824, &EutDetails::operator_name},
    {17820, &EutDetails::lab_name},      {17822, &EutDetails::location},
    {17817, &EutDetails::impedance_id},
};
constexpr int kNotes = 17826;
constexpr int kCharsLeft = 17827;

class EutPage : public ::testing::Test {
protected:
    void SetUp() override {
        g_eut_details = EutDetails{};
        g_wizard_step = 1;
        area_ = CreateWindowExA(0, page_area_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, 520, 340, nullptr, nullptr,
                                nullptr, nullptr);
        ui_init_table_rects(g_eut_controls, EUT_CONTROL_COUNT);
        ui_create_table(area_, g_eut_controls, EUT_CONTROL_COUNT);
        ui_create_fonts(nullptr);
    }
    void TearDown() override { DestroyWindow(area_); }

    static std::string text(int id) {
        char buffer[512] = "";
        GetWindowTextA(ui_find_control(id), buffer, sizeof buffer);
        return buffer;
    }
    static void set_text(int id, const char* value) { SetWindowTextA(ui_find_control(id), value); }
    // Typing in the notes: the edit tells the page as it does for a key press.
    void type_notes(const char* value) {
        set_text(kNotes, value);
        SendMessageA(area_, WM_COMMAND, MAKEWPARAM(kNotes, EN_CHANGE),
                     reinterpret_cast<LPARAM>(ui_find_control(kNotes)));
    }
    void press(int id) {
        SendMessageA(area_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ui_find_control(id)));
    }

    HWND area_ = nullptr;
};

TEST_F(EutPage, TableCreatesThirtyControlsThatShowAndHideTogether) {
    for (int id = 17800; id <= 17829; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(ui_find_control(id), nullptr);
    }
    EXPECT_EQ(text(17828), "Next >>");
    EXPECT_EQ(text(17829), "<< Back");
    EXPECT_TRUE(GetWindowLongA(ui_find_control(kNotes), GWL_STYLE) & ES_MULTILINE);

    ShowWindow(area_, SW_SHOW);
    eut_page_show(true);
    for (int id = 17800; id <= 17829; ++id) EXPECT_TRUE(IsWindowVisible(ui_find_control(id))) << id;
    eut_page_show(false);
    for (int id = 17800; id <= 17829; ++id) EXPECT_FALSE(IsWindowVisible(ui_find_control(id))) << id;
}

TEST_F(EutPage, EmptyDetailsShowNotGivenAndNextStoresIt) {
    eut_page_enter();
    for (const FieldEdit& e : kEdits) EXPECT_EQ(text(e.id), "N/A") << e.id;
    EXPECT_EQ(text(kNotes), "");
    EXPECT_EQ(text(kCharsLeft), "bytes left: 249");

    press(17828);
    EXPECT_EQ(g_wizard_step, 2);
    for (const FieldEdit& e : kEdits) EXPECT_STREQ(g_eut_details.*e.field, "N/A") << e.id;
    EXPECT_STREQ(g_eut_details.notes, "");
}

TEST_F(EutPage, EachFieldGoesToItsOwnControlAndBack) {
    // A distinct text per field catches two controls swapped.
    int n = 0;
    for (const FieldEdit& e : kEdits) std::snprintf(g_eut_details.*e.field, EUT_FIELD_SIZE, "field %d", n++);
    eut_page_enter();
    n = 0;
    for (const FieldEdit& e : kEdits) EXPECT_EQ(text(e.id), "field " + std::to_string(n++)) << e.id;

    for (const FieldEdit& e : kEdits) set_text(e.id, ("typed " + std::to_string(e.id)).c_str());
    press(17828);
    for (const FieldEdit& e : kEdits) EXPECT_EQ(std::string(g_eut_details.*e.field), "typed " + std::to_string(e.id));
}

TEST_F(EutPage, EditsAreLimitedToTheirFields) {
    eut_page_enter();
    for (const FieldEdit& e : kEdits) EXPECT_EQ(SendMessageA(ui_find_control(e.id), EM_GETLIMITTEXT, 0, 0), 49) << e.id;
    EXPECT_EQ(SendMessageA(ui_find_control(kNotes), EM_GETLIMITTEXT, 0, 0), 249);

    // A text set past the limit is still stored cut to its field.
    const std::string long_text(80, 'b');
    set_text(17805, long_text.c_str());
    type_notes(std::string(300, 'n').c_str());
    press(17828);
    EXPECT_EQ(std::string(g_eut_details.model), long_text.substr(0, 49));
    EXPECT_EQ(std::string(g_eut_details.notes), std::string(249, 'n'));
}

// What the engineer types is what the page stores and a saved file gives back: a field's edit
// takes no more than the field's bytes, and stops between two letters.
TEST_F(EutPage, TypedLettersAreStoredAsShownAndSavedSo) {
    struct Case {
        int id;
        char (EutDetails::*field)[EUT_FIELD_SIZE];
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        // 48 letters in 50 bytes: the edit stops at the field's 49.
        {17820, &EutDetails::lab_name, "Laboratoire d'essais \u00e9lectriques de la C\u00f4te-d'Or",
         "Laboratoire d'essais \u00e9lectriques de la C\u00f4te-d'O"},
        {17803, &EutDetails::brand, "M\u00fcller & S\u00f6hne Pr\u00fcftechnik GmbH, Z\u00fcrich-\u00d6rlikon",
         "M\u00fcller & S\u00f6hne Pr\u00fcftechnik GmbH, Z\u00fcrich-\u00d6rli"},
        // Three bytes a letter: sixteen fit, the seventeenth would end past the field.
        {17822, &EutDetails::location,
         "\u6771\u4eac\u90fd\u5343\u4ee3\u7530\u533a\u4e38\u306e\u5185\u4e00\u4e01\u76ee\u4e5d\u756a\u4e00"
         "\u53f7\u6771\u4eac",
         "\u6771\u4eac\u90fd\u5343\u4ee3\u7530\u533a\u4e38\u306e\u5185\u4e00\u4e01\u76ee\u4e5d\u756a\u4e00"},
        {17824, &EutDetails::operator_name, "Ren\u00e9e \u00d8sterg\u00e5rd", "Ren\u00e9e \u00d8sterg\u00e5rd"},
        // 11 bytes a round: after four, "B\u00e4" fits and "\u4e2d" does not; the field keeps the
        // beginning of what was typed, not the "\u00df" that would still fit after it.
        {17805, &EutDetails::model,
         "B\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00df"
         "B\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00df",
         "B\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00dfB\u00e4\u4e2d\u20ac\u00dfB\u00e4"},
    };
    eut_page_enter();
    for (const Case& c : cases) {
        set_text(c.id, "");
        typing::type_letters(ui_find_control(c.id), c.typed);
        EXPECT_EQ(text(c.id), c.shown) << c.id;
    }
    const std::string notes = "Pr\u00fcfling f\u00fcr M\u00fcller\n\u00e0 l'\u00e9tage";
    typing::type_letters(ui_find_control(kNotes), notes);
    EXPECT_EQ(text(kNotes), "Pr\u00fcfling f\u00fcr M\u00fcller\r\n\u00e0 l'\u00e9tage");
    // 28 letters and a line break in 35 bytes: five letters take two each, the line break two.
    EXPECT_EQ(text(kCharsLeft), "bytes left: 214");
    press(17828);
    for (const Case& c : cases) EXPECT_STREQ(g_eut_details.*c.field, c.shown) << c.id;
    EXPECT_STREQ(g_eut_details.notes, "Pr\u00fcfling f\u00fcr M\u00fcller\r\u00e0 l'\u00e9tage");

    const std::string path = (std::filesystem::temp_directory_path() / "eut_page_letters.iecfg").string();
    ASSERT_TRUE(config_file_write(path, test_header_from_live(0, g_eut_details, g_harmonics_settings,
                                                              g_flicker_settings, 0),
                                  MultiPartSettings{}));
    TestHeaderRecord header{};
    MultiPartSettings multi_part{};
    ASSERT_EQ(testfile_config_load(&header, &multi_part, path.c_str()), 1);
    std::filesystem::remove(path);
    for (const Case& c : cases) EXPECT_STREQ(header.eut.*c.field, c.shown) << c.id;
    EXPECT_STREQ(header.eut.notes, g_eut_details.notes);
}

// Notes typed to the edge: the edit takes letters while they fit its 249 bytes and the count
// reaches 0 with the text stored whole.
TEST_F(EutPage, NotesTypedToTheLimitAreStoredWhole) {
    eut_page_enter();
    std::string typed;
    for (int i = 0; i < 130; ++i) typed += "\u00e9";  // two bytes each
    typing::type_letters(ui_find_control(kNotes), "x" + typed);
    std::string shown = "x";
    for (int i = 0; i < 124; ++i) shown += "\u00e9";
    EXPECT_EQ(text(kNotes), shown);
    EXPECT_EQ(text(kCharsLeft), "bytes left: 0");
    press(17828);
    EXPECT_EQ(std::string(g_eut_details.notes), shown);
}

TEST_F(EutPage, NotesKeepOneCarriageReturnPerLine) {
    eut_page_enter();
    type_notes("a\r\nb\r\nc");
    EXPECT_EQ(text(kCharsLeft), "bytes left: 242");
    press(17828);
    EXPECT_STREQ(g_eut_details.notes, "a\rb\rc");

    eut_page_enter();
    EXPECT_EQ(text(kNotes), "a\r\nb\r\nc");
}

TEST_F(EutPage, NotesAtTheLimit) {
    eut_page_enter();
    const std::string full(249, 'n');
    type_notes(full.c_str());
    EXPECT_EQ(text(kCharsLeft), "bytes left: 0");

    // 248 stored characters with one carriage return: the line feed still fits.
    std::string stored = std::string(100, 'x') + "\r" + std::string(147, 'y');
    std::snprintf(g_eut_details.notes, EUT_NOTES_SIZE, "%s", stored.c_str());
    eut_page_enter();
    EXPECT_EQ(text(kNotes), std::string(100, 'x') + "\r\n" + std::string(147, 'y'));
    EXPECT_EQ(text(kCharsLeft), "bytes left: 0");

    // 249: no room for a line feed; Next gives back exactly what was stored.
    stored += "z";
    std::snprintf(g_eut_details.notes, EUT_NOTES_SIZE, "%s", stored.c_str());
    eut_page_enter();
    press(17828);
    EXPECT_EQ(std::string(g_eut_details.notes), stored);
}

TEST_F(EutPage, BackKeepsThePreviousDetails) {
    std::strcpy(g_eut_details.brand, "Before");
    std::strcpy(g_eut_details.notes, "old");
    eut_page_enter();
    set_text(17803, "After");
    type_notes("new");
    press(17829);
    EXPECT_EQ(g_wizard_step, 0);
    EXPECT_STREQ(g_eut_details.brand, "Before");
    EXPECT_STREQ(g_eut_details.notes, "old");
}

// Labels do not wrap or clip: their text fits the control in its own font.
TEST_F(EutPage, EveryLabelFitsItsText) {
    HDC dc = GetDC(area_);
    for (const WindowRecord& r : g_eut_controls) {
        if (std::strcmp(r.class_name, "Static") != 0 || r.text[0] == '\0') continue;
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(r.hwnd, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, r.text, static_cast<int>(std::strlen(r.text)), &extent);
        SelectObject(dc, old);
        RECT client{};
        GetClientRect(r.hwnd, &client);
        EXPECT_LE(extent.cx, client.right) << r.text;
        EXPECT_LE(extent.cy, client.bottom) << r.text;
    }
    ReleaseDC(area_, dc);
}

TEST_F(EutPage, RendersLegibly) {
    std::strcpy(g_eut_details.brand, "Brand of the equipment");
    std::strcpy(g_eut_details.notes, "First line\rSecond line");
    eut_page_enter();
    eut_page_show(true);
    ShowWindow(area_, SW_SHOW);
    const auto path = std::filesystem::current_path() / "eut_page.png";
    EXPECT_TRUE(platform::render_window_png(area_, path.string()));
}

} // namespace
