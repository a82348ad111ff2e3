// Identification of analysers and sources: the identification exchange, model codes, firmware
// minimums, options, calibration text and phase count, and the stored identification's items.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "comms/comms_ui.h"

// Opens a link, asks the device who it is, and turns the answer into a model code and further
// fields of the ConnectionRecord before closing the link again. The three public identify
// functions share one routine, identify, and differ by a Routine value that picks the command, the
// admitted prefixes and the follow-up queries. The reply is stored in id_reply first, because
// conn_info, which the follow-up steps and later callers use, cuts its items out of that stored
// text. The remaining functions format replies, versions and date codes as text.
const char* const g_analyser_prefixes[] = {"ORVANTA,LMQ55", ""};
const char* const g_source_prefixes[] = {"ORVANTA,TQA06", "ORVANTA,TQA02", "ORVANTA,TQA03", "ORVANTA,TQA18",
                                         "ORVANTA,TQA30", "ORVANTA,TQA67", "ORVANTA,TQA100", ""};

namespace {

constexpr int kIdentifyTries = 5;
constexpr unsigned kIdentifyTimeoutMs = 500;
constexpr unsigned kQueryTimeoutMs = 5000;
constexpr int kQueryReplySize = 128;
// One less than kDateCodeMax because the mark takes a place: 1 + 125 and 126 both give at most 126
// characters in cal_text.
constexpr std::size_t kCalReplyMax = 125;
constexpr std::size_t kDateCodeMax = 126;
constexpr char kCalTextMark = '\x01';
constexpr int kAutoDetectBaud = 19200;
// Keeps bits 1 and 2, so an option word read from the device is 0, 2, 4 or 6; a reported 5 becomes
// 4.
constexpr int kOptionWordMask = 6;
// Lies outside the values 1 to 4 that option_name tells apart, so it reads as "Standard" there.
constexpr int kPartNumberOption = 99;

struct FirmwareMinimum {
    int major;
    int minor;
};
// Major and minor are compared as whole numbers, not as decimals: 2_70 is older than 2_165.
constexpr FirmwareMinimum kAnalyserFirmware = {2, 165};
constexpr FirmwareMinimum kSourceFirmware = {1, 32};

struct ModelRule {
    const char* model_field_prefix;
    InstrumentModel model;
};
constexpr ModelRule kAnalyserRules[] = {{"LMQ5511-F2", MODEL_LMQ55}, {"LMQ55", MODEL_LMQ55}};
constexpr ModelRule kSourceRules[] = {
    {"TQA06", MODEL_TQA_SINGLE_PHASE}, {"TQA03", MODEL_TQA_SINGLE_PHASE}, {"TQA02", MODEL_TQA_SINGLE_PHASE},
    {"TQA18", MODEL_TQA_THREE_PHASE},  {"TQA30", MODEL_TQA_THREE_PHASE},  {"TQA67", MODEL_TQA_THREE_PHASE},
    {"TQA100", MODEL_TQA100},          {"UPC", MODEL_PACIFIC_UPC},
};
constexpr char kF2Prefix[] = "LMQ5511-F2";
constexpr char kF2Suffix[] = "-F2";
constexpr char kDranselSuffix[] = " Dransel";

// ---- fields of an identification reply ----

// A stored reply may still carry a line end (files written before replies lost theirs).
std::string bounded_reply(const ConnectionRecord* conn) {
    // strnlen keeps the read inside id_reply even if the array has no terminator.
    return device_text_line(std::string_view(conn->id_reply, strnlen(conn->id_reply, kIdReplySize)));
}

// Field number index (0 first), running to the next comma or the end.
std::string reply_field(const std::string& reply, int index) {
    // For "ORVANTA,TQA18,123" and index 1, start moves to 8 and the next comma is at 13, giving
    // "TQA18". A field that is not there comes back empty, the same as a blank one.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        std::size_t comma = reply.find(',', start);
        if (comma == std::string::npos) return std::string();
        start = comma + 1;
    }
    std::size_t end = reply.find(',', start);
    return reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Unlike reply_field(reply, 3), this keeps later commas: "A,B,C,1_40,x" gives "1_40,x".
std::string after_third_comma(const std::string& reply) {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = reply.find(',', at);
        if (at == std::string::npos) return std::string();
        ++at;
    }
    return reply.substr(at);
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool starts_with_ignoring_case(const std::string& text, const char* prefix) {
    std::size_t length = std::strlen(prefix);
    if (text.size() < length) return false;
    // The casts to unsigned char are needed because toupper is undefined for negative values,
    // which a plain char from the line may hold.
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool equals_ignoring_case(const std::string& text, const char* other) {
    return text.size() == std::strlen(other) && starts_with_ignoring_case(text, other);
}

bool admitted_by(const std::string& reply, const char* const* prefixes) {
    // The walk stops at an empty entry, so each prefix table must end with one.
    for (const char* const* p = prefixes; **p; ++p)
        if (starts_with_ignoring_case(reply, *p)) return true;
    // UPC sources are recognised by their model field, whatever maker's name comes first. The test
    // compares the table's address, so it holds for g_source_prefixes itself and not for a copy of
    // it.
    return prefixes == g_source_prefixes && starts_with(reply_field(reply, 1), "UPC");
}

template <std::size_t N>
InstrumentModel model_by(const std::string& model_field, const ModelRule (&rules)[N]) {
    // The first matching rule wins, so a longer prefix has to stand before a shorter one that it
    // begins with.
    for (const auto& rule : rules)
        if (starts_with(model_field, rule.model_field_prefix)) return rule.model;
    return MODEL_NONE;
}

// Cuts text that is too long and terminates the result; size must be at least 1, since size - 1
// would wrap at 0. A size of 2 copies a single character, which conn_info uses for its digits.
void copy_text(char* out, std::size_t size, const std::string& text) {
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The model field without its "-F2" or " Dransel" suffix, when the reply names one.
std::string model_field_without_suffix(const std::string& reply) {
    std::string model = reply_field(reply, 1);
    for (const char* suffix : {kF2Suffix, kDranselSuffix}) {
        if (reply.find(suffix) == std::string::npos) continue;
        std::size_t at = model.find(suffix);
        if (at != std::string::npos) model.erase(at);
        break;
    }
    return model;
}

const char* option_name(int option_word) {
    if (option_word == 1 || option_word == 2) return "Low Current";
    if (option_word == 3 || option_word == 4) return "High Current";
    return "Standard";
}

const char* option_short_name(int option_word) {
    if (option_word == 1 || option_word == 2) return "LC";
    if (option_word == 3 || option_word == 4) return "HC";
    return "STD";
}

// Stops at the first non-digit, so "32b" gives 32 and text without a leading digit gives 0. The
// limit of six digits keeps the value at 999999 or less, well inside an int.
int leading_digits_value(const std::string& part) {
    int value = 0;
    for (std::size_t i = 0; i < part.size() && i < 6 && std::isdigit(static_cast<unsigned char>(part[i])); ++i)
        value = value * 10 + (part[i] - '0');
    return value;
}

// ---- the identification exchange ----

enum class Routine { Analyser, ConnectAnalyser, ConnectSource, Source };

// What sets one routine's exchange apart from another's. reply_max does not count the terminator,
// so ask_identification allocates and passes one more.
struct RoutineStyle {
    const char* command;
    int reply_max;
    const char* const* prefixes;
    bool log_settings_and_connected;
    bool log_close;
    bool analyser;
};

RoutineStyle style_of(Routine routine) {
    switch (routine) {
    case Routine::Analyser: return {"*IDN?\n", 255, g_analyser_prefixes, true, true, true};
    case Routine::ConnectAnalyser: return {"*IDN?\n", 127, g_analyser_prefixes, false, true, true};
    case Routine::ConnectSource: return {"*IDN?\n", 127, g_source_prefixes, false, true, false};
    case Routine::Source: break;
    }
    return {"*IDN?;\n", 127, g_source_prefixes, true, false, false};
}

// The Analyser routine consults only the analyser rules and Source only the source rules; the two
// Connect routines try the analyser rules first and then the source rules.
InstrumentModel model_for(Routine routine, const std::string& model_field) {
    InstrumentModel model = MODEL_NONE;
    if (routine != Routine::Source) model = model_by(model_field, kAnalyserRules);
    if (model == MODEL_NONE && routine != Routine::Analyser) model = model_by(model_field, kSourceRules);
    return model;
}

char interface_letter(LinkInterface link) {
    return link == LINK_USB ? 'U' : link == LINK_LAN ? 'L' : 'S';
}

void log_settings(const ConnectionRecord* conn) {
    comms_log_write("***\tCONNECTING\t***\n");
    bool lan = conn->interface == LINK_LAN;
    char address[kIpAddressSize];
    copy_text(address, sizeof address,
              lan ? std::string(conn->ip_address, strnlen(conn->ip_address, kIpAddressSize))
                  : std::string(conn->com_port, strnlen(conn->com_port, kComPortSize)));
    char line[160];
    std::snprintf(line, sizeof line, "***\tCONNECTING\t***\n***\tSETTINGS: IF:%c  ADD:%s  BAUD:%d\t***\n",
                  interface_letter(conn->interface), address, lan ? 0 : conn->baud_rate);
    // A LAN link has no baud rate, so its line shows BAUD:0.
    comms_log_write(line);
}

// A serial reader leaves a bare line feed on a reply: an empty calibration line must read empty.
std::string query(ConnectionRecord* conn, const char* command) {
    char reply[kQueryReplySize];
    // Lives to the end of the function, so one exchange spans both the command and its reply.
    const LinkExchange exchange(conn);
    comms_send(command, conn);
    comms_read_line(reply, sizeof reply, conn);
    return device_text_line(std::string_view(reply, strnlen(reply, sizeof reply)));
}

// The device's identification reply admitted by the table, or empty after five tries. A slow
// device's answer to a try that timed out is never read as the reply to a later query: the link
// resynchronises before the next command.
std::string ask_identification(ConnectionRecord* conn, const RoutineStyle& style) {
    std::string buffer(static_cast<std::size_t>(style.reply_max) + 1, '\0');
    for (int attempt = 0; attempt < kIdentifyTries; ++attempt) {
        const LinkExchange exchange(conn);
        comms_send(style.command, conn);
        comms_read_line(buffer.data(), style.reply_max + 1, conn);
        std::string reply = device_text_line(buffer.c_str());
        // An empty reply or one the table does not admit uses up a try, and the command is sent
        // again under a new LinkExchange.
        if (!reply.empty() && admitted_by(reply, style.prefixes)) return reply;
        if (conn->hung_up) break;  // a closed link never answers another try
    }
    return std::string();
}

// Only shows a message and leaves the outcome of the identification alone. With no stored reply or
// no separator in the version, both numbers stay 0, which is below either minimum, so the dialog
// appears with "0_0". An analyser reporting "2.70" is shown as "2_70", since 70 is less than 165.
void check_firmware(HWND owner, const ConnectionRecord* conn, bool analyser) {
    int major = 0, minor = 0;
    char version[kIdReplySize] = {};
    try {
        conn_info(version, CONN_INFO_FIRMWARE, conn);
        parse_version(version, &major, &minor);
    } catch (const NoConStrException&) {
    }
    std::string text = std::to_string(major) + "_" + std::to_string(minor);
    FirmwareMinimum minimum = analyser ? kAnalyserFirmware : kSourceFirmware;
    if (major < minimum.major || (major == minimum.major && minor < minimum.minor))
        comms_ui().firmware_dialog(owner, analyser, text);
}

void read_option_word(ConnectionRecord* conn) {
    std::string reply = query(conn, "version?\n");
    std::size_t comma = reply.find(',');
    // Takes the number after the first comma: "x,7" gives 7 & 6 = 6. A reply without a comma, or
    // without a number after it, gives 0.
    conn->option_word = comma == std::string::npos ? 0 : (std::atoi(reply.c_str() + comma + 1) & kOptionWordMask);
}

// Asks for "calver?" first and falls back to "calstr?" when that reads empty. The leading mark
// byte tells a reader of cal_text which of the two it holds. An empty fallback reply still
// overwrites the text of an earlier device.
void read_calibration(ConnectionRecord* conn) {
    std::string version = query(conn, "calver?\n");
    if (!version.empty()) {
        copy_text(conn->cal_text, kCalTextSize, std::string(1, kCalTextMark) + version.substr(0, kCalReplyMax));
        return;
    }
    copy_text(conn->cal_text, kCalTextSize, query(conn, "calstr?\n").substr(0, kDateCodeMax));
}

// Needs id_reply and model to be set already, as conn_info throws on an empty reply and yields no
// digit for other model codes, which counts as 0. For a code it accepts, "LMQ5531" gives 3, while
// "LMQ5511-F2" gives 1 and the F2 prefix adds one, making 2.
void read_phase_count(ConnectionRecord* conn) {
    char digit[kIdReplySize] = {};
    conn_info(digit, CONN_INFO_PHASE_DIGIT, conn);
    conn->phase_count = std::atoi(digit) + (starts_with(reply_field(bounded_reply(conn), 1), kF2Prefix) ? 1 : 0);
}

void test_part_number(ConnectionRecord* conn) {
    char serial[kIdReplySize] = {};
    conn_info(serial, CONN_INFO_SERIAL, conn);
    if (equals_ignoring_case(serial, "63W-48270") || equals_ignoring_case(serial, "63W-48269"))
        conn->option_word = kPartNumberOption;
}

// False (with the message) when the analyser has fewer phases than the selected test needs.
bool phases_suffice(HWND owner, const ConnectionRecord* conn) {
    int needed = comms_ui().phases_needed();
    if (conn->phase_count >= needed) return true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "You cannot connect to a %d phase instrument to perform a %d phase test.\n\r\n\rPlease select an "
                  "appropriate instrument for the test you are trying to perform",
                  conn->phase_count, needed);
    comms_ui().message_box(owner, text, "Instrument incompatable with test", 0);
    return false;
}

// Steps 8 to 10 for an identified device, in each routine's order.
bool after_identification(Routine routine, HWND hwnd, ConnectionRecord* conn) {
    bool pacific = conn->model == MODEL_PACIFIC_UPC;
    switch (routine) {
    case Routine::Analyser:
        check_firmware(hwnd, conn, true);
        comms_ui().wait_cursor(true);
        read_option_word(conn);
        read_calibration(conn);
        read_phase_count(conn);
        // The wait cursor ends before the phase check, which may open a message box.
        comms_ui().wait_cursor(false);
        return phases_suffice(hwnd, conn);
    case Routine::ConnectAnalyser: {
        check_firmware(hwnd, conn, true);
        comms_ui().wait_cursor(true);
        test_part_number(conn);
        read_option_word(conn);
        read_phase_count(conn);
        // The verdict is kept while the calibration text is read, so the record is filled in even
        // for an analyser that is then refused.
        bool enough = phases_suffice(hwnd, conn);
        read_calibration(conn);
        comms_ui().wait_cursor(false);
        return enough;
    }
    case Routine::ConnectSource:
        return true;
    case Routine::Source:
        // A UPC source skips both the firmware minimum and the part number test.
        if (!pacific) {
            check_firmware(hwnd, conn, false);
            test_part_number(conn);
        }
        return true;
    }
    return true;
}

// A device that closed the link while it was being read is not connected, whatever it
// answered before: its fields would be empty or stale.
void forget_lost_device(ConnectionRecord* conn, bool& result) {
    comms_log_write("***\tCONNECTION LOST\t***\n");
    result = false;
    conn->model = MODEL_NONE;
    std::memset(conn->id_reply, 0, kIdReplySize);
}

// Returns true only for a device that was identified, passed its routine's follow-up steps and
// still had its link open afterwards. Past the LINK_NONE check there is no early return, so
// LINK_CLOSE is reached on each path, even when opening failed.
bool identify(Routine routine, HWND hwnd, ConnectionRecord* conn, bool show_result) {
    RoutineStyle style = style_of(routine);
    if (conn->interface == LINK_NONE) return false;
    if (style.log_settings_and_connected) log_settings(conn);
    HWND box_owner = routine == Routine::Source ? hwnd : comms_ui().main_window();
    bool result = false;
    if (comms_open_close(LINK_OPEN, conn) != 0) {
        bool lan = conn->interface == LINK_LAN;
        std::string address = lan ? std::string(conn->ip_address, strnlen(conn->ip_address, kIpAddressSize))
                                  : std::string(conn->com_port, strnlen(conn->com_port, kComPortSize));
        comms_ui().message_box(box_owner, (lan ? "Unable to connect to IP: " : "Unable to connect to port: ") + address,
                               "Test Connect", 0);
    } else {
        if (style.log_settings_and_connected) comms_log_write("***\tCONNECTED\t***\n");
        comms_send(kDc4Command, conn);
        // Short while the device may be silent or of the wrong kind; the longer query timeout
        // replaces it once a reply with fields has come in.
        comms_set_timeout(kIdentifyTimeoutMs, conn);
        // A new attempt starts from a clear result: a model left from an earlier
        // identification never names this device nor makes this attempt succeed.
        conn->model = MODEL_NONE;
        std::string reply = ask_identification(conn, style);
        // Only a reply with fields names a model.
        bool modelled = !reply.empty() && reply.find(',') != std::string::npos;
        if (modelled) {
            comms_set_timeout(kQueryTimeoutMs, conn);
            conn->model = model_for(routine, reply_field(reply, 1));
        }
        if (modelled && conn->model != MODEL_NONE) {
            result = true;
            // Must come before after_identification: conn_info reads id_reply and throws
            // NoConStrException while it is empty, and of the steps there only check_firmware
            // catches that.
            copy_text(conn->id_reply, kIdReplySize, reply);
            char line[kIdReplySize + 64];
            std::snprintf(line, sizeof line, "***\tIDENTIFIED: %s (%d)\t***\n", conn->id_reply, conn->model);
            comms_log_write(line);
            result = after_identification(routine, hwnd, conn);
            // Checked after the last query, so a link lost at any point of the follow-up reading
            // discards the device.
            if (conn->hung_up) forget_lost_device(conn, result);
        } else if (conn->model == MODEL_NONE) {
            comms_log_write("***\tUNIDENTIFIED INSTRUMENT\t***\n");
            if (routine != Routine::Source)
                comms_ui().message_box(hwnd,
                                       routine == Routine::ConnectSource
                                           ? "Incompatable model\nCaldrix works with the TQA series"
                                           : "Incompatable model\nCaldrix works with the LMQ55 series",
                                       "Incompatable Model", 0);
        }
        if (show_result) {
            // Three outcomes: success; a model that was recognised but refused, as for an analyser
            // with too few phases; and no model, which covers an unknown device as well as a lost
            // link.
            std::string text = result                         ? "Connection Successful\n" + bounded_reply(conn)
                               : conn->model != MODEL_NONE ? std::string("Incompatible Instrument\n")
                                                           : std::string("No Connection has been established\n");
            comms_ui().message_box(hwnd, text, "Test Connect", 0);
        }
    }
    if (style.log_close) comms_log_write("***\tCLOSE CONNECTION\t***\n");
    comms_open_close(LINK_CLOSE, conn);
    return result;
}

} // namespace

bool analyser_identify(HWND hwnd, ConnectionRecord* conn, bool show_result) {
    std::string address;
    int selection = comms_ui().auto_detect_selection(address);
    if (selection == 0) {
        comms_ui().message_box(hwnd, "No Devices Selected", "Caldrix", 0);
        return false;
    }
    // A selection of 1 overwrites the record's interface and address with the detected ones.
    // Values other than 0 and 1 leave the record as the caller filled it.
    if (selection == 1) {
        // "COM3" is taken as a USB port at 19200 baud; an address without "COM" in it is taken as
        // a LAN address.
        if (address.find("COM") != std::string::npos) {
            conn->interface = LINK_USB;
            conn->baud_rate = kAutoDetectBaud;
            copy_text(conn->com_port, kComPortSize, address);
        } else {
            conn->interface = LINK_LAN;
            copy_text(conn->ip_address, kIpAddressSize, address);
        }
    }
    return identify(Routine::Analyser, hwnd, conn, show_result);
}

bool instrument_identify(HWND hwnd, ConnectionRecord* conn, bool show_result, bool source_mode) {
    return identify(source_mode ? Routine::ConnectSource : Routine::ConnectAnalyser, hwnd, conn, show_result);
}

bool source_identify(HWND hwnd, ConnectionRecord* conn, bool show_result) {
    return identify(Routine::Source, hwnd, conn, show_result);
}

std::string firmware_old_text(bool analyser, const std::string& version) {
    // The same constants that check_firmware compares with, so the version asked for is the one
    // that would pass.
    FirmwareMinimum minimum = analyser ? kAnalyserFirmware : kSourceFirmware;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The Instrument currently in use has firmware version %s\nPlease upgrade to version %d_%d or newer "
                  "to ensure compatability",
                  version.c_str(), minimum.major, minimum.minor);
    return text;
}

