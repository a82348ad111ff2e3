// The main window's menu and the program's accelerator table.
#include "resources/menus.h"

#include "platform/win/user.h"

namespace resources {
namespace {

constexpr DWORD mft_rightjustify = 0x4000;
constexpr DWORD mfs_checked = 0x8;

constexpr MenuItemTemplate configure_popup[] = {
    {"&Connect...", 40014, 0, 0, {}},
    {"&Simple Mode", 40029, 0, 0, {}},
};

constexpr MenuItemTemplate import_popup[] = {
    {"From CSV...", 40024, 0, 0, {}},
};

constexpr MenuItemTemplate export_settings_popup[] = {
    {"Engineering", 40027, 0, mfs_checked, {}},
    {"Scientific", 40028, 0, 0, {}},
};

constexpr MenuItemTemplate export_popup[] = {
    {"Export &Settings", 0, 0, 0, export_settings_popup},
    {"Export Logo", 40034, 0, 0, {}},
    {"To CSV...", 40025, 0, 0, {}},
    {"To Excel...", 40026, 0, 0, {}},
};

constexpr MenuItemTemplate import_export_popup[] = {
    {"Import ", 0, 0, 0, import_popup},
    {"Export", 0, 0, 0, export_popup},
};

constexpr MenuItemTemplate help_popup[] = {
    {"&About...", 40010, 0, 0, {}},
    {"&Support...", 40011, 0, 0, {}},
};

// Harmonics and Flicker are commands on the bar itself, at positions 2 and 3: the main
// window highlights them by position.
constexpr MenuItemTemplate main_bar[] = {
    {"&Configure", 0, 0, 0, configure_popup},
    {"Import / Export", 0, 0, 0, import_export_popup},
    {"&Harmonics", 40009, 0, 0, {}},
    {"&Flicker", 40008, 0, 0, {}},
    {"&Help", 0, mft_rightjustify, 0, help_popup},
};

constexpr MenuTemplate main_menu{101, main_bar};

// Tab and Shift+Tab become commands so the program moves the focus itself.
constexpr AcceleratorTemplate main_accelerators[] = {
    {FVIRTKEY, VK_TAB, 134},
    {FVIRTKEY | FSHIFT, VK_TAB, 135},
};

constexpr AcceleratorTableTemplate accelerator_table{100, main_accelerators};

} // namespace

const MenuTemplate* find_menu_template(int id) {
    return id == main_menu.id ? &main_menu : nullptr;
}

const AcceleratorTableTemplate* find_accelerator_template(int id) {
    return id == accelerator_table.id ? &accelerator_table : nullptr;
}

} // namespace resources
