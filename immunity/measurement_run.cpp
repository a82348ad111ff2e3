// The pieces the flicker simulation and inrush evaluation runs share.
#include "immunity/measurement_run.h"

#include <cstdio>
#include <cstdlib>

#include "app/dates.h"
#include "app/timer_services.h"
#include "comms/comms.h"

void measurement_run_zero(MeasurementRun& run) {
    run.owner = nullptr;
    run.target = nullptr;
    run.thread = nullptr;
    run.running = 0;
    run.read_failed = 0;
    run.start_ms = 0;
    run.elapsed_ms = 0;
    run.started = 0;
    // True at rest, unlike the other flags: with no thread started, nothing of this run holds the
    // links.
    run.thread_done = true;
    run.source_lost = false;
}

std::string measurement_elapsed_text(std::int64_t ms) {
    // A negative time counts as zero and the fraction of a second is dropped: 3,723,999 ms gives
    // 3723 s, shown as 01:02:03.
    const long long seconds = ms < 0 ? 0 : ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

void measurement_run_display_tick(MeasurementRun& run, HWND elapsed_field) {
    if (!run.running) return;
    const auto now = static_cast<std::int64_t>(clock_ms());
    // Time counts from the first running tick, so that tick shows 00:00:00.
    if (!run.started) {
        run.start_ms = now;
        run.started = 1;
    }
    run.elapsed_ms = now - run.start_ms;
    const std::string text = measurement_elapsed_text(run.elapsed_ms);
    // A send: the user-interface thread sets the text while this pool thread waits.
    SendMessageA(elapsed_field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}


// One of the three low bits must be set: 0x40 alone holds no data, 0x41 does.
bool analyser_data_available(int status) { return status > 0 && (status & 0x07) != 0; }

int analyser_data_status(ConnectionRecord* link) {
    const LinkExchange exchange(link);
    comms_send("dav?\n", link);
    // Zeroed, so a read that stores nothing leaves an empty text, which atoi turns into 0.
    char reply[32] = {};
    comms_read_line(reply, sizeof reply, link);
    return std::atoi(reply);
}
