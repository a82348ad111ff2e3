// The AC-source page without devices: what it shows for each supply and interface, how it fills
// from the records and reads them back, Save as Default, the manual supply and demo mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/settings.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "tests/support/source_page_window.h"
#include "wizard/test_kinds.h"
#include "tests/support/isolation.h"

namespace {

namespace fs = std::filesystem;
using namespace source_page_window;

class SourcePage : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("source_page_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        setenv("CALDRIX_COM_DIR", root_.c_str(), 1);  // no COM ports
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", (root_ / "Caldrix.ini").c_str());
        saved_ui_ = set_comms_ui(comms_window_ui());
        page_.emplace();
        steps().clear();
        g_source_link = ConnectionRecord{};
        g_source_settings = SourceSettings{};
        g_test_kind = KIND_HARM_2014;
    }
    void TearDown() override {
        page_.reset();
        set_comms_ui(saved_ui_);
        g_source_link = ConnectionRecord{};
        g_source_settings = SourceSettings{};
        g_simulation_mode = false;
        g_test_kind = KIND_NONE;
        test_isolation::restore_com_dir();
        fs::remove_all(root_);
    }

    // Fills the page for this link and supply, as entering the step does.
    void enter(int interface, bool using_source) {
        g_source_link.interface = static_cast<LinkInterface>(interface);
        g_source_settings.using_source = using_source ? 1 : 0;
        source_panel_fill();
        source_panel_show(true);
    }

    test_isolation::FolderSettingsKept folder_settings_;
    test_isolation::PathKept<sizeof g_settings_ini_path> settings_path_{g_settings_ini_path};
    fs::path root_;
    CommsUi saved_ui_;
    BoxRecorder recorder_;
    std::optional<PageWindow> page_;
};

