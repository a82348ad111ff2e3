// The shared fonts: their descriptions, rotated text, and handing them to controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "test_windows.h"

namespace {

// A control that keeps the font it is given and counts how often it was given one.
int g_setfont_count = 0;

// The font handle lives in the window's user data, which starts at zero, so WM_GETFONT answers
// null until a first WM_SETFONT. The counter is shared by every window of this class, so a test
// sets it to zero just before the calls it measures.
LRESULT CALLBACK font_keeping_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETFONT:
        ++g_setfont_count;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wparam));
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// Registers the class on the first call, through the static's initialiser, and afterwards just
// returns the name. Registering the same class name twice in one process would fail.
const char* font_keeping_class() {
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = font_keeping_proc;
        wc.lpszClassName = "ShellTestFontKeeping";
        RegisterClassExA(&wc);
        return "ShellTestFontKeeping";
    }();
    return name;
}

// Asks the window itself, so the answer is what the control was really sent: null when no font has
// been handed to it.
HFONT font_of(HWND hwnd) {
    return reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
}

// Ink bounds of text drawn with font on a white image.
RECT ink_bounds(HFONT font, const char* text) {
    constexpr int kSide = 600;
    // The text starts at the centre, (300, 300), so that it has the same room whether the font
    // turns it up, down or leaves it flat.
    test_windows::ImageDc image(kSide, kSide, RGB(255, 255, 255));
    HDC dc = image.dc();
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, kSide / 2, kSide / 2, text, static_cast<int>(std::strlen(text)));
    SelectObject(dc, old_font);

    // The bounds start inside out. If nothing is drawn, right stays -1 while left stays 600, so a
    // caller can tell "no ink" by right being smaller than left.
    RECT ink{kSide, kSide, -1, -1};
    // The top byte of a pixel is masked off below, so the colour alone decides. Whatever is not
    // pure white counts as ink, including the pale pixels of smoothed edges.
    const std::uint32_t* pixels = image.pixels();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if ((pixels[y * kSide + x] & 0xFFFFFF) != 0xFFFFFF) {
                // Right and bottom are the last inked column and row, not one past them, so ink in
                // columns 10 to 14 gives a difference of 4.
                if (x < ink.left) ink.left = x;
                if (y < ink.top) ink.top = y;
                if (x > ink.right) ink.right = x;
                if (y > ink.bottom) ink.bottom = y;
            }
    return ink;
}

} // namespace

TEST(UiFonts, EveryFontHasItsHeightWeightAndRotation) {
    struct Expected {
        int height, weight, escapement, orientation;
    };
    // A row's position is the font's number in g_fonts, so the order matters. Negative heights are
    // character heights, and angles are in tenths of a degree: 2700 is 270 degrees. Font 10 has an
    // escapement but no orientation.
    const Expected expected[UI_FONT_COUNT] = {
        {-12, 400, 0, 0},    {-12, 700, 0, 0},       {-16, 400, 0, 0},      {-16, 700, 0, 0},
        {-19, 400, 0, 0},    {-19, 700, 0, 0},       {-28, 700, 2700, 2700}, {-28, 700, 900, 900},
        {-28, 600, 2700, 2700}, {-28, 600, 900, 900}, {-12, 400, 2700, 0},   {-9, 400, 0, 0},
        {-28, 400, 0, 0},    {-28, 700, 0, 0},       {-90, 600, 0, 0},      {-280, 600, 2700, 2700},
        {-11, 400, 0, 0},    {-11, 700, 0, 0},
    };
    ui_create_fonts(nullptr);
    for (int i = 0; i < UI_FONT_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(g_fonts[i], nullptr);
        LOGFONTA lf{};
        // GetObjectA returns the number of bytes written and 0 on failure, so this stops the test
        // before it compares an empty description.
        ASSERT_NE(GetObjectA(g_fonts[i], sizeof lf, &lf), 0);
        EXPECT_EQ(lf.lfHeight, expected[i].height);
        EXPECT_EQ(lf.lfWeight, expected[i].weight);
        EXPECT_EQ(lf.lfEscapement, expected[i].escapement);
        EXPECT_EQ(lf.lfOrientation, expected[i].orientation);
        EXPECT_STREQ(lf.lfFaceName, "Industry-Medium");
        EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
    }
}

TEST(UiFonts, RotatedFontsDrawTextUpright) {
    ui_create_fonts(nullptr);
    const char* text = "ROTATED LABEL";
    // Font 13 has the height and weight of fonts 6 and 7 but no rotation. It shows first that this
    // text is more than three times as wide as it is high when flat, which gives the upright check
    // below its meaning.
    const RECT flat = ink_bounds(g_fonts[13], text);
    EXPECT_GT(flat.right - flat.left, 3 * (flat.bottom - flat.top));
    // Font 10 is included because its orientation is 0: its escapement alone has to turn the text.
    for (int index : {6, 7, 10}) {
        SCOPED_TRACE(index);
        const RECT up = ink_bounds(g_fonts[index], text);
        ASSERT_GE(up.right, up.left) << "nothing drawn";
        EXPECT_GT(up.bottom - up.top, 3 * (up.right - up.left));
    }
    // 90 degrees runs upwards from the start point, 270 downwards.
    EXPECT_LT(ink_bounds(g_fonts[7], text).top, 300 - 20);
    // The text starts at y = 300, so ink below 320 means that it really runs downwards and does
    // not merely sit around the start point.
    EXPECT_GT(ink_bounds(g_fonts[6], text).bottom, 300 + 20);
}

