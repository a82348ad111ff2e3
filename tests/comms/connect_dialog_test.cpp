// The "Connect" dialog without devices: opening from the stored record, the interface switch,
// the refusals of its checks, Cancel and Save As Default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/settings.h"
#include "app/ui_fonts.h"
#include "comms/comms_ui.h"
#include "comms/connect_dialog.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "tests/support/isolation.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

namespace fs = std::filesystem;

constexpr UINT kAct = WM_APP + 11;
std::function<void(HWND)> g_act;

INT_PTR CALLBACK acting_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kAct) {
        g_act(dialog);
        return TRUE;
    }
    const INT_PTR result = connect_dlgproc(dialog, message, wparam, lparam);
    // Posted after the dialog's own posted interface switch, so act sees the controls shown.
    if (message == WM_INITDIALOG) PostMessageA(dialog, kAct, 0, 0);
    return result;
}

std::string combo_text(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selected < 0) return "<none>";
    char text[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
    return text;
}

void choose_interface(HWND dialog, int entry) {
    HWND combo = GetDlgItem(dialog, 1023);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1023, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// What the dialog shows for one interface: the address label, which controls are up.
struct Shown {
    std::string interface;
    std::string address_label;
    bool com_port, baud, baud_enabled, baud_label, ip, search;  // baud_enabled: shown and enabled
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << s.interface << " '" << s.address_label << "' com=" << s.com_port << " baud=" << s.baud
              << " baud_enabled=" << s.baud_enabled << " baud_label=" << s.baud_label << " ip=" << s.ip
              << " search=" << s.search;
}

Shown shown(HWND d) {
    return {combo_text(d, 1023), item_text(d, 1021), visible(d, 1024), visible(d, 1025),
            visible(d, 1025) && enabled(d, 1025),
            visible(d, 1022),    visible(d, 1026),   visible(d, 1028)};
}

const Shown kUsbShown{"USB", "COM Port: ", true, true, false, true, false, false};
const Shown kLanShown{"LAN", "IP Address:", false, false, false, false, true, true};
const Shown kSerialShown{"Serial", "COM Port: ", true, true, true, true, false, false};

class ConnectDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_fonts[0]) ui_create_fonts(nullptr);
        folder_ = fs::temp_directory_path() / ("caldrix_connect_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "ports");
        // Links that exist but are no serial devices still count as present ports.
        for (const char* port : {"COM3", "COM7"}) fs::create_symlink("/dev/null", folder_ / "ports" / port);
        setenv("CALDRIX_COM_DIR", (folder_ / "ports").c_str(), 1);
        saved_ui_ = set_comms_ui(comms_window_ui());
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        set_comms_ui(saved_ui_);
        test_isolation::restore_com_dir();
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        fs::remove_all(folder_);
    }

    INT_PTR open(LPARAM mode, std::function<void(HWND)> act) {
        g_act = std::move(act);
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(104), nullptr, acting_proc, mode);
    }

    fs::path folder_;
    std::vector<std::string> boxes;  // "title|text"

private:
    CommsUi saved_ui_;
};

struct StoredCase {
    const char* name;
    LinkInterface interface;
    int baud_rate;
    const char* com_port;
    const char* ip_address;
    Shown expected;
    const char* baud_shown;
    const char* port_shown;
    const char* ip_shown;
};

const StoredCase kStoredCases[] = {
    {"Baud1200", LINK_SERIAL, 1200, "COM7", "", kSerialShown, "1200", "COM7", "0.0.0.0"},
    {"Baud57600FallsBackTo19200", LINK_SERIAL, 57600, "COM3", "", kSerialShown, "19200", "COM3", "0.0.0.0"},
    {"NoBaudStored", LINK_USB, 0, "COM7", "", kUsbShown, "19200", "COM7", "0.0.0.0"},
    {"InterfaceZeroShowsUsb", LINK_NONE, 9600, "COM9", "", kUsbShown, "9600", "COM3", "0.0.0.0"},
    {"Lan", LINK_LAN, 0, "", "192.168.1.20", kLanShown, "19200", "COM3", "192.168.1.20"},
};

TEST_F(ConnectDialog, OpensWithTheStoredRecordsChoices) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.name);
        g_analyser_link.interface = c.interface;
        g_analyser_link.baud_rate = c.baud_rate;
        std::strcpy(g_analyser_link.com_port, c.com_port);
        std::strcpy(g_analyser_link.ip_address, c.ip_address);
        Shown seen{};
        std::string baud, port, ip;
        const INT_PTR result = open(0, [&](HWND d) {
            seen = shown(d);
            baud = combo_text(d, 1025);
            port = combo_text(d, 1024);
            ConnectionRecord read{};
            read.interface = LINK_LAN;  // reads the IP text even for a port link
            std::strcpy(read.ip_address, "stale");
            connect_dlg_read(d, &read);
            ip = read.ip_address[0] ? read.ip_address : "0.0.0.0";
            click(d, 8);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(baud, c.baud_shown);
        EXPECT_EQ(port, c.port_shown);
        EXPECT_EQ(ip, c.ip_shown);
        EXPECT_EQ(g_connect_record, &g_analyser_link);
    }
}

