#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <signal.h>
#include <thread>

#include "sim/bench.h"
#include "tests/sim/clients.h"
#include "tests/support/bench_program.h"
#include "tests/support/isolation.h"
#include "tests/support/source_tree.h"

namespace {

using simtest::ComClient;
using simtest::Ms;
using simtest::TcpClient;
namespace fs = std::filesystem;

std::string link_path(const sim::Bench& bench, std::size_t device) {
    return bench.com_dir() + "/" + bench.com_name(device);
}

struct Identity {
    sim::DeviceEntry entry;
    const char* reply;
};

TEST(Bench, IdentifiesEveryPersonalityOverTcpAndOverItsComPort) {
    auto with_serial = [](const char* name, const char* serial) {
        sim::DeviceEntry entry(name);
        entry.serial = serial;
        return entry;
    };
    const Identity table[] = {
        {sim::DeviceEntry("LMQ5511"), "ORVANTA,LMQ5511,5511-20417,2_170"},
        {sim::DeviceEntry("LMQ5521"), "ORVANTA,LMQ5521,5521-20533,2_170"},
        {sim::DeviceEntry("LMQ5531"), "ORVANTA,LMQ5531,5531-20611,2_170"},
        {sim::DeviceEntry("LMQ5511-F2"), "ORVANTA,LMQ5511-F2,5512-20702,2_170"},
        {sim::DeviceEntry("LMQ5531", sim::Firmware::old), "ORVANTA,LMQ5531,5531-20611,2_164"},
        {sim::DeviceEntry("LMQ5521", sim::Firmware::dotted), "ORVANTA,LMQ5521,5521-20533,2.165"},
        {sim::DeviceEntry("TQA02"), "ORVANTA,TQA02,63W-30218,1_40"},
        {sim::DeviceEntry("TQA03"), "ORVANTA,TQA03,63W-30342,1_40"},
        {sim::DeviceEntry("TQA06"), "ORVANTA,TQA06,63W-30655,1_40"},
        {sim::DeviceEntry("TQA18"), "ORVANTA,TQA18,63W-41807,1_40"},
        {sim::DeviceEntry("TQA30"), "ORVANTA,TQA30,63W-43011,1_40"},
        {sim::DeviceEntry("TQA67"), "ORVANTA,TQA67,63W-46703,1_40"},
        {sim::DeviceEntry("TQA30", sim::Firmware::old), "ORVANTA,TQA30,63W-43011,1_31"},
        {sim::DeviceEntry("TQA100"), "ORVANTA,TQA100,63W-48301,1_40"},
        {with_serial("TQA100", sim::option99_serials[0]), "ORVANTA,TQA100,63W-48270,1_40"},
        {with_serial("TQA100", sim::option99_serials[1]), "ORVANTA,TQA100,63W-48269,1_40"},
        {sim::DeviceEntry("PACIFIC"), "PACIFIC POWER,UPC-12,4.21,UPC12-07731"},
    };
    sim::Scenario scenario;
    for (const auto& row : table) scenario.devices.push_back(row.entry);
    sim::Bench bench(scenario);
    bench.start();
    ASSERT_EQ(bench.device_count(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].reply);
        const std::string expected = std::string(table[i].reply) + "\n";
        {
            // As the program's open does: a resynchronisation first, then the question.
            TcpClient lan(bench.tcp_address(i), bench.tcp_port());
            lan.send("\x14");
            lan.send("*IDN?\n");
            EXPECT_EQ(lan.read_line(), expected);
        }
        ComClient com(link_path(bench, i));
        com.send("\x14");
        com.send("*IDN?;\n");
        EXPECT_EQ(com.read_line(), std::string(table[i].reply) + "\r\n");  // a COM port's line end
    }
}

