// The settling worker's exchanges, the trigger-and-wait routine and the analyser zero.
#include "comms/settling.h"

#include <optional>

#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"

namespace {

constexpr int kTriggerCycles = 3;
constexpr int kDavReplySize = 31;
constexpr unsigned kPollTimeoutMs = 500;
// Written back after the polls as a fixed value; the time-out in force before them is not saved.
constexpr unsigned kNormalTimeoutMs = 5000;
constexpr unsigned kAfterOpenMs = 1000;
constexpr unsigned kAfterTriggerMs = 100;
constexpr unsigned kPollGapMs = 100;
constexpr int kZeroDrainMs = 100;
// "dav?" bits 0 to 2 mark new data.
constexpr int kDataBits = 0x7;
constexpr int kUiTextSourceErrorTitle = 2717;
constexpr int kUiTextSourceErrorText = 2718;

// Does one query and one read on the analyser link, which the caller must have opened. A failed or
// empty read counts as no data, so a silent device uses up the caller's poll limit instead of
// raising an error.
bool dav_reports_data() {
    comms_send("dav?\n", &g_analyser_link);
    char reply[kDavReplySize] = {};
    if (comms_read_line(reply, kDavReplySize, &g_analyser_link) <= 0) return false;
    return dav_reply_reports_data(reply);
}

// A null flag means the caller cannot cancel, so the run counts as going on.
bool still_running(const std::atomic<bool>* running) {
    return !running || running->load();
}

void show_source_error(HWND owner) {
    comms_ui().message_box(owner, g_ui_text[kUiTextSourceErrorText], g_ui_text[kUiTextSourceErrorTitle], 0);
}

}  // namespace

// "5" has bits 0 and 2 set and passes; "8" has bit 3 alone and fails. The sign test matters
// because -1 has all three low bits set.
bool dav_reply_reports_data(const char* reply) {
    const std::optional<int> value = reply_leading_whole_number(reply);
    return value && *value > 0 && (*value & kDataBits) != 0;
}

SyncOutcome settling_output_and_trigger(const std::atomic<bool>* running) {
    // A source that is in use but not connected skips the switch-on, and the trigger still goes
    // ahead.
    if (g_source_settings.using_source && g_source_link.connected && !source_switch_on_at_wizard_supply())
        return SyncOutcome::no_output;
    if (!g_analyser_link.connected) return SyncOutcome::no_analyser;

    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_set_timeout(kPollTimeoutMs, &g_analyser_link);
    device_pause(kAfterOpenMs);

    // Counts across all cycles: 10 empty polls in the first and 15 in the second leave the third
    // to stop at its fifth.
    int polls_without_data = 0;
    bool limit_reached = false;
    for (int cycle = 0; cycle < kTriggerCycles && !limit_reached; ++cycle) {
        comms_send("*trg\n", &g_analyser_link);
        device_pause(kAfterTriggerMs);
        while (true) {
            device_pause(kPollGapMs);
            // The poll comes before the flag test, so after a cancel each remaining cycle still
            // sends its trigger and polls once.
            if (dav_reports_data() || !still_running(running)) break;
            if (++polls_without_data >= kDataPollLimit) {
                limit_reached = true;
                break;
            }
        }
    }
    // Success, cancel and poll limit all pass here, so none leaves the short time-out or an open
    // link behind.
    comms_set_timeout(kNormalTimeoutMs, &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (limit_reached) return SyncOutcome::poll_limit;
    return still_running(running) ? SyncOutcome::data : SyncOutcome::cancelled;
}

// Sends the dialog nothing for no_analyser or cancelled, so no countdown starts then.
SyncOutcome source_settling_run(const SettlingWorkerRecord& record) {
    const SyncOutcome outcome = settling_output_and_trigger(record.running);
    if (outcome == SyncOutcome::no_output) {
        comms_ui().send_command(record.dialog, kCmdSourceNotOn);
    } else if (outcome == SyncOutcome::poll_limit) {
        // The countdown starts all the same: the engineer has been told.
        show_source_error(record.dialog);
        comms_ui().send_command(record.dialog, kCmdAnalyserSynchronised);
    } else if (outcome == SyncOutcome::data && still_running(record.running)) {
        comms_ui().send_command(record.dialog, kCmdAnalyserSynchronised);
    }
    return outcome;
}

// The record is used in place, not copied, so it must outlive the thread.
DWORD WINAPI source_settling_worker(LPVOID record) {
    source_settling_run(*static_cast<const SettlingWorkerRecord*>(record));
    return 0;
}

bool instr_trigger_and_wait(HWND hwnd) {
    const SyncOutcome outcome = settling_output_and_trigger(nullptr);
    if (outcome == SyncOutcome::no_output) return false;
    if (outcome == SyncOutcome::no_analyser) return true;
    // Unlike the worker, this sends no command past the poll limit. With a null flag cancelled
    // cannot occur, so the other branch means data.
    if (outcome == SyncOutcome::poll_limit) show_source_error(hwnd);
    else comms_ui().send_command(hwnd, kCmdAnalyserSynchronised);
    return true;
}

bool instr_zero() {
    comms_ui().wait_cursor(true);
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_drain(&g_analyser_link, kZeroDrainMs);
    comms_send(kDc4Command, &g_analyser_link);
    comms_send("zero\n", &g_analyser_link);
    bool data = false;
    // Each poll follows a 100 ms pause, so failure takes at least 3 seconds.
    for (int poll = 0; poll < kDataPollLimit && !data; ++poll) {
        device_pause(kPollGapMs);
        data = dav_reports_data();
    }
    // The link is closed and the cursor restored before the box can hold up the thread.
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    comms_ui().wait_cursor(false);
    if (!data) show_source_error(nullptr);
    return data;
}
