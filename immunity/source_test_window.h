// What the windows that drive the AC source alone share (frequency variation, voltage
// fluctuation): the source limit, the entry's reset of the source, the description edits, the
// output indicator's colours, the countdown text and the export of a finished test; and what
// every window that runs a test on the source shares: the check that it is still there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/dates.h"
#include "export/export_job.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// The highest nominal voltage the connected source gives on its present output.
double source_window_voltage_limit();

// A typed number field with its unit ("V", "%", "s"): its number, with or without the unit, or
// NaN when it holds none (letters, nothing), which fails every range check, so the field's own
// range message refuses it.
double source_window_number(int id, const char* unit);

// The supply frequencies the windows' lists offer, 50 Hz and 60 Hz: a test loaded with another
// is put back to 50 Hz, as the list could not show it (and a tiny one gives ramps without end).
bool source_window_frequency_offered(double hz);

// What the frequency variation and voltage fluctuation records share, checked for a file as their
// set-up pages check it: the class within the list (0 to last_class), a verdict, a frequency the
// list offers and the nominal voltage within the source's limit. The refusal naming the value.
std::optional<std::string> source_window_record_refusal(int test_class, int last_class, int verdict, double frequency,
                                                        double volts);

// Empties a drop-down list and fills it with these texts.
void source_window_fill_list(int id, std::initializer_list<const char*> texts);

// At a window's entry: the source reset and told which phases its sequences act on.
void source_window_reset_source(bool three_phase);
// The phases the source's sequences act on: one, or all three for a three-phase test; the link
// is held by the caller. False when the command did not go out.
bool source_window_select_phases(bool three_phase);

// The eight description edits, in the record's order (type, input port, operation mode,
// connections, cables, peripherals, set-up notes, general notes), each held to its field.
void source_window_description_show(const ImmunityDescription& d, const int (&edits)[8]);
void source_window_description_take(ImmunityDescription& d, const int (&edits)[8]);

// The notes the window keeps of its result, held to what the record stores of them.
inline constexpr int SOURCE_WINDOW_NOTES_MAX = static_cast<int>(IMMUNITY_NOTES_SIZE) - 1;
void source_window_limit_notes(int id);

// WM_CTLCOLORSTATIC: the output indicator red while the output is on, green while off.
LRESULT source_window_static_colour(HWND window, WPARAM wparam, LPARAM lparam, int indicator_id);
// The output indicator's text, "ON" or "OFF": the output as last confirmed, whatever a run's
// state, so a run that lost its source never shows an output off that may be on.
void source_window_show_output(int indicator_id);

// A countdown label: the time left, rounded up to the next whole second.
void source_window_time_left(int id, std::int64_t remaining_ms);

// Line k (from 1) of a sequence the source plays: a step to these volts and hertz held for
// this many half-periods.
std::string source_sequence_line(int k, double volts, double frequency, int half_periods);
// The source's sequence stopped (no reply is read); false when the command did not go out.
bool source_sequence_stop();
// The source's event status, after draining what came before for drain_ms. The runs read it to
// pace their uploads, so its value does not matter: false when no status came within the link's
// time-out or the reply was none (the link is then lost).
bool source_esr_query(int drain_ms);

// ---- A source that is gone

// Commands a window posts itself: the periodic check of its source during a run, and the
// message that its run found the source gone.
inline constexpr int SOURCE_CMD_CHECK = 1074;
inline constexpr int SOURCE_CMD_LOST = 1075;

// The periodic entry that posts SOURCE_CMD_CHECK to a window every kSourceCheckIntervalMs while
// its run goes on. A check may still arrive once after stop(): the window acts on it only while
// its run goes on.
class SourceWatch {
public:
    void start(HWND window);
    void stop();

private:
    std::int32_t entry_ = 0;
};

// One check that the source still answers; a window that keeps the link closed between uses has
// it opened for the check and closed again. False when the source is lost.
bool source_window_check(bool link_held);

// The run found its source gone: the message naming it follows once the handler that found it
// (maybe a timer's synchronous notification) has returned. `consequence` is a text literal.
void source_window_post_lost(HWND window, const char* consequence);
// SOURCE_CMD_LOST: the message.
void source_window_show_lost(HWND window, LPARAM consequence);

// Dialog 197 and the export it chose.
struct SourceWindowExports {
    void (*excel)(HWND, int, TestDate, ExportOptions);
    bool (*save)(const char*);
    void (*pdf)(HWND, const char*, TestDate, ExportOptions);
};
void source_window_export(HWND window, const SourceWindowExports& exports);
