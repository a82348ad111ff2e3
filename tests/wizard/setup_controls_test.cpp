/*
 * Checks the static table of the Test Setup page's controls: ids, styles, window classes and a
 * sample of full records. The table is a mutable global that other tests turn into real windows,
 * so the checks have to hold whether or not those windows exist yet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "wizard/setup_controls.h"

namespace {

constexpr DWORD kVisible = 0x10000000;
constexpr DWORD kDisabled = 0x08000000;

TEST(SetupControls, EveryIdOnceInItsRangeAndNothingVisible)
{
    std::set<int> ids;
    for (const WindowRecord& r : g_setup_controls) {
        SCOPED_TRACE(r.id);
        // The insertion reports false for an id already seen, so a duplicate is caught at its own
        // record.
        EXPECT_TRUE(ids.insert(r.id).second);
        EXPECT_GE(r.id, 17400);
        EXPECT_LE(r.id, 17548);
        EXPECT_EQ(r.ex_style, 0u);
        EXPECT_EQ(r.style & kVisible, 0u);
        EXPECT_EQ(r.anchor, 0);
        EXPECT_EQ(r.resize, 0);
        // The page is made on the wizard's first visit, by whichever test comes first: a record
        // then holds its own control and no other.
        if (r.hwnd) {
            EXPECT_EQ(GetDlgCtrlID(r.hwnd), r.id);
        }
        const std::string cls = r.class_name;
        EXPECT_TRUE(cls == "Static" || cls == "Button" || cls == "Edit" || cls == "Combobox" || cls == "SysLink");
        // An empty text is allowed, a null one is not.
        ASSERT_NE(r.text, nullptr);
    }
    // The range 17400 to 17548 spans 149 ids; without 17418 and 17501 there are 147.
    EXPECT_EQ(ids.size(), 147u);
    EXPECT_EQ(ids.count(17418), 0u);
    EXPECT_EQ(ids.count(17501), 0u);
}

TEST(SetupControls, RecordsKeepTheirDesign)
{
    struct Case { int index, id; const char* text; DWORD style; int x, y, w, h, font; };
    // Index and id do not run together (record 5 is 17422, record 7 is 17407), so these cases pin
    // the table's order as well.
    const Case cases[] = {
        {0, 17400, "Test Setup", 0x40000001, 6, 0, 488, 25, 4},
        {5, 17422, "Select Mode", 0x40010000, 112, 266, 120, 30, 1},
        {7, 17407, "IEC", 0x40030009, 138, 50, 80, 20, 0},
        {12, 17411, "IEC61000-3-2:2018+A1:2020\n1 Phase Harmonics", 0x40012000, 15, 102, 230, 50, 16},
        {146, 17548, "", 0x40010003, 198, 210, 100, 30, 0},
    };
    for (const Case& c : cases) {
        const WindowRecord& r = g_setup_controls[c.index];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(r.id, c.id);
        EXPECT_STREQ(r.text, c.text);
        EXPECT_EQ(r.style, c.style);
        EXPECT_EQ(r.design.x, c.x);
        EXPECT_EQ(r.design.y, c.y);
        EXPECT_EQ(r.design.width, c.w);
        EXPECT_EQ(r.design.height, c.h);
        EXPECT_EQ(r.font, c.font);
    }
    // Created disabled: the Fridge class and the duration row.
    for (const WindowRecord& r : g_setup_controls) {
        const bool disabled = r.id == 17479 || r.id == 17523 || r.id == 17524 || r.id == 17527;
        EXPECT_EQ((r.style & kDisabled) != 0, disabled) << r.id;
    }
}

} // namespace
