// The bench's serving loop: one thread polls every transport and runs each command on its device.
#include "sim/bench.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "sim/exchange_log.h"
#include "sim/framing.h"
#include "sim/lab.h"
#include "sim/link_reaper.h"
#include "sim/transports.h"

namespace sim {

namespace {

constexpr std::size_t read_chunk = 4096;
constexpr int idle_poll_ms = 100;
constexpr std::chrono::seconds idle_bench_wait{5};
// With no program on a pty the master reports a hang-up at every poll; look again this much later.
constexpr std::chrono::milliseconds pty_recheck{10};
constexpr std::string_view garbage_reply = "#&%GARBAGE%&#";

struct Outgoing {
    Clock::time_point due;
    std::string bytes;
};

// One conversation: a TCP client or a device's pty.
struct Channel {
    int fd = -1;
    std::size_t device = 0;
    Exchange::Transport transport = Exchange::Transport::tcp;
    CommandSplitter splitter;
    std::deque<Outgoing> queue;
    // What came behind a command that froze the device, run in order once it is thawed.
    std::deque<CommandSplitter::Piece> held;
    bool closed = false;
};

struct Slot {
    DeviceEntry entry;
    std::string address;
    int listen_fd = -1;
    int answer_fd = -1;
    PtyLink pty;
    Clock::time_point pty_quiet_until{};
    bool kill_asked = false;
    bool killed = false;
    bool restart_asked = false;
    std::string restart_error{};
    int killed_com = 0;  // the COM number a killed device's port had, for its restart
    // Stopped as a process is by SIGSTOP: nothing read, answered or accepted until thawed.
    bool frozen = false;
};

// `block` is the command's place among the device's block queries, 0 for other commands.
bool fault_matches(Fault& fault, std::uint64_t index, std::uint64_t block, const Command& cmd, bool playing) {
    if (fault.times == 0) return false;
    if (fault.while_playing && !playing) return false;
    if (fault.at_command && index < fault.at_command) return false;
    if (fault.at_block && (block == 0 || block < fault.at_block)) return false;
    if (!fault.word.empty() && command_word(std::string_view(fault.word)) != command_word(cmd)) return false;
    if (fault.times > 0) --fault.times;
    return true;
}

// A block of values with `count` values: packed numbers cut or padded in 5-byte steps,
// text fields at commas.
std::string with_value_count(const std::string& reply, int count) {
    const bool packed = !reply.empty() && (static_cast<unsigned char>(reply[0]) & 0x80);
    if (packed) {
        std::string out = reply.substr(0, std::min(reply.size(), static_cast<std::size_t>(count) * 5));
        while (out.size() < static_cast<std::size_t>(count) * 5) {
            auto zero = encode_packed(0.0);
            out.append(reinterpret_cast<const char*>(zero.data()), zero.size());
        }
        return out;
    }
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (from <= reply.size() && !reply.empty()) {
        auto comma = reply.find(',', from);
        fields.push_back(reply.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    fields.resize(static_cast<std::size_t>(count), "+0.0000E+00");
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out;
}

// The devices end their lines in carriage return and line feed on a COM port, where the
// program's reader cuts a line at its carriage return; over TCP a line feed ends a line.
const char* line_end(bool serial) {
    return serial ? "\r\n" : "\n";
}

// A reply as sent: each line, the last one too, with the transport's line end. Packed numbers
// never hold a line feed, so only text lines are touched.
std::string as_lines(const std::string& reply, bool serial) {
    if (!serial) return reply + line_end(serial);
    std::string out;
    out.reserve(reply.size() + 8);
    for (char c : reply) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out + line_end(serial);
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

struct Bench::Impl {
    Scenario scenario;
    BenchOptions options;
    std::unique_ptr<Lab> lab;
    std::vector<Slot> slots;
    std::list<Channel> channels;
    std::string com_dir;
    bool own_com_dir = false;
    int discovery_fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> running{false};
    mutable std::mutex mutex;
    mutable std::condition_variable received;
    std::condition_variable killed_cv;
    ExchangeLog log;
    BenchClock clock;
    LinkReaper reaper;

    void open_transports();
    void start_reaper();
    void close_transports();
    void serve();
    int poll_timeout(Clock::time_point now) const;
    void read_channel(Channel& ch, Clock::time_point now);
    void run_piece(Channel& ch, const CommandSplitter::Piece& piece, Clock::time_point now);
    void run_held(Channel& ch, Clock::time_point now);
    void hold_waiting_input(Channel& ch);
    void queue_reply(Channel& ch, std::string reply, const Command& cmd, std::uint64_t index, std::uint64_t block,
                     Clock::time_point now);
    void drop(Channel& ch);
    void flush(Channel& ch, Clock::time_point now);
    void answer_discovery();
    void kill_asked_devices();
    void restart_asked_devices();
    void record(std::size_t device, Exchange::Direction dir, Exchange::Transport transport, std::string text);
    void record_applied(Clock::time_point now);
    Clock::duration pty_recheck_bench() const {
        return std::chrono::duration_cast<Clock::duration>(pty_recheck * clock.factor());
    }
};

// Moves what the sources applied by now into the output record, each at its own bench time.
void Bench::Impl::record_applied(Clock::time_point now) {
    std::vector<Device::Applied> applied;
    auto wall_now = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < lab->size(); ++i) {
        applied.clear();
        lab->device(i).take_applied(now, applied);
        for (auto& a : applied) {
            a.event.device = i;
            a.event.time_ms = clock.ms_since_start(a.at);
            auto wall = wall_now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       clock.real_until(now, a.at));
            log.add_output(a.event, wall, lab->device(i).state().personality);
        }
    }
}

void Bench::Impl::record(std::size_t device, Exchange::Direction dir, Exchange::Transport transport,
                         std::string text) {
    Exchange e{device, dir, transport, std::move(text), std::chrono::system_clock::now()};
    log.add(e, lab->device(device).state().personality);
    if (dir == Exchange::Direction::received) received.notify_all();
}

void Bench::Impl::open_transports() {
    if (options.com_dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/caldrix-bench.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a COM folder");
        com_dir = pattern;
        own_com_dir = true;
    } else {
        com_dir = options.com_dir;
        std::error_code ignored;
        std::filesystem::create_directories(com_dir, ignored);  // a missing folder fails at the link
    }
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    AddressPicker picker(options.first_address);
    int next_com = options.first_com;
    bool any_tcp = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (s.entry.tcp) {
            s.listen_fd = listen_on_loopback(picker, device_tcp_port, s.address);
            if (options.discovery) s.answer_fd = open_answer_socket(s.address);
            any_tcp = true;
        }
        if (s.entry.pty) {
            s.pty = open_pty_link(com_dir, next_com);
            next_com = s.pty.com_number + 1;
            Channel ch;
            ch.fd = s.pty.master;
            ch.device = i;
            ch.transport = Exchange::Transport::pty;
            channels.push_back(std::move(ch));
        }
    }
    if (options.discovery && any_tcp)
        discovery_fd = open_discovery_listener(options.discovery_port, options.discovery_on_network);
}

// Forked before the serving thread starts, while the bench holds only its transports.
void Bench::Impl::start_reaper() {
    if (!options.reap_links_if_killed) return;
    std::vector<std::string> links;
    for (const auto& s : slots)
        if (!s.pty.link_path.empty()) links.push_back(s.pty.link_path);
    reaper.start(links, own_com_dir ? com_dir : std::string());
}

void Bench::Impl::close_transports() {
    for (auto& ch : channels)
        if (ch.transport == Exchange::Transport::tcp) close_fd(ch.fd);
    channels.clear();
    for (auto& s : slots) {
        close_fd(s.listen_fd);
        close_fd(s.answer_fd);
        close_pty_link(s.pty);
    }
    close_fd(discovery_fd);
    close_fd(wake[0]);
    close_fd(wake[1]);
    if (own_com_dir) rmdir(com_dir.c_str());
    own_com_dir = false;
}

// In real milliseconds; the due times are bench times.
int Bench::Impl::poll_timeout(Clock::time_point now) const {
    // Idle, the loop looks round every 100 ms real, and at least every few seconds of bench time.
    auto soonest = now + idle_bench_wait;
    for (const auto& ch : channels)
        if (!ch.queue.empty() && !slots[ch.device].frozen) soonest = std::min(soonest, ch.queue.front().due);
    auto real = std::min<Clock::duration>(clock.real_until(soonest, now), std::chrono::milliseconds(idle_poll_ms));
    // The pty recheck is a real-time pause.
    for (const auto& s : slots)
        if (s.pty.master >= 0 && s.pty_quiet_until > now) real = std::min(real, clock.real_until(s.pty_quiet_until, now));
    // Output events are recorded at their own times, so a millisecond's lateness costs nothing.
    for (std::size_t i = 0; i < lab->size(); ++i) {
        auto next = lab->device(i).next_applied();
        if (next != Clock::time_point::max())
            real = std::min(real, std::max<Clock::duration>(clock.real_until(next, now), std::chrono::milliseconds(1)));
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(real).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

void Bench::Impl::serve() {
    std::unique_lock lock(mutex);
    while (running) {
        std::vector<pollfd> fds;
        std::vector<Channel*> polled;
        std::vector<std::size_t> listeners;
        auto now = clock.now();
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({discovery_fd, POLLIN, 0});
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].listen_fd >= 0 && !slots[i].frozen) {
                fds.push_back({slots[i].listen_fd, POLLIN, 0});
                listeners.push_back(i);
            }
        for (auto& ch : channels) {
            bool quiet = ch.transport == Exchange::Transport::pty && slots[ch.device].pty_quiet_until > now;
            fds.push_back({quiet || slots[ch.device].frozen ? -1 : ch.fd, POLLIN, 0});
            polled.push_back(&ch);
        }
        int timeout = poll_timeout(now);
        // Unlocked while waiting, so tests can read and change state meanwhile; only
        // this thread adds or removes channels.
        lock.unlock();
        poll(fds.data(), fds.size(), timeout);
        lock.lock();
        if (!running) break;
        now = clock.now();
        // Under a time scale the bench's time stands still while it works.
        clock.freeze();
        if (fds[0].revents) {
            char buf[64];
            while (read(wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) answer_discovery();
        for (std::size_t k = 0; k < listeners.size(); ++k) {
            // A device frozen while the loop polled takes nothing more.
            if (!(fds[2 + k].revents & POLLIN) || slots[listeners[k]].frozen) continue;
            for (int fd; (fd = accept_client(slots[listeners[k]].listen_fd)) >= 0;) {
                Channel ch;
                ch.fd = fd;
                ch.device = listeners[k];
                channels.push_back(std::move(ch));
                ++lab->device(listeners[k]).state().connections;
            }
        }
        std::size_t base = 2 + listeners.size();
        for (std::size_t k = 0; k < polled.size(); ++k) {
            Channel& ch = *polled[k];
            short ev = fds[base + k].revents;
            if (ch.closed || slots[ch.device].frozen) continue;
            // What came before a freeze is taken before what came after it.
            run_held(ch, now);
            if (ch.closed || slots[ch.device].frozen) continue;
            if (ev & POLLIN) read_channel(ch, now);
            else if (ev & (POLLHUP | POLLERR)) {
                if (ch.transport == Exchange::Transport::pty) slots[ch.device].pty_quiet_until = now + pty_recheck_bench();
                else drop(ch);
            }
        }
        record_applied(clock.now());
        for (auto& ch : channels)
            if (!ch.closed && !slots[ch.device].frozen) flush(ch, clock.now());
        kill_asked_devices();
        restart_asked_devices();
        channels.remove_if([](const Channel& ch) { return ch.closed; });
        // The devices work between commands too; the loop wakes at least every idle poll.
        for (std::size_t i = 0; i < lab->size(); ++i) lab->device(i).run_until(now);
        clock.thaw();
    }
}

void Bench::Impl::read_channel(Channel& ch, Clock::time_point now) {
    char buf[read_chunk];
    ssize_t n = read(ch.fd, buf, sizeof buf);
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // A pty master reads EIO while no program holds the port: wait for the next one.
        if (ch.transport == Exchange::Transport::pty) slots[ch.device].pty_quiet_until = now + pty_recheck_bench();
        else drop(ch);
        return;
    }
    for (auto& piece : ch.splitter.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
        if (slots[ch.device].frozen) {
            ch.held.push_back(std::move(piece));
            continue;
        }
        run_piece(ch, piece, now);
        if (ch.closed) return;
    }
}

// Everything the channel was sent while its device was stopped, held behind what came before.
void Bench::Impl::hold_waiting_input(Channel& ch) {
    char buf[read_chunk];
    for (;;) {
        const ssize_t n = read(ch.fd, buf, sizeof buf);
        if (n <= 0) return;  // drained, or an end the next poll reports
        for (auto& piece : ch.splitter.feed(std::string_view(buf, static_cast<std::size_t>(n))))
            ch.held.push_back(std::move(piece));
    }
}

void Bench::Impl::run_held(Channel& ch, Clock::time_point now) {
    if (ch.held.empty()) return;
    // A thawed device takes all it was sent meanwhile before answering any of it, so that a
    // resynchronisation among it drops the replies owed before it whichever read brought it in.
    hold_waiting_input(ch);
    while (!ch.held.empty() && !slots[ch.device].frozen && !ch.closed) {
        CommandSplitter::Piece piece = std::move(ch.held.front());
        ch.held.pop_front();
        run_piece(ch, piece, now);
    }
}

void Bench::Impl::run_piece(Channel& ch, const CommandSplitter::Piece& piece, Clock::time_point now) {
    if (piece.resync) {
        ch.queue.clear();
        record(ch.device, Exchange::Direction::received, ch.transport, std::string(1, resync_byte));
        return;
    }
    Device& device = lab->device(ch.device);
    record_applied(now);
    std::uint64_t index = ++device.state().commands;
    record(ch.device, Exchange::Direction::received, ch.transport, piece.text);
    Command cmd = parse_command(piece.text);
    std::uint64_t block = device.is_block_query(cmd) ? ++device.state().blocks : 0;
    bool freeze = false;
    for (auto& fault : slots[ch.device].entry.faults) {
        if (fault.kind == FaultKind::drop && fault_matches(fault, index, block, cmd, device.playing(now))) {
            drop(ch);
            return;
        }
        if (fault.kind == FaultKind::freeze && fault_matches(fault, index, block, cmd, device.playing(now)))
            freeze = true;
    }
    if (auto reply = device.handle(cmd, now)) queue_reply(ch, std::move(*reply), cmd, index, block, now);
    if (freeze) slots[ch.device].frozen = true;
}

void Bench::Impl::queue_reply(Channel& ch, std::string reply, const Command& cmd, std::uint64_t index,
                              std::uint64_t block, Clock::time_point now) {
    const bool serial = ch.transport == Exchange::Transport::pty;
    std::string bytes = as_lines(reply, serial);
    // The analyser holds its replies until the window a NEWLOCK waits for.
    auto due = std::max(now, lab->device(ch.device).hold_replies_until());
    for (auto& fault : slots[ch.device].entry.faults) {
        if (fault.kind == FaultKind::drop || fault.kind == FaultKind::freeze ||
            !fault_matches(fault, index, block, cmd, lab->device(ch.device).playing(now)))
            continue;
        switch (fault.kind) {
        case FaultKind::silent: return;
        case FaultKind::garbage: bytes = as_lines(std::string(garbage_reply), serial); break;
        case FaultKind::cut: bytes = reply.substr(0, (reply.size() + 1) / 2); break;
        case FaultKind::late: due += std::chrono::milliseconds(fault.delay_ms); break;
        case FaultKind::replace: bytes = fault.text + line_end(serial); break;
        case FaultKind::miscount: bytes = as_lines(with_value_count(reply, fault.values), serial); break;
        case FaultKind::drop:
        case FaultKind::freeze: break;
        }
    }
    // Replies keep their order: one held back holds back those behind it.
    if (!ch.queue.empty()) due = std::max(due, ch.queue.back().due);
    ch.queue.push_back({due, std::move(bytes)});
}

// TCP: the device closes the connection. Pty: the line hangs up and a fresh pty takes the port's name.
void Bench::Impl::drop(Channel& ch) {
    ch.queue.clear();
    ch.held.clear();
    if (ch.transport == Exchange::Transport::tcp) {
        shutdown(ch.fd, SHUT_RDWR);
        close_fd(ch.fd);
        ch.closed = true;
        return;
    }
    Slot& slot = slots[ch.device];
    try {
        replace_pty(slot.pty);
        ch.fd = slot.pty.master;
        ch.splitter = CommandSplitter{};
    } catch (const std::exception&) {
        // No new pty to be had: the port is gone for good, as an unplugged cable.
        close_fd(slot.pty.master);
        ch.fd = -1;
        ch.closed = true;
    }
}

void Bench::Impl::flush(Channel& ch, Clock::time_point now) {
    while (!ch.queue.empty() && ch.queue.front().due <= now) {
        Outgoing out = std::move(ch.queue.front());
        ch.queue.pop_front();
        bool ok = write_all(ch.fd, out.bytes);
        record(ch.device, Exchange::Direction::sent, ch.transport, std::move(out.bytes));
        if (!ok && ch.transport == Exchange::Transport::tcp) {
            drop(ch);
            return;
        }
    }
}

// Only the serving thread closes descriptors, so none is closed while its poll holds it.
void Bench::Impl::kill_asked_devices() {
    bool any = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.kill_asked || s.killed) continue;
        for (auto& ch : channels)
            if (ch.device == i) {
                // The pty's descriptor is the link's own, closed with it below.
                if (ch.transport == Exchange::Transport::tcp) close_fd(ch.fd);
                ch.fd = -1;
                ch.closed = true;
            }
        close_fd(s.listen_fd);
        close_fd(s.answer_fd);
        reaper.forget(s.pty.link_path);
        s.killed_com = s.pty.com_number;
        close_pty_link(s.pty);
        lab->device(i).power_off(clock.now());
        s.killed = any = true;
    }
    if (any) killed_cv.notify_all();
}

// The transports of a restarted device come back under their old names, opened by this thread
// as every channel is.
void Bench::Impl::restart_asked_devices() {
    bool any = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.restart_asked) continue;
        s.restart_asked = false;
        any = true;
        try {
            if (s.entry.tcp) {
                AddressPicker same(s.address);
                std::string address;
                s.listen_fd = listen_on_loopback(same, device_tcp_port, address);
                if (address != s.address) {
                    close_fd(s.listen_fd);
                    throw std::runtime_error("the address " + s.address + " was taken");
                }
                if (options.discovery) s.answer_fd = open_answer_socket(s.address);
            }
            if (s.entry.pty && s.killed_com) {
                const int com = s.killed_com;
                s.pty = open_pty_link(com_dir, com);
                if (s.pty.com_number != com) throw std::runtime_error("the port COM" + std::to_string(com) + " was taken");
                Channel ch;
                ch.fd = s.pty.master;
                ch.device = i;
                ch.transport = Exchange::Transport::pty;
                channels.push_back(std::move(ch));
            }
            s.kill_asked = s.killed = false;
            s.frozen = false;  // a new process, whatever became of the killed one
        } catch (const std::exception& e) {
            s.restart_error = e.what();
        }
    }
    if (any) killed_cv.notify_all();
}

