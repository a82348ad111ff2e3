// The shared user-interface fonts: built once, handed to every control, used by index.
#pragma once

#include "platform/winapi.h"

constexpr int UI_FONT_COUNT = 18;

// Never deleted; a slot stays null when its font could not be made.
extern HFONT g_fonts[UI_FONT_COUNT];

// Builds g_fonts and gives every created control of every table the font its record names.
void ui_create_fonts(HWND main_window);

struct WindowRecord;
// Gives a control just made from a table that takes fonts its font, before anything measures it
// with the default one.
void ui_hand_font_on_creation(const WindowRecord& record);

// Gives the controls of a top-level window made after the fonts the fonts their records name.
void ui_hand_fonts_within(HWND top);

struct WindowRecord;
// The same for the controls of one table made later; nothing before the fonts exist.
void ui_hand_fonts_to_table(const WindowRecord* table, int count);

// Gives font 1 to the control highlight_id and font 0 to the other controls from first_id to last_id.
void ui_set_fonts(int highlight_id, int first_id, int last_id);
