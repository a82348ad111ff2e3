// A number typed with its field's unit: one table of cases that every immunity window's voltage
// and percent fields are tested with, so the windows read a unit alike.
#pragma once

namespace typed_units {

struct UnitCase {
    const char* typed;
    bool accepted;  // read as `value`; otherwise refused with the field's range message
    double value;
};

// A nominal or DC voltage field; 24 V is within every window's range.
inline constexpr UnitCase kVoltageCases[] = {
    {"24", true, 24.0},    {"24V", true, 24.0},     {"24 V", true, 24.0}, {" 24 v ", true, 24.0},
    {"24 A", false, 0.0},  {"24 VV", false, 0.0},   {"V", false, 0.0},    {"24 %", false, 0.0},
};

// A percent field; 12 % is within every window's range.
inline constexpr UnitCase kPercentCases[] = {
    {"12", true, 12.0}, {"12%", true, 12.0}, {"12 %", true, 12.0}, {"12 V", false, 0.0}, {"%", false, 0.0},
};

}  // namespace typed_units