void Bench::Impl::answer_discovery() {
    for (;;) {
        char buf[1500];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(discovery_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        std::string_view datagram(buf, static_cast<std::size_t>(n));
        if (!is_discovery_probe(datagram)) continue;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Slot& s = slots[i];
            if (s.answer_fd < 0 || s.frozen) continue;
            record(i, Exchange::Direction::received, Exchange::Transport::udp, std::string(datagram));
            std::string answer = discovery_answer(s.address, s.entry.personality, device_tcp_port);
            sendto(s.answer_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            record(i, Exchange::Direction::sent, Exchange::Transport::udp, answer);
        }
    }
}

Bench::Bench(Scenario scenario, BenchOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->scenario = std::move(scenario);
    impl_->options = std::move(options);
    impl_->clock = BenchClock(impl_->options.time_scale);
    impl_->lab = std::make_unique<Lab>(impl_->scenario);
    for (std::size_t i = 0; i < impl_->lab->size(); ++i) impl_->lab->device(i).set_time_scale(impl_->clock.factor());
    for (const auto& entry : impl_->scenario.devices) {
        Slot slot;
        slot.entry = entry;
        impl_->slots.push_back(std::move(slot));
    }
}

Bench::~Bench() {
    stop();
}

void Bench::start() {
    if (impl_->running) return;
    try {
        impl_->log.write_to(impl_->options.log_path);
        impl_->open_transports();
        impl_->start_reaper();
    } catch (...) {
        impl_->reaper.release();
        impl_->close_transports();
        throw;
    }
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->serve(); });
}

