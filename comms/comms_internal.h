// Shared inside the comms room only: the transports under the link operations and small helpers.
#pragma once

#include <cstddef>
#include <string>

#include "comms/connection_record.h"

// Sends a line to the debugger output (standard error).
void comms_debug_output(const char* text);

// COM port transport (USB and serial links).
HANDLE serial_open(const char* port_name, int baud);
bool serial_set_timeout(HANDLE port, unsigned ms);
void serial_close(HANDLE* port);
int serial_write(HANDLE port, const char* text);
int serial_read_waiting_byte(HANDLE port);
// timed_out tells whether the line ended because no byte came in time, rather than at its line
// feed or at the buffer's end.
int serial_read_line(HANDLE port, char* buf, int size, bool* timed_out);
// The same line, read within limit_ms at most in all.
int serial_read_line_within(HANDLE port, char* buf, int size, unsigned limit_ms, bool* timed_out);

// TCP transport (LAN links).
extern bool g_winsock_started;
int lan_winsock(int op);
int lan_connect(const char* ip_text, SOCKET* slot);
void lan_close(SOCKET* slot);
int lan_write(ConnectionRecord* conn, const char* text);
int lan_read_waiting_byte(ConnectionRecord* conn);
int lan_read_line(ConnectionRecord* conn, char* buf, int size);
// The same line, read within limit_ms at most in all.
int lan_read_line_within(ConnectionRecord* conn, char* buf, int size, unsigned limit_ms);
unsigned lan_set_timeout(unsigned ms);
// Bytes in the ring for tests of its order and bounds.
void lan_ring_put(ConnectionRecord* conn, unsigned char byte);
int lan_ring_take(ConnectionRecord* conn);
int lan_ring_free(const ConnectionRecord* conn);

// The serial number for log lines: the third field of id_reply; false when it has fewer fields.
bool log_serial_of(const ConnectionRecord* conn, std::string& serial);
