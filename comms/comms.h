// What other rooms use of device communication: the link operations, the communications log,
// reply parsing, discovery, identification and configuration queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "comms/connection_record.h"

// ---- Link operations (every exchange with a device goes through these) ----

enum LinkOp { LINK_OPEN = 1, LINK_CLOSE = 2, LINK_OPEN_NO_RESYNC = 3 };

// The resynchronisation command: one DC4 byte.
inline constexpr char kDc4Command[] = "\024";
inline constexpr int kLanPort = 10001;

// 0 or -1; op 2 always leaves the record closed (and gives 0 for LAN, -1 for the others).
int comms_open_close(int op, ConnectionRecord* conn);
// LAN: 0 or -1. USB/serial: bytes written, 0 on failure. Each send is whole on the wire, also
// when another thread sends on the same link.
int comms_send(const char* text, ConnectionRecord* conn);
// One exchange on a link: a query and the reply lines it reads, held together so no other
// thread's bytes come between them or take the reply. Nests on one thread.
class LinkExchange {
public:
    explicit LinkExchange(const ConnectionRecord* conn);

private:
    std::unique_lock<std::recursive_mutex> lock_;
};
// One reply line into buf (size >= 16); a single packed number is rewritten as its text.
// LAN: characters stored or -1 on time-out; USB/serial: length, 0 on time-out.
int comms_read_line(char* buf, int size, ConnectionRecord* conn);
// The same, waiting no longer than limit_ms for the whole line, however long the link's own
// time-out (which still bounds each byte's wait when it is shorter).
int comms_read_line_within(char* buf, int size, ConnectionRecord* conn, unsigned limit_ms);
// One byte already waiting: 0..255, -2 none, -1 port failure.
int comms_read_byte(ConnectionRecord* conn);
void comms_set_timeout(unsigned ms, ConnectionRecord* conn);
// One reply parsed into out: at most n values, a labelled reply's values after its label; the
// count, or the read's result when it is 0 or less.
int comms_read_values(double* out, int n, ConnectionRecord* conn, int strict);
// Discards input until none has come for ms (see the drain rule); returns the elapsed ms, or
// with ms 0 the code of the first empty poll.
int comms_drain(ConnectionRecord* conn, int ms);
// How long the device has left its replies unanswered, on the program's clock: from the start of
// the first read that missed its reply since the last whole one; 0 while it answers.
std::uint64_t comms_silent_ms(const ConnectionRecord* conn);

// Longest reply comms_read_values takes.
inline constexpr int kValuesReplyMax = 41919;

// ---- Communications log ----

inline constexpr char kCommsLogFileName[] = "Caldrix_COMMS.log";

void comms_log_set_path(const char* path);
std::string comms_log_get_path();
int comms_log_toggle();
bool comms_log_is_enabled();
// Writes one whole line (time prefix + text); returns the line written.
std::string comms_log_write(const char* text);

// ---- Reply parsing ----

inline constexpr std::size_t kPackedNumberSize = 5;

// Decodes the packed number at bytes (5 bytes); text_out, when given, gets the compact
// exponent text with 5 decimals (at least 16 bytes).
double decode_packed(const unsigned char* bytes, char* text_out);
// Parse up to n values from a reply held in size bytes and return how many were stored.
// A packed reply (first byte with bit 7 set) may hold NUL bytes inside its numbers, so the
// parsers take the buffer's size and never read past it; a text reply ends at its NUL.
int parse_values_strict(const char* reply, std::size_t size, double* out, int n);
int parse_values_lenient(const char* reply, std::size_t size, double* out, int n);
// A whole values reply: a text reply may begin with a label, up to seven non-blank characters, a
// colon, an index and a colon ("VOLTAGE:00003:"); its values follow the label and the index is no
// value. At most n values are stored; the count is returned.
int parse_reply_values(const char* reply, std::size_t size, double* out, int n, int strict);
// The field at text (up to its comma or end) has one point and 8 to 11 characters.
bool is_valid_double_field(const char* text);

