// Finished harmonics and interharmonics immunity tests for the report tests, made from the class
// presets as the test window makes them, and the level texts a reader expects, worked out here
// with printf so that the report's own text code is not its own judge.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"

namespace ih_records {

// A test of `test_class` at `frequency` whose stage verdicts are given in stage order; a verdict
// of -1 marks a stage the sequence made unnecessary.
inline ImmunitySettings finished(int test_class, double frequency, const int (&verdicts)[4]) {
    ih_settings_defaults();
    ImmunitySettings s = g_immunity_settings;
    s.frequency = frequency;
    s.test_class = test_class;
    ih_apply_class_preset(s, test_class, frequency == 60.0);
    std::strcpy(s.description.eut_type, "Power supply");
    std::strcpy(s.description.setup_notes, "Bench 2\r\nmains filter fitted");
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        ImmunityStage& st = ih_stage(s, i);
        st.enabled = 1;
        st.verdict = verdicts[i];
    }
    return s;
}

inline std::string fixed2(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

inline std::string level(double percent, double un) {
    if (percent == -1.0) return "N/A";
    return fixed2(percent / 100 * un) + "V (" + fixed2(percent) + "%)";
}

inline std::string range(double from, double to) { return fixed2(from) + "Hz to " + fixed2(to) + "Hz"; }

// The Meister level over a range: the constant divided by each end's own frequency.
inline std::string falling(double constant, double from, double to, double un) {
    if (constant == -1.0) return "N/A";
    return fixed2(constant / from / 100 * un) + "V to " + fixed2(constant / to / 100 * un) + "V (" + fixed2(constant) +
           "/f%)";
}

} // namespace ih_records