TEST_F(SourcePage, ShowsTheControlsOfTheSupplyAndInterface) {
    struct Case {
        int kind;
        bool using_source;
        int interface;
        bool other_enabled, ac;
        bool com_shown, baud_enabled, ip_shown;
        const char* address_label;
        const char* go_on;
    };
    const Case cases[] = {
        {KIND_HARM_2014, false, LINK_USB, true, false, false, false, false, "Com Port", "Next >>"},
        {KIND_HARM_2014, true, LINK_USB, true, true, true, false, false, "Com Port", "Connect && Setup"},
        {KIND_HARM_2014, true, LINK_LAN, true, true, false, false, true, "IP Address", "Connect && Setup"},
        {KIND_FLICKER_2013, true, LINK_SERIAL, true, true, true, true, false, "Com Port", "Connect && Setup"},
        // Immunity: no manual supply, whatever the record says.
        {KIND_DC_RIPPLE, false, LINK_NONE, false, true, true, false, false, "Com Port", "Connect && Setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " interface " << c.interface);
        g_test_kind = c.kind;
        enter(c.interface, c.using_source);
        EXPECT_EQ(enabled(SOURCE_PAGE_OTHER), c.other_enabled);
        EXPECT_EQ(checked(SOURCE_PAGE_OTHER), !c.ac);
        EXPECT_EQ(checked(SOURCE_PAGE_AC_SOURCE), c.ac);
        for (int id : {SOURCE_PAGE_TITLE, SOURCE_PAGE_OTHER, SOURCE_PAGE_GO_ON, SOURCE_PAGE_BACK,
                       SOURCE_PAGE_SAVE_DEFAULT, SOURCE_PAGE_TEST_CONNECTION})
            EXPECT_TRUE(visible(id)) << id;
        EXPECT_EQ(visible(SOURCE_PAGE_INTERFACE), c.ac);
        EXPECT_EQ(visible(SOURCE_PAGE_COM_PORT), c.com_shown);
        EXPECT_EQ(visible(SOURCE_PAGE_BAUD), c.com_shown);
        EXPECT_EQ(visible(SOURCE_PAGE_BAUD_LABEL), c.com_shown);
        EXPECT_EQ(enabled(SOURCE_PAGE_BAUD), c.baud_enabled);
        EXPECT_EQ(visible(SOURCE_PAGE_IP_ADDRESS), c.ip_shown);
        EXPECT_EQ(visible(SOURCE_PAGE_SEARCH), c.ip_shown);
        EXPECT_EQ(visible(SOURCE_PAGE_VOLTAGE_RANGE), !c.ac);
        EXPECT_EQ(enabled(SOURCE_PAGE_FREQUENCY_MODE), !c.ac);
        EXPECT_EQ(enabled(SOURCE_PAGE_SAVE_DEFAULT), c.ac);
        EXPECT_EQ(text_of(SOURCE_PAGE_ADDRESS_LABEL), c.address_label);
        EXPECT_EQ(text_of(SOURCE_PAGE_GO_ON), c.go_on);
    }
    source_panel_show(false);
    for (const WindowRecord& record : g_source_page_controls) {
        if (record.hwnd) {
            EXPECT_FALSE(IsWindowVisible(record.hwnd)) << record.id;
        }
    }
}

// Each page made is filled on its first entry, however many were made before it, and only then.
TEST_F(SourcePage, APageMadeAgainGetsItsOwnListsOnce) {
    const auto list_sizes = [] {
        std::vector<LRESULT> sizes;
        for (const int id : {SOURCE_PAGE_INTERFACE, SOURCE_PAGE_BAUD, SOURCE_PAGE_VOLTAGE_RANGE, SOURCE_PAGE_FREQUENCY_MODE})
            sizes.push_back(SendMessageA(control(id), CB_GETCOUNT, 0, 0));
        return sizes;
    };
    const std::vector<LRESULT> filled{3, 6, 2, 3};
    EXPECT_EQ(list_sizes(), filled);
    page_.reset();
    page_.emplace();
    EXPECT_EQ(list_sizes(), filled);
    select(SOURCE_PAGE_VOLTAGE_RANGE, 0);
    enter(LINK_USB, true);
    EXPECT_EQ(list_sizes(), filled);
    EXPECT_EQ(selected(SOURCE_PAGE_VOLTAGE_RANGE), 0) << "a later entry keeps the choices made";
}

TEST_F(SourcePage, FillsTheStoredConnectionAndReadsItBack) {
    struct Case {
        int baud_rate;
        int baud_item;
    };
    // A rate that is not in the list, or none, selects 19200.
    for (const Case& c : {Case{1200, 0}, Case{38400, 5}, Case{0, 4}, Case{12345, 4}}) {
        g_source_link.baud_rate = c.baud_rate;
        enter(LINK_SERIAL, true);
        EXPECT_EQ(selected(SOURCE_PAGE_BAUD), c.baud_item) << c.baud_rate;
    }
    std::strcpy(g_source_link.ip_address, "192.168.10.201");
    enter(LINK_LAN, true);
    EXPECT_EQ(selected(SOURCE_PAGE_INTERFACE), 1);
    g_source_link = ConnectionRecord{};
    ASSERT_TRUE(source_panel_read(page()));
    EXPECT_EQ(g_source_link.interface, LINK_LAN);
    EXPECT_STREQ(g_source_link.ip_address, "192.168.10.201");

    enter(LINK_NONE, true);
    EXPECT_EQ(selected(SOURCE_PAGE_INTERFACE), 0);
}

TEST_F(SourcePage, ReadRefusesMissingFieldsWithABox) {
    struct Case {
        int interface_item;
        int baud_item;
        const char* box;
    };
    const Case cases[] = {
        {1, 4, "Test Connect|Enter an IP Address"},
        {0, 4, "Test Connect|Incorrect Comport Selected"},  // no COM port exists here
        {2, 4, "Test Connect|Incorrect Comport Selected"},
    };
    for (const Case& c : cases) {
        enter(LINK_USB, true);
        SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, 0);
        select(SOURCE_PAGE_INTERFACE, c.interface_item);
        select(SOURCE_PAGE_BAUD, c.baud_item);
        recorder_.boxes.clear();
        EXPECT_FALSE(source_panel_read(page()));
        EXPECT_EQ(recorder_.boxes, std::vector<std::string>{c.box});
    }
}

TEST_F(SourcePage, SerialWithoutBaudAndUsbBaudRate) {
    // A COM port that exists: a link in the COM folder to a character device.
    fs::create_symlink("/dev/null", root_ / "COM4");
    enter(LINK_SERIAL, true);
    ASSERT_EQ(text_of(SOURCE_PAGE_COM_PORT), "COM4");
    select(SOURCE_PAGE_BAUD, -1);
    EXPECT_FALSE(source_panel_read(page()));
    EXPECT_EQ(recorder_.boxes, std::vector<std::string>{"Test Connect|Incorrect Baud Rate Selected"});

    select(SOURCE_PAGE_INTERFACE, 0);
    select(SOURCE_PAGE_BAUD, 0);
    EXPECT_TRUE(source_panel_read(page()));
    EXPECT_EQ(g_source_link.baud_rate, 19200);
    EXPECT_STREQ(g_source_link.com_port, "COM4");
}

TEST_F(SourcePage, SaveAsDefaultWritesTheSourceSection) {
    std::strcpy(g_source_link.ip_address, "10.1.2.3");
    enter(LINK_LAN, true);
    press(SOURCE_PAGE_SAVE_DEFAULT);
    std::ifstream in(root_ / "Caldrix.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[SourceConnect]\nUsingSource=1\nInterface=2\nComport=\nBaudrate=19200\nIP Address=10.1.2.3\n");

    // A failed read writes nothing.
    fs::remove(root_ / "Caldrix.ini");
    SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, 0);
    press(SOURCE_PAGE_SAVE_DEFAULT);
    EXPECT_FALSE(fs::exists(root_ / "Caldrix.ini"));
}