void Bench::stop() {
    if (!impl_->running) return;
    impl_->running = false;
    if (write(impl_->wake[1], "x", 1) < 0) {
        // The loop also wakes by itself within its idle poll.
    }
    impl_->thread.join();
    // Released first: a reaper must never remove names another bench may take once ours are gone.
    impl_->reaper.release();
    impl_->close_transports();
    {
        const std::lock_guard lock(impl_->mutex);
    }
    impl_->killed_cv.notify_all();
}

std::size_t Bench::device_count() const {
    return impl_->slots.size();
}

std::string Bench::tcp_address(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->slots.at(device).address;
}

std::string Bench::com_name(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    int n = impl_->slots.at(device).pty.com_number;
    return n ? "COM" + std::to_string(n) : std::string();
}

std::string Bench::com_dir() const {
    return impl_->com_dir;
}

std::string Bench::pty_path(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->slots.at(device).pty.slave_path;
}

std::vector<Exchange> Bench::exchanges() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.entries();
}

std::vector<Exchange> Bench::exchanges(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Exchange> out;
    for (const auto& e : impl_->log.entries())
        if (e.device == device) out.push_back(e);
    return out;
}

std::vector<std::string> Bench::commands(std::size_t device, bool with_resync) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (const auto& e : impl_->log.entries())
        if (e.device == device && e.direction == Exchange::Direction::received &&
            e.transport != Exchange::Transport::udp && (with_resync || e.text != std::string(1, resync_byte)))
            out.push_back(e.text);
    return out;
}

