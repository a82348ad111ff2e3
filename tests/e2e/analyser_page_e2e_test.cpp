// The instrument page against the bench: auto-detection over pseudo-terminals and loopback
// discovery, connecting over LAN and a pseudo-terminal, the refusals of identification, the
// old-firmware dialog, and what Connect sends before the test starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "comms/analyser_page.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "wizard/test_kinds.h"

#include "../comms/analyser_page_host.h"
#include "tests/support/isolation.h"

namespace {

using namespace analyser_page_host;

constexpr UINT kCloseActiveDialog = WM_APP + 40;  // closes whichever modal dialog is up

struct Row {
    std::string model, serial, firmware, link, address;
};

std::vector<Row> device_rows() {
    HWND list = ui_find_control(ANALYSER_DEVICE_LIST);
    std::vector<Row> rows;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string cells[5];
        for (int column = 0; column < 5; ++column) {
            char text[128] = {};
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            cells[column] = text;
        }
        rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    return rows;
}

void select_row(int index) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(ui_find_control(ANALYSER_DEVICE_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&state));
}

// Closes the firmware dialog once it is the active window; posted from inside its modal loop.
LRESULT CALLBACK closer_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kCloseActiveDialog) {
        HWND dialog = GetActiveWindow();
        // The firmware dialog (text 171) or the instrument chooser (list 1070).
        auto is_dialog = [](HWND w) { return w && (GetDlgItem(w, 171) || GetDlgItem(w, 1070)); };
        if (!is_dialog(dialog)) dialog = GetFocus() ? GetParent(GetFocus()) : nullptr;
        if (is_dialog(dialog)) {
            char text[512] = {};
            GetDlgItemTextA(dialog, 171, text, sizeof text);
            *reinterpret_cast<std::string*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) = text;
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else if (wparam < 500) {
            Sleep(10);
            PostMessageA(hwnd, kCloseActiveDialog, wparam + 1, 0);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class AnalyserPageBench : public ::testing::Test {
protected:
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        set_comms_ui(saved_ui_);
        destroy(host_);
        if (closer_) DestroyWindow(closer_);
        g_analyser_link = ConnectionRecord{};
        g_lan_timeout_ms = 5000;
        g_test_kind = KIND_NONE;
        if (comms_log_is_enabled()) comms_log_toggle();
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
        test_isolation::restore_broadcast();
        std::filesystem::remove_all(log_dir_);
    }

    void start(std::vector<sim::DeviceEntry> devices, bool discovery = false) {
        sim::BenchOptions options;
        options.discovery = discovery;
        // Every refresh broadcasts, so no test may run it outside the lock.
        bench = std::make_unique<sim::Bench>(sim::Scenario{std::move(devices)}, options);
        bench->start();
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
        setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
        g_lan_timeout_ms = 500;
        g_analyser_link = ConnectionRecord{};

        closer_ = CreateWindowExA(0, closer_class(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(closer_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&firmware_text));
        CommsUi ui = comms_window_ui();
        const auto real_dialog = ui.firmware_dialog;
        ui.firmware_dialog = [this, real_dialog](HWND owner, bool analyser, const std::string& version) {
            firmware.push_back(version);
            PostMessageA(closer_, kCloseActiveDialog, 0, 0);
            real_dialog(owner, analyser, version);
        };
        saved_ui_ = set_comms_ui(ui);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
        host_ = create();
    }

    static const char* closer_class() {
        static const char* name = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = closer_proc;
            wc.lpszClassName = "AnalyserPageDialogCloser";
            RegisterClassExA(&wc);
            return "AnalyserPageDialogCloser";
        }();
        return name;
    }

    // The manual fields for one device, over LAN or its pseudo-terminal.
    void manual(std::size_t device, bool lan) {
        set_mode(false);
        if (lan) {
            select(ANALYSER_INTERFACE, 1);
            const std::string address = bench->tcp_address(device);
            std::uint32_t value = 0;
            parse_dotted_ip(address.c_str(), &value);
            SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
        } else {
            select(ANALYSER_INTERFACE, 0);
            const std::string port = bench->com_name(device);
            SendMessageA(ui_find_control(ANALYSER_COM_PORT), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(port.c_str()));
        }
    }

    void log_on() {
        log_dir_ = testing::TempDir() + "analyser_page_log_" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(log_dir_);
        comms_log_set_path((log_dir_ + "/comms.log").c_str());
        if (!comms_log_is_enabled()) comms_log_toggle();
    }

    void click(int id) { command(host_, id); }
    HWND closer() const { return closer_; }

    // Boxes of identification and of the page; the test window's own say nothing of the connection.
    std::vector<std::string> connection_boxes() const {
        const char* const titles[] = {"Test Connect|", "Communication error|", "Incompatable Model|",
                                      "Instrument incompatable with test|", "Caldrix|No Devices Selected"};
        std::vector<std::string> seen;
        for (const std::string& box : boxes)
            for (const char* title : titles)
                if (box.rfind(title, 0) == 0) seen.push_back(box);
        return seen;
    }

    std::unique_ptr<sim::Bench> bench;
    std::vector<std::string> boxes;     // "title|text"
    std::vector<std::string> firmware;  // versions the firmware entry was asked to show
    std::string firmware_text;          // what the dialog itself said
    HWND host_ = nullptr;

private:
    CommsUi saved_ui_;
    HWND closer_ = nullptr;
    std::string log_dir_;
};

TEST_F(AnalyserPageBench, AutoDetectListsTheAnalyserOnItsPortAndOnTheLan) {
    start({sim::DeviceEntry("LMQ5531"), sim::DeviceEntry("TQA30")}, true);
    analyser_panel_refresh();
    const std::vector<Row> rows = device_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].model, "LMQ5531");
    EXPECT_EQ(rows[0].serial, "5531-20611");
    EXPECT_EQ(rows[0].firmware.rfind("2_170", 0), 0u) << rows[0].firmware;
    EXPECT_EQ(rows[0].link, "Serial");
    EXPECT_EQ(rows[0].address, bench->com_name(0));
    EXPECT_EQ(rows[1].model, "LMQ5531");
    EXPECT_EQ(rows[1].link, "LAN");
    EXPECT_EQ(rows[1].address, bench->tcp_address(0));
    // The source's port holds the COM list too, but the source is not an analyser.
    const LRESULT ports = SendMessageA(ui_find_control(ANALYSER_COM_PORT), CB_GETCOUNT, 0, 0);
    EXPECT_EQ(ports, 2);
}

