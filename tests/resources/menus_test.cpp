// The main window's menu and the accelerator table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/winapi.h"
#include "resources/menus.h"

namespace {

using resources::MenuItemTemplate;

// Walks the tree depth first and gathers only the leaves: an item with a popup contributes its
// children, not its own id. A repeated id fails the expectation, but the walk continues, so one
// run reports every duplicate.
void collect_commands(std::span<const MenuItemTemplate> items, std::set<UINT>& commands) {
    for (const auto& item : items) {
        if (item.popup.empty())
            EXPECT_TRUE(commands.insert(item.id).second) << "command twice: " << item.id;
        else
            collect_commands(item.popup, commands);
    }
}

TEST(MainMenu, HoldsEveryCommandOnceWithModesOnTheBar) {
    const auto* menu = resources::find_menu_template(101);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(resources::find_menu_template(100), nullptr);
    // Fatal, because the checks below index the bar up to position 4.
    ASSERT_EQ(menu->bar.size(), 5u);

    // The window highlights Harmonics and Flicker by their bar positions 2 and 3.
    EXPECT_EQ(menu->bar[2].id, 40009u);
    EXPECT_STREQ(menu->bar[2].text, "&Harmonics");
    EXPECT_EQ(menu->bar[3].id, 40008u);
    EXPECT_STREQ(menu->bar[3].text, "&Flicker");
    EXPECT_NE(menu->bar[4].type & 0x4000u, 0u);  // Help is right-justified

    std::set<UINT> commands;
    collect_commands(menu->bar, commands);
    const std::set<UINT> expected = {40008, 40009, 40010, 40011, 40014, 40024, 40025,
                                     40026, 40027, 40028, 40029, 40034};
    // Set equality works both ways: a missing command fails, and so does an extra leaf id.
    EXPECT_EQ(commands, expected);
}

TEST(MainMenu, EngineeringStartsChecked) {
    const auto* menu = resources::find_menu_template(101);
    ASSERT_NE(menu, nullptr);
    // Reached by position: the bar's second entry, that popup's second item, then its first item's
    // popup. Inserting an item ahead of any of these moves the path.
    const auto& export_popup = menu->bar[1].popup[1].popup;
    const auto& settings = export_popup[0].popup;
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].id, 40027u);
    // Bit 0x8 is the checked state; the pair must start with exactly its first item carrying it.
    EXPECT_NE(settings[0].state & 0x8u, 0u);
    EXPECT_EQ(settings[1].state & 0x8u, 0u);
}

TEST(Accelerators, TabAndShiftTabGiveTheFocusCommands) {
    const auto* table = resources::find_accelerator_template(100);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(resources::find_accelerator_template(101), nullptr);
    ASSERT_EQ(table->entries.size(), 2u);
    // FVIRTKEY makes the key a virtual-key code, not a character. Flags are compared whole, so an
    // added modifier fails.
    EXPECT_EQ(table->entries[0].flags, FVIRTKEY);
    EXPECT_EQ(table->entries[0].key, VK_TAB);
    EXPECT_EQ(table->entries[0].command, 134);
    EXPECT_EQ(table->entries[1].flags, FVIRTKEY | FSHIFT);
    EXPECT_EQ(table->entries[1].key, VK_TAB);
    EXPECT_EQ(table->entries[1].command, 135);
}

} // namespace
