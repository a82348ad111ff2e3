// What the windows that drive the AC source alone share (frequency variation, voltage
// fluctuation): the source limit, the entry's reset of the source, the description edits, the
// output indicator's colours, the countdown text and the export of a finished test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/dates.h"
#include "export/export_job.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// The highest nominal voltage the connected source gives on its present output.
double source_window_voltage_limit();

// Empties a drop-down list and fills it with these texts.
void source_window_fill_list(int id, std::initializer_list<const char*> texts);

// At a window's entry: the source reset and told which phases its sequences act on.
void source_window_reset_source(bool three_phase);

// The eight description edits, in the record's order (type, input port, operation mode,
// connections, cables, peripherals, set-up notes, general notes).
void source_window_description_show(const ImmunityDescription& d, const int (&edits)[8]);
void source_window_description_take(ImmunityDescription& d, const int (&edits)[8]);

// WM_CTLCOLORSTATIC: the output indicator red while the output is on, green while off.
LRESULT source_window_static_colour(HWND window, WPARAM wparam, LPARAM lparam, int indicator_id);

// A countdown label: the time left, rounded up to the next whole second.
void source_window_time_left(int id, std::int64_t remaining_ms);

// Line k (from 1) of a sequence the source plays: a step to these volts and hertz held for
// this many half-periods.
std::string source_sequence_line(int k, double volts, double frequency, int half_periods);
// The source's sequence stopped (no reply is read).
void source_sequence_stop();
// The source's event status, after draining what came before for drain_ms; true when it is
// not 0. The runs read it to pace their uploads.
bool source_esr_query(int drain_ms);

// Dialog 197 and the export it chose.
struct SourceWindowExports {
    void (*excel)(HWND, int, TestDate, ExportOptions);
    bool (*save)(const char*);
    void (*pdf)(HWND, const char*, TestDate, ExportOptions);
};
void source_window_export(HWND window, const SourceWindowExports& exports);