struct ConnectCase {
    const char* name;
    bool lan;
    bool logged;
};

class AnalyserPageConnect : public AnalyserPageBench, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(AnalyserPageConnect, ConnectsTheChosenRowAndLocksThePanelOnlyWhenLogged) {
    const ConnectCase c = GetParam();
    start({sim::DeviceEntry("LMQ5531")}, true);
    if (c.logged) log_on();
    g_test_kind = KIND_HARM_2014;
    analyser_panel_refresh();
    const std::vector<Row> rows = device_rows();
    int chosen = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].link == (c.lan ? "LAN" : "Serial")) chosen = static_cast<int>(i);
    ASSERT_GE(chosen, 0);
    select_row(chosen);
    bench->clear_exchanges();
    click(ANALYSER_CONNECT);

    EXPECT_EQ(g_analyser_link.connected, 1);
    EXPECT_EQ(g_analyser_link.model, MODEL_LMQ55);
    EXPECT_EQ(g_analyser_link.phase_count, 3);
    EXPECT_EQ(g_analyser_link.interface, c.lan ? LINK_LAN : LINK_USB);
    EXPECT_TRUE(connection_boxes().empty()) << connection_boxes().front();
    bool sent_lock = bench->wait_for_command(0, "keyboa", std::chrono::milliseconds(c.logged ? 20000 : 300));
    EXPECT_EQ(sent_lock, c.logged);
    EXPECT_EQ(bench->device_state(0).keyboard_locked, c.logged);
}

INSTANTIATE_TEST_SUITE_P(Links, AnalyserPageConnect,
                         ::testing::Values(ConnectCase{"LanLogged", true, true}, ConnectCase{"PtyQuiet", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyserPageBench, SearchPutsTheChosenAnalysersAddressInTheManualField) {
    start({sim::DeviceEntry("LMQ5521"), sim::DeviceEntry("TQA30")}, true);
    analyser_panel_refresh();
    manual(0, true);
    SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_CLEARADDRESS, 0, 0);
    // The chooser lists the analyser alone, selected, so OK takes it.
    PostMessageA(closer(), kCloseActiveDialog, 0, 0);
    click(ANALYSER_SEARCH);
    DWORD address = 0;
    SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    std::uint32_t expected = 0;
    parse_dotted_ip(bench->tcp_address(0).c_str(), &expected);
    EXPECT_EQ(address, expected);
    EXPECT_TRUE(connection_boxes().empty());
}

TEST_F(AnalyserPageBench, RefusesAnInstrumentThatIsNoAnalyser) {
    start({sim::DeviceEntry("TQA30")});
    analyser_panel_refresh();
    manual(0, true);
    bench->clear_exchanges();
    click(ANALYSER_TEST_CONNECTION);
    EXPECT_EQ(g_analyser_link.connected, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Incompatable Model|Incompatable model\nCaldrix works with the LMQ55 series",
                                                 "Test Connect|No Connection has been established\n"}));
    // Five identification rounds, none admitted.
    int asked = 0;
    for (const std::string& command : bench->commands(0)) asked += command == "*IDN?";
    EXPECT_EQ(asked, 5);
}

