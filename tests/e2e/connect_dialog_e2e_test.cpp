// The Connect dialog, the instrument chooser and the AC-source settings dialog against the bench:
// identification over LAN and a pseudo-terminal, the LAN search, the chooser's probes, and
// programming the source from the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/connect_dialog.h"
#include "comms/source_dialogs.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "sim/bench.h"
#include "tests/e2e/source_bench.h"
#include "tests/support/isolation.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

namespace fs = std::filesystem;
using source_bench::Via;

constexpr UINT kAct = WM_APP + 21;
constexpr UINT kInChooser = WM_APP + 22;

struct Acts {
    DLGPROC inner = nullptr;
    std::function<void(HWND)> act;
};
Acts g_acts;
std::function<void(HWND)> g_in_chooser;

INT_PTR CALLBACK acting_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kAct) {
        g_acts.act(dialog);
        return TRUE;
    }
    const INT_PTR result = g_acts.inner(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) PostMessageA(dialog, kAct, 0, 0);
    return result;
}

INT_PTR open(int template_id, DLGPROC proc, LPARAM parameter, std::function<void(HWND)> act) {
    g_acts = Acts{proc, std::move(act)};
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(template_id), nullptr, acting_proc, parameter);
}

std::string window_text(HWND window) {
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The chooser's entries as "address|text", and which one is selected.
struct Listed {
    std::vector<std::string> entries;
    int selected = -1;
    bool ok_enabled = false;
};

Listed listed(HWND chooser) {
    HWND list = GetDlgItem(chooser, 1070);
    Listed out;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char address[32] = "", text[160] = "";
        LVITEMA cell{};
        cell.pszText = address;
        cell.cchTextMax = sizeof address;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
        cell.iSubItem = 1;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
        out.entries.push_back(std::string(address) + "|" + text);
    }
    out.selected = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    out.ok_enabled = IsWindowEnabled(GetDlgItem(chooser, IDOK)) != FALSE;
    return out;
}

std::string rendering(const char* name) {
    const fs::path folder = fs::current_path() / "renderings";
    fs::create_directories(folder);
    return (folder / name).string();
}

// The dialog's address as connect_dlg_read takes it.
std::string address_shown(HWND dialog) {
    ConnectionRecord read{};
    read.interface = LINK_LAN;
    connect_dlg_read(dialog, &read);
    return read.ip_address;
}

// Runs start (which opens a chooser) and, once the chooser is up, act on it: a posted message to a
// window of ours is delivered by the chooser's own modal loop.
LRESULT CALLBACK driver_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kInChooser) {
        // Something may pump messages before the chooser is up (the search's wait cursor): wait for it.
        HWND active = GetActiveWindow();
        if (window_text(active) != "Please Choose Instrument") {
            Sleep(5);
            PostMessageA(window, kInChooser, 0, 0);
            return 0;
        }
        g_in_chooser(active);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

INT_PTR in_chooser(const std::function<INT_PTR()>& start, std::function<void(HWND)> act) {
    static const ATOM driver_class = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = driver_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ConnectTestDriver";
        return RegisterClassA(&wc);
    }();
    EXPECT_NE(driver_class, 0);
    HWND driver = CreateWindowExA(0, "ConnectTestDriver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    g_in_chooser = std::move(act);
    PostMessageA(driver, kInChooser, 0, 0);
    const INT_PTR result = start();
    DestroyWindow(driver);
    return result;
}

// A bench for the Connect dialog: the window's boxes recorded, links left as the dialog sets them.
class ConnectBench : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ui_ = set_comms_ui(comms_window_ui());
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
        g_lan_timeout_ms = 500;
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        set_comms_ui(saved_ui_);
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        g_lan_timeout_ms = 5000;
        g_connect_source_mode = 0;
        test_isolation::restore_com_dir();
        test_isolation::restore_broadcast();
        if (bench) bench->stop();
    }

    void start(std::vector<sim::DeviceEntry> devices, sim::BenchOptions options = {}) {
        bench = std::make_unique<sim::Bench>(sim::Scenario{std::move(devices)}, options);
        bench->start();
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
    }

    void aim(ConnectionRecord& link, std::size_t device, Via via) {
        link = ConnectionRecord{};
        if (via == Via::Tcp) {
            link.interface = LINK_LAN;
            std::strcpy(link.ip_address, bench->tcp_address(device).c_str());
        } else {
            link.interface = LINK_USB;
            link.baud_rate = 19200;
            std::strcpy(link.com_port, bench->com_name(device).c_str());
        }
    }

    std::unique_ptr<sim::Bench> bench;
    std::vector<std::string> boxes;  // "title|text"

private:
    CommsUi saved_ui_;
};

class ConnectOver : public ConnectBench, public ::testing::WithParamInterface<Via> {};

