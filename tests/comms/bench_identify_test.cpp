// Identification against the device bench: every personality over TCP and over a pseudo-
// terminal, firmware warnings, and the failure paths of the bench's scripted faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "sim/bench.h"
#include "wizard/test_kinds.h"
#include "tests/support/isolation.h"
#include "tests/support/wait.h"

namespace {

enum class Via { Tcp, Pty };

// What identification asked of the window layer.
struct SeenUi {
    std::vector<std::string> boxes;     // "title|text"
    std::vector<std::string> firmware;  // "analyser 2_164" / "source 1_31"
};

class BenchTest : public ::testing::Test {
protected:
    void TearDown() override {
        set_comms_ui(saved_ui);
        g_lan_timeout_ms = 5000;
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
    }

    void start(sim::Scenario scenario) {
        bench = std::make_unique<sim::Bench>(std::move(scenario));
        bench->start();
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
        CommsUi ui = comms_ui();
        ui.message_box = [this](HWND, const std::string& text, const std::string& title, UINT) {
            seen.boxes.push_back(title + "|" + text);
            return 1;
        };
        ui.firmware_dialog = [this](HWND, bool analyser, const std::string& version) {
            seen.firmware.push_back((analyser ? "analyser " : "source ") + version);
        };
        saved_ui = set_comms_ui(ui);
    }

    ConnectionRecord link_to(std::size_t device, Via via) {
        ConnectionRecord conn;
        if (via == Via::Tcp) {
            conn.interface = LINK_LAN;
            std::strcpy(conn.ip_address, bench->tcp_address(device).c_str());
        } else {
            conn.interface = LINK_USB;
            conn.baud_rate = 19200;
            std::strcpy(conn.com_port, bench->com_name(device).c_str());
        }
        return conn;
    }

    int resyncs_received() const {
        int n = 0;
        for (const std::string& c : bench->commands(0, true)) n += c == "\x14";
        return n;
    }

    // The commands the device received, a repeated identification try counted once with the
    // resynchronisation before it: on a busy machine a reply can come after the try's time-out,
    // and the next try is asked for.
    std::vector<std::string> asked(bool with_resync) const {
        std::vector<std::string> commands = bench->commands(0, with_resync);
        std::vector<std::string> once;
        for (const std::string& c : commands) {
            const std::size_t n = once.size();
            if (c == "*IDN?" && n >= 1 && once[n - 1] == "*IDN?") continue;
            if (c == "*IDN?" && n >= 2 && once[n - 1] == "\x14" && once[n - 2] == "*IDN?") {
                once.pop_back();
                continue;
            }
            once.push_back(c);
        }
        return once;
    }

