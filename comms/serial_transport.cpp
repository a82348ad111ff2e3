// The COM port transport of USB and RS-232 links: open at a speed, per-byte time-out, one
// waiting byte, one reply line.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "comms/comms_internal.h"
#include "platform/winapi.h"

namespace {

constexpr DWORD kDriverBufferSize = 4096;
constexpr unsigned kOpenTimeoutMs = 5000;
constexpr DWORD kWriteMsPerByte = 10;
constexpr DWORD kWriteMsConstant = 1;

HANDLE close_and_fail(HANDLE port) {
    CloseHandle(port);
    return INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE serial_open(const char* port_name, int baud) {
    std::string device = std::string("\\\\.\\") + port_name;
    HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb)) return close_and_fail(port);
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    if (!SetCommState(port, &dcb)) return close_and_fail(port);
    if (!SetupComm(port, kDriverBufferSize, kDriverBufferSize)) return close_and_fail(port);
    if (!serial_set_timeout(port, kOpenTimeoutMs)) return close_and_fail(port);
    return port;
}

// A read returns a waiting byte at once, else the first byte to arrive, else nothing after ms.
bool serial_set_timeout(HANDLE port, unsigned ms) {
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = ms;
    timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = kWriteMsConstant;
    return SetCommTimeouts(port, &timeouts) != FALSE;
}

void serial_close(HANDLE* port) {
    if (*port == INVALID_HANDLE_VALUE) return;
    PurgeComm(*port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(*port);
    *port = INVALID_HANDLE_VALUE;
}

int serial_write(HANDLE port, const char* text) {
    DWORD written = 0;
    if (!WriteFile(port, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr)) return 0;
    return static_cast<int>(written);
}

int serial_read_waiting_byte(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(port, &errors, &status) || status.cbInQue == 0) return -2;
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(port, &byte, 1, &got, nullptr)) {
        ClearCommError(port, &errors, &status);
        return -1;
    }
    return got == 1 ? byte : -1;
}

namespace {

using Clock = std::chrono::steady_clock;

// A line's deadline on a port: each byte waits no longer than the port's own time-out, nor past
// the deadline; the port's time-outs are put back when the line is read.
class LineDeadline {
public:
    LineDeadline(HANDLE port, unsigned limit_ms)
        : port_(port), end_(Clock::now() + std::chrono::milliseconds(limit_ms)),
          kept_(GetCommTimeouts(port, &own_) != FALSE) {}
    LineDeadline(const LineDeadline&) = delete;
    LineDeadline& operator=(const LineDeadline&) = delete;
    ~LineDeadline() {
        if (kept_) SetCommTimeouts(port_, &own_);
    }

    // False once the deadline has passed; otherwise the next byte's wait is cut to what is left.
    bool next_byte() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
        if (left <= 0) return false;
        if (!kept_) return true;
        COMMTIMEOUTS t = own_;
        t.ReadTotalTimeoutConstant = std::min<DWORD>(own_.ReadTotalTimeoutConstant, static_cast<DWORD>(left));
        SetCommTimeouts(port_, &t);
        return true;
    }

private:
    HANDLE port_;
    Clock::time_point end_;
    COMMTIMEOUTS own_{};
    bool kept_;
};

// Stops at a stored line feed, at size - 1 bytes (the rest stays queued), when no byte comes or
// at the deadline, when there is one; the text is then cut at its first carriage return. A port
// that has hung up (the device closed or was unplugged) fails the read at once, as a LAN link does.
int read_line(HANDLE port, char* buf, int size, LineDeadline* deadline, bool* timed_out) {
    std::memset(buf, 0, static_cast<std::size_t>(size));
    *timed_out = false;
    int stored = 0;
    while (stored < size - 1) {
        unsigned char byte = 0;
        DWORD got = 0;
        const bool in_time = !deadline || deadline->next_byte();
        if (in_time && !ReadFile(port, &byte, 1, &got, nullptr)) return -1;
        if (got != 1) {  // no byte came in time
            *timed_out = true;
            break;
        }
        buf[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
    }
    buf[stored] = '\0';
    if (char* cr = static_cast<char*>(std::memchr(buf, '\r', static_cast<std::size_t>(stored)))) *cr = '\0';
    return static_cast<int>(std::strlen(buf));
}

} // namespace

int serial_read_line(HANDLE port, char* buf, int size, bool* timed_out) {
    return read_line(port, buf, size, nullptr, timed_out);
}

int serial_read_line_within(HANDLE port, char* buf, int size, unsigned limit_ms, bool* timed_out) {
    LineDeadline deadline(port, limit_ms);
    return read_line(port, buf, size, &deadline, timed_out);
}