TEST_F(ConnectDialog, InterfaceChoiceShowsItsControlsAndRenders) {
    std::vector<Shown> seen;
    bool rendered_usb = false, rendered_lan = false;
    const fs::path renderings = fs::current_path() / "renderings";
    fs::create_directories(renderings);
    const INT_PTR result = open(1, [&](HWND d) {
        rendered_usb = platform::render_window_png(d, (renderings / "connect_usb.png").string());
        for (int entry : {1, 2, 0}) {
            choose_interface(d, entry);
            seen.push_back(shown(d));
            if (entry == 1) rendered_lan = platform::render_window_png(d, (renderings / "connect_lan.png").string());
        }
        SendMessageA(d, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(seen, (std::vector<Shown>{kLanShown, kSerialShown, kUsbShown}));
    EXPECT_EQ(g_connect_record, &g_source_link);
    EXPECT_NE(g_connect_source_mode, 0);
    EXPECT_TRUE(rendered_usb);
    EXPECT_TRUE(rendered_lan);
}

TEST_F(ConnectDialog, ReadCopiesTheControlsAndForcesUsbTo19200) {
    ConnectionRecord read{};
    bool accepted = false;
    g_analyser_link.interface = LINK_SERIAL;
    g_analyser_link.baud_rate = 1200;
    std::strcpy(g_analyser_link.com_port, "COM7");
    open(0, [&](HWND d) {
        accepted = connect_dlg_read(d, &read);
        EXPECT_EQ(read.interface, LINK_SERIAL);
        EXPECT_STREQ(read.com_port, "COM7");
        EXPECT_EQ(read.baud_rate, 1200);
        choose_interface(d, 0);
        EXPECT_TRUE(connect_dlg_read(d, &read));
        EXPECT_EQ(read.interface, LINK_USB);
        EXPECT_EQ(read.baud_rate, 19200);  // whatever the baud box shows
        EXPECT_EQ(read.ip_address[0], '\0');
        click(d, 8);
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(boxes.empty());
}

struct Refusal {
    const char* name;
    LinkInterface interface;
    bool no_ports;
    bool clear_baud;
    const char* text;
};

const Refusal kRefusals[] = {
    {"LanWithoutAddress", LINK_LAN, false, false, "Enter an IP Address"},
    {"UsbWithoutPort", LINK_USB, true, false, "Incorrect Comport Selected"},
    {"SerialWithoutPort", LINK_SERIAL, true, false, "Incorrect Comport Selected"},
    {"SerialWithoutBaud", LINK_SERIAL, false, true, "Incorrect Baud Rate Selected"},
};

// Connect with a refused record tries nothing: the check's box is the only one and the record
// stays unconnected, with the earlier identification cleared.
TEST_F(ConnectDialog, ConnectRefusesAnIncompleteChoiceAndStaysOpen) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        boxes.clear();
        fs::remove_all(folder_ / "ports");
        fs::create_directories(folder_ / "ports");
        if (!r.no_ports) fs::create_symlink("/dev/null", folder_ / "ports" / "COM3");
        g_analyser_link = ConnectionRecord{};
        g_analyser_link.interface = r.interface;
        g_analyser_link.connected = 1;
        g_analyser_link.model = MODEL_LMQ55;
        g_analyser_link.option_word = 4;
        bool still_open = false;
        const INT_PTR result = open(0, [&](HWND d) {
            if (r.clear_baud) SendDlgItemMessageA(d, 1025, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            click(d, 1027);
            still_open = IsWindow(d) && visible(d, 1027);
            click(d, 8);
        });
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Test Connect|") + r.text});
        EXPECT_EQ(g_analyser_link.connected, 0);
        EXPECT_EQ(g_analyser_link.model, MODEL_NONE);
        EXPECT_EQ(g_analyser_link.option_word, 0);
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ini_value(const char* section, const char* key, const char* missing = "") {
    char text[64] = "";
    GetPrivateProfileStringA(section, key, missing, text, sizeof text, g_settings_ini_path);
    return text;
}

TEST_F(ConnectDialog, SaveAsDefaultWritesTheModesSection) {
    const fs::path ini = folder_ / "Caldrix.ini";
    const test_isolation::PathKept<sizeof g_settings_ini_path> settings_path(g_settings_ini_path);
    std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", ini.c_str());

    g_analyser_link.interface = LINK_SERIAL;
    g_analyser_link.baud_rate = 4800;
    std::strcpy(g_analyser_link.com_port, "COM7");
    open(0, [](HWND d) {
        click(d, 1018);
        click(d, 8);
    });
    g_source_link.interface = LINK_LAN;
    std::strcpy(g_source_link.ip_address, "10.0.0.7");
    open(1, [](HWND d) {
        click(d, 1018);
        click(d, 8);
    });
    EXPECT_EQ(ini_value("Connect", "Interface"), "3");
    EXPECT_EQ(ini_value("Connect", "Comport"), "COM7");
    EXPECT_EQ(ini_value("Connect", "Baudrate"), "4800");
    EXPECT_EQ(ini_value("Connect", "UsingSource", "none"), "none");
    EXPECT_EQ(ini_value("SourceConnect", "IP Address"), "10.0.0.7");
    EXPECT_EQ(ini_value("SourceConnect", "Interface"), "2");

    const std::string file = read_file(ini);
    const auto section = file.find("[SourceConnect]");
    ASSERT_NE(section, std::string::npos);
    const auto using_source = file.find("UsingSource=1", section);
    ASSERT_NE(using_source, std::string::npos);
    EXPECT_LT(using_source, file.find("Interface=", section));
    EXPECT_TRUE(boxes.empty());

    // A refused choice writes nothing.
    g_analyser_link = ConnectionRecord{};
    g_analyser_link.interface = LINK_LAN;
    open(0, [](HWND d) {
        click(d, 1018);
        click(d, 8);
    });
    EXPECT_EQ(ini_value("Connect", "Interface"), "3");
    EXPECT_EQ(boxes, std::vector<std::string>{"Test Connect|Enter an IP Address"});
}

} // namespace