    std::unique_ptr<sim::Bench> bench;
    SeenUi seen;
    CommsUi saved_ui;
};

struct Personality {
    const char* name;
    sim::Firmware firmware;
    InstrumentModel model;
    int phase_count;           // analysers
    const char* warning;       // firmware dialog, or ""
};

const Personality kAnalysers[] = {
    {"LMQ5511", sim::Firmware::current, MODEL_LMQ55, 1, ""},
    {"LMQ5521", sim::Firmware::current, MODEL_LMQ55, 2, ""},
    {"LMQ5531", sim::Firmware::current, MODEL_LMQ55, 3, ""},
    {"LMQ5511-F2", sim::Firmware::current, MODEL_LMQ55, 2, ""},
    {"LMQ5531", sim::Firmware::old, MODEL_LMQ55, 3, "analyser 2_164"},
    {"LMQ5521", sim::Firmware::dotted, MODEL_LMQ55, 2, ""},
};

const Personality kSources[] = {
    {"TQA02", sim::Firmware::current, MODEL_TQA_SINGLE_PHASE, 0, ""},
    {"TQA03", sim::Firmware::current, MODEL_TQA_SINGLE_PHASE, 0, ""},
    {"TQA06", sim::Firmware::current, MODEL_TQA_SINGLE_PHASE, 0, ""},
    {"TQA18", sim::Firmware::current, MODEL_TQA_THREE_PHASE, 0, ""},
    {"TQA30", sim::Firmware::current, MODEL_TQA_THREE_PHASE, 0, ""},
    {"TQA67", sim::Firmware::current, MODEL_TQA_THREE_PHASE, 0, ""},
    {"TQA100", sim::Firmware::current, MODEL_TQA100, 0, ""},
    {"TQA30", sim::Firmware::old, MODEL_TQA_THREE_PHASE, 0, "source 1_31"},
    {"PACIFIC", sim::Firmware::old, MODEL_PACIFIC_UPC, 0, ""},  // never checked
};

class AnalyserIdentify : public BenchTest, public ::testing::WithParamInterface<std::tuple<Personality, Via>> {};

TEST_P(AnalyserIdentify, ModelPhasesCalibrationAndFirmware) {
    auto [p, via] = GetParam();
    sim::DeviceEntry entry(p.name, p.firmware);
    start(sim::Scenario{{entry}});
    ConnectionRecord conn = link_to(0, via);
    ASSERT_TRUE(analyser_identify(nullptr, &conn, true));
    EXPECT_EQ(conn.model, p.model);
    EXPECT_EQ(conn.phase_count, p.phase_count);
    EXPECT_EQ(conn.id_reply, bench->device_state(0).id_reply);  // without a line end on either link
    EXPECT_EQ(conn.option_word, 0);
    EXPECT_EQ(conn.is_open, 0);
    std::vector<std::string> warnings;
    if (*p.warning) warnings.push_back(p.warning);
    EXPECT_EQ(seen.firmware, warnings);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0], "Test Connect|Connection Successful\n" + std::string(conn.id_reply));
    // The empty calibration text leads to the date code, on a COM port too.
    EXPECT_STREQ(conn.cal_text, "05_Mar_2021");
    std::vector<std::string> expected = {"\x14", "\x14", "*IDN?", "version?", "calver?", "calstr?"};
    EXPECT_EQ(asked(true), expected);
}

INSTANTIATE_TEST_SUITE_P(Bench, AnalyserIdentify,
                         ::testing::Combine(::testing::ValuesIn(kAnalysers), ::testing::Values(Via::Tcp, Via::Pty)));

class SourceIdentify : public BenchTest, public ::testing::WithParamInterface<std::tuple<Personality, Via>> {};

TEST_P(SourceIdentify, ModelAndFirmware) {
    auto [p, via] = GetParam();
    start(sim::Scenario{{sim::DeviceEntry(p.name, p.firmware)}});
    ConnectionRecord conn = link_to(0, via);
    conn.option_word = 7;
    ASSERT_TRUE(source_identify(nullptr, &conn, false));
    EXPECT_EQ(conn.model, p.model);
    EXPECT_EQ(conn.option_word, 7);  // left alone without the part number
    std::vector<std::string> warnings;
    if (*p.warning) warnings.push_back(p.warning);
    EXPECT_EQ(seen.firmware, warnings);
    EXPECT_TRUE(seen.boxes.empty());
    EXPECT_EQ(asked(false), std::vector<std::string>{"*IDN?"});
}

INSTANTIATE_TEST_SUITE_P(Bench, SourceIdentify,
                         ::testing::Combine(::testing::ValuesIn(kSources), ::testing::Values(Via::Tcp, Via::Pty)));

TEST_F(BenchTest, SourcesWithTheOptionSerialsAreMarked) {
    sim::DeviceEntry first("TQA100");
    first.serial = sim::option99_serials[0];
    sim::DeviceEntry second("TQA100");
    second.serial = "63w-48269";
    start(sim::Scenario{{first, second}});
    for (std::size_t device = 0; device < 2; ++device) {
        ConnectionRecord conn = link_to(device, Via::Tcp);
        ASSERT_TRUE(source_identify(nullptr, &conn, false));
        EXPECT_EQ(conn.option_word, 99);
    }
}

TEST_F(BenchTest, TheConnectDialogTakesOnlyTheFamilyOfItsMode) {
    start(sim::Scenario::with_devices({"LMQ5531", "TQA18"}));
    ConnectionRecord analyser = link_to(0, Via::Tcp);
    ConnectionRecord source = link_to(1, Via::Tcp);
    EXPECT_TRUE(instrument_identify(nullptr, &analyser, false, false));
    EXPECT_TRUE(instrument_identify(nullptr, &source, false, true));
    EXPECT_EQ(source.model, MODEL_TQA_THREE_PHASE);
    ConnectionRecord wrong = link_to(1, Via::Tcp);
    EXPECT_FALSE(instrument_identify(nullptr, &wrong, true, false));
    EXPECT_EQ(wrong.model, MODEL_NONE);
    std::vector<std::string> boxes = {"Incompatable Model|Incompatable model\nCaldrix works with the LMQ55 series",
                                      "Test Connect|No Connection has been established\n"};
    EXPECT_EQ(seen.boxes, boxes);
    EXPECT_EQ(bench->commands(1, false).size(), 1u + 5u);  // one identification, then five tries
}