// The short replies read in place. A device's reply is read by the number it begins with (after
// blanks), as the devices' own readers take it, whatever follows ("0,1", "230.00V"); a reply that
// begins with no number is nonsense and refused (nullopt), never read as 0.
// The finite decimal number a reply begins with ("230.00", "5.0E+01", "229.99V").
std::optional<double> reply_number(const char* reply);
// A reply that is a whole number and nothing else, in any of the forms a device writes it ("0",
// "+12", "6.00000E+00"), with blanks and a line end around it.
std::optional<int> reply_whole_number(const char* reply);
// The whole part of the number a reply begins with ("0,1" is 0, "6.00000E+00" is 6).
std::optional<int> reply_leading_whole_number(const char* reply);
// "*ESR?": the event status register, 0 to 255.
std::optional<int> reply_event_status(const char* reply);
// "SEQUENCE?": false once the source's single run has ended (0, also "0,1"), true while it plays
// (any other number: the source may give the step it plays, or "1,0").
std::optional<bool> reply_sequence_playing(const char* reply);
// ":OUTP?" of the Pacific source: false when its output is off (0), true for any other number.
std::optional<bool> reply_output_on(const char* reply);
// "*opc?": false while the operation goes on (0), true once it is complete (any other number).
std::optional<bool> reply_operation_complete(const char* reply);
// Whether a result the analyser words with five digits (its end-of-test replies: "+3.0302E+02")
// is `whole`, a value it gave in full precision while it measured, rounded.
bool reply_rounds(double reply, double whole);

// ---- Discovery ----

struct LanDiscoveryRow {
    char address[16];
    char id_reply[128];
};
static_assert(sizeof(LanDiscoveryRow) == 144);

void comms_list_com_ports(HWND combo);
void parse_dotted_ip(const char* text, std::uint32_t* out);
int lan_find_instruments(LanDiscoveryRow* rows, int max);
void comms_find_devices(HWND list, HWND port_combo, const char* const* prefixes, const ConnectionRecord* conn);

// ---- Identification ----

extern const char* const g_analyser_prefixes[];
extern const char* const g_source_prefixes[];

class NoConStrException : public std::runtime_error {
public:
    NoConStrException() : std::runtime_error("No Connection String\n") {}
};

enum ConnInfoItem {
    CONN_INFO_ADDRESS = 0,
    CONN_INFO_MODEL = 1,
    CONN_INFO_SERIAL = 2,
    CONN_INFO_FIRMWARE = 3,
    CONN_INFO_OPTION_NAME = 4,
    CONN_INFO_PHASE_DIGIT = 5,
    CONN_INFO_MODEL_DIGIT = 6,
    CONN_INFO_OPTION_SHORT = 7,
};

bool analyser_identify(HWND hwnd, ConnectionRecord* conn, bool show_result);
// source_mode: the "Connect" dialog was opened for the AC source.
bool instrument_identify(HWND hwnd, ConnectionRecord* conn, bool show_result, bool source_mode);
bool source_identify(HWND hwnd, ConnectionRecord* conn, bool show_result);

// Text 171 of dialog 169 "Out of date firmware", naming the version read and the minimum.
std::string firmware_old_text(bool analyser, const std::string& version);

// A device's text as one line for titles and report cells: the line end a link left on it
// dropped, any line break inside it a blank.
std::string device_text_line(std::string_view text);
// A connected device's part of a test window's caption: five blanks, "LAN", "USB" or "SER", then
// its identification from the first comma (",Unknown Connection" when none is stored).
std::string link_caption_part(const ConnectionRecord& link);

void conn_info(char* out, int item, const ConnectionRecord* conn);
void analyser_option_text(char* out, const ConnectionRecord* conn);
void format_date_code(const char* code, char* out);
void parse_version(const char* text, int* major, int* minor);
int version_option_bits(int value, int which);

// ---- Configuration queries (throw an int code: id, id - 65536, id - 131072, id + value * 65536) ----

void instrument_config_query(int id, char* out, int size, ConnectionRecord* conn);
int instrument_config_int(int id, ConnectionRecord* conn);
int instrument_config_int_checked(int id, int lo, int hi, ConnectionRecord* conn);