TEST_P(ConnectOver, TestConnectionThenConnectIdentifiesTheAnalyser) {
    start({sim::DeviceEntry("LMQ5531"), sim::DeviceEntry("TQA30")});
    aim(g_analyser_link, 0, GetParam());
    bool open_after_test = false;
    int connected_after_test = -1;
    const INT_PTR result = open(104, connect_dlgproc, 0, [&](HWND d) {
        click(d, 1019);
        open_after_test = IsWindow(d) != FALSE;
        connected_after_test = g_analyser_link.connected;
        click(d, 1027);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(open_after_test);
    EXPECT_EQ(connected_after_test, 1);
    // A pseudo-terminal's reply keeps its line feed in the record.
    const std::string id = g_analyser_link.id_reply;
    EXPECT_EQ(id.rfind(bench->device_state(0).id_reply, 0), 0u) << id;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Test Connect|Connection Successful\n" + id,
                                               "Test Connect|Connection Successful\n" + id}));
    EXPECT_EQ(g_analyser_link.connected, 1);
    EXPECT_EQ(g_analyser_link.model, MODEL_LMQ55);
    EXPECT_EQ(g_analyser_link.phase_count, 3);
    EXPECT_EQ(g_analyser_link.is_open, 0);
}

TEST_P(ConnectOver, SourceModeConnectsTheSourceAndRefusesTheAnalyser) {
    start({sim::DeviceEntry("LMQ5531"), sim::DeviceEntry("TQA30")});
    aim(g_source_link, 1, GetParam());
    EXPECT_EQ(open(104, connect_dlgproc, 1, [](HWND d) { click(d, 1027); }), 1);
    EXPECT_EQ(g_source_link.connected, 1);
    EXPECT_EQ(g_source_link.model, MODEL_TQA_THREE_PHASE);

    // The analyser answers, but not as a source: the dialog stays open and nothing is connected.
    boxes.clear();
    aim(g_source_link, 0, GetParam());
    bool still_open = false;
    EXPECT_EQ(open(104, connect_dlgproc, 1, [&](HWND d) {
                  click(d, 1027);
                  still_open = IsWindow(d) != FALSE;
                  click(d, 8);
              }),
              2);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(g_source_link.connected, 0);
    EXPECT_EQ(g_source_link.model, MODEL_NONE);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Incompatable Model|Incompatable model\nCaldrix works with the TQA series",
                                               "Test Connect|No Connection has been established\n"}));
}

TEST_P(ConnectOver, AnalyserModeRefusesASource) {
    start({sim::DeviceEntry("TQA30")});
    aim(g_analyser_link, 0, GetParam());
    EXPECT_EQ(open(104, connect_dlgproc, 0, [](HWND d) {
                  click(d, 1027);
                  click(d, 8);
              }),
              2);
    EXPECT_EQ(g_analyser_link.connected, 0);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"Incompatable Model|Incompatable model\nCaldrix works with the LMQ55 series",
                                        "Test Connect|No Connection has been established\n"}));
}

INSTANTIATE_TEST_SUITE_P(Bench, ConnectOver, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto& info) { return std::string(source_bench::via_name(info.param)); });

