// Window and drawing helpers: geometry, field splitting, placement, fitting fonts and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/window_records.h"
#include "app/window_utils.h"
#include "test_windows.h"

namespace {

// DT_CALCRECT makes DrawTextA size the rectangle instead of drawing, and -1 takes the text up to
// its terminating zero. The old font is selected back so that the caller can delete the measured
// one, which must not happen while a device context holds it.
int text_width(HDC dc, HFONT font, const char* text) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_CENTER);
    SelectObject(dc, old);
    return r.right - r.left;
}

// Collects the fields by passing each returned position into the next call. The end flag is tested
// before the buffer is stored, so the call that finds the end adds no field. The buffer size
// includes the terminating zero.
std::vector<std::string> fields_of(const char* text, int buffer_size = 2048) {
    std::vector<std::string> fields;
    std::vector<char> buffer(buffer_size);
    bool at_end = false;
    const char* position = text;
    while (true) {
        position = next_field(position, '\t', buffer.data(), buffer_size, &at_end);
        if (at_end) break;
        fields.emplace_back(buffer.data());
    }
    return fields;
}

} // namespace

TEST(RectHelpers, SizesArePositiveAndBordersAreOutside) {
    // Left is greater than right and top greater than bottom, so plain subtraction would give -40
    // and -30.
    const RECT backwards{50, 40, 10, 10};
    EXPECT_EQ(rect_width(&backwards), 40);
    EXPECT_EQ(rect_height(&backwards), 30);
    struct Case {
        int x, y;
        bool inside;
    };
    // The points on the edges, 10 and 20 in either direction, count as outside. Only values
    // strictly between them are inside.
    const Case cases[] = {{15, 15, true}, {10, 15, false}, {20, 15, false}, {15, 10, false},
                          {15, 20, false}, {9, 15, false}};
    for (const Case& c : cases)
        EXPECT_EQ(point_in_rect(c.x, c.y, 10, 10, 20, 20), c.inside) << c.x << "," << c.y;
}

TEST(NextField, SplitsAtTabsKeepingEmptyFields) {
    using Fields = std::vector<std::string>;
    EXPECT_EQ(fields_of("A\t\tC"), (Fields{"A", "", "C"}));
    EXPECT_EQ(fields_of("\tX\tY"), (Fields{"X", "Y"}));  // a leading tab is skipped
    // A tab at the very end closes its field and opens no empty one after it.
    EXPECT_EQ(fields_of("A\t"), (Fields{"A"}));
    EXPECT_EQ(fields_of(""), Fields{});
}

TEST(NextField, CutsAnOverLongFieldWithoutShiftingTheNext) {
    using Fields = std::vector<std::string>;
    // Five bytes hold four characters and the zero, so "abcd" is kept. The rest, "efgh", has to be
    // skipped up to the tab, or it would turn up as the next field.
    EXPECT_EQ(fields_of("abcdefgh\tnext", 5), (Fields{"abcd", "next"}));
}

TEST(LineGeometry, CrossingsAndDegenerateLines) {
    double slope = 0, intercept = 0, x = 0, y = 0;
    // The line runs through (0, 1) and (2, 5): the slope is (5 - 1) / (2 - 0) = 2, and at x = 0
    // the height is 1.
    line_coefficients(0, 1, 2, 5, &slope, &intercept);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(intercept, 1.0);
    // From y = 2x + 1, y = 3 gives x = 1, and in the next call x = 4 gives y = 9. Both calls also
    // hand back the coordinate they were given.
    line_x_at_y(0, 1, 2, 5, 3, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 3.0);
    line_y_at_x(0, 1, 2, 5, 4, &x, &y);
    EXPECT_DOUBLE_EQ(y, 9.0);
    EXPECT_DOUBLE_EQ(x, 4.0);
    // The y result may be left out by passing null. With no crossing to report, x falls back to
    // the first point's x, 7.
    line_x_at_y(7, 2, 9, 2, 5, &x, nullptr);  // horizontal: never reaches y
    EXPECT_DOUBLE_EQ(x, 7.0);
    line_x_at_y(3, 0, 3, 10, 5, &x, nullptr);  // vertical: every y is at x1
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(lerp(10, 20, 0.25), 12.5);
}