TEST_F(BenchTest, AnalyserWithTooFewPhasesForTheTestIsRefused) {
    start(sim::Scenario::with_devices({"LMQ5511", "LMQ5511-F2"}));
    g_test_kind = 6;  // a two-phase kind: the F2 variant has the phases, the plain 5511 not
    ConnectionRecord f2 = link_to(1, Via::Tcp);
    EXPECT_TRUE(analyser_identify(nullptr, &f2, false));
    ConnectionRecord two = link_to(0, Via::Tcp);
    EXPECT_FALSE(analyser_identify(nullptr, &two, false));
    g_test_kind = 8;  // three-phase
    ConnectionRecord conn = link_to(0, Via::Tcp);
    seen.boxes.clear();
    EXPECT_FALSE(analyser_identify(nullptr, &conn, true));
    g_test_kind = 0;
    ASSERT_EQ(seen.boxes.size(), 2u);
    EXPECT_EQ(seen.boxes[0], "Instrument incompatable with test|You cannot connect to a 1 phase instrument to perform a "
                             "3 phase test.\n\r\n\rPlease select an appropriate instrument for the test you are trying "
                             "to perform");
    EXPECT_EQ(seen.boxes[1], "Test Connect|Incompatible Instrument\n");
}

// Each scripted fault on the identification takes the failure path: five tries, nothing
// identified, "No Connection has been established".
TEST_F(BenchTest, FaultsOnIdentificationGiveNoConnection) {
    const sim::FaultKind faults[] = {sim::FaultKind::silent, sim::FaultKind::garbage, sim::FaultKind::drop};
    for (sim::FaultKind kind : faults) {
        SCOPED_TRACE(static_cast<int>(kind));
        sim::DeviceEntry entry("LMQ5531");
        sim::Fault fault;
        fault.kind = kind;
        fault.word = "*IDN";
        entry.faults.push_back(fault);
        if (bench) bench->stop();
        seen = SeenUi{};
        start(sim::Scenario{{entry}});
        ConnectionRecord conn = link_to(0, Via::Tcp);
        conn.model = MODEL_LMQ55;  // left from an earlier identification: no part of this one
        EXPECT_FALSE(analyser_identify(nullptr, &conn, true));
        EXPECT_EQ(conn.model, MODEL_NONE);
        EXPECT_STREQ(conn.id_reply, "");
        ASSERT_FALSE(seen.boxes.empty());
        EXPECT_EQ(seen.boxes.back(), "Test Connect|No Connection has been established\n");
        if (kind != sim::FaultKind::drop) {
            EXPECT_EQ(bench->commands(0, false).size(), 5u);
        }
    }
}

// A device that identifies itself and then hangs up is not connected, and the queries after
// the identification end at once instead of each waiting its time-out.
class HangUpAfterIdentification : public BenchTest, public ::testing::WithParamInterface<Via> {};

TEST_P(HangUpAfterIdentification, IsNeverReportedAsConnected) {
    sim::DeviceEntry entry("LMQ5531");
    sim::Fault drop;
    drop.kind = sim::FaultKind::drop;
    drop.word = "version";
    entry.faults.push_back(drop);
    start(sim::Scenario{{entry}});
    ConnectionRecord conn = link_to(0, GetParam());
    auto start_time = std::chrono::steady_clock::now();
    EXPECT_FALSE(analyser_identify(nullptr, &conn, true));
    auto took = std::chrono::steady_clock::now() - start_time;
    EXPECT_LT(took, std::chrono::seconds(5));  // one query time-out would already be 5 s
    EXPECT_EQ(conn.model, MODEL_NONE);
    EXPECT_STREQ(conn.id_reply, "");
    ASSERT_FALSE(seen.boxes.empty());
    EXPECT_EQ(seen.boxes.back(), "Test Connect|No Connection has been established\n");
}

