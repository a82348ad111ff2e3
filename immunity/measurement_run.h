// The record of one measurement run of the flicker simulation or the inrush evaluation window,
// shared by the window, its measurement thread, its reader and its display tick, and the
// pieces of those runs that are the same in both windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "comms/connection_record.h"
#include "platform/winapi.h"

struct MeasurementRun {
    HWND owner = nullptr;
    HWND target = nullptr;     // gets the readings and the end notice
    HANDLE thread = nullptr;   // null before the first Start; readings are ignored while it is
    // Set only before the thread starts; afterwards only cleared (Cancel, the analyser's end of
    // the measurement, the second failed read in a row).
    std::atomic<std::uint8_t> running{0};
    std::atomic<std::uint8_t> read_failed{0};
    // Written by the display tick alone.
    std::atomic<std::int64_t> start_ms{0};
    std::atomic<std::int64_t> elapsed_ms{0};
    std::atomic<std::uint8_t> started{0};
    // Set by the thread as its last act: the window may use the links again.
    std::atomic<bool> thread_done{true};
    // The run ended because the AC source stopped answering.
    std::atomic<bool> source_lost{false};
};

// Back to the state of a fresh run: every field zero. The thread handle is the caller's to
// close first.
void measurement_run_zero(MeasurementRun& run);

// One display tick: nothing while the run is not running; the first running tick stores the
// start, every one renews the elapsed time and writes it into the field.
void measurement_run_display_tick(MeasurementRun& run, HWND elapsed_field);

// An elapsed time as hours, minutes and seconds, two digits each ("01:02:03"); hours go on
// past a day.
std::string measurement_elapsed_text(std::int64_t ms);

// Status words of the analyser's "dav?": data is available, and the measurement has ended.
bool analyser_data_available(int status);
inline constexpr int kAnalyserMeasurementEnded = 0x40;

// Sends "dav?" and reads its status word (0 when the reply holds no number). One exchange, so
// no other thread's reply is taken for it.
int analyser_data_status(ConnectionRecord* link);