void Bench::clear_exchanges() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

bool Bench::wait_for_command(std::size_t device, const std::string& word, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    std::string wanted = command_word(std::string_view(word));
    return impl_->received.wait_for(lock, timeout, [&] {
        for (const auto& e : impl_->log.entries())
            if (e.device == device && e.direction == Exchange::Direction::received &&
                e.transport != Exchange::Transport::udp &&
                command_word(parse_command(e.text)) == wanted)
                return true;
        return false;
    });
}

void Bench::kill_device(std::size_t device) {
    std::unique_lock lock(impl_->mutex);
    Slot& slot = impl_->slots.at(device);
    slot.kill_asked = true;
    if (!impl_->running) return;
    if (write(impl_->wake[1], "x", 1) < 0) {
        // The loop also wakes by itself within its idle poll.
    }
    impl_->killed_cv.wait(lock, [&] { return slot.killed || !impl_->running; });
}

void Bench::restart_device(std::size_t device) {
    std::unique_lock lock(impl_->mutex);
    Slot& slot = impl_->slots.at(device);
    if (!slot.killed) return;
    slot.restart_asked = true;
    slot.restart_error.clear();
    if (write(impl_->wake[1], "x", 1) < 0) {
        // The loop also wakes by itself within its idle poll.
    }
    impl_->killed_cv.wait(lock, [&] { return !slot.restart_asked || !impl_->running; });
    if (!slot.restart_error.empty()) throw std::runtime_error(slot.restart_error);
}

