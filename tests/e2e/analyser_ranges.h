// The analyser's current range as the end-to-end tests read it: the range commands the bench's
// analyser was sent, the peak current its range holds, asked over the program's own link, and
// the range's name on the Test Setup page.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "sim/bench.h"
#include "tests/support/wait.h"
#include "wizard/setup_current_ranges.h"

namespace analyser_ranges {

inline std::vector<std::string> current_ranges_sent(const sim::Bench& bench, std::size_t device) {
    std::vector<std::string> ranges;
    for (const std::string& c : bench.commands(device))
        if (c.rfind("RANGE,CH2,", 0) == 0) ranges.push_back(c);
    return ranges;
}

// The range commands once `count` of them have reached the bench, or those there after five
// seconds: a command the program sends last, with no reply to wait for, may still be on its way
// when the program has gone on.
inline std::vector<std::string> current_ranges_arrived(const sim::Bench& bench, std::size_t device,
                                                       std::size_t count) {
    test_wait::until([&] { return current_ranges_sent(bench, device).size() >= count; }, std::chrono::seconds(5));
    return current_ranges_sent(bench, device);
}

// The item the Test Setup page lists for a range of the analyser's own input as the settings store
// it (1..9), on the 30 A shunt's list when low_current is 2.
inline std::string setup_page_range(int current, int low_current) {
    CurrentRangeInputs inputs;
    inputs.low_range = low_current == 2;
    return setup_current_range_list(inputs).items.at(static_cast<std::size_t>(current - 1));
}

// Amperes peak; -1 when the analyser gave no full scales.
inline double current_full_scale() {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("fsd?\n", &g_analyser_link);
    double scales[6] = {};
    const int read = comms_read_values(scales, 6, &g_analyser_link, 0);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return read == 6 ? scales[1] : -1.0;
}

}  // namespace analyser_ranges
