// Telling that the AC source has gone: failed sends, unanswered checks, replies that do not parse.
#include "comms/source_check.h"

#include <cstring>
#include <optional>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_recovery.h"

namespace {

// Keeps one verdict on the source link: the hung_up flag of g_source_link, which a failed check
// sets and source_lost reads. A check sends one query chosen by the source's model, reads one line
// and tries to parse it; silence and an unreadable reply both mark the link lost. Reporting a loss
// has a fixed order: text, stop attempt, output display, message box.
constexpr int kCheckReplySize = 32;

// The link as the engineer knows it: "LAN 127.0.0.3", "COM3".
std::string link_place(const ConnectionRecord& link) {
    // strnlen stops at the field's size, so an address that fills its array without a closing null
    // is not read past its end.
    if (link.interface == LINK_LAN) return "LAN " + std::string(link.ip_address, strnlen(link.ip_address, kIpAddressSize));
    return std::string(link.com_port, strnlen(link.com_port, kComPortSize));
}

std::string source_name(const ConnectionRecord& link) {
    char model[kIdReplySize] = {};
    try {
        conn_info(model, CONN_INFO_MODEL, &link);
    } catch (...) {
        model[0] = '\0';  // never identified: the source is named by its place alone
    }
    std::string name = device_text_line(model);
    return name.empty() ? "The AC source" : "The AC source " + name;
}

}  // namespace

bool source_send(const char* text) {
    comms_send(text, &g_source_link);
    // The answer comes from the link's flag after the send, not from a result of comms_send.
    return !g_source_link.hung_up;
}

bool source_lost() {
    return g_source_link.hung_up;
}

void source_mark_lost() {
    g_source_link.hung_up = true;
}

int source_read_line(char* buf, int size) {
    return comms_read_line_within(buf, size, &g_source_link, kSourceReplyTimeoutMs);
}

bool source_check() {
    const bool pacific = g_source_link.model == MODEL_PACIFIC_UPC;
    char reply[kCheckReplySize] = {};
    {
        // The inner block ends the exchange once the reply is in the local buffer; parsing needs
        // only that buffer.
        const LinkExchange exchange(&g_source_link);
        if (!source_send(pacific ? ":OUTP?;\n" : "*ESR?;\n")) return false;
        if (source_read_line(reply, kCheckReplySize) <= 0) {
            source_mark_lost();
            return false;
        }
    }
    // Only whether the reply parses counts, not its value: a source reporting its output off is
    // still answering.
    const bool parsed = pacific ? reply_output_on(reply).has_value() : reply_event_status(reply).has_value();
    if (!parsed) source_mark_lost();
    return parsed;
}

std::string source_lost_text(const std::string& consequence) {
    return source_name(g_source_link) + " on " + link_place(g_source_link) + " is no longer answering; " + consequence;
}

void source_lost_message(HWND owner, const std::string& consequence, const char* stop_commands,
                         const std::function<void()>& show_output) {
    // Read before the stop's try, which opens a new connection on the same record.
    const std::string text = source_lost_text(consequence);
    const bool stopped = source_stop_after_loss(stop_commands);
    // The default argument is an empty std::function, which throws when called, hence the test.
    if (show_output) show_output();
    comms_ui().message_box(owner, text + " " + source_stop_outcome_text(stopped), "Connection Failed",
                           MB_ICONWARNING);
}

std::string source_stop_outcome_text(bool stopped) {
    return stopped ? "It answered on a new connection and was told to stop; its output is unknown until Start "
                     "Source sets it up again."
                   : "It did not answer on a new connection and may not have stopped; its output is unknown and may "
                     "still be on.";
}
