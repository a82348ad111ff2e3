// The configuration pane's page tables: each page's rows, the block field each row edits and
// the list it offers. Shared by the pane's procedure and its page builder.
#pragma once

#include <cstddef>

#include "comms/config_window.h"

struct ConfigInputLayout {
    const char* field;  // the config_block field it edits
    int kind;           // ConfigInputKind
    ConfigListRange list;
    bool decides_rows;  // a change places the page's rows again
};

enum ConfigPageTable {
    PAGE_ACQUISITION = 0,
    PAGE_ADVANCED = 1,
    PAGE_COUPLING = 2,
    PAGE_RANGING = 3,
    PAGE_DATALOG = 4,
    PAGE_APPLICATION = 5,
    PAGE_AUXILIARY = 6,
    PAGE_SYSTEM = 7,
    PAGE_MODE_FIRST = 8,  // the RMS Voltmeter page; the mode pages follow in operating-mode order
    PAGE_RMS = 8,
    PAGE_PHASE_METER = 9,
    PAGE_POWER = 10,
    PAGE_IMPEDANCE = 11,
    PAGE_INTEGRATOR = 12,
    PAGE_HARMONIC = 13,
    PAGE_SCOPE = 14,
    PAGE_TABLE_COUNT = 15,
};

struct ConfigPageLayout {
    int config_page;  // the page number config_page takes
    int title_text;
    int first_label_text;
    int label_count;
    const ConfigInputLayout* inputs;
    int input_count;
    int button;  // the page button highlighted while it shows
};

const ConfigPageLayout& config_page_layout(int table);
// First control id of a page table: an input's id is this + 15 + its row.
inline int config_page_first_id(int table) { return 25000 + 100 * table; }

// Ranging rows, in input order.
enum RangingInput {
    RANGING_VOLTAGE_INPUT,
    RANGING_VOLTAGE_AUTORANGING,
    RANGING_VOLTAGE_MINIMUM,
    RANGING_VOLTAGE_RANGE,
    RANGING_VOLTAGE_SCALE,
    RANGING_ATTENUATOR,
    RANGING_CURRENT_INPUT,
    RANGING_CURRENT_AUTORANGING,
    RANGING_CURRENT_MINIMUM,
    RANGING_CURRENT_RANGE,
    RANGING_CURRENT_SCALE,
    RANGING_SHUNT,
    RANGING_LOCK,
};
