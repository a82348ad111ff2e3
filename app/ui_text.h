// The program's text table: every user-visible text, INI key and shared file name by its number.
#pragma once

#include <array>

inline constexpr int UI_TEXT_COUNT = 4000;

// Entry n is a text for every n from 0 to 3999; numbers without a text give the empty text.
extern const std::array<const char*, UI_TEXT_COUNT> g_ui_text;