// Breaks at the end are dropped and those inside become spaces, one for each character:
// "a\r\nb\r\n" gives "a", two spaces, "b". A line of breaks alone becomes empty, which
// read_calibration and ask_identification rely on to spot a missing answer.
std::string device_text_line(std::string_view text) {
    auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    while (!text.empty() && is_break(text.back())) text.remove_suffix(1);
    std::string line(text);
    std::replace_if(line.begin(), line.end(), is_break, ' ');
    return line;
}

std::string link_caption_part(const ConnectionRecord& link) {
    std::string part = "     ";
    part += link.interface == LINK_LAN ? "LAN" : link.interface == LINK_USB ? "USB" : "SER";
    // The caption starts at the first comma and keeps it, so the maker's name is left out:
    // "ORVANTA,LMQ5531,7" on USB gives "USB,LMQ5531,7" after the spaces.
    const char* comma = static_cast<const char*>(std::memchr(link.id_reply, ',', strnlen(link.id_reply, kIdReplySize)));
    part += comma ? device_text_line(std::string_view(comma, strnlen(comma, kIdReplySize - (comma - link.id_reply))))
                  : ",Unknown Connection";
    return part;
}

// Writes one item of the stored identification to out, which needs at least 4 bytes for the
// clearing below, and kIdReplySize, kIpAddressSize or kComPortSize bytes for the items copied with
// those limits. An item that does not apply, or an unknown one, leaves an empty string.
void conn_info(char* out, int item, const ConnectionRecord* conn) {
    if (!out) throw std::exception();
    // Done before the check that may throw, so a caller that catches the exception finds an empty
    // string.
    std::memset(out, 0, 4);
    if (conn->id_reply[0] == '\0') throw NoConStrException();
    std::string reply = bounded_reply(conn);
    bool pacific = conn->model == MODEL_PACIFIC_UPC;
    std::string model_field = reply_field(reply, 1);
    switch (item) {
    case CONN_INFO_ADDRESS:
        if (conn->interface == LINK_LAN) copy_text(out, kIpAddressSize, std::string(conn->ip_address, strnlen(conn->ip_address, kIpAddressSize)));
        else copy_text(out, kComPortSize, std::string(conn->com_port, strnlen(conn->com_port, kComPortSize)));
        break;
    case CONN_INFO_MODEL:
        copy_text(out, kIdReplySize, model_field);
        break;
    case CONN_INFO_SERIAL:
        // A UPC reply has these two the other way round from the rest: firmware in field 2 and
        // serial after the third comma.
        copy_text(out, kIdReplySize, pacific ? after_third_comma(reply) : reply_field(reply, 2));
        break;
    case CONN_INFO_FIRMWARE:
        copy_text(out, kIdReplySize, pacific ? reply_field(reply, 2) : after_third_comma(reply));
        break;
    case CONN_INFO_OPTION_NAME:
        copy_text(out, kIdReplySize, option_name(conn->option_word));
        break;
    case CONN_INFO_PHASE_DIGIT: {
        bool analyser_code = (conn->model >= 1 && conn->model <= 6) || conn->model == 16;
        std::string model = model_field_without_suffix(reply);
        // The phase digit is the last but one character: "LMQ5531" gives '3'.
        if (analyser_code && model.size() >= 2) copy_text(out, 2, model.substr(model.size() - 2, 1));
        break;
    }
    case CONN_INFO_MODEL_DIGIT: {
        if (conn->model < 1 || conn->model > 6) break;
        std::size_t f2 = model_field.find(kF2Suffix);
        // With the suffix, the digit wanted stands just before "-F2", not at the end: "LMQ5511-F2"
        // gives '1' rather than '2'. The f2 > 0 test keeps f2 - 1 from wrapping.
        if (conn->model == MODEL_LMQ55 && reply.find(kF2Suffix) != std::string::npos && f2 != std::string::npos &&
            f2 > 0)
            copy_text(out, 2, model_field.substr(f2 - 1, 1));
        else if (!model_field.empty())
            copy_text(out, 2, model_field.substr(model_field.size() - 1));
        break;
    }
    case CONN_INFO_OPTION_SHORT:
        copy_text(out, kIdReplySize, option_short_name(conn->option_word));
        break;
    default:
        break;
    }
}

