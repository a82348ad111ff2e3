// Serial ports over termios: COMn names mapped to devices, exclusive opens, the
// communications state, time-outs, queues and errors of a port handle.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/handle_table.h"
#include "platform/win/comm.h"

namespace platform {
namespace {

constexpr int kMaxComPort = 254;
constexpr const char* kDevicePrefix = "\\\\.\\";

using Clock = std::chrono::steady_clock;

// "COMn" with n from 1 to 254, after an optional "\\.\" prefix; 0 when name is none.
int com_port_number(LPCSTR name) {
    std::string text = name;
    if (text.rfind(kDevicePrefix, 0) == 0) text.erase(0, std::strlen(kDevicePrefix));
    if (text.size() < 4 || text.size() > 6) return 0;
    if (std::toupper(static_cast<unsigned char>(text[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(text[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(text[2])) != 'M')
        return 0;
    if (text[3] == '0') return 0;
    int number = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number <= kMaxComPort ? number : 0;
}

// Serial devices of one family ("ttyUSB"), in the order of their numbers.
std::vector<std::string> devices_of_family(const std::string& family) {
    std::vector<std::pair<long, std::string>> found;
    if (DIR* dir = opendir("/dev")) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() <= family.size() || name.compare(0, family.size(), family) != 0) continue;
            std::string digits = name.substr(family.size());
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                continue;
            found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), "/dev/" + name);
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& entry : found) paths.push_back(entry.second);
    return paths;
}

// COMn is the link "COMn" in $CALDRIX_COM_DIR when that is set, else the n-th machine serial
// device: USB adapters first, then ACM modems, then the built-in ports, each by number.
std::string com_port_device(int number) {
    const char* dir = std::getenv("CALDRIX_COM_DIR");
    if (dir && *dir) return std::string(dir) + "/COM" + std::to_string(number);
    std::vector<std::string> all;
    for (const char* family : {"ttyUSB", "ttyACM", "ttyS"}) {
        auto paths = devices_of_family(family);
        all.insert(all.end(), paths.begin(), paths.end());
    }
    return number <= static_cast<int>(all.size()) ? all[number - 1] : std::string();
}

DWORD open_error(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

struct BaudEntry {
    DWORD rate;
    speed_t speed;
};
constexpr BaudEntry kBaudTable[] = {
    {110, B110},     {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speed_of_rate(DWORD rate, speed_t& speed) {
    for (const auto& entry : kBaudTable)
        if (entry.rate == rate) {
            speed = entry.speed;
            return true;
        }
    return false;
}

DWORD rate_of_speed(speed_t speed) {
    for (const auto& entry : kBaudTable)
        if (entry.speed == speed) return entry.rate;
    return 0;
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

class SerialPort final : public HandleObject {
public:
    explicit SerialPort(int fd) : fd_(fd) {}

    HandleKind kind() const override { return HandleKind::SerialPort; }

    BOOL get_state(DCB& dcb) {
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) return fail(ERROR_GEN_FAILURE);
        std::lock_guard<std::mutex> lock(lock_);
        dcb = kept_;
        dcb.DCBlength = sizeof(DCB);
        dcb.BaudRate = rate_of_speed(cfgetospeed(&tio));
        dcb.fBinary = 1;
        dcb.fParity = (tio.c_cflag & PARENB) ? 1 : 0;
        dcb.Parity = !(tio.c_cflag & PARENB) ? NOPARITY : (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
        dcb.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
        switch (tio.c_cflag & CSIZE) {
        case CS5: dcb.ByteSize = 5; break;
        case CS6: dcb.ByteSize = 6; break;
        case CS7: dcb.ByteSize = 7; break;
        default: dcb.ByteSize = 8; break;
        }
        dcb.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
        return TRUE;
    }

    BOOL set_state(const DCB& dcb) {
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) return fail(ERROR_GEN_FAILURE);
        speed_t speed;
        if (!speed_of_rate(dcb.BaudRate, speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
            dcb.StopBits == ONE5STOPBITS || dcb.StopBits > TWOSTOPBITS || dcb.Parity > SPACEPARITY)
            return fail(ERROR_INVALID_PARAMETER);
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        tio.c_cflag |= kSizes[dcb.ByteSize - 5] | CLOCAL | CREAD;
        if (dcb.Parity == ODDPARITY) tio.c_cflag |= PARENB | PARODD;
        if (dcb.Parity == EVENPARITY) tio.c_cflag |= PARENB;
        if (dcb.StopBits == TWOSTOPBITS) tio.c_cflag |= CSTOPB;
        if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &tio) != 0) return fail(ERROR_GEN_FAILURE);
        // Modem lines: pseudo-terminals have none, so their refusal is no failure.
        int dtr = TIOCM_DTR, rts = TIOCM_RTS;
        ioctl(fd_, dcb.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr);
        ioctl(fd_, dcb.fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts);
        std::lock_guard<std::mutex> lock(lock_);
        kept_ = dcb;
        return TRUE;
    }

    BOOL setup(DWORD in_queue, DWORD out_queue) {
        // The kernel's tty buffers are fixed; the request is only checked.
        if (in_queue == 0 || out_queue == 0) return fail(ERROR_INVALID_PARAMETER);
        return TRUE;
    }

    BOOL get_timeouts(COMMTIMEOUTS& timeouts) {
        std::lock_guard<std::mutex> lock(lock_);
        timeouts = timeouts_;
        return TRUE;
    }

    BOOL set_timeouts(const COMMTIMEOUTS& timeouts) {
        if (timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
            timeouts.ReadTotalTimeoutConstant == MAXDWORD)
            return fail(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(lock_);
        timeouts_ = timeouts;
        return TRUE;
    }

    BOOL purge(DWORD flags) {
        bool rx = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
        // Only bytes still in our output queue are unsent. A pseudo-terminal's queue is always
        // empty, and flushing it would discard what the peer has received but not read yet.
        bool tx = (flags & (PURGE_TXCLEAR | PURGE_TXABORT)) && output_queued() > 0;
        if (rx && tx) tcflush(fd_, TCIOFLUSH);
        else if (rx) tcflush(fd_, TCIFLUSH);
        else if (tx) tcflush(fd_, TCOFLUSH);
        return TRUE;
    }

    BOOL clear_error(DWORD* errors, COMSTAT* stat) {
        int queued_in = 0, queued_out = 0;
        if (ioctl(fd_, FIONREAD, &queued_in) != 0) return fail(ERROR_GEN_FAILURE);
        if (ioctl(fd_, TIOCOUTQ, &queued_out) != 0) queued_out = 0;
        if (errors) *errors = 0;
        if (stat) {
            std::memset(stat, 0, sizeof(*stat));
            stat->cbInQue = static_cast<DWORD>(std::max(queued_in, 0));
            stat->cbOutQue = static_cast<DWORD>(std::max(queued_out, 0));
        }
        return TRUE;
    }

    BOOL read(void* buffer, DWORD size, DWORD* done) override {
        DWORD got = 0;
        if (done) *done = 0;
        COMMTIMEOUTS t;
        get_timeouts(t);
        auto* bytes = static_cast<unsigned char*>(buffer);
        bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                         t.ReadTotalTimeoutConstant == 0;
        // Interval and multiplier MAXDWORD: what is queued at once, else the first byte within the constant.
        bool first_byte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD;
        bool has_total = !immediate && (first_byte || t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant);
        unsigned long long total_ms = first_byte ? t.ReadTotalTimeoutConstant
                                                 : static_cast<unsigned long long>(t.ReadTotalTimeoutMultiplier) * size +
                                                       t.ReadTotalTimeoutConstant;
        auto deadline = Clock::now() + std::chrono::milliseconds(total_ms);
        while (got < size) {
            ssize_t n = ::read(fd_, bytes + got, size - got);
            if (n > 0) {
                got += static_cast<DWORD>(n);
                if (immediate || first_byte) break;
                continue;
            }
            // A hung-up terminal fails its reads (EIO) while poll may still call it readable.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                if (done) *done = got;
                return got > 0 ? TRUE : fail(ERROR_GEN_FAILURE);
            }
            if (n == 0 && got == 0 && hung_up()) break;
            if (immediate) break;
            int wait_ms = -1;
            if (has_total) {
                wait_ms = remaining_ms(deadline);
                if (wait_ms == 0) break;
            }
            if (got > 0 && t.ReadIntervalTimeout && t.ReadIntervalTimeout != MAXDWORD)
                wait_ms = wait_ms < 0 ? static_cast<int>(t.ReadIntervalTimeout)
                                      : std::min<int>(wait_ms, static_cast<int>(t.ReadIntervalTimeout));
            pollfd p{fd_, POLLIN, 0};
            int ready = poll(&p, 1, wait_ms);
            if (ready == 0) break;
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                if (done) *done = got;
                return fail(ERROR_GEN_FAILURE);
            }
        }
        if (done) *done = got;
        if (got == 0 && hung_up()) return fail(ERROR_GEN_FAILURE);
        return TRUE;
    }

    BOOL write(const void* buffer, DWORD size, DWORD* done) override {
        DWORD put = 0;
        if (done) *done = 0;
        COMMTIMEOUTS t;
        get_timeouts(t);
        bool has_total = t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant;
        auto deadline = Clock::now() + std::chrono::milliseconds(
                                           static_cast<unsigned long long>(t.WriteTotalTimeoutMultiplier) * size +
                                           t.WriteTotalTimeoutConstant);
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        while (put < size) {
            ssize_t n = ::write(fd_, bytes + put, size - put);
            if (n > 0) {
                put += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                if (done) *done = put;
                return fail(ERROR_GEN_FAILURE);
            }
            int wait_ms = has_total ? remaining_ms(deadline) : -1;
            if (wait_ms == 0) break;
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, wait_ms) == 0) break;
        }
        // A synchronous write completes when the bytes have left the port, within the write
        // time-out, so that a purge or close right after it cannot drop a command.
        while (output_queued() > 0) {
            int wait_ms = has_total ? remaining_ms(deadline) : 1;
            if (wait_ms == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 1)));
        }
        if (done) *done = put;
        return TRUE;
    }

    BOOL close() override {
        ioctl(fd_, TIOCNXCL);  // the exclusive mode outlives our descriptor when the device stays open elsewhere
        ::close(fd_);
        return TRUE;
    }

