// The analyser's replies during its set-up, and how long a set-up waits for a silent analyser.
#include "testrun/setup_replies.h"

#include <cstdlib>
#include <cstring>

#include "comms/comms.h"

namespace {

constexpr int ESR_COMMAND_ERROR = 0x20;
constexpr int ESR_REPLY_SIZE = 128;

} // namespace

bool setup_query(const char* query, char* buf, int size) {
    std::memset(buf, 0, static_cast<std::size_t>(size));
    if (setup_analyser_gone()) return false;
    const LinkExchange exchange(&g_analyser_link);
    comms_send(query, &g_analyser_link);
    comms_read_line(buf, size, &g_analyser_link);
    return !g_analyser_link.reply_missed;
}

bool setup_esr_ok() {
    char reply[ESR_REPLY_SIZE];
    if (!setup_query("*esr?\n", reply, sizeof reply) || reply[0] == '\0') return false;
    return (std::atoi(reply) & ESR_COMMAND_ERROR) == 0;
}

bool setup_analyser_gone() {
    return g_analyser_link.hung_up || comms_silent_ms(&g_analyser_link) >= SETUP_SILENCE_BOUND_MS;
}

bool setup_stopped_for_silence(const SettingUpTask* task) {
    if (task->status->load() == -1 || !setup_analyser_gone()) return false;
    comms_log_write("*****     Analyser stopped answering during its set-up     *****\n");
    setting_up_analyser_silent(task);
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_ENDED, 0);
    return true;
}