// Differs from option_name in weighing the model too: option word 0 on an LMQ5511, LMQ5521 or
// LMQ5531 reads as "Low Current", and 3 or 4 on those reads as "Standard". out needs 13 bytes for
// the longest text and its terminator.
void analyser_option_text(char* out, const ConnectionRecord* conn) {
    if (!out) throw std::exception();
    if (conn->id_reply[0] == '\0') throw NoConStrException();
    std::string reply = bounded_reply(conn);
    bool low_current_model = reply.find("LMQ5511") != std::string::npos || reply.find("LMQ5521") != std::string::npos ||
                             reply.find("LMQ5531") != std::string::npos;
    const char* text = "Standard";
    if (conn->option_word == 1 || conn->option_word == 2 || (conn->option_word == 0 && low_current_model))
        text = "Low Current";
    else if ((conn->option_word == 3 || conn->option_word == 4) && !low_current_model)
        text = "High Current";
    std::strcpy(out, text);
}

// Turns a code of day, month letters and year joined by underscores into words: "21_AUG_" and a
// year give "21st August" and that year. The day must be two characters wide, and a leading zero
// stays. out needs 20 bytes for the longest result, or room for the whole code when it is copied
// unchanged.
void format_date_code(const char* code, char* out) {
    if (!code || !out) return;
    std::string text = code;
    std::size_t first = text.find('_');
    std::size_t second = first == std::string::npos ? std::string::npos : text.find('_', first + 1);
    if (second == std::string::npos) {
        std::strcpy(out, code);
        return;
    }
    std::string day = text.substr(0, 2);
    int day_number = std::atoi(day.c_str());
    // Whole day numbers are compared, not last digits, so 11, 12 and 13 correctly take "th".
    const char* suffix = (day_number == 1 || day_number == 21 || day_number == 31) ? "st "
                         : (day_number == 2 || day_number == 22)                    ? "nd "
                         : (day_number == 3 || day_number == 23)                    ? "rd "
                                                                                    : "th ";
    std::string letters = text.substr(first + 1, 3);
    std::string upper = letters;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Pads short month text so that upper[0] to upper[2] can be read below; the zero bytes match
    // no case, and unmatched letters are kept as they came.
    upper.resize(3, '\0');
    std::string month = letters;
    switch (upper[0]) {
    case 'F': month = "February"; break;
    case 'S': month = "September"; break;
    case 'O': month = "October"; break;
    case 'N': month = "November"; break;
    case 'D': month = "December"; break;
    case 'A':
        if (upper[1] == 'P') month = "April";
        else if (upper[1] == 'U') month = "August";
        break;
    case 'M':
        if (upper[2] == 'Y') month = "May";
        else if (upper[2] == 'R') month = "March";
        break;
    case 'J':
        if (upper[1] == 'A') month = "January";
        else if (upper[1] == 'U' && upper[2] == 'N') month = "June";
        else if (upper[1] == 'U' && upper[2] == 'L') month = "July";
        break;
    default: break;
    }
    std::string year = text.substr(second + 1, 4);
    std::strcpy(out, (day + suffix + month + " " + year).c_str());
}

// An underscore is preferred and a dot is used only when there is none: "2_165" gives 2 and 165.
// Without either, the outputs are left untouched, so callers must set them beforehand, as
// check_firmware does with 0.
void parse_version(const char* text, int* major, int* minor) {
    std::string version = text ? text : "";
    std::size_t at = version.find('_');
    if (at == std::string::npos) at = version.find('.');
    if (at == std::string::npos) return;
    *major = leading_digits_value(version.substr(0, at));
    *minor = leading_digits_value(version.substr(at + 1));
}

// Selectors 0 to 5 return a single bit as 0 or 1, while 6 returns bits 1 and 2 unshifted, as 0, 2,
// 4 or 6. For value 134 (binary 10000110), selector 1 gives 1, selector 3 gives 0 and selector 6
// gives 6. An unknown selector gives -1.
int version_option_bits(int value, int which) {
    switch (which) {
    case 0: return value & 1;
    case 1:
    case 2: return (value >> 7) & 1;
    case 3: return (value >> 5) & 1;
    case 4: return (value >> 4) & 1;
    case 5: return (value >> 3) & 1;
    case 6: return value & 6;
    default: return -1;
    }
}