TEST(Bench, LogsEveryCommandAndReplyWithItsDeviceAndTransport) {
    sim::Bench bench(sim::Scenario::with_devices({"TQA06", "LMQ5531"}));
    bench.start();
    TcpClient lan(bench.tcp_address(1), bench.tcp_port());
    lan.send("\x14");
    lan.send("keyboa,disable\n");
    lan.send("*IDN?\n");
    EXPECT_EQ(lan.read_line(), "ORVANTA,LMQ5531,5531-20611,2_170\n");
    ComClient com(link_path(bench, 0));
    com.send("Output,on\nrelay?\n");
    EXPECT_EQ(com.read_line(), "1\r\n");

    EXPECT_EQ(bench.commands(1, true), (std::vector<std::string>{"\x14", "keyboa,disable", "*IDN?"}));
    EXPECT_EQ(bench.commands(0), (std::vector<std::string>{"Output,on", "relay?"}));
    auto log = bench.exchanges(1);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].direction, sim::Exchange::Direction::sent);
    EXPECT_EQ(log[3].transport, sim::Exchange::Transport::tcp);
    EXPECT_EQ(log[3].text, "ORVANTA,LMQ5531,5531-20611,2_170\n");
    EXPECT_EQ(bench.exchanges(0).back().transport, sim::Exchange::Transport::pty);
    EXPECT_TRUE(bench.device_state(1).keyboard_locked);
    EXPECT_TRUE(bench.device_state(0).output_on);
    EXPECT_EQ(bench.device_state(1).connections, 1);
    EXPECT_TRUE(bench.wait_for_command(1, "KEYBOARD", Ms(0)));
    EXPECT_FALSE(bench.wait_for_command(1, "zero", Ms(20)));
}

TEST(Bench, ResyncDropsTheRepliesStillQueued) {
    sim::Scenario scenario = sim::Scenario::with_devices({"LMQ5531"});
    scenario.devices[0].faults.push_back({.kind = sim::FaultKind::late, .delay_ms = 800, .word = "*idn"});
    sim::Bench bench(scenario);
    bench.start();
    TcpClient lan(bench.tcp_address(0), bench.tcp_port());
    lan.send("*IDN?\n");
    ASSERT_TRUE(bench.wait_for_command(0, "*IDN?", Ms(1000)));
    lan.send("\x14");
    lan.send("*esr?\n");
    EXPECT_EQ(lan.read_line(), "0\n");
    EXPECT_EQ(lan.read_line(Ms(1000)), "");  // the held identification never comes
}

struct FaultCase {
    const char* name;
    sim::Fault fault;
    // What the client reads for "*IDN?" and then for "version?".
    const char* idn;
    bool idn_complete;
    const char* version;
};

TEST(Bench, EachScriptedFaultActsOnItsCommandsOnly) {
    const char* id = "ORVANTA,LMQ5531,5531-20611,2_170\n";
    const FaultCase cases[] = {
        {"silent", {.kind = sim::FaultKind::silent, .word = "*IDN?"}, "", false, "2_170,0\n"},
        {"silent from the 2nd", {.kind = sim::FaultKind::silent, .at_command = 2}, id, true, ""},
        {"silent once", {.kind = sim::FaultKind::silent, .times = 1}, "", false, "2_170,0\n"},
        {"garbage", {.kind = sim::FaultKind::garbage, .word = "*idn"}, "#&%GARBAGE%&#\n", true, "2_170,0\n"},
        {"cut", {.kind = sim::FaultKind::cut, .word = "*IDN"}, "ORVANTA,LMQ5531,", false, "2_170,0\n"},
        {"drop at the 2nd", {.kind = sim::FaultKind::drop, .at_command = 2}, id, true, ""},
        {"empty reply", {.kind = sim::FaultKind::replace, .word = "*IDN"}, "\n", true, "2_170,0\n"},
        {"given reply", {.kind = sim::FaultKind::replace, .word = "version", .text = "\x81\xB0"},
         id, true, "\x81\xB0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Bench bench(sim::Scenario::with_devices({"LMQ5531"}));
        bench.set_fault(0, c.fault);
        bench.start();
        TcpClient lan(bench.tcp_address(0), bench.tcp_port());
        // A whole reply ends the read when it comes (the limit is for a loaded machine); a cut
        // one is read for a second; where none should come, a short look.
        auto wait_for = [](const char* expected, bool complete) {
            return *expected == '\0' ? Ms(150) : complete ? Ms(10000) : Ms(1000);
        };
        lan.send("*IDN?\n");
        EXPECT_EQ(lan.read_line(wait_for(c.idn, c.idn_complete)), c.idn);
        EXPECT_EQ(lan.last_line_complete(), c.idn_complete);
        lan.send("version?\n");
        EXPECT_EQ(lan.read_line(wait_for(c.version, true)), c.version);
    }
}

TEST(Bench, LateFaultHoldsTheReplyForItsDelay) {
    sim::Bench bench(sim::Scenario::with_devices({"TQA30"}));
    bench.set_fault(0, {.kind = sim::FaultKind::late, .delay_ms = 400, .word = "config"});
    bench.start();
    TcpClient lan(bench.tcp_address(0), bench.tcp_port());
    auto t0 = std::chrono::steady_clock::now();
    lan.send("config,38?\n");
    EXPECT_EQ(lan.read_line(Ms(200)), "");
    EXPECT_EQ(lan.read_line(), "50.00\n");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, Ms(390));
}

