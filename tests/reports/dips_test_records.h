// Event rows and DC dip entries for the dips report tests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "immunity/immunity_records.h"

namespace dips_records {

// Builds event and DC dip rows from plain arguments, returned by value; any field not assigned
// here keeps only its default initialisation.
inline DipsEvent event(int type, double level, int half_cycles_50, int half_cycles_60, int angle, double second = 0.0) {
    DipsEvent e;
    e.type = type;
    e.level = level;
    e.second_level = second;
    e.half_cycles_50hz = half_cycles_50;
    e.half_cycles_60hz = half_cycles_60;
    e.start_angle = angle;
    return e;
}

// Copying through "%s" keeps percent signs in the notes literal, and snprintf cuts text longer
// than the record's buffer; notes must not be null.
inline DcDipRow dc_row(int type, double level, double second, std::uint64_t ms, int result, const char* notes = "") {
    DcDipRow r;
    r.dip_type = type;
    r.dip_level = level;
    r.high_level = second;
    r.duration_ms = ms;
    r.verdict = result;
    std::snprintf(r.notes, sizeof r.notes, "%s", notes);
    return r;
}

} // namespace dips_records
