// The items of a peak current range list and its default, for the Test Setup page's flicker
// and harmonics lists and the inrush window's range dialog.
#pragma once

#include <string>
#include <vector>

struct CurrentRangeInputs {
    int meas_kind = 1;                   // g_current_meas_kind
    bool low_range = false;              // the 30 A rms shunt of the analyser
    int step_flags = 0;                  // three-phase bit: phase-1 shunt globals, larger internal default
    int test_kind = 0;                   // a three-phase kind aims at 300 A, any other at 100 A
    const char* shunt_value_text = "";   // the value box, read on single-phase tests
    const char* scale_text = "";         // the scale box, read on single-phase tests
};

struct CurrentRangeList {
    std::vector<std::string> items;
    int default_index = 0;
    std::string default_text;            // "A default current range of %spk will be selected"
};

CurrentRangeList setup_current_range_list(const CurrentRangeInputs& inputs);