TEST(Bench, DropClosesTheConnectionAndTheDeviceTakesTheNextOne) {
    sim::Bench bench(sim::Scenario::with_devices({"TQA100"}));
    bench.set_fault(0, {.kind = sim::FaultKind::drop, .word = "relay", .times = 1});
    bench.start();
    {
        TcpClient lan(bench.tcp_address(0), bench.tcp_port());
        lan.send("Output,on\nrelay?\n");
        EXPECT_TRUE(lan.wait_peer_closed(Ms(1000)));
    }
    TcpClient again(bench.tcp_address(0), bench.tcp_port());
    again.send("relay?\n");
    EXPECT_EQ(again.read_line(), "1,1,1\n");
    EXPECT_EQ(bench.device_state(0).connections, 2);
}

TEST(Bench, DropOnAComPortHangsUpAndOffersAFreshLineUnderTheSameName) {
    sim::Bench bench(sim::Scenario::with_devices({"LMQ5521"}));
    bench.set_fault(0, {.kind = sim::FaultKind::drop, .word = "*IDN", .times = 1});
    bench.start();
    const std::string before = bench.pty_path(0);
    {
        ComClient com(link_path(bench, 0));
        com.send("*IDN?\n");
        EXPECT_TRUE(com.wait_peer_closed(Ms(1000)));
    }
    EXPECT_NE(bench.pty_path(0), before);
    EXPECT_EQ(fs::read_symlink(link_path(bench, 0)).string(), bench.pty_path(0));
    ComClient com(link_path(bench, 0));
    com.send("*IDN?\n");
    EXPECT_EQ(com.read_line(), "ORVANTA,LMQ5521,5521-20533,2_170\r\n");
}

TEST(Bench, AKilledDeviceHangsUpRefusesConnectionsAndLosesItsComPortWhileTheOthersServe) {
    sim::Bench bench(sim::Scenario::with_devices({"LMQ5531", "TQA30"}));
    bench.start();
    TcpClient lan(bench.tcp_address(1), bench.tcp_port());
    EXPECT_EQ(simtest::ask(lan, "*ESR?"), "0");
    const std::string link = link_path(bench, 1);
    ComClient com(link);
    bench.kill_device(1);
    EXPECT_TRUE(lan.wait_peer_closed(Ms(5000)));
    EXPECT_TRUE(com.wait_peer_closed(Ms(5000)));
    EXPECT_THROW(TcpClient(bench.tcp_address(1), bench.tcp_port()), std::runtime_error);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    TcpClient analyser(bench.tcp_address(0), bench.tcp_port());
    EXPECT_EQ(simtest::ask(analyser, "*IDN?").rfind("ORVANTA,LMQ5531,", 0), 0u);
}

// A killed source is switched off: restarted, it serves on its old address and COM name with its
// output off and its power-on set-up, as a source that was switched off and on again.
TEST(Bench, ARestartedSourceServesOnItsOldPlacesWithItsOutputOffAndItsSetUpForgotten) {
    sim::Bench bench(sim::Scenario::with_devices({"LMQ5531", "TQA30"}));
    bench.start();
    {
        TcpClient lan(bench.tcp_address(1), bench.tcp_port());
        lan.send("wiring,1phase;Output,on;\n");
        EXPECT_EQ(simtest::ask(lan, "relay?"), "1,0,0");
    }
    const std::string address = bench.tcp_address(1);
    const std::string link = link_path(bench, 1);
    bench.kill_device(1);
    ASSERT_FALSE(bench.device_state(1).output_on);
    EXPECT_EQ(bench.output_record(1).back().shape, "off");
    bench.restart_device(1);
    EXPECT_EQ(bench.tcp_address(1), address);
    TcpClient lan(address, bench.tcp_port());
    EXPECT_EQ(simtest::ask(lan, "relay?"), "0,0,0");
    EXPECT_EQ(bench.device_state(1).wiring, "3phase");
    ComClient com(link);
    com.send("*ESR?\n");
    EXPECT_EQ(com.read_line(), "0\r\n");
}

