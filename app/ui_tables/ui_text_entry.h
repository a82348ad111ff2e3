// One numbered text of the text table; each room keeps its block of entries in a file of its own.
#pragma once

struct UiTextEntry {
    int number;
    const char* text;
};
