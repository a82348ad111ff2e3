// The wizard's instrument page without devices: which controls each mode shows, the stored
// record in the manual fields, the checks of those fields, and the page's own commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/timer_services.h"
#include "app/ui_fonts.h"
#include "app/window_utils.h"
#include "app/window_records.h"
#include "comms/analyser_page.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "wizard/wizard.h"

#include "analyser_page_host.h"
#include "tests/support/isolation.h"

namespace {

using namespace analyser_page_host;

// Reads the control's own style bit. IsWindowVisible would also look at the host, which is never
// shown, and so answer false for every control.
bool shown(int id) {
    return (GetWindowLongPtrA(ui_find_control(id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Gives -1 (CB_ERR) when nothing is selected.
int selection(int id) {
    return static_cast<int>(SendMessageA(ui_find_control(id), CB_GETCURSEL, 0, 0));
}

void set_ip(BYTE a, BYTE b, BYTE c, BYTE d) {
    SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

// Gives each test a new host, an empty analyser record and a folder of its own. Message boxes are
// collected in boxes and answered at once, so a refusal cannot hold up the run waiting for a
// click.
class AnalyserPage : public ::testing::Test {
protected:
    void SetUp() override {
        // No serial devices and a discovery that stays on this machine.
        dir_ = testing::TempDir() + "analyser_page_" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(dir_);
        // Both variables are set before the host is created, so nothing the page does can run with
        // the machine's real values.
        setenv("CALDRIX_COM_DIR", dir_.c_str(), 1);
        setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
        host_ = create();
        g_analyser_link = ConnectionRecord{};
        saved_ui_ = set_comms_ui(comms_window_ui());
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
    }

    void TearDown() override {
        // The handler captured this fixture, so it is taken out before the fixture ends. The
        // folder is removed last, after the environment has stopped pointing to it.
        platform::set_message_box_handler(nullptr);
        set_comms_ui(saved_ui_);
        destroy(host_);
        g_analyser_link = ConnectionRecord{};
        test_isolation::restore_com_dir();
        test_isolation::restore_broadcast();
        std::filesystem::remove_all(dir_);
    }

    // The first refresh fills the fixed lists; the search finds nothing here.
    void refresh() {
        analyser_panel_refresh();
    }

    // This member hides the free function of the same name, hence the qualified call inside it.
    void command(int id, int code = 0) { analyser_page_host::command(host_, id, code); }

    HWND host_ = nullptr;
    CommsUi saved_ui_;
    std::string dir_;
    std::vector<std::string> boxes;  // "title|text"
};

TEST_F(AnalyserPage, EachModeShowsItsControls) {
    refresh();
    struct Case {
        bool automatic;
        int interface_item;
        std::set<int> visible;
        const char* address_label;
    };
    const std::set<int> always{17200, 17201, 17202, 17203, 17204, 17205, 17215, 17216};
    // Takes its set by value, so each case gets its own copy with the common controls added.
    auto with = [&](std::set<int> extra) {
        extra.insert(always.begin(), always.end());
        return extra;
    };
    // Items 0 and 2 show the same fields. Item 1 replaces 17209, 17211 and 17212 with 17213 and
    // 17214 and renames the address label.
    const Case cases[] = {
        {true, 0, with({17206, 17219}), "Com Port"},
        {false, 0, with({17207, 17208, 17209, 17210, 17217, 17218, 17211, 17212}), "Com Port"},
        {false, 2, with({17207, 17208, 17209, 17210, 17217, 17218, 17211, 17212}), "Com Port"},
        {false, 1, with({17207, 17208, 17210, 17217, 17218, 17213, 17214}), "IP Address"},
    };
    for (const Case& c : cases) {
        set_mode(c.automatic);
        select(ANALYSER_INTERFACE, c.interface_item);
        // Neither set_mode nor select notifies the page, so this call has to read the buttons and
        // the list for itself.
        analyser_panel_show(true);
        // The whole id range is walked, so a control left over from the previous case fails as
        // surely as a missing one.
        for (int id = 17200; id <= 17219; ++id)
            EXPECT_EQ(shown(id), c.visible.count(id) == 1) << "control " << id << " auto " << c.automatic
                                                           << " interface " << c.interface_item;
        if (!c.automatic) {
            EXPECT_EQ(text_of(ANALYSER_ADDRESS_LABEL), c.address_label);
        }
    }
    analyser_panel_show(false);
    for (int id = 17200; id <= 17219; ++id) EXPECT_FALSE(shown(id)) << id;
}

TEST_F(AnalyserPage, RefreshShowsTheStoredRecordInTheManualFields) {
    struct Case {
        LinkInterface interface;
        int baud;
        const char* ip;
        int interface_item;
        int baud_item;
        DWORD address;
    };
    // The list positions are not the LinkInterface values, and the baud list is not in rising
    // order: 57600 is item 4 and 38400 is item 5. A record without a baud rate selects item 4, and
    // one without an interface selects item 0.
    const Case cases[] = {
        {LINK_LAN, 1200, "192.168.1.20", 1, 0, MAKEIPADDRESS(192, 168, 1, 20)},
        {LINK_SERIAL, 57600, "", 2, 4, 0},
        {LINK_NONE, 0, "", 0, 4, 0},
        {LINK_USB, 38400, "10.1.2.3", 0, 5, MAKEIPADDRESS(10, 1, 2, 3)},
    };
    for (const Case& c : cases) {
        g_analyser_link = ConnectionRecord{};
        g_analyser_link.interface = c.interface;
        g_analyser_link.baud_rate = c.baud;
        std::strcpy(g_analyser_link.ip_address, c.ip);
        refresh();
        EXPECT_EQ(selection(ANALYSER_INTERFACE), c.interface_item) << c.interface;
        EXPECT_EQ(selection(ANALYSER_BAUD), c.baud_item) << c.baud;
        // Starts as all ones, so a control that did not answer cannot be mistaken for one holding
        // the address 0.
        DWORD address = 0xFFFFFFFF;
        SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        EXPECT_EQ(address, c.address) << c.ip;
    }
    // The first fill happened once: the lists were not filled twice.
    EXPECT_EQ(SendMessageA(ui_find_control(ANALYSER_INTERFACE), CB_GETCOUNT, 0, 0), 3);
    // The loop refreshed the page four times, yet the lists still hold a single set of 3 and 6
    // entries.
    EXPECT_EQ(SendMessageA(ui_find_control(ANALYSER_BAUD), CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(text_of(ANALYSER_HEADING), "\tDetected Compatible Devices");
}

TEST_F(AnalyserPage, ManualFieldsAreCheckedBeforeUse) {
    refresh();
    HWND ports = ui_find_control(ANALYSER_COM_PORT);
    struct Case {
        int interface_item;
        bool port;
        int baud_item;
        bool ip;
        bool accepted;
        const char* refusal;
    };
    // Each refusal comes from the one field its interface lacks: item 1 needs an address, item 0 a
    // port, and item 2, with its port given, a baud rate. The fourth case shows that an address is
    // enough without port or baud rate.
    const Case cases[] = {
        {1, false, -1, false, false, "Test Connect|Enter an IP Address"},
        {0, false, 4, false, false, "Test Connect|Incorrect Comport Selected"},
        {2, true, -1, false, false, "Test Connect|Incorrect Baud Rate Selected"},
        {1, false, -1, true, true, ""},
        {0, true, 0, false, true, ""},
    };
    for (const Case& c : cases) {
        g_analyser_link = ConnectionRecord{};
        boxes.clear();
        // There are no serial devices here, so the port list is emptied and filled by hand for
        // each case.
        SendMessageA(ports, CB_RESETCONTENT, 0, 0);
        if (c.port) {
            SendMessageA(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("COM17"));
            select(ANALYSER_COM_PORT, 0);
        }
        select(ANALYSER_INTERFACE, c.interface_item);
        select(ANALYSER_BAUD, c.baud_item);
        if (c.ip) set_ip(10, 0, 0, 7);
        else set_ip(0, 0, 0, 0);
        EXPECT_EQ(analyser_panel_read(host_), c.accepted) << c.refusal;
        if (c.accepted) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{c.refusal});
        }
    }
    // The last case: a USB link always runs at 19200, whatever the baud list shows.
    EXPECT_EQ(g_analyser_link.interface, LINK_USB);
    // The port is stored by the text of the selected entry, not by its position in the list.
    EXPECT_STREQ(g_analyser_link.com_port, "COM17");
    EXPECT_EQ(g_analyser_link.baud_rate, 19200);
    select(ANALYSER_INTERFACE, 1);
    set_ip(10, 0, 0, 7);
    ASSERT_TRUE(analyser_panel_read(host_));
    // The four address bytes are stored as dotted text.
    EXPECT_STREQ(g_analyser_link.ip_address, "10.0.0.7");
}

// A refused Test Connection after an earlier connection reports the refusal only, never the
// earlier success, and leaves the analyser not connected.
TEST_F(AnalyserPage, ARefusedTestConnectionNeverReportsAnEarlierSuccess) {
    refresh();
    set_mode(false);
    select(ANALYSER_INTERFACE, 1);
    set_ip(0, 0, 0, 0);
    // Sets up the state an earlier successful connection would leave behind.
    g_analyser_link.connected = 1;
    g_analyser_link.model = MODEL_LMQ55;
    command(ANALYSER_TEST_CONNECTION);
    // Comparing the whole list also proves that no second box followed the refusal.
    EXPECT_EQ(boxes, std::vector<std::string>{"Test Connect|Enter an IP Address"});
    EXPECT_EQ(g_analyser_link.connected, 0);
    EXPECT_EQ(g_analyser_link.model, MODEL_NONE);
}

TEST_F(AnalyserPage, SaveAsDefaultWritesTheConnectSectionInOrder) {
    const std::string ini = dir_ + "/settings.ini";
    const test_isolation::PathKept<sizeof g_settings_ini_path> settings_path(g_settings_ini_path);
    // The path is a global buffer, so it is pointed at this test's own folder before anything is
    // saved.
    std::strcpy(g_settings_ini_path, ini.c_str());
    refresh();
    set_mode(false);
    select(ANALYSER_INTERFACE, 1);
    set_ip(192, 168, 7, 9);
    select(ANALYSER_BAUD, 3);
    command(ANALYSER_SAVE_DEFAULT);
    std::ifstream in(ini);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const auto at = [&](const char* key) { return text.find(key); };
    // find gives npos, the largest value, for a missing key, so "less than" alone would accept a
    // missing right-hand key. The chain covers every key but the last, which is why that one is
    // checked on its own at the end.
    ASSERT_NE(at("[Connect]"), std::string::npos) << text;
    // The file holds the interface's own number: list item 1 is saved as 2.
    EXPECT_LT(at("[Connect]"), at("Interface=2"));
    EXPECT_LT(at("Interface=2"), at("Comport="));
    // The baud rate is saved from list item 3 although the chosen interface works by address.
    EXPECT_LT(at("Comport="), at("Baudrate=9600"));
    EXPECT_LT(at("Baudrate=9600"), at("IP Address=192.168.7.9"));
    EXPECT_NE(at("IP Address=192.168.7.9"), std::string::npos) << text;

    // A refused field writes nothing.
    std::remove(ini.c_str());
    set_ip(0, 0, 0, 0);
    command(ANALYSER_SAVE_DEFAULT);
    EXPECT_FALSE(std::ifstream(ini).good());
}

TEST_F(AnalyserPage, DoubleClickOnAnEmptyListForgetsTheAnalyser) {
    refresh();
    g_analyser_link.interface = LINK_LAN;
    std::strcpy(g_analyser_link.ip_address, "10.9.8.7");
    std::strcpy(g_analyser_link.com_port, "COM3");
    g_analyser_link.baud_rate = 9600;
    g_analyser_link.connected = 1;
    // Builds the notice the list would send for a double click. The list has no rows, so the click
    // names no device.
    NMHDR header{ui_find_control(ANALYSER_DEVICE_LIST), ANALYSER_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
    SendMessageA(host_, WM_NOTIFY, ANALYSER_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
    // The record is cleared field by field, not just marked as disconnected, so no old address or
    // port remains to be tried.
    EXPECT_EQ(g_analyser_link.interface, LINK_NONE);
    EXPECT_EQ(g_analyser_link.baud_rate, 0);
    EXPECT_EQ(g_analyser_link.ip_address[0], '\0');
    EXPECT_EQ(g_analyser_link.com_port[0], '\0');
    EXPECT_EQ(g_analyser_link.connected, 0);
    // No connection was tried, so nothing was reported.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AnalyserPage, RefreshWaitsTwoSecondsBeforeItCanBePressedAgain) {
    refresh();
    HWND button = ui_find_control(ANALYSER_REFRESH);
    {
        command(ANALYSER_REFRESH);
    }
    // The button is disabled while the command is being handled, before any timer message has run.
    EXPECT_FALSE(IsWindowEnabled(button));
    bool armed = false;
    // The wait must be a one-shot entry aimed at the host, with the re-arm id and period, and
    // delivered as a timer message and not as a command.
    for (const TimerEntry& entry : timer_service_entries(timer_oneshot_service()))
        armed = armed || (entry.target_window == host_ && entry.id == static_cast<std::int32_t>(kAnalyserRefreshRearm) &&
                          entry.period == kRefreshRearmMs && !entry.as_command);
    EXPECT_TRUE(armed);
    // Half of the two seconds pass without messages being handled. Whatever came due in that time
    // is then dispatched, and the button must still be disabled.
    Sleep(1000);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindowEnabled(button)) << "re-armed before its time";
    // Waits in steps of at least 10 ms, 300 at most, and stops as soon as the button is enabled.
    // That allows some 3 seconds for the remaining one, so a slow machine does not fail the test.
    for (int i = 0; i < 300 && !IsWindowEnabled(button); ++i) {
        Sleep(10);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    EXPECT_TRUE(IsWindowEnabled(button));
}

TEST_F(AnalyserPage, SearchWithNothingAnsweringSaysSoAndKeepsTheAddress) {
    refresh();
    set_mode(false);
    select(ANALYSER_INTERFACE, 1);
    set_ip(10, 1, 1, 1);
    {
        command(ANALYSER_SEARCH);
    }
    // The search goes to the loopback broadcast address set in SetUp, where nothing answers, and
    // this is the only box expected.
    EXPECT_EQ(boxes, std::vector<std::string>{"LAN Find Instrument|No Instruments found on this subnet"});
    DWORD address = 0;
    SendMessageA(ui_find_control(ANALYSER_IP_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    // The address typed before the search is still in the field, so a fruitless search costs the
    // user nothing.
    EXPECT_EQ(address, MAKEIPADDRESS(10, 1, 1, 1));
}

TEST_F(AnalyserPage, ModeButtonsSetTheHeadingAndBackDropsTheSource) {
    refresh();
    // The clicks are sent without set_mode, so the heading has to follow from the command itself.
    command(ANALYSER_MANUAL);
    EXPECT_EQ(text_of(ANALYSER_HEADING), "\t Manual Connection Settings");
    command(ANALYSER_AUTO_DETECT);
    EXPECT_EQ(text_of(ANALYSER_HEADING), "\tDetected Compatible Devices");

    // SetUp resets only the analyser's record. The source's record is set here and emptied again
    // at the end of the test.
    g_source_link.connected = 1;
    command(ANALYSER_BACK);
    EXPECT_EQ(g_source_link.connected, 0);
    // Back leaves this page, step 4, for the step before it.
    EXPECT_EQ(g_wizard_step, 3);
    g_source_link = ConnectionRecord{};
}

TEST_F(AnalyserPage, RendersBothModes) {
    // The face is installed before the fonts are created, so that the font mapper can find it by
    // name.
    register_ui_font();
    ui_create_fonts(host_);
    refresh();
    // Tabs separate the columns of the row, here model, serial number, version, interface and
    // address.
    listview_append_row(ui_find_control(ANALYSER_DEVICE_LIST), "LMQ5531\t5531-20611\t2_170\tLAN\t127.0.0.2", 0,
                        false);
    analyser_panel_show(true);
    // Checks only that the picture was written. What it shows is for a person to look at.
    EXPECT_TRUE(platform::render_window_png(host_, "analyser_page_auto.png"));
    // set_mode sets the two buttons and the command then changes the heading, so both are needed
    // for a consistent picture.
    set_mode(false);
    command(ANALYSER_MANUAL);
    select(ANALYSER_INTERFACE, 1);
    // Selecting the interface sent no notice, so the panel is shown again to bring in the address
    // field.
    analyser_panel_show(true);
    EXPECT_TRUE(platform::render_window_png(host_, "analyser_page_manual.png"));
}

} // namespace