TEST(Bench, AFrozenDeviceKeepsItsLinksButAnswersNothingUntilThawed) {
    sim::Bench bench(sim::Scenario::with_devices({"LMQ5531", "TQA30"}));
    bench.start();
    TcpClient lan(bench.tcp_address(1), bench.tcp_port());
    ComClient com(link_path(bench, 1));
    EXPECT_EQ(simtest::ask(lan, "*ESR?"), "0");
    bench.freeze_device(1);
    lan.send("*IDN?\n");
    com.send("*IDN?\n");
    EXPECT_EQ(lan.read_line(Ms(300)), "");
    EXPECT_EQ(com.read_line(Ms(300)), "");
    EXPECT_FALSE(lan.peer_closed());
    EXPECT_FALSE(com.peer_closed());
    // As with a stopped process, the machine still takes a new connection into its queue.
    TcpClient waiting(bench.tcp_address(1), bench.tcp_port());
    waiting.send("*ESR?\n");
    EXPECT_EQ(waiting.read_line(Ms(300)), "");
    TcpClient analyser(bench.tcp_address(0), bench.tcp_port());
    EXPECT_EQ(simtest::ask(analyser, "*IDN?").rfind("ORVANTA,LMQ5531,", 0), 0u);

    bench.thaw_device(1);
    EXPECT_EQ(lan.read_line().rfind("ORVANTA,TQA30,", 0), 0u);
    EXPECT_EQ(com.read_line().rfind("ORVANTA,TQA30,", 0), 0u);
    EXPECT_EQ(waiting.read_line(), "0\n");
}

// A freeze fault stops the device right after its command, also before a command that came in the
// same write: what follows waits for the thaw and is then taken in order, a resynchronisation among
// it dropping the reply owed before it, as a stopped process does once it runs again.
TEST(Bench, AFreezeFaultStopsTheDeviceAfterItsCommandUntilThawed) {
    sim::Bench bench(sim::Scenario::parse("device LMQ5531\nfault freeze word=APPLIC times=1\n"));
    bench.start();
    TcpClient lan(bench.tcp_address(0), bench.tcp_port());
    lan.send("APPLIC,IEC610,FLICKE\n*IDN?\n");
    // The device has stopped after the write that froze it: what follows waits unread.
    ASSERT_TRUE(bench.wait_for_command(0, "APPLIC,IEC610,FLICKE", Ms(1000)));
    lan.send("\x14");
    lan.send("*ESR?\n");
    EXPECT_EQ(lan.read_line(Ms(300)), "");
    EXPECT_EQ(bench.commands(0), std::vector<std::string>{"APPLIC,IEC610,FLICKE"});

    bench.thaw_device(0);
    EXPECT_EQ(lan.read_line(), "0\n");
    EXPECT_EQ(lan.read_line(Ms(300)), "") << "the identification was owed before the resynchronisation";
    EXPECT_EQ(bench.commands(0), (std::vector<std::string>{"APPLIC,IEC610,FLICKE", "*IDN?", "*ESR?"}));
    EXPECT_EQ(simtest::ask(lan, "*ESR?"), "0") << "the fault fired once";
}

// A stopped process that is killed and started again runs: the restart does not keep the freeze.
TEST(Bench, AFrozenDeviceKilledAndRestartedAnswers) {
    sim::Bench bench(sim::Scenario::with_devices({"TQA30"}));
    bench.start();
    bench.freeze_device(0);
    bench.kill_device(0);
    bench.restart_device(0);
    TcpClient lan(bench.tcp_address(0), bench.tcp_port());
    EXPECT_EQ(simtest::ask(lan, "*ESR?", Ms(5000)), "0");
}