TEST(CenterWindow, StaysOnScreenAndFollowsTheRoundingRule) {
    const int screen_cx = GetSystemMetrics(SM_CXSCREEN);
    const int screen_cy = GetSystemMetrics(SM_CYSCREEN);
    HWND window = test_windows::make_top(300, 200);
    center_window_over(window, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    // Over the screen, x is rounded to the nearest multiple of 8 while y is not. On a screen 1920
    // wide, (1920 - 300) / 2 = 810, plus 4 is 814, and cutting down to a multiple of 8 gives 808.
    EXPECT_EQ(r.left, ((screen_cx - 300) / 2 + 4) / 8 * 8);
    EXPECT_EQ(r.top, (screen_cy - 200) / 2);
    EXPECT_EQ(r.right - r.left, 300);

    // Over a window at the screen's right edge: pushed back onto the screen.
    HWND reference = test_windows::make_top(200, 100);
    // The reference's centre is 50 left of the screen's edge, so a centred window 300 wide would
    // reach 100 beyond it. Vertically the centre is 60, which would put a window 200 high at -40,
    // hence the top of 0 below.
    MoveWindow(reference, screen_cx - 150, 10, 200, 100, FALSE);
    center_window_over(window, reference);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right, screen_cx);
    EXPECT_EQ(r.top, 0);

    // Wider than the screen: the right-edge rule comes last and leaves x negative.
    MoveWindow(window, 0, 0, screen_cx + 100, 200, FALSE);
    center_window_over(window, reference);
    GetWindowRect(window, &r);
    // Aligning the right edges gives screen_cx - (screen_cx + 100) = -100.
    EXPECT_EQ(r.left, -100);
    DestroyWindow(window);
    DestroyWindow(reference);
}

