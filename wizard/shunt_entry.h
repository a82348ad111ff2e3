// The checks of one phase's shunt scale and value as typed into the Shunt dialog.
#pragma once

struct ShuntEntry {
    double scale = 0.0;         // parsed even when a check fails: the dialog stores both
    double value = 0.0;
    const char* failure = nullptr; // the message of the first failed check, null when both pass
};

// Each text is read up to 126 characters. A scale must be above 0; a value of 0 passes.
ShuntEntry shunt_entry_check(const char* scale_text, const char* value_text);