TEST(Bench, FirmwareCanTurnOldWhileRunning) {
    sim::Bench bench(sim::Scenario::with_devices({"TQA18"}));
    bench.start();
    bench.set_firmware(0, sim::Firmware::old);
    TcpClient lan(bench.tcp_address(0), bench.tcp_port());
    lan.send("*IDN?;\n");
    EXPECT_EQ(lan.read_line(), "ORVANTA,TQA18,63W-41807,1_31\n");
}

TEST(Bench, LinksComPortsFromTheFirstFreeNameAndRemovesThemAtStop) {
    std::string dir = fs::temp_directory_path() / ("caldrix-com-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::create_symlink("/nonexistent", dir + "/COM3");  // someone else's port
    std::string own_dir;
    {
        sim::Scenario scenario = sim::Scenario::with_devices({"LMQ5531", "TQA02", "TQA67"});
        scenario.devices[1].pty = false;
        scenario.devices[2].tcp = false;
        sim::Bench bench(scenario, {.com_dir = dir, .first_com = 2});
        bench.start();
        EXPECT_EQ(bench.com_name(0), "COM2");
        EXPECT_EQ(bench.com_name(1), "");
        EXPECT_EQ(bench.com_name(2), "COM4");
        EXPECT_NE(bench.tcp_address(1), "");
        EXPECT_EQ(bench.tcp_address(2), "");
        EXPECT_NE(bench.tcp_address(0), bench.tcp_address(1));

        sim::Bench other(sim::Scenario::with_devices({"TQA30"}));
        other.start();
        own_dir = other.com_dir();
        EXPECT_TRUE(fs::is_symlink(own_dir + "/COM1"));
    }
    EXPECT_FALSE(fs::exists(own_dir));
    EXPECT_FALSE(fs::is_symlink(dir + "/COM2"));
    EXPECT_FALSE(fs::is_symlink(dir + "/COM4"));
    EXPECT_TRUE(fs::is_symlink(dir + "/COM3"));
    fs::remove_all(dir);
}

TEST(Bench, AnswersTheDiscoveryBroadcastFromEachDeviceAddress) {
    sim::Scenario scenario = sim::Scenario::with_devices({"LMQ5531", "TQA30", "PACIFIC", "TQA02"});
    scenario.devices[3].tcp = false;  // no network module, no answer
    sim::Bench bench(scenario, {.discovery = true});
    bench.start();

    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(probe, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(std::atoi(std::getenv("CALDRIX_DISCOVERY_REPLY_PORT"))));
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(sim::discovery_port_from_environment());
    inet_pton(AF_INET, "127.255.255.255", &broadcast.sin_addr);
    ASSERT_EQ(sendto(probe, "X", 1, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 1);

    std::set<std::string> answered;
    auto end = std::chrono::steady_clock::now() + Ms(20000);  // ends once all three answered
    while (std::chrono::steady_clock::now() < end && answered.size() < 3) {
        pollfd p{probe, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[1024];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(probe, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        std::string datagram(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        char sender[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
        for (std::size_t i = 0; i < bench.device_count(); ++i) {
            if (bench.tcp_address(i) != sender) continue;  // other benches answer too
            SCOPED_TRACE(datagram);
            EXPECT_GT(datagram.size(), 25u);
            EXPECT_EQ(datagram[0], 'A');
            auto slash = datagram.find('/');
            ASSERT_NE(slash, std::string::npos);
            EXPECT_EQ(std::atoi(datagram.c_str() + slash + 1), 10001);
            answered.insert(sender);
        }
    }
    close(probe);
    EXPECT_EQ(answered, (std::set<std::string>{bench.tcp_address(0), bench.tcp_address(1), bench.tcp_address(2)}));
}

using bench_program::Child;
using bench_program::spawn;
using bench_program::start_lines;

// scripts/run ends with this summary of the bench's start lines: which device answers where.
TEST(BenchProgram, ItsStartLinesGiveEachDevicesComPortAndAddress) {
    const std::string exe = bench_program::path();
    if (!fs::exists(exe)) GTEST_SKIP() << "caldrix-bench not built";
    const fs::path dir = fs::temp_directory_path() / ("caldrix-bench-devices-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Child child = spawn({exe, "--com-dir", (dir / "com").string(), "--no-discovery", "--device", "LMQ5531", "TQA30",
                         "PACIFIC pty=off"});
    ASSERT_GT(child.pid, 0);
    const std::string start = start_lines(child);
    char line[256];
    bench_program::stop(child);
    std::ofstream(dir / "bench.out") << start;
    const std::string command =
        std::string(test_support::source_dir()) + "/scripts/bench-devices < " + (dir / "bench.out").string();
    FILE* summary = popen(command.c_str(), "r");
    ASSERT_NE(summary, nullptr);
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, summary)) lines.push_back(line);
    EXPECT_EQ(pclose(summary), 0);
    fs::remove_all(dir);
    ASSERT_EQ(lines.size(), 4u) << start;
    EXPECT_EQ(lines[0], "The bench's devices (choose them in the program's Connect dialog):\n");
    const std::regex device(R"(  (\S+) +(COM\d+|no COM port) +LAN (127\.\d+\.\d+\.\d+)\n)");
    const char* expected[][2] = {{"LMQ5531", "COM1"}, {"TQA30", "COM2"}, {"UPC-12", "no COM port"}};
    for (int i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i + 1], m, device)) << lines[i + 1];
        EXPECT_EQ(m[1], expected[i][0]);
        EXPECT_EQ(m[2], expected[i][1]);
    }
}

