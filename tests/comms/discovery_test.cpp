// Discovery: COM ports from the port folder, the UDP broadcast and its answer rules, and the
// analyser search over both. Each test process searches on discovery ports of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "sim/bench.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/isolation.h"

namespace {

std::set<std::string> found_addresses() {
    std::vector<LanDiscoveryRow> rows(256);
    lan_find_instruments(rows.data(), 256);
    std::set<std::string> addresses;
    for (const auto& row : rows) {
        if (row.address[0] == '\0') break;
        EXPECT_FALSE(addresses.count(row.address)) << "listed twice: " << row.address;
        addresses.insert(row.address);
    }
    return addresses;
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override { setenv("CALDRIX_BROADCAST", "127.255.255.255", 1); }
    void TearDown() override {
        test_isolation::restore_broadcast();
        test_isolation::restore_com_dir();
        set_comms_ui(saved_ui);
    }
    // On this process's discovery port, this bench is the only one that answers the probe.
    std::unique_ptr<sim::Bench> answering_bench(std::initializer_list<std::string> names) {
        sim::BenchOptions options;
        options.discovery = true;
        auto bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices(names), options);
        bench->start();
        return bench;
    }
    CommsUi saved_ui = comms_ui();
};

// The tests' shared main isolates every process: an empty COM folder of its own, broadcasts
// on loopback, and discovery ports apart from the program's own, so a search finds nothing
// unless a test puts it there, even while the program and its bench run on this machine.
TEST_F(Discovery, EveryTestProcessSearchesInIsolation) {
    test_isolation::restore_com_dir();
    const char* folder = std::getenv("CALDRIX_COM_DIR");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_STREQ(std::getenv("CALDRIX_BROADCAST"), "127.255.255.255");
    const int probe_port = std::atoi(std::getenv("CALDRIX_DISCOVERY_PORT"));
    const int reply_port = std::atoi(std::getenv("CALDRIX_DISCOVERY_REPLY_PORT"));
    EXPECT_NE(probe_port, static_cast<int>(sim::discovery_port));
    EXPECT_NE(reply_port, 65534);
    EXPECT_EQ(sim::discovery_port_from_environment(), probe_port);
    EXPECT_TRUE(found_addresses().empty());
    std::vector<std::string> ports = {"stale"};
    CommsUi ui = comms_ui();
    ui.combo_fill = [&](HWND, const std::vector<std::string>& items) { ports = items; };
    set_comms_ui(ui);
    comms_list_com_ports(nullptr);
    EXPECT_TRUE(ports.empty());
}

TEST_F(Discovery, AnswersMustBeLongEnoughBeginWithANameAndNameTheDevicePort) {
    const std::string tail = "/10001 ORVANTA";
    const std::string bytes_26 = "A" + std::string(25 - tail.size(), '.') + tail;
    const std::string bytes_25 = "A" + std::string(24 - tail.size(), '.') + tail;
    ASSERT_EQ(bytes_26.size(), 26u);
    auto accepted = test_peer::make_discovery_answerer({bytes_26});
    auto too_short = test_peer::make_discovery_answerer({bytes_25});
    auto other_port = test_peer::make_discovery_answerer({"A lmq55 127.0.0.1/10002 ORVANTA"});
    auto no_mark = test_peer::make_discovery_answerer({"B lmq55 127.0.0.1/10001 ORVANTA"});
    auto too_long = test_peer::make_discovery_answerer({"A/10001" + std::string(2000, 'x')});
    auto found = found_addresses();
    EXPECT_TRUE(found.count(accepted->address()));  // answered three rounds, listed once
    EXPECT_EQ(accepted->probes(), 3);
    for (const auto* ignored : {too_short.get(), other_port.get(), no_mark.get(), too_long.get()})
        EXPECT_FALSE(found.count(ignored->address())) << ignored->address();
}

TEST_F(Discovery, TheBenchsDevicesAnswerTheBroadcast) {
    auto bench = answering_bench({"LMQ5531", "TQA30"});
    auto found = found_addresses();
    EXPECT_EQ(found, (std::set<std::string>{bench->tcp_address(0), bench->tcp_address(1)}));
}

TEST_F(Discovery, TheAnalyserSearchListsVerifiedAnalysersOnPortsAndLan) {
    auto owned = answering_bench({"LMQ5531", "TQA30", "LMQ5511-F2"});
    sim::Bench& bench = *owned;
    setenv("CALDRIX_COM_DIR", bench.com_dir().c_str(), 1);
    std::vector<std::string> combo;
    std::vector<std::string> rows;
    CommsUi ui = comms_ui();
    ui.combo_fill = [&](HWND, const std::vector<std::string>& items) { combo = items; };
    ui.list_append_row = [&](HWND, const std::string& row) { rows.push_back(row); };
    set_comms_ui(ui);
    ConnectionRecord analyser;
    analyser.interface = LINK_LAN;
    g_lan_timeout_ms = 5000;
    comms_find_devices(nullptr, nullptr, g_analyser_prefixes, &analyser);

    std::vector<std::string> ports = {bench.com_name(0), bench.com_name(1), bench.com_name(2)};
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(combo, ports);
    auto row_of = [&](std::size_t device, const char* kind, const std::string& address) {
        std::string reply = bench.device_state(device).id_reply;
        std::size_t first = reply.find(','), second = reply.find(',', first + 1), third = reply.find(',', second + 1);
        return reply.substr(first + 1, second - first - 1) + "\t" + reply.substr(second + 1, third - second - 1) + "\t" +
               reply.substr(third + 1) + "\t" + kind + "\t" + address;
    };
    // A pty reply's line end stays out of the firmware column.
    auto listed = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_TRUE(listed(row_of(0, "Serial", bench.com_name(0))));
    EXPECT_TRUE(listed(row_of(2, "Serial", bench.com_name(2))));
    EXPECT_TRUE(listed(row_of(0, "LAN", bench.tcp_address(0))));
    EXPECT_TRUE(listed(row_of(2, "LAN", bench.tcp_address(2))));
    for (const auto& row : rows) EXPECT_EQ(row.find("TQA30"), std::string::npos) << row;
    EXPECT_EQ(g_lan_timeout_ms.load(), 500u);  // left as the last verified device set it
    EXPECT_EQ(analyser.is_open, 0);
    EXPECT_EQ(analyser.interface, LINK_LAN);  // the search works on a copy
}

TEST(ComPorts, OnlyTheLinksOfThePortFolderExist) {
    char pattern[] = "/tmp/caldrix-noports-XXXXXX";
    std::string folder = mkdtemp(pattern);
    setenv("CALDRIX_COM_DIR", folder.c_str(), 1);
    std::vector<std::string> combo = {"stale"};
    CommsUi ui = comms_ui();
    ui.combo_fill = [&](HWND, const std::vector<std::string>& items) { combo = items; };
    CommsUi saved = set_comms_ui(ui);
    comms_list_com_ports(nullptr);
    EXPECT_TRUE(combo.empty());
    std::filesystem::create_symlink("/dev/null", folder + "/COM9");  // not a serial device: refused, but there
    comms_list_com_ports(nullptr);
    EXPECT_EQ(combo, std::vector<std::string>{"COM9"});
    set_comms_ui(saved);
    test_isolation::restore_com_dir();
    std::filesystem::remove_all(folder);
}

TEST(DottedIp, PartsFromTheMostSignificantDown) {
    std::uint32_t value = 0;
    parse_dotted_ip("192.168.1.20", &value);
    EXPECT_EQ(value, 0xC0A80114u);
    parse_dotted_ip("10.2", &value);
    EXPECT_EQ(value, 0x0A020000u);
}

} // namespace