TEST_F(AnalyserPageBench, AutoDetectConnectReportsNoResultButTestConnectionDoes) {
    sim::DeviceEntry analyser("LMQ5531");
    analyser.tcp = false;
    sim::Fault silent;
    silent.word = "*IDN?";
    silent.at_command = 2;  // found by the search, silent from then on
    analyser.faults.push_back(silent);
    start({analyser});
    analyser_panel_refresh();
    ASSERT_EQ(device_rows().size(), 1u);
    select_row(0);
    click(ANALYSER_CONNECT);
    EXPECT_EQ(g_analyser_link.connected, 0);
    const std::string unidentified = "Incompatable Model|Incompatable model\nCaldrix works with the LMQ55 series";
    EXPECT_EQ(connection_boxes(), std::vector<std::string>{unidentified});
    boxes.clear();
    click(ANALYSER_TEST_CONNECTION);
    EXPECT_EQ(connection_boxes(),
              (std::vector<std::string>{unidentified, "Test Connect|No Connection has been established\n"}));
}

TEST_F(AnalyserPageBench, RefusesASinglePhaseAnalyserForAThreePhaseTest) {
    start({sim::DeviceEntry("LMQ5511")});
    log_on();
    g_test_kind = KIND_HARM_2014_3PH;
    analyser_panel_refresh();
    manual(0, false);
    click(ANALYSER_CONNECT);
    EXPECT_EQ(g_analyser_link.connected, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(),
              "Instrument incompatable with test|You cannot connect to a 1 phase instrument to perform a 3 phase "
              "test.\n\r\n\rPlease select an appropriate instrument for the test you are trying to perform");
    // No test start: with the log on, a start would have locked the front panel.
    EXPECT_FALSE(bench->wait_for_command(0, "keyboa", std::chrono::milliseconds(200)));
}

TEST_F(AnalyserPageBench, OldFirmwareShowsItsDialogAndTestConnectionStillSucceeds) {
    start({sim::DeviceEntry("LMQ5531", sim::Firmware::old)});
    analyser_panel_refresh();
    manual(0, true);
    click(ANALYSER_TEST_CONNECTION);
    EXPECT_EQ(firmware, std::vector<std::string>{"2_164"});
    EXPECT_NE(firmware_text.find("2_164"), std::string::npos) << firmware_text;
    EXPECT_NE(firmware_text.find("2_165"), std::string::npos) << firmware_text;
    EXPECT_EQ(g_analyser_link.connected, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Test Connect|Connection Successful\nORVANTA,LMQ5531,", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "Test Connect|Connection Successful");
}

TEST_F(AnalyserPageBench, ConnectRunsASinglePhaseFlickerTestOnATwoPhaseAnalyserAsItsTwoPhaseKind) {
    struct Case {
        const char* personality;
        int kind;
        int expected;
    };
    const Case cases[] = {
        {"LMQ5511-F2", KIND_FLICKER_2013, KIND_FLICKER_2013_2PH},
        {"LMQ5511-F2", KIND_FLICKER_HC_2000, KIND_FLICKER_HC_2000},
        {"LMQ5531", KIND_FLICKER_2013, KIND_FLICKER_2013},
    };
    std::vector<sim::DeviceEntry> devices;
    for (const Case& c : cases) devices.emplace_back(c.personality);
    start(devices);
    analyser_panel_refresh();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        g_test_kind = cases[i].kind;
        manual(i, true);
        click(ANALYSER_CONNECT);
        EXPECT_EQ(g_analyser_link.connected, 1) << cases[i].personality;
        EXPECT_EQ(g_test_kind, cases[i].expected) << cases[i].personality << " kind " << cases[i].kind;
    }
    // Manual Connect reports each identification, and nothing refused the start.
    const std::vector<std::string> seen = connection_boxes();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (const std::string& box : seen) EXPECT_EQ(box.rfind("Test Connect|Connection Successful\n", 0), 0u) << box;
}

} // namespace