TEST(BenchProgram, StartsFromTheCommandLineAndCleansUpOnTerm) {
    const std::string exe = bench_program::path();
    if (!fs::exists(exe)) GTEST_SKIP() << "caldrix-bench not built";
    // A folder that does not exist yet is made.
    std::string dir = fs::temp_directory_path() / ("caldrix-bench-cli-" + std::to_string(getpid())) / "com";
    Child child = spawn({exe, "--com-dir", dir, "--no-discovery", "--device", "TQA06", "LMQ5511", "--fault",
                         "replace word=version text=9,9"});
    ASSERT_GT(child.pid, 0);
    char line[256];
    std::vector<std::string> lines;
    while (lines.size() < 3 && std::fgets(line, sizeof line, child.out)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("ORVANTA,TQA06"), std::string::npos);
    EXPECT_NE(lines[0].find(dir + "/COM1"), std::string::npos);
    EXPECT_NE(lines[1].find("ORVANTA,LMQ5511"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir + "/COM2"));
    {
        ComClient com(dir + "/COM2");
        com.send("*IDN?\n");
        EXPECT_EQ(com.read_line(), "ORVANTA,LMQ5511,5511-20417,2_170\r\n");
        com.send("version?\n");
        EXPECT_EQ(com.read_line(), "9,9\r\n");
    }
    kill(child.pid, SIGTERM);
    int status = -1;
    waitpid(child.pid, &status, 0);
    std::fclose(child.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::is_symlink(dir + "/COM1"));
    EXPECT_FALSE(fs::is_symlink(dir + "/COM2"));
    fs::remove_all(fs::path(dir).parent_path());
}

// This machine's first address outside loopback, "" when it has none.
std::string network_address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    for (const ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
    }
    freeifaddrs(list);
    return found;
}

// A discovery probe from a socket of its own: the devices that answered it, or its refusal
// (nothing listens at that address: the kernel's "port unreachable" comes back instead).
struct ProbeOutcome {
    std::set<std::string> answered_by;
    bool refused = false;
};

ProbeOutcome probe(const std::string& to, const std::set<std::string>& devices) {
    ProbeOutcome outcome;
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    setsockopt(s, IPPROTO_IP, IP_RECVERR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(sim::discovery_port_from_environment());
    inet_pton(AF_INET, to.c_str(), &at.sin_addr);
    EXPECT_EQ(sendto(s, "X", 1, 0, reinterpret_cast<sockaddr*>(&at), sizeof at), 1) << to;
    // Ends as soon as every device answered or the refusal came; the limit is for a hung bench.
    const auto end = std::chrono::steady_clock::now() + simtest::whole_reply_limit;
    while (!outcome.refused && outcome.answered_by.size() < devices.size() && std::chrono::steady_clock::now() < end) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[1024];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) < 0) {
            outcome.refused = errno == ECONNREFUSED;
            continue;
        }
        char sender[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
        if (devices.count(sender) && buf[0] == 'A') outcome.answered_by.insert(sender);
    }
    close(s);
    return outcome;
}

