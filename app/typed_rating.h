// A rating typed on the Equipment page ("230", "1.5k", "100-240"): a number where the whole text
// is one, and the text as typed everywhere else, alike in every report and every reader.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The number a rating stands for, or nullopt where the text is not one number: "N/A", a range
// ("100-240"), a list, words. The rating's unit may follow the number ("230 V").
std::optional<double> rating_number(std::string_view typed, std::string_view unit);

// The rating as the reports print it: a number with three decimals, its SI prefix and the unit
// ("1.500kW"), anything else as typed. A number leaves the stream in the fixed notation and
// precision a typed quantity leaves it in.
std::ostream& write_rating(std::ostream& os, const std::string& typed, const char* unit);

// The same in a fresh classic-locale stream, for a cell or a box of its own.
std::string rating_text(const std::string& typed, const char* unit);
