// Dialog templates: the program's dialogs as data, for DialogBoxParamA to build.
// Positions and sizes are in dialog units of the template's font, as in a resource script:
// the dialog code converts them to pixels from that font's average character size.
#pragma once

#include <span>

#include "platform/win/types.h"

namespace resources {

struct DialogItemTemplate {
    const char* class_name;  // "Button", "Static", "Edit", "ComboBox", "SysListView32", ...
    const char* text;        // caption or initial text; "" for none
    int id;                  // control id; -1 for a label nothing refers to
    DWORD style;             // complete style, WS_CHILD | WS_VISIBLE included
    DWORD ex_style;
    short x, y, cx, cy;
    int image;               // icon or bitmap resource an SS_ICON / SS_BITMAP static shows; 0 for none
};

struct DialogTemplate {
    int id;
    const char* caption;
    DWORD style;
    DWORD ex_style;
    const char* font_face;
    int point_size;
    short x, y, cx, cy;
    std::span<const DialogItemTemplate> items;
};

// The template with that resource id, or null.
const DialogTemplate* find_dialog_template(int id);

// Every template, for checks over all of them.
std::span<const DialogTemplate* const> dialog_templates();

} // namespace resources