// As the README runs it, the bench answers the probe the program broadcasts on loopback and
// hears nothing sent to this machine's network address; --network-discovery hears that too.
TEST(BenchProgram, DiscoveryHearsTheLoopbackBroadcastAndTheNetworkOnlyWhenAsked) {
    const std::string exe = bench_program::path();
    if (!fs::exists(exe)) GTEST_SKIP() << "caldrix-bench not built";
    const std::string elsewhere = network_address();
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "--network-discovery" : "loopback only");
        const fs::path dir = fs::temp_directory_path() / ("caldrix-bench-discovery-" + std::to_string(getpid()));
        std::vector<std::string> args = {exe, "--com-dir", dir.string(), "--device", "LMQ5531", "TQA30"};
        if (network) args.push_back("--network-discovery");
        Child child = spawn(args);
        ASSERT_GT(child.pid, 0);
        const std::string start = start_lines(child);
        std::set<std::string> devices;
        const std::regex address(R"((127\.\d+\.\d+\.\d+):10001)");
        for (std::sregex_iterator m(start.begin(), start.end(), address), none; m != none; ++m) devices.insert((*m)[1]);
        EXPECT_EQ(devices.size(), 2u) << start;

        const ProbeOutcome on_loopback = probe("127.255.255.255", devices);
        EXPECT_EQ(on_loopback.answered_by, devices);
        if (!elsewhere.empty()) {
            const ProbeOutcome from_network = probe(elsewhere, devices);
            EXPECT_EQ(from_network.answered_by, network ? devices : std::set<std::string>{}) << elsewhere;
            EXPECT_EQ(from_network.refused, !network) << elsewhere;
        }
        bench_program::stop(child);
        fs::remove_all(dir);
    }
    if (elsewhere.empty()) GTEST_SKIP() << "no address outside loopback: only the loopback broadcast was probed";
}

// Killed outright, with no chance to clean up, the bench program leaves no COM link behind: its
// reaper removes them, and the COM folder when the bench made its own. Stopped, it leaves no
// reaper running.
TEST(BenchProgram, AKilledBenchLeavesNoComLinksBehind) {
    const std::string exe = bench_program::path();
    if (!fs::exists(exe)) GTEST_SKIP() << "caldrix-bench not built";
    // The bench's orphans come to this process, so the test can wait for the reaper's end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* name;
        bool own_folder;
        int signal;
    } const cases[] = {
        {"killed, COM folder given", false, SIGKILL},
        {"killed, a COM folder of its own", true, SIGKILL},
        {"stopped", false, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path given = fs::temp_directory_path() / ("caldrix-bench-killed-" + std::to_string(getpid()));
        std::vector<std::string> args = {exe, "--no-discovery", "--device", "LMQ5531", "TQA30"};
        if (!c.own_folder) args.insert(args.end(), {"--com-dir", given.string()});
        Child child = spawn(args);
        ASSERT_GT(child.pid, 0);
        std::smatch m;
        const std::string start = start_lines(child);
        ASSERT_TRUE(std::regex_search(start, m, std::regex("COM folder: (\\S+)"))) << start;
        const fs::path folder = m[1].str();
        EXPECT_EQ(folder == given, !c.own_folder) << folder;
        for (const char* com : {"COM1", "COM2"}) EXPECT_TRUE(fs::is_symlink(folder / com)) << com;

        kill(child.pid, c.signal);
        ASSERT_EQ(waitpid(child.pid, nullptr, 0), child.pid);
        std::fclose(child.out);
        if (c.signal == SIGKILL) {
            // The reaper, orphaned by the kill, is this process's child now: its end is the event.
            pid_t ended = 0;
            const auto limit = std::chrono::steady_clock::now() + simtest::whole_reply_limit;
            while ((ended = waitpid(-1, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(Ms(1));
            EXPECT_GT(ended, 0) << "no reaper ended";
        }
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a reaper is left running";
        for (const char* com : {"COM1", "COM2"}) EXPECT_FALSE(fs::is_symlink(folder / com)) << com;
        EXPECT_EQ(fs::exists(folder), !c.own_folder);
        fs::remove_all(given);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
