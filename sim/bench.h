// The device bench, in-process: start a small lab of simulated devices on loopback
// addresses and pseudo-terminals, watch what the program sends, make devices misbehave.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/eut/eut.h"
#include "sim/lab/rig.h"

namespace sim {

// Every device listens here on its own loopback address.
inline constexpr std::uint16_t device_tcp_port = 10001;
// The program broadcasts its discovery probe to this port.
inline constexpr std::uint16_t discovery_port = 65535;
// The probe port named by $CALDRIX_DISCOVERY_PORT, else discovery_port.
std::uint16_t discovery_port_from_environment();

// The part numbers that mark a TQA100 with the special output option.
inline constexpr const char* option99_serials[] = {"63W-48270", "63W-48269"};

enum class Firmware {
    current,  // at or above the program's minimum
    old,      // below the minimum: the program warns
    dotted,   // current, written with a '.' instead of '_'
};

enum class FaultKind {
    silent,   // no reply
    late,     // the reply waits delay_ms before it is sent
    garbage,  // a reply that is no number and no identification
    cut,      // only the first half of the reply, without its line end
    drop,     // the connection is closed instead of answering
    replace,  // `text` and a line end are sent instead of the reply (empty text: an empty line)
    miscount, // a block of measured values with `values` values instead of its own count
    freeze,   // the device takes the command, then stops as freeze_device stops it, until thawed
};

// A fault fires on the commands it matches: from the at_command-th command the device
// received (1-based, 0 = from the first), only those whose word equals `word` (compared
// without case; the '?' may be left out) when word is set, at most `times` times (-1 = always).
// Drop and freeze act on any matching command; the other kinds act on replies only. With at_block set
// the fault counts the device's block queries instead (the analyser's FLUCTU and FLICKER
// queries, 1-based) and fires only on those, from the at_block-th on.
struct Fault {
    FaultKind kind = FaultKind::silent;
    int delay_ms = 0;
    std::uint64_t at_command = 0;
    std::string word{};
    int times = -1;
    std::string text{};  // the bytes a replace fault sends
    std::uint64_t at_block = 0;
    int values = 0;  // miscount: the values the block keeps (fewer) or gets (more, zeros)
    // Only while the device's source plays a sequence ("a hang-up in the middle of a sequence").
    bool while_playing = false;
};

// What a TQA source answers to "SEQUENCE?": the sources' firmwares word it differently, and the
// program must read every one.
enum class SequenceReply {
    flag,  // "1" while a table plays, "0" once it has ended
    step,  // the step playing, from 1, while a table plays; "0" once it has ended
    runs,  // "1,N" while a table plays and "0,N" once it has ended, N the runs it has completed
};

struct DeviceEntry {
    DeviceEntry() = default;
    explicit DeviceEntry(std::string name, Firmware fw = Firmware::current)
        : personality(std::move(name)), firmware(fw) {}

    // "LMQ5511", "LMQ5521", "LMQ5531", "LMQ5511-F2", "TQA02", "TQA03", "TQA06", "TQA18",
    // "TQA30", "TQA67", "TQA100", "PACIFIC" (names compared without case).
    std::string personality{};
    Firmware firmware = Firmware::current;
    std::string serial{};  // empty: the personality's own serial number
    bool tcp = true;
    bool pty = true;
    // Relays a three-phase TQA closes for single-phase wiring: 1, or 2 to answer as the
    // two-phase tests expect ("1,1,0").
    int single_phase_relays = 1;
    SequenceReply sequence_reply = SequenceReply::flag;
    // An analyser's option word as "version?" gives it (2 low current, 4 high current); -1 for
    // the personality's own.
    int option = -1;
    std::vector<Fault> faults{};
};

// Where the lab's power comes from: the source among the devices (when there is one and
// `mains` is off), or the mains.
struct SupplyChoice {
    bool mains = false;
    lab::Mains mains_model{};
};

struct Scenario {
    std::vector<DeviceEntry> devices{};
    eut::Description eut{};
    SupplyChoice supply{};

