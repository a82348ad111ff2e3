// A verdict's words as every window, report and export shows them.
#pragma once

#include <string>
#include <string_view>

// An invalid test's verdict reads "INVALID - " before its word, so that no reader takes it at
// face value; a valid one is the word alone.
std::string verdict_words(std::string_view word, bool invalid);