TEST(CenterWindow, OnTheNearestMonitorKeepsTheSize) {
    HWND window = test_windows::make_top(300, 200);
    center_window_on_monitor(window, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    MONITORINFO info{};
    // GetMonitorInfoA fails unless cbSize is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info));
    const RECT& m = info.rcMonitor;
    // The monitor is looked up from where the window ended, and its full rectangle is used, not
    // the work area. Unlike center_window_over, x is not rounded to a multiple of 8 here.
    EXPECT_EQ(r.left, m.left + ((m.right - m.left) - 300) / 2);
    EXPECT_EQ(r.top, m.top + ((m.bottom - m.top) - 200) / 2);
    EXPECT_EQ(r.bottom - r.top, 200);
    DestroyWindow(window);
}

TEST(FittingFont, IsTheLargestThatFitsTheRectangleWidth) {
    test_windows::ImageDc image(10, 10, RGB(255, 255, 255));
    const char* text = "Sample text";
    // The rectangle's width counts, not its right edge.
    const RECT rect{400, 0, 500, 40};
    HFONT font = create_fitting_font(image.dc(), nullptr, text, &rect, 0, false, nullptr);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    // The height is stored as a negative character height, so the sign is turned to count upwards.
    const int height = -lf.lfHeight;
    ASSERT_GT(height, 0);
    EXPECT_STREQ(lf.lfFaceName, "Microsoft Sans Serif");
    EXPECT_LT(text_width(image.dc(), font, text), 100);
    // One unit larger must already reach the width of 100. Together with the check before it, this
    // shows that no height was left unused.
    lf.lfHeight = -(height + 1);
    HFONT larger = CreateFontIndirectA(&lf);
    EXPECT_GE(text_width(image.dc(), larger, text), 100);
    DeleteObject(larger);
    DeleteObject(font);

    // With a description, its height is the start and is left at the fitting height.
    LOGFONTA given{};
    given.lfHeight = -60;
    given.lfWeight = FW_BOLD;
    std::strcpy(given.lfFaceName, "Industry-Medium");
    font = create_fitting_font(image.dc(), &given, text, &rect, 0, false, nullptr);
    EXPECT_LT(text_width(image.dc(), font, text), 100);
    LOGFONTA made{};
    GetObjectA(font, sizeof made, &made);
    // The description is changed in place: the height the function settled on is written back into
    // it and matches the font that was made.
    EXPECT_EQ(made.lfHeight, given.lfHeight);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    DeleteObject(font);
}

TEST(CellDrawing, FramedCellShrinksByFourAfterInflating) {
    test_windows::ImageDc image(60, 60, RGB(255, 255, 255));
    // Inflating by 2 takes 10..50 to 8..52, and shrinking by 4 takes that to 12..48, which is what
    // the caller gets back.
    RECT cell{10, 10, 50, 50};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    draw_framed_cell(image.dc(), &cell, 2, true, red);
    // The brush remains the caller's to delete once the cell is drawn.
    DeleteObject(red);
    EXPECT_EQ(cell.left, 12);
    EXPECT_EQ(cell.bottom, 48);
    EXPECT_EQ(image.at(8, 30), RGB(128, 128, 128));  // outermost frame: gray
    EXPECT_EQ(image.at(9, 30), RGB(192, 192, 192));  // light gray
    // This innermost line lies on column 12, the left column of the rectangle handed back.
    EXPECT_EQ(image.at(12, 30), RGB(64, 64, 64));    // innermost: dark gray
    EXPECT_EQ(image.at(30, 30), RGB(255, 0, 0));     // the fill inside
    EXPECT_EQ(image.at(7, 30), RGB(255, 255, 255));
}

TEST(CellDrawing, FillRectColourFillsAndKeepsTheBackgroundColour) {
    test_windows::ImageDc image(40, 40, RGB(255, 255, 255));
    // The last two numbers before the colour are a width and a height: 10 from 5 covers the pixels
    // 5 to 14, so 15 is untouched.
    fill_rect_colour(image.dc(), 5, 5, 10, 10, RGB(0, 0, 255));
    EXPECT_EQ(image.at(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(image.at(14, 14), RGB(0, 0, 255));
    EXPECT_EQ(image.at(15, 15), RGB(255, 255, 255));
    // The fill colour remains set as the context's background colour afterwards, so a caller who
    // draws opaque text next must set its own.
    EXPECT_EQ(GetBkColor(image.dc()), RGB(0, 0, 255));
}

TEST(FillBackground, PaintsOnlyAroundTheDrawnParts) {
    HWND pane = test_windows::make_top(100, 100);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF red = RGB(255, 0, 0);
    const RECT outer{0, 0, 100, 100};
    const RECT drawn{20, 20, 50, 80};
    const RECT second{60, 20, 90, 80};

    test_windows::ImageDc two(100, 100, red);
    // The image starts red, so red marks what was left alone and the button face colour marks what
    // was painted.
    ui_fill_background(pane, two.dc(), &outer, &drawn, &second);
    EXPECT_EQ(two.at(30, 50), red);   // drawn
    EXPECT_EQ(two.at(70, 50), red);   // second
    EXPECT_EQ(two.at(55, 50), face);  // the gap between them
    EXPECT_EQ(two.at(10, 10), face);
    EXPECT_EQ(two.at(95, 50), face);
    EXPECT_EQ(two.at(50, 95), face);

    // An empty second rectangle counts as none.
    const RECT empty{0, 0, 0, 0};
    test_windows::ImageDc with_empty(100, 100, red);
    test_windows::ImageDc with_none(100, 100, red);
    ui_fill_background(pane, with_empty.dc(), &outer, &drawn, &empty);
    ui_fill_background(pane, with_none.dc(), &outer, &drawn, nullptr);
    // Every fifth pixel in both directions is compared, 400 points in all, which is enough to hit
    // each band around the rectangles.
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5) ASSERT_EQ(with_empty.at(x, y), with_none.at(x, y)) << x << "," << y;
    // Without a second rectangle its area is background too, whereas the same point stayed red in
    // the first image.
    EXPECT_EQ(with_none.at(70, 50), face);
    DestroyWindow(pane);
}

TEST(CursorGuard, RestoresThePreviousCursorOnceOnLeavingTheScope) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    {
        CursorGuard guard;
        EXPECT_TRUE(guard.active);
        EXPECT_EQ(guard.previous, arrow);
        // Apply and restore return whether they changed anything, so a repeated call gives false
        // and does not overwrite the remembered cursor.
        EXPECT_FALSE(cursor_guard_apply(&guard));  // already applied
        // SetCursor returns the cursor that was set before, so setting the same one again checks
        // it without changing it.
        EXPECT_EQ(SetCursor(guard.cursor), guard.cursor);
        EXPECT_TRUE(cursor_guard_restore(&guard));
        EXPECT_FALSE(cursor_guard_restore(&guard));
        // Applied once more, so that leaving the scope has something to restore.
        EXPECT_TRUE(cursor_guard_apply(&guard));
    }
    // The returned handle shows that the arrow was already back before this call.
    EXPECT_EQ(SetCursor(arrow), arrow);
}