    // The small scenario file format, one statement a line, '#' starts a comment:
    //   device NAME [firmware=current|old|dotted] [serial=TEXT] [tcp=on|off] [pty=on|off] [relays=1|2]
    //          [sequence=flag|step|runs]
    //   fault KIND [delay=MS] [at=N] [block=N] [values=N] [word=WORD] [times=N] [text=TEXT] [playing=on]
    //                                                         (for the device above it)
    //   eut KIND [power=W] [choke=MH] [capacitance=UF] [class=A|B|C|D] [order=N] [margin=PCT]
    //            [step=W] [rate=PER_MINUTE] [peak=RATIO] [decay=MS] [on=S] [off=S]
    //   supply source|mains [volts=V] [frequency=50|60] [hN=PERCENT ...]
    // KIND is silent, late, garbage, cut, drop, replace, miscount, freeze or old-firmware. TEXT takes the
    // escapes \n, \r, \\ and \xNN (\x20 for a blank). EUT kinds: resistive, rectifier,
    // lighting, six-pulse, over-limit, switching, inrush, off.
    // Throws std::invalid_argument naming the line on a mistake.
    static Scenario parse(const std::string& text);
    // One analyser LMQ5531 and one TQA30 source.
    static Scenario default_lab();
    // Devices by personality name, with no faults: with_devices({"LMQ5531", "TQA30"}).
    static Scenario with_devices(std::initializer_list<std::string> names);
};

struct Exchange {
    enum class Direction { received, sent };
    enum class Transport { tcp, pty, udp };  // udp: the discovery probe and answers
    std::size_t device = 0;
    Direction direction = Direction::received;
    Transport transport = Transport::tcp;
    // A received command without its separator ("*IDN?", "\x14" for a resynchronisation),
    // or a reply exactly as sent, line end included.
    std::string text{};
    std::chrono::system_clock::time_point time;
};

// What the commands have set on a device so far; a copy, taken under the bench's lock.
struct DeviceState {
    std::string personality{};
    std::string id_reply{};       // the identification reply without its line end
    std::uint64_t commands = 0; // commands received (resynchronisations not counted)
    std::uint64_t blocks = 0;   // block queries received (the analyser's measured values)
    int connections = 0;        // TCP connections accepted
    int esr = 0;                // event status bits, cleared by reading them
    // Analyser
    bool binary_resolution = false;
    std::string application{};    // e.g. "IEC610,HARMON"
    bool suspended = false;
    bool keyboard_locked = false;
    // Sources
    double frequency = 50.0;
    double amplitude[3] = {230.0, 230.0, 230.0};
    double offset[3] = {0.0, 120.0, 240.0};
    std::string wiring{};         // "1phase" or "3phase" (TQA), "" until set
    bool output_on = false;
    // Every command word's last full command, keyed by the word in upper case
    // ("AMPLIF" -> "AMPLIF,TRANS,ON"); "CONFIG,<n>" keys each configuration item written.
    std::map<std::string, std::string> last{};
};

// A harmonic (order 2..) or interharmonic (order 0, at `frequency`) component of a source's output.
struct OutputComponent {
    int order = 0;
    double frequency = 0.0;
    double volts = 0.0;    // RMS
    double percent = 0.0;  // of the fundamental
    double angle_deg = 0.0;
};

// One event a source applied to its output: a sequence step, a DC step, a ripple, a flat curve,
// harmonic or interharmonic content, the output switched. The output record keeps them in order.
struct OutputEvent {
    std::size_t device = 0;
    double time_ms = 0.0;       // bench time since the bench started
    std::string phase{};        // "PH1", "PH2", "PH3" or "ALL"
    double angle_deg = 0.0;     // the phase's angle when it began, 0..360
    double volts = 0.0;         // RMS of the fundamental, or the DC level
    std::optional<double> to_volts{};  // a linear step: the level it ends at
    double duration_ms = 0.0;   // 0: until the next change
    double frequency = 0.0;     // Hz; 0 for DC
    std::string shape{};        // step, linear, dc, dc-linear, stop, ripple, flat, harmonics, interharmonic, gen, on, off
    double shift_deg = 0.0;     // the phase shift a phase-to-phase dip gives its phase
    double ripple_percent = 0.0;
    double flat_percent = 0.0;  // the flat curve's level, percent of the peak
    std::vector<OutputComponent> components{};
    // "t=1234.567ms PH1 angle=90.0 level=92.000V dur=100.000ms f=50.000Hz shape=step shift=0.000 ...";
    // a linear step has "to=230.000V" after its level.
    std::string line() const;
};

struct BenchOptions {
    // Folder of the COMn links; empty: a fresh temporary folder, removed at stop().
    std::string com_dir{};
    int first_com = 1;              // the first device's pty is linked as COM<first_com>
    // Empty: a random free loopback address per device (tests run in parallel);
    // otherwise the first address to try, counting up ("127.0.0.2" for the demo lab).
    std::string first_address{};
    // Answer the UDP discovery probe. Off by default, so no device gets connections from a
    // discovery its test did not ask for.
    bool discovery = false;
    // Hear probes sent to any address of this machine (255.255.255.255, its network addresses),
    // not only those broadcast to 127.255.255.255. The devices stay on loopback, so only a
    // program on this machine can use the answers.
    bool discovery_on_network = false;
    // $CALDRIX_DISCOVERY_PORT when set (each test process listens on a port of its own).
    std::uint16_t discovery_port = sim::discovery_port_from_environment();
    // Also write each exchange as a line to this stream ("-" for standard error).
    std::string log_path{};
    // Bench seconds per real second: sequences, measurement windows and time stamps run this
    // much faster (a test's 15-minute stage in seconds). 1 is real time.
    double time_scale = 1.0;
    // Start a small process beside the bench that removes its COM links (and its own COM folder)
    // if the bench dies without stopping, as a SIGKILL makes it. The bench program asks for it.
    bool reap_links_if_killed = false;
};

class Bench {
public:
    explicit Bench(Scenario scenario, BenchOptions options = {});
    ~Bench();  // stops
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Opens every transport and starts serving; throws std::runtime_error when a
    // transport cannot be opened (nothing is left running then).
    void start();
    // Closes everything and removes the links it made; safe to call twice.
    void stop();

