// Records of finished DC ripple, voltage fluctuation and frequency variation tests for the report
// tests, and the equipment they ran on.
#pragma once

#include <cstring>

#include "comms/connection_record.h"
#include "immunity/immunity_records.h"
#include "wizard/eut_details.h"

namespace source_records {

// Shared by the voltage fluctuation and frequency variation records. strcpy does not check
// lengths, so a longer text must still fit its field.
inline void describe(ImmunityDescription& d) {
    std::strcpy(d.eut_type, "Charger");
    std::strcpy(d.input_port, "AC mains");
    std::strcpy(d.operation_mode, "n/a");
    std::strcpy(d.connection, "L+N+PE");
    std::strcpy(d.cables, "Shielded");
    std::strcpy(d.peripherals, "None");
    std::strcpy(d.setup_notes, "Bench 4");
    std::strcpy(d.general_notes, "Warm start");
}

inline DcRippleSettings dc_ripple() {
    DcRippleSettings s;
    s.dc_voltage = 1200.0;
    s.ripple_percent = 2.5;
    s.ripple_frequency = 100.0;
    s.class_index = 4;
    // 5,415,000 ms is 5,415 s, or 3,600 + 1,800 + 15, which the report prints as "1 h, 30 m, 15
    // s".
    s.duration_ms = 5415000;
    s.verdict = 2;
    std::strcpy(s.notes, "No reset seen");
    return s;
}

inline VoltageFluctuationSettings vfluct() {
    VoltageFluctuationSettings s;
    s.test_class = 1;
    // Slots 0, 1 and 2 are Un, Un + 10 % and Un - 10 %. Slot 1 is not enabled but gets a level
    // below, so that a test can tell it is left out.
    s.sequence_enabled[0] = 1;
    s.sequence_enabled[2] = 1;
    s.sequence_level[0] = 8.0;
    s.sequence_level[1] = 12.0;
    s.sequence_level[2] = 8.5;
    s.nominal_voltage = 230.0;
    s.frequency = 50.0;
    describe(s.description);
    s.verdict = 3;
    std::strcpy(s.notes, "Display reset");
    return s;
}

inline FrequencyVariationSettings fvar() {
    FrequencyVariationSettings s;
    s.test_class = 1;
    s.transition_s = 10;
    s.upper_limit = 4.0;
    // Stored without a sign; the report prints it as "-6.000%".
    s.lower_limit = 6.0;
    s.nominal_voltage = 115.5;
    s.frequency = 60.0;
    describe(s.description);
    s.verdict = 1;
    std::strcpy(s.notes, "Clock drifted");
    return s;
}

inline void equipment() {
    // Clears the whole record first, so no text from an earlier test remains in a field not set
    // here.
    g_eut_details = {};
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.model, "PSU-9");
    std::strcpy(g_eut_details.serial, "S-1");
    std::strcpy(g_eut_details.impedance_id, "IMP-3");
    std::strcpy(g_eut_details.rated_voltage, "230");
    // The ratings mix numbers and plain text on purpose: "230" and "-5" are printed as numbers
    // with units, "n/a" and "abc" as typed.
    std::strcpy(g_eut_details.rated_current, "n/a");
    std::strcpy(g_eut_details.rated_frequency, "-5");
    std::strcpy(g_eut_details.rated_power, "abc");
    std::strcpy(g_eut_details.operator_name, "Ada");
    std::strcpy(g_eut_details.lab_name, "Lab 2");
    std::strcpy(g_eut_details.location, "Bay 7");
    std::strcpy(g_eut_details.notes, "first\r\nsecond");
    g_source_link = ConnectionRecord{};
    // Four fields parted by commas: maker, model, serial number and firmware version.
    std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,1.20");
}

} // namespace source_records
