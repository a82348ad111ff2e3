// Feeds arbitrary Sequences.ini files to the custom sequence reader. A sequence it loads must
// hold only rows the Create Sequence dialog would save, and they must make source commands;
// one it refuses must say why and leave the configuration as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "immunity/dips_config.h"
#include "immunity/dips_sequences.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

void read_and_use(const std::string& name) {
    DipsConfig c;
    dips_config_defaults(c, false);
    c.nominal_voltage = 230.0;
    c.frequency = 50.0;
    const DipsConfig before = c;
    std::string refusal;
    switch (sequence_read_into(name, c, refusal)) {
    case SequenceRead::refused:
        check(!refusal.empty() && c.event_count == before.event_count && c.events[0].type == before.events[0].type);
        return;
    case SequenceRead::empty: check(c.event_count == 0); return;
    case SequenceRead::loaded: break;
    }
    check(c.event_count >= 1 && c.event_count <= DIPS_EVENT_ROWS);
    for (int e = 0; e < c.event_count; ++e) {
        const DipsEvent& event = c.events[e];
        check(event.type >= DIPS_DIP && event.type <= DIPS_VARIATION_NEGATIVE);
        check(event.half_cycles_50hz >= 1 && event.half_cycles_60hz >= 1 && event.pause >= 0);
        check(event.start_angle >= 0 && event.start_angle < 180);
        // Phase-to-phase and phase-to-neutral steps of a three-phase test, and a single-phase one.
        for (const double frequency : {50.0, 60.0}) {
            c.frequency = frequency;
            dips_own_length_ms(c, event);
            dips_program_commands(c, event, 0, true);
            dips_program_commands(c, event, 3, true);
            dips_program_commands(c, event, 0, false);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::each_entry("Sequences.ini", data, size, sequences_ini_names, read_and_use);
    return 0;
}
