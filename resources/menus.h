// Menu and accelerator resources as data, for LoadMenuA and LoadAcceleratorsA to build from.
#pragma once

#include <span>

#include "platform/win/types.h"

namespace resources {

// One item of an extended menu: a command, a separator or a popup with its own items.
struct MenuItemTemplate {
    const char* text;  // with '&' before the mnemonic; null for a separator
    UINT id;           // command id; 0 for a popup or a separator
    DWORD type;        // MFT_ bits, e.g. right-justified
    DWORD state;       // MFS_ bits, e.g. checked
    std::span<const MenuItemTemplate> popup;  // empty for a command
};

struct MenuTemplate {
    int id;
    std::span<const MenuItemTemplate> bar;
};

// One accelerator, laid out as ACCEL: fVirt flags, key (virtual key with FVIRTKEY), command.
struct AcceleratorTemplate {
    BYTE flags;
    WORD key;
    WORD command;
};

struct AcceleratorTableTemplate {
    int id;
    std::span<const AcceleratorTemplate> entries;
};

// The resource of that id, or null.
const MenuTemplate* find_menu_template(int id);
const AcceleratorTableTemplate* find_accelerator_template(int id);

} // namespace resources