void Bench::freeze_device(std::size_t device) {
    std::lock_guard lock(impl_->mutex);
    impl_->slots.at(device).frozen = true;
}

void Bench::thaw_device(std::size_t device) {
    std::lock_guard lock(impl_->mutex);
    impl_->slots.at(device).frozen = false;
    if (write(impl_->wake[1], "x", 1) < 0) {
        // The loop also wakes by itself within its idle poll.
    }
}

void Bench::set_fault(std::size_t device, const Fault& fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->slots.at(device).entry.faults.push_back(fault);
}

void Bench::clear_faults(std::size_t device) {
    std::lock_guard lock(impl_->mutex);
    impl_->slots.at(device).entry.faults.clear();
}

void Bench::set_firmware(std::size_t device, Firmware firmware) {
    std::lock_guard lock(impl_->mutex);
    impl_->lab->device(device).set_firmware(firmware);
}

void Bench::set_eut(const eut::Description& eut) {
    std::lock_guard lock(impl_->mutex);
    impl_->lab->rig().set_eut(eut);
}

DeviceState Bench::device_state(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lab->device(device).state();
}

std::vector<OutputEvent> Bench::output_record(std::size_t device) const {
    std::lock_guard lock(impl_->mutex);
    impl_->record_applied(impl_->clock.now());
    std::vector<OutputEvent> out;
    for (const auto& e : impl_->log.outputs())
        if (e.device == device) out.push_back(e);
    return out;
}

double Bench::bench_ms() const {
    return impl_->clock.ms_since_start(impl_->clock.now());
}

double Bench::time_scale() const {
    return impl_->clock.factor();
}

}  // namespace sim