INSTANTIATE_TEST_SUITE_P(Links, HangUpAfterIdentification, ::testing::Values(Via::Tcp, Via::Pty));

// A device slower than the identification's time-out would answer the repeated query too: the
// link resynchronises before it, so no such answer is read as the reply to the queries after it.
TEST_F(BenchTest, ALateIdentificationLeavesNoReplyForTheNextQuery) {
    for (Via via : {Via::Tcp, Via::Pty}) {
        SCOPED_TRACE(static_cast<int>(via));
        sim::DeviceEntry entry("LMQ5531");
        sim::Fault late;
        late.kind = sim::FaultKind::late;
        late.delay_ms = 700;
        late.word = "*IDN";
        late.times = 1;
        entry.faults.push_back(late);
        if (bench) bench->stop();
        seen = SeenUi{};
        start(sim::Scenario{{entry}});
        ConnectionRecord conn = link_to(0, via);
        ASSERT_TRUE(analyser_identify(nullptr, &conn, true));
        EXPECT_EQ(conn.id_reply, bench->device_state(0).id_reply);
        EXPECT_STREQ(conn.cal_text, "05_Mar_2021");
        const std::vector<std::string> expected = {"\x14",    "\x14",    "*IDN?",   "\x14",
                                                   "*IDN?",   "version?", "calver?", "calstr?"};
        EXPECT_EQ(bench->commands(0, true), expected);
    }
}

// A reply that comes after its query's read timed out, late or from a device that stopped and
// then ran on with what it was sent meanwhile, is never read as the reply to the next query: the
// link resynchronises before that query, and the device counts as silent until it answers again.
TEST_F(BenchTest, AReplyAfterItsTimeOutIsNeverReadAsTheNextQuerys) {
    constexpr unsigned kMissedMs = 200;
    constexpr unsigned kAnswerMs = 5000;
    for (Via via : {Via::Tcp, Via::Pty}) {
        for (bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(via == Via::Tcp ? "tcp" : "pty") + (frozen ? " frozen" : " late"));
            sim::DeviceEntry entry("LMQ5531");
            if (!frozen) {
                sim::Fault late;
                late.kind = sim::FaultKind::late;
                late.delay_ms = 3 * kMissedMs;
                late.word = "*IDN";
                entry.faults.push_back(late);
            }
            if (bench) bench->stop();
            start(sim::Scenario{{entry}});
            ConnectionRecord conn = link_to(0, via);
            ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
            comms_set_timeout(kMissedMs, &conn);
            if (frozen) bench->freeze_device(0);
            char reply[128];
            comms_send("*IDN?\n", &conn);
            EXPECT_LE(comms_read_line(reply, sizeof reply, &conn), 0);
            EXPECT_GT(comms_silent_ms(&conn), 0u) << "the device counts as silent since the query";

            comms_set_timeout(kAnswerMs, &conn);
            comms_send("*ESR?\n", &conn);
            if (frozen) bench->thaw_device(0);
            EXPECT_GT(comms_read_line(reply, sizeof reply, &conn), 0);
            EXPECT_STREQ(reply, "0");
            EXPECT_EQ(comms_silent_ms(&conn), 0u);
            const std::vector<std::string> sent = bench->commands(0, true);
            ASSERT_GE(sent.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
                      (std::vector<std::string>{"*IDN?", "\x14", "*ESR?"}));
            comms_open_close(LINK_CLOSE, &conn);
        }
    }
}

// A cut reply is taken as it was read, as far as it goes: the model is known, the firmware is
// not, so the engineer is told to upgrade from 0_0.
TEST_F(BenchTest, ACutIdentificationIsKeptAndWarnsOfUnknownFirmware) {
    sim::DeviceEntry entry("LMQ5531");
    sim::Fault cut;
    cut.kind = sim::FaultKind::cut;
    cut.word = "*IDN";
    entry.faults.push_back(cut);
    start(sim::Scenario{{entry}});
    ConnectionRecord conn = link_to(0, Via::Tcp);
    EXPECT_TRUE(analyser_identify(nullptr, &conn, false));
    EXPECT_STREQ(conn.id_reply, "ORVANTA,LMQ5531,");
    EXPECT_EQ(seen.firmware, std::vector<std::string>{"analyser 0_0"});
}

