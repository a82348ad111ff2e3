// The lost source's stop, the unknown output and the whole set-up that ends it.
#include "comms/source_recovery.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_setup.h"

namespace {

// From a loss until Start Source has set the source up again and confirmed it on.
std::atomic<bool> g_needs_setup{false};

constexpr const char* kSetupFailed = "Unable to setup source, restart the source and try again";

}  // namespace

bool source_needs_setup() {
    return g_needs_setup;
}

bool source_ready_for_run() {
    return g_source_output_on && !g_needs_setup;
}

bool source_stop_after_loss(const char* stop_commands) {
    // The old connection may hold half a reply or be dead: only a new one is worth a try.
    comms_open_close(LINK_CLOSE, &g_source_link);
    bool answered = false;
    // Every LAN link shares one time-out: it is given back afterwards.
    const std::uint32_t lan_before = g_lan_timeout_ms.load();
    if (comms_open_close(LINK_OPEN, &g_source_link) == 0) {
        comms_set_timeout(std::min<unsigned>(kSourceStopAnswerMs, lan_before), &g_source_link);
        if (source_send(stop_commands)) answered = source_check();
    }
    if (g_source_link.interface == LINK_LAN) g_lan_timeout_ms = lan_before;
    comms_open_close(LINK_CLOSE, &g_source_link);
    // Until the link is opened again, whoever asks hears that the source was lost.
    source_mark_lost();
    g_source_output_on = false;
    g_source_output_unknown = true;
    g_needs_setup = true;
    return answered;
}

const char* source_output_word(bool capitals) {
    // The indicators hold three letters: an output that may be on is shown as a question.
    if (g_source_output_unknown) return capitals ? "ON?" : "On?";
    if (g_source_output_on) return capitals ? "ON" : "On";
    return capitals ? "OFF" : "Off";
}

bool source_output_may_be_on() {
    return g_source_output_on || g_source_output_unknown;
}

const char* source_idle_status() {
    return g_needs_setup ? "AC Source needs Start Source" : "AC Source Ready";
}

bool source_switch_on(const std::function<bool()>& test_setup, bool leave_open) {
    const bool after_loss = g_needs_setup;
    // A link that was lost, or that outlived a loss, is opened afresh.
    if (after_loss || source_lost()) comms_open_close(LINK_CLOSE, &g_source_link);
    if (after_loss) {
        char error[kSourceErrorTextSize] = {};
        // The wizard's set-up at connection, read back; it opens and closes the link itself.
        if (!source_setup(error)) {
            comms_ui().message_box(nullptr, error[0] ? error : kSetupFailed, "Setup Failed", 0);
            return false;
        }
    }
    // A link that cannot be opened fails the set-up's read-back, which says so.
    if (comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link) != 0) source_mark_lost();
    bool on = false;
    if ((!test_setup || test_setup()) && !source_lost()) {
        source_output_on(true);
        on = g_source_output_on;
    }
    if (!on || !leave_open) comms_open_close(LINK_CLOSE, &g_source_link);
    if (on) g_needs_setup = false;
    return on;
}

bool source_switch_on_at_wizard_supply() {
    if (source_switch_on(source_supply_setup, false)) return true;
    if (g_source_output_on) source_output_off(false);
    return false;
}