    std::size_t device_count() const;
    std::string tcp_address(std::size_t device) const;  // dotted IPv4, "" without TCP
    std::uint16_t tcp_port() const { return device_tcp_port; }
    std::string com_name(std::size_t device) const;     // "COM3", "" without a pty
    std::string com_dir() const;
    std::string pty_path(std::size_t device) const;     // the /dev/pts/N behind the link

    std::vector<Exchange> exchanges() const;
    std::vector<Exchange> exchanges(std::size_t device) const;
    // The commands a device received, in order (without resynchronisations when asked).
    std::vector<std::string> commands(std::size_t device, bool with_resync = false) const;
    void clear_exchanges();
    // Waits until the device has received a command with this word (case-insensitive);
    // true when it came within the time.
    bool wait_for_command(std::size_t device, const std::string& word,
                          std::chrono::milliseconds timeout) const;

    // The device is switched off: its connections close, its address refuses new ones and its
    // COM port goes away, until it is restarted or the bench stops. Returns once that has happened.
    void kill_device(std::size_t device);
    // A killed device is switched on again, as at power-on (a source's output off), on the same
    // address and COM port name. Returns once it serves; throws std::runtime_error when the
    // address or the port cannot be had again.
    void restart_device(std::size_t device);
    // The device stops as its process would under SIGSTOP: it reads, answers and accepts
    // nothing, while its connections and COM port stay and new connections wait in the
    // machine's queue; what it owed and what came meanwhile is handled once it is thawed.
    void freeze_device(std::size_t device);
    void thaw_device(std::size_t device);
    void set_fault(std::size_t device, const Fault& fault);  // adds to the device's faults
    void clear_faults(std::size_t device);
    // Changes the firmware the device reports from its next identification on.
    void set_firmware(std::size_t device, Firmware firmware);
    // The engineer connects another EUT: the analysers measure it from their next window on.
    void set_eut(const eut::Description& eut);
    DeviceState device_state(std::size_t device) const;
    // What a source applied to its output so far, in order (the output record).
    std::vector<OutputEvent> output_record(std::size_t device) const;
    // Bench time since the bench was made, in ms (the output record's time base).
    double bench_ms() const;
    double time_scale() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
