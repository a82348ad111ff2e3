// The link record of one device (analyser or AC source) and its stored 8520-byte layout.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/winapi.h"

enum LinkInterface : std::int32_t {
    LINK_NONE = 0,
    LINK_USB = 1,
    LINK_LAN = 2,
    LINK_SERIAL = 3,
};

enum InstrumentModel : std::int32_t {
    MODEL_NONE = 0,
    MODEL_LMQ55 = 5,
    MODEL_TQA_SINGLE_PHASE = 13,  // TQA02, TQA03, TQA06
    MODEL_PACIFIC_UPC = 14,
    MODEL_TQA_THREE_PHASE = 15,   // TQA18, TQA30, TQA67
    MODEL_TQA100 = 17,
    MODEL_THREE_PHASE_STORED = 9990,  // only ever arrives in a stored record
};

constexpr std::size_t kLinkRingSize = 8192;
constexpr std::size_t kIdReplySize = 128;
constexpr std::size_t kCalTextSize = 128;
constexpr std::size_t kComPortSize = 7;
constexpr std::size_t kIpAddressSize = 16;

// In memory the socket and the port handle are the layer's native kinds; the stored
// layout keeps 32-bit slots for them (see connection_record_encode).
struct ConnectionRecord {
    LinkInterface interface = LINK_NONE;
    InstrumentModel model = MODEL_NONE;
    std::int32_t phase_count = 0;
    char id_reply[kIdReplySize] = {};
    char cal_text[kCalTextSize] = {};
    std::int32_t option_word = 0;
    char com_port[kComPortSize] = {};
    char ip_address[kIpAddressSize] = {};
    std::int32_t baud_rate = 0;
    std::uint8_t connected = 0;
    std::uint8_t is_open = 0;
    SOCKET socket = INVALID_SOCKET;
    HANDLE port_handle = INVALID_HANDLE_VALUE;
    std::uint8_t reserved = 0;
    std::uint8_t rx_ring[kLinkRingSize] = {};
    std::int32_t rx_count = 0;
    std::int32_t rx_write = 0;
    std::int32_t rx_read = 0;
    // In memory only: the open link is gone: the device closed it, a read or send failed, or a
    // check found the device silent or answering nonsense. Cleared when the link opens.
    bool hung_up = false;
    // In memory only: a read ended without its whole reply, so what the device sends next may be
    // that reply; the link brings itself back in step before its next command. Cleared when the
    // link opens.
    bool reply_missed = false;
    // In memory only: the link was opened with its resynchronisation, so it may send one again.
    bool resynchronises = false;
    // In memory only: when the first read that missed its reply since the device last answered
    // began, on the program's clock; empty while the device answers. Cleared when the link opens.
    std::optional<std::uint64_t> silent_since_ms;
};

// The two devices' links; the settings loader fills interface, COM port, IP text and baud.
extern ConnectionRecord g_analyser_link;
extern ConnectionRecord g_source_link;

// Every command sent and reply read on either link; wraps at 2^64.
extern std::atomic<std::uint64_t> g_comms_exchange_count;
// Per-byte reply time-out shared by every LAN link.
extern std::atomic<std::uint32_t> g_lan_timeout_ms;

// Stored layout: little-endian, every byte of the 8520 included.
constexpr std::size_t kConnectionRecordSize = 8520;

// Writes the record's stored image. Socket and port handle are written as 0 and padding as
// zero bytes: a stored handle means nothing to another process.
void connection_record_encode(const ConnectionRecord& record, std::uint8_t (&out)[kConnectionRecordSize]);

// Reads a stored image. The link comes back closed (no socket, no handle, empty ring) and
// every text field ends within its field, whatever the bytes held.
void connection_record_decode(const std::uint8_t (&in)[kConnectionRecordSize], ConnectionRecord& record);

// Copies every field, ring included; returns dst.
ConnectionRecord* connection_assign(ConnectionRecord* dst, const ConnectionRecord* src);