TEST_F(BenchTest, NoDeviceAtTheAddressSaysSo) {
    start(sim::Scenario::with_devices({"LMQ5531"}));
    ConnectionRecord conn;
    conn.interface = LINK_LAN;
    std::strcpy(conn.ip_address, "127.0.0.254");
    EXPECT_FALSE(analyser_identify(nullptr, &conn, true));
    conn.interface = LINK_USB;
    std::strcpy(conn.com_port, "COM250");
    EXPECT_FALSE(source_identify(nullptr, &conn, true));
    std::vector<std::string> boxes = {"Test Connect|Unable to connect to IP: 127.0.0.254",
                                      "Test Connect|Unable to connect to port: COM250"};
    EXPECT_EQ(seen.boxes, boxes);
    ConnectionRecord none;
    EXPECT_FALSE(analyser_identify(nullptr, &none, true));
    EXPECT_EQ(seen.boxes.size(), 2u);
}

// Short, as the cases without a reply wait it out three times, yet long enough for a busy
// machine's reply over a pseudo-terminal.
constexpr unsigned kConfigTimeoutMs = 1000;

int thrown_by(const std::function<void()>& query) {
    try {
        query();
    } catch (int code) {
        return code;
    }
    return 0;
}

// A reply later than the time-out is no reply. The bench answers each try late, in turn, so the
// case has a link of its own: no later query can read those replies.
TEST_F(BenchTest, ALateConfigurationReplyThrowsTheItem) {
    sim::DeviceEntry entry("LMQ5531");
    sim::Fault late;
    late.kind = sim::FaultKind::late;
    late.delay_ms = 2 * kConfigTimeoutMs;
    late.word = "config";
    entry.faults.push_back(late);
    start(sim::Scenario{{entry}});
    ConnectionRecord conn = link_to(0, Via::Pty);
    ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
    comms_set_timeout(kConfigTimeoutMs, &conn);
    EXPECT_EQ(thrown_by([&] { instrument_config_int(6, &conn); }), 6);
    comms_open_close(LINK_CLOSE, &conn);
}

// Configuration items against the analyser: a value, each thrown code, and the faults.
TEST_F(BenchTest, ConfigurationQueriesAndTheirCodes) {
    start(sim::Scenario::with_devices({"LMQ5531"}));
    ConnectionRecord conn = link_to(0, Via::Pty);
    ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
    comms_set_timeout(kConfigTimeoutMs, &conn);
    comms_send("config,5,7\n", &conn);
    EXPECT_EQ(instrument_config_int(5, &conn), 7);
    EXPECT_EQ(thrown_by([&] { instrument_config_int_checked(5, 0, 2, &conn); }), 5 + 7 * 65536);

    sim::Fault garbage;
    garbage.kind = sim::FaultKind::garbage;
    garbage.word = "config";
    bench->set_fault(0, garbage);
    EXPECT_EQ(thrown_by([&] { instrument_config_int(6, &conn); }), 6 - 131072);
    bench->clear_faults(0);

    sim::Fault silent;
    silent.kind = sim::FaultKind::silent;
    silent.word = "config";
    bench->set_fault(0, silent);
    const int resyncs = resyncs_received();
    EXPECT_EQ(thrown_by([&] { instrument_config_int(6, &conn); }), 6);
    // The last resynchronisation gets no reply: the query can end before the bench has read it.
    ASSERT_TRUE(test_wait::until([&] { return resyncs_received() >= resyncs + 3; }));
    auto commands = bench->commands(0, true);
    ASSERT_GE(commands.size(), 6u);
    std::vector<std::string> tail(commands.end() - 6, commands.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"config,6?", "\x14", "config,6?", "\x14", "config,6?", "\x14"}));
    bench->clear_faults(0);

    // The device hangs up its line: every later read comes back empty.
    sim::Fault drop;
    drop.kind = sim::FaultKind::drop;
    drop.word = "config";
    bench->set_fault(0, drop);
    EXPECT_EQ(thrown_by([&] { instrument_config_int(6, &conn); }), 6);
    comms_open_close(LINK_CLOSE, &conn);
    EXPECT_EQ(conn.port_handle, INVALID_HANDLE_VALUE);
}

} // namespace