// The chooser probes each row: a device of the wanted kind is listed with its identification,
// one that stays silent or refuses the connection with why, one of another kind not at all.
TEST_F(ConnectBench, ChooserListsWhatEachFoundDeviceAnswered) {
    sim::DeviceEntry silent("LMQ5521");
    silent.faults.push_back(sim::Fault{sim::FaultKind::silent, 0, 0, "", -1, ""});
    start({sim::DeviceEntry("LMQ5531"), sim::DeviceEntry("TQA30"), silent});
    // Nothing listens at this loopback address.
    const std::string refused = "127.213.47.91";
    std::vector<LanDiscoveryRow> rows(256);
    for (std::size_t i = 0; i < 3; ++i) std::strcpy(rows[i].address, bench->tcp_address(i).c_str());
    std::strcpy(rows[3].address, refused.c_str());

    g_connect_source_mode = 0;
    Listed seen;
    bool enabled_after_choice = false;
    const INT_PTR chosen = open(114, lan_chooser_dlgproc, reinterpret_cast<LPARAM>(rows.data()), [&](HWND d) {
        seen = listed(d);
        EXPECT_TRUE(platform::render_window_png(d, rendering("chooser.png")));
        LVITEMA state{};
        state.stateMask = state.state = LVIS_SELECTED;
        SendDlgItemMessageA(d, 1070, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        enabled_after_choice = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
        click(d, IDOK);
    });
    const std::string analyser_id = bench->device_state(0).id_reply;
    EXPECT_EQ(seen.entries, (std::vector<std::string>{bench->tcp_address(0) + "|" + analyser_id,
                                                      bench->tcp_address(2) + "|Connection Failed 2",
                                                      refused + "|Connection Failed 1"}));
    EXPECT_EQ(seen.selected, -1);
    EXPECT_FALSE(seen.ok_enabled);
    EXPECT_TRUE(enabled_after_choice);
    EXPECT_EQ(chosen, 2);  // the row of the second entry
    EXPECT_STREQ(rows[0].id_reply, analyser_id.c_str());
    EXPECT_EQ(rows[1].id_reply[0], '\0');
    EXPECT_EQ(g_lan_timeout_ms.load(), 5000u);

    // A page's own prefixes: only the source is listed, already selected.
    rows[2].address[0] = '\0';
    Listed source_only;
    const INT_PTR source_row = in_chooser(
        [&] { return lan_chooser_open(nullptr, rows.data(), g_source_prefixes); },
        [&](HWND d) {
            source_only = listed(d);
            click(d, IDOK);
        });
    EXPECT_EQ(source_only.entries, std::vector<std::string>{bench->tcp_address(1) + "|" + bench->device_state(1).id_reply});
    EXPECT_EQ(source_only.selected, 0);
    EXPECT_TRUE(source_only.ok_enabled);
    EXPECT_EQ(source_row, 1);
    EXPECT_TRUE(boxes.empty());  // probe failures are rows, never boxes
}

// Search broadcasts on loopback: the bench's devices answer, the chooser lists the source
// (source mode) and the chosen address goes into the dialog. With nobody answering the dialog
// says so and keeps its address.
TEST_F(ConnectBench, SearchFindsTheBenchsDevicesAndFillsTheChosenAddress) {
    setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
    sim::BenchOptions options;
    options.discovery = true;
    start({sim::DeviceEntry("LMQ5531"), sim::DeviceEntry("TQA30")}, options);
    g_source_link.interface = LINK_LAN;
    Listed seen;
    std::string chooser_caption, address;
    open(104, connect_dlgproc, 1, [&](HWND d) {
        in_chooser([&] { click(d, 1028); return 0; },
                   [&](HWND chooser) {
                       chooser_caption = window_text(chooser);
                       seen = listed(chooser);
                       // A dialog opened from a dialog takes clicks while its owner is disabled.
                       click(chooser, IDOK);
                   });
        address = address_shown(d);
        click(d, 8);
    });
    EXPECT_EQ(chooser_caption, "Please Choose Instrument");
    EXPECT_EQ(seen.entries, std::vector<std::string>{bench->tcp_address(1) + "|" + bench->device_state(1).id_reply});
    EXPECT_EQ(seen.selected, 0);
    EXPECT_EQ(address, bench->tcp_address(1));
    EXPECT_TRUE(boxes.empty());

    bench->stop();
    std::strcpy(g_source_link.ip_address, "10.1.2.3");
    open(104, connect_dlgproc, 1, [&](HWND d) {
        click(d, 1028);
        address = address_shown(d);
        click(d, 8);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"LAN Find Instrument|No Instruments found on this subnet"});
    EXPECT_EQ(address, "10.1.2.3");
}

class SourceSetupDialog : public source_bench::SourceBench, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        SourceBench::TearDown();
    }
};

TEST_P(SourceSetupDialog, SetupProgramsTheSourceWithTheTypedValues) {
    const Via via = GetParam();
    start(via, sim::DeviceEntry("TQA30"));
    g_test_kind = KIND_HARM_2014_3PH;
    g_source_settings.settling_ms = -1.0;
    EXPECT_EQ(open(186, source_setup_dlgproc, 0, [](HWND d) {
                  SetDlgItemTextA(d, 1181, "60.00");
                  SetDlgItemTextA(d, 1180, "120.00");
                  click(d, IDOK);
                  // A refused set-up keeps the dialog for another try: close it, so the test
                  // fails with the box that said why instead of waiting for a click.
                  if (IsWindowVisible(d)) click(d, IDCANCEL);
              }),
              1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(g_source_settings.using_source, 1);
    EXPECT_EQ(g_source_settings.settling_ms, 10000.0);
    ASSERT_TRUE(received("beep", via == Via::Tcp ? 2 : 1));
    const sim::DeviceState state = bench->device_state(0);
    EXPECT_DOUBLE_EQ(state.frequency, 60.0);
    for (double amplitude : state.amplitude) EXPECT_DOUBLE_EQ(amplitude, 120.0);
    EXPECT_EQ(state.wiring, "3phase");
}

// A source that does not answer: the failure is told, the dialog stays for another try, and
// Cancel leaves the settings the test had.
TEST_F(SourceSetupDialog, FailedProgrammingKeepsTheDialogAndCancelKeepsTheOldSettings) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    bench->set_fault(0, sim::Fault{sim::FaultKind::silent, 0, 0, "", -1, ""});
    shorten_lan_timeout();
    g_test_kind = KIND_FLICKER_2013;
    g_source_settings.settling_ms = -1.0;
    bool still_open = false;
    EXPECT_EQ(open(186, source_setup_dlgproc, 0, [&](HWND d) {
                  click(d, IDOK);
                  still_open = IsWindow(d) != FALSE;
                  click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_TRUE(still_open);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Source setup failure|", 0), 0u) << boxes[0];
    EXPECT_EQ(g_source_settings.using_source, 0);
    EXPECT_EQ(g_source_settings.frequency_hz, 0.0);
    EXPECT_EQ(g_source_settings.settling_ms, -1.0);
}

INSTANTIATE_TEST_SUITE_P(Bench, SourceSetupDialog, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto& info) { return std::string(source_bench::via_name(info.param)); });

} // namespace