TEST(UiFonts, CreatedControlsOfEveryTableGetTheFontTheirRecordNames) {
    HWND parent = CreateWindowExA(0, font_keeping_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND title = CreateWindowExA(0, font_keeping_class(), "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                 nullptr, nullptr);
    HWND pane = CreateWindowExA(0, font_keeping_class(), "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                nullptr, nullptr);
    // The never-created window's table is walked too; its title asks for font 5.
    g_source_qualification_controls[0].hwnd = title;
    // The handle goes straight into the record, so ui_create_fonts finds a window that was made
    // without a font and has to send it one.
    g_main_controls[1].hwnd = pane;
    ui_create_fonts(nullptr);
    EXPECT_EQ(font_of(title), g_fonts[5]);
    EXPECT_EQ(font_of(pane), g_fonts[0]);
    // The tables are global and outlive this test. The handles are cleared before the windows go,
    // so that a later walk over the tables does not reach destroyed windows.
    g_source_qualification_controls[0].hwnd = nullptr;
    g_main_controls[1].hwnd = nullptr;
    DestroyWindow(parent);
}

TEST(UiFonts, SetFontsBoldsTheHighlightAndSendsOnlyChanges) {
    ui_create_fonts(nullptr);
    HWND parent = CreateWindowExA(0, font_keeping_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = CreateWindowExA(0, font_keeping_class(), "", WS_CHILD, 0, 0, 10, 10, parent,
                                     nullptr, nullptr, nullptr);
        // Records 5 to 8 take the ids 13005 to 13008 in step with buttons 0 to 3, so id 13006 is
        // buttons[1].
        g_flicker_view_controls[5 + i].id = 13005 + i;
        g_flicker_view_controls[5 + i].hwnd = buttons[i];
    }
    g_setfont_count = 0;
    // The arguments are the highlighted id, then the first and last id of the range. The buttons
    // were made after the fonts were handed out and start with none, so all four need a message.
    ui_set_fonts(13006, 13005, 13008);
    EXPECT_EQ(font_of(buttons[0]), g_fonts[0]);
    EXPECT_EQ(font_of(buttons[1]), g_fonts[1]);
    EXPECT_EQ(font_of(buttons[2]), g_fonts[0]);
    EXPECT_EQ(font_of(buttons[3]), g_fonts[0]);
    EXPECT_EQ(g_setfont_count, 4);

    // Repeating the same call changes no font, so the count has to stay at 4.
    ui_set_fonts(13006, 13005, 13008);
    EXPECT_EQ(g_setfont_count, 4);

    // A highlight outside the range leaves every control of the range plain.
    ui_set_fonts(13100, 13005, 13008);
    EXPECT_EQ(font_of(buttons[1]), g_fonts[0]);
    // Only buttons[1] goes from bold back to plain. The other three were plain already, so the
    // count rises by one, from 4 to 5.
    EXPECT_EQ(g_setfont_count, 5);

    // Ids without a control (13009 has no record) are passed over.
    ui_set_fonts(13005, 13005, 13012);
    EXPECT_EQ(font_of(buttons[0]), g_fonts[1]);
    // The records are emptied before the parent and its buttons are destroyed, so that no stale
    // handle or borrowed id is left in the global table.
    for (int i = 0; i < 4; ++i) g_flicker_view_controls[5 + i] = WindowRecord{};
    DestroyWindow(parent);
}

// A control made from a table that takes fonts has its font from the moment it exists, so nothing
// measures it with the default font first; a record outside those tables is given none.
TEST(UiFonts, ControlsMadeFromFontTablesHaveTheirFontFromTheStart) {
    HWND parent = CreateWindowExA(0, font_keeping_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    // Both records are globals that other tests may use, so copies are kept here and put back at
    // the end.
    const WindowRecord kept_control = g_flicker_view_controls[5];
    const WindowRecord kept_tooltip = g_tooltip_record;
    g_flicker_view_controls[5] = design_record(0, font_keeping_class(), "", WS_CHILD, {0, 0, 10, 10}, 13005, 3);
    // The tooltip's record names font 3 just as the other one does. Its table is thus the only
    // reason for it to get no font.
    g_tooltip_record = design_record(0, font_keeping_class(), "", WS_CHILD, {0, 0, 10, 10}, 13099, 3);
    g_setfont_count = 0;
    ui_create_table(parent, &g_flicker_view_controls[5], 1);
    ui_create_table(parent, &g_tooltip_record, 1);
    // This test has not called ui_create_fonts yet, so the font must already exist by the time the
    // table is created. Were it null, the next comparison would pass for a control with no font at
    // all.
    ASSERT_NE(g_fonts[3], nullptr);
    EXPECT_EQ(font_of(g_flicker_view_controls[5].hwnd), g_fonts[3]);
    EXPECT_EQ(font_of(g_tooltip_record.hwnd), nullptr);
    // The single message went to the flicker control, which confirms that the tooltip was not sent
    // a font and then a null.
    EXPECT_EQ(g_setfont_count, 1);

    // Handing out the fonts later gives it the same font again.
    ui_create_fonts(nullptr);
    // The comparison is with the present entry of g_fonts, so it holds whether the second call
    // keeps the handles or makes new ones.
    EXPECT_EQ(font_of(g_flicker_view_controls[5].hwnd), g_fonts[3]);
    g_flicker_view_controls[5] = kept_control;
    g_tooltip_record = kept_tooltip;
    DestroyWindow(parent);
}
