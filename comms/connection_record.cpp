// The two link records, the exchange counter, and the record's stored layout.
#include "comms/connection_record.h"

#include <cstring>

#include "app/record_codec.h"

ConnectionRecord g_analyser_link;
ConnectionRecord g_source_link;
std::atomic<std::uint64_t> g_comms_exchange_count{0};
std::atomic<std::uint32_t> g_lan_timeout_ms{5000};

namespace {

// Offsets of the stored layout; the gaps are padding bytes.
constexpr std::size_t kOffInterface = 0;
constexpr std::size_t kOffModel = 4;
constexpr std::size_t kOffPhaseCount = 8;
constexpr std::size_t kOffIdReply = 12;
constexpr std::size_t kOffCalText = 140;
constexpr std::size_t kOffOptionWord = 268;
constexpr std::size_t kOffComPort = 272;
constexpr std::size_t kOffIpAddress = 279;
constexpr std::size_t kOffBaudRate = 296;
constexpr std::size_t kOffConnected = 300;
constexpr std::size_t kOffIsOpen = 301;
constexpr std::size_t kOffSocket = 304;
constexpr std::size_t kOffPortHandle = 308;
constexpr std::size_t kOffReserved = 312;
constexpr std::size_t kOffRxRing = 313;
constexpr std::size_t kOffRxCount = 8508;
constexpr std::size_t kOffRxWrite = 8512;
constexpr std::size_t kOffRxRead = 8516;

static_assert(kOffCalText == kOffIdReply + kIdReplySize);
static_assert(kOffOptionWord == kOffCalText + kCalTextSize);
static_assert(kOffIpAddress == kOffComPort + kComPortSize);
static_assert(kOffBaudRate == kOffIpAddress + kIpAddressSize + 1);
static_assert(kOffRxCount == kOffRxRing + kLinkRingSize + 3);
static_assert(kOffRxRead + 4 == kConnectionRecordSize);

using namespace record_codec;

// The link texts are stored as whole fields, as the record holds them.
void put_text(std::uint8_t* out, std::size_t at, const char* text, std::size_t width) {
    std::memcpy(out + at, text, width);
}

} // namespace

void connection_record_encode(const ConnectionRecord& record, std::uint8_t (&out)[kConnectionRecordSize]) {
    std::memset(out, 0, kConnectionRecordSize);
    write_i32_le(out + kOffInterface, record.interface);
    write_i32_le(out + kOffModel, record.model);
    write_i32_le(out + kOffPhaseCount, record.phase_count);
    put_text(out, kOffIdReply, record.id_reply, kIdReplySize);
    put_text(out, kOffCalText, record.cal_text, kCalTextSize);
    write_i32_le(out + kOffOptionWord, record.option_word);
    put_text(out, kOffComPort, record.com_port, kComPortSize);
    put_text(out, kOffIpAddress, record.ip_address, kIpAddressSize);
    write_i32_le(out + kOffBaudRate, record.baud_rate);
    out[kOffConnected] = record.connected;
    out[kOffIsOpen] = record.is_open;
    write_u32_le(out + kOffSocket, 0);
    write_u32_le(out + kOffPortHandle, 0);
    out[kOffReserved] = record.reserved;
    std::memcpy(out + kOffRxRing, record.rx_ring, kLinkRingSize);
    write_i32_le(out + kOffRxCount, record.rx_count);
    write_i32_le(out + kOffRxWrite, record.rx_write);
    write_i32_le(out + kOffRxRead, record.rx_read);
}

void connection_record_decode(const std::uint8_t (&in)[kConnectionRecordSize], ConnectionRecord& record) {
    record.interface = static_cast<LinkInterface>(read_i32_le(in + kOffInterface));
    record.model = static_cast<InstrumentModel>(read_i32_le(in + kOffModel));
    record.phase_count = read_i32_le(in + kOffPhaseCount);
    read_fixed_text(in + kOffIdReply, kIdReplySize, record.id_reply);
    read_fixed_text(in + kOffCalText, kCalTextSize, record.cal_text);
    record.option_word = read_i32_le(in + kOffOptionWord);
    read_fixed_text(in + kOffComPort, kComPortSize, record.com_port);
    read_fixed_text(in + kOffIpAddress, kIpAddressSize, record.ip_address);
    record.baud_rate = read_i32_le(in + kOffBaudRate);
    record.connected = in[kOffConnected];
    record.reserved = in[kOffReserved];
    // A stored link was open in another process, if at all: it comes back closed with an
    // empty ring, so no socket, handle or ring position is ever taken from a file.
    record.is_open = 0;
    record.socket = INVALID_SOCKET;
    record.port_handle = INVALID_HANDLE_VALUE;
    std::memcpy(record.rx_ring, in + kOffRxRing, kLinkRingSize);
    record.rx_count = 0;
    record.rx_write = 0;
    record.rx_read = 0;
    record.hung_up = false;
    record.reply_missed = false;
    record.resynchronises = false;
    record.silent_since_ms.reset();
}

ConnectionRecord* connection_assign(ConnectionRecord* dst, const ConnectionRecord* src) {
    *dst = *src;
    return dst;
}