private:
    static BOOL fail(DWORD error) {
        SetLastError(error);
        return FALSE;
    }

    int output_queued() const {
        int queued = 0;
        return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
    }

    // Asked only when a read found no byte: a hung-up terminal also reports itself readable.
    bool hung_up() const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    int fd_;
    std::mutex lock_;
    DCB kept_{};
    COMMTIMEOUTS timeouts_{};
};

std::shared_ptr<SerialPort> port_of(HANDLE handle) {
    auto port = handle_lookup_as<SerialPort>(handle, HandleKind::SerialPort);
    if (!port) SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

} // namespace

bool is_com_port_name(LPCSTR name) {
    return com_port_number(name) != 0;
}

HANDLE open_com_port(LPCSTR name, DWORD access, DWORD share, DWORD creation, DWORD) {
    int number = com_port_number(name);
    if (number == 0 || creation != OPEN_EXISTING) {
        SetLastError(number == 0 ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string device = com_port_device(number);
    if (device.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
               : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                   : O_RDONLY;
    int fd = ::open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(open_error(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (!isatty(fd)) {
        ::close(fd);
        SetLastError(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    // Ports are never shared: the advisory lock also holds against privileged openers, whom
    // the tty's exclusive mode lets through.
    if (share == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        DWORD error = open_error(errno);
        ::close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (share == 0 && ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        SetLastError(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    return handle_register(std::make_shared<SerialPort>(fd));
}

} // namespace platform

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    auto port = platform::port_of(hFile);
    return port && lpDCB ? port->get_state(*lpDCB) : FALSE;
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    auto port = platform::port_of(hFile);
    return port && lpDCB ? port->set_state(*lpDCB) : FALSE;
}

BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
    auto port = platform::port_of(hFile);
    return port ? port->setup(dwInQueue, dwOutQueue) : FALSE;
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto port = platform::port_of(hFile);
    return port && lpCommTimeouts ? port->get_timeouts(*lpCommTimeouts) : FALSE;
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto port = platform::port_of(hFile);
    return port && lpCommTimeouts ? port->set_timeouts(*lpCommTimeouts) : FALSE;
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
    auto port = platform::port_of(hFile);
    return port ? port->purge(dwFlags) : FALSE;
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
    auto port = platform::port_of(hFile);
    return port ? port->clear_error(lpErrors, lpStat) : FALSE;
}