TEST_F(SourcePage, ManualSupplyRemindsAndGoesToTheInstrumentPage) {
    struct Case {
        int kind;
        int button;
        const char* reminder_end;
    };
    const Case cases[] = {
        {KIND_HARM_2014, SOURCE_PAGE_GO_ON, "section 6.2.3.3 of the IEC61000-3-2 standard"},
        {KIND_FLICKER_2013, SOURCE_PAGE_TEST_CONNECTION, "as required by the IEC61000-4-15 standard"},
    };
    for (const Case& c : cases) {
        g_test_kind = c.kind;
        enter(LINK_USB, false);
        g_source_settings.using_source = 1;
        select(SOURCE_PAGE_VOLTAGE_RANGE, 0);
        select(SOURCE_PAGE_FREQUENCY_MODE, 2);
        steps().clear();
        recorder_.boxes.clear();
        press(c.button);
        EXPECT_EQ(g_source_voltage_range, kVoltageRangeUpTo150);
        EXPECT_EQ(g_source_frequency_mode, 3);
        EXPECT_EQ(g_source_settings.using_source, 0);
        ASSERT_EQ(recorder_.boxes.size(), 1u);
        const std::string& box = recorder_.boxes[0];
        EXPECT_EQ(box.rfind("Manual AC Source Setup|Please ensure that the output", 0), 0u) << box;
        EXPECT_EQ(box.substr(box.size() - std::strlen(c.reminder_end)), c.reminder_end);
        EXPECT_EQ(steps(), std::vector<int>{4});
    }
    select(SOURCE_PAGE_VOLTAGE_RANGE, 1);
    press(SOURCE_PAGE_GO_ON);
    EXPECT_EQ(g_source_voltage_range, kVoltageRangeAbove150);
}

TEST_F(SourcePage, RedrawsOnSupplyAndInterfaceChoicesAndGoesBackToSetup) {
    enter(LINK_USB, true);
    press(SOURCE_PAGE_OTHER);
    press(SOURCE_PAGE_AC_SOURCE);
    press(SOURCE_PAGE_INTERFACE, CBN_SELCHANGE);  // only the end of a choice redraws
    press(SOURCE_PAGE_INTERFACE, CBN_SELENDOK);
    press(SOURCE_PAGE_BACK);
    EXPECT_EQ(steps(), (std::vector<int>{-1, -1, -1, 20}));
}

TEST_F(SourcePage, DemoModeStandsInForTheSource) {
    g_simulation_mode = true;
    // Nothing listens at this address, so identification fails at once.
    std::strcpy(g_source_link.ip_address, "127.0.0.1");
    enter(LINK_LAN, true);
    press(SOURCE_PAGE_GO_ON);
    EXPECT_EQ(g_source_link.connected, 1);
    EXPECT_EQ(g_source_link.model, MODEL_TQA_SINGLE_PHASE);
    EXPECT_TRUE(steps().empty());

    // Test Connection never stands in.
    g_source_link.connected = 0;
    press(SOURCE_PAGE_TEST_CONNECTION);
    EXPECT_EQ(g_source_link.connected, 0);

    // An immunity test offers a test file instead; cancelled here, so nothing is loaded.
    int file_dialogs = 0;
    platform::set_file_dialog_handler([&](const platform::FileDialogRequest&) {
        ++file_dialogs;
        return platform::FileDialogAnswer{};
    });
    g_test_kind = KIND_DIPS_2004;
    enter(LINK_LAN, true);
    g_test_from_file = false;
    press(SOURCE_PAGE_GO_ON);
    platform::set_file_dialog_handler({});
    EXPECT_EQ(file_dialogs, 1);
    EXPECT_EQ(g_source_link.connected, 0);
    EXPECT_FALSE(g_test_from_file);
    EXPECT_TRUE(steps().empty());
}

} // namespace

namespace {

// Renderings to look at, written where the tests run (the build folder).
TEST_F(SourcePage, RendersEachView) {
    struct View {
        const char* name;
        int interface;
        bool using_source;
    };
    for (const View& v : {View{"other", LINK_USB, false}, View{"usb", LINK_USB, true}, View{"lan", LINK_LAN, true}}) {
        enter(v.interface, v.using_source);
        EXPECT_TRUE(platform::render_window_png(page(), std::string("source_page_") + v.name + ".png")) << v.name;
    }
}

} // namespace
