// Text typed into an edit as the keyboard gives it, letter by letter, so the box's own limit
// decides what it takes; setting the window text would pass the limit by.
#pragma once

#include <string_view>

#include "platform/winapi.h"

namespace typing {

// Each letter of a UTF-8 text reaches the edit as a key press with that letter; "\n" is the
// Enter key. The messages the keys queue are handled before it returns.
void type_letters(HWND edit, std::string_view utf8);

} // namespace typing
