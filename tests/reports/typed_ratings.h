// Ratings typed on the Equipment page as an engineer may type them, and what every report prints
// for each: two that are no one number, printed as typed, and two that are, printed as numbers.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "wizard/eut_details.h"

namespace typed_ratings {

struct Rating {
    const char* label;  // the report's row, "Rated Voltage"; the immunity reports put "User " first
    char (EutDetails::*field)[EUT_FIELD_SIZE];
    const char* typed;
    const char* printed;
};

inline constexpr Rating kRatings[] = {
    {"Rated Voltage", &EutDetails::rated_voltage, "100-240", "100-240"},
    {"Rated Current", &EutDetails::rated_current, "5x-2", "5x-2"},
    {"Rated Frequency", &EutDetails::rated_frequency, "2,5", "2.500Hz"},
    {"Rated Power", &EutDetails::rated_power, "1.5k", "1.500kW"},
};

inline void type_ratings(EutDetails& details) {
    for (const Rating& r : kRatings) std::strcpy(details.*r.field, r.typed);
}

// The row whose column A reads `label` on `sheet` of a workbook's dump; empty where none does.
inline std::string labelled_row(const std::vector<std::string>& lines, const std::string& sheet,
                                const std::string& label) {
    const std::string head = "cell " + sheet + "!A";
    for (const std::string& l : lines)
        if (l.rfind(head, 0) == 0 && l.find(" s '" + label + "'") != std::string::npos)
            return l.substr(head.size(), l.find(' ', head.size()) - head.size());
    return {};
}

} // namespace typed_ratings
