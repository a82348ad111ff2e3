// The whole wizard walked as an engineer walks it, against the bench: the details typed, a test
// chosen and set up, the AC source connected and programmed over LAN, the analyser connected
// over a pseudo-terminal, then back again with the pages' Back buttons and the step bar.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "comms/analyser_page.h"
#include "comms/comms_ui.h"
#include "comms/source_page.h"
#include "comms/source_setup.h"
#include "sim/bench.h"
#include "tests/e2e/wizard_walk.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/setup_page_controls.h"
#include "tests/support/isolation.h"

namespace {

using namespace wizard_walk;

constexpr int kSourceDevice = 0;
constexpr int kAnalyserDevice = 1;

// Dialog 186's fields and its Setup button.
constexpr int kSetupVoltage = 1180;
constexpr int kSetupFrequency = 1181;
constexpr int kSetupSettling = 1183;

// What the message loop makes of the Tab key for the wizard.
constexpr WPARAM kTabCommand = 134;

// One control that only its page shows.
constexpr int kPageMarkers[] = {WELCOME_NEW_CONFIG, 17828, SC_BACK, SOURCE_PAGE_BACK, ANALYSER_BACK};

class WizardWalk : public DevicesFixture {
protected:
    void SetUp() override {
        DevicesFixture::SetUp();
        // The instrument page broadcasts on every entry.
        bench = std::make_unique<sim::Bench>(sim::Scenario{{sim::DeviceEntry("TQA06"), sim::DeviceEntry("LMQ5531")}});
        bench->start();
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
        setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
    }

    void TearDown() override {
        DevicesFixture::TearDown();
        bench->stop();
        test_isolation::restore_com_dir();
        test_isolation::restore_broadcast();
    }

    // The step, its flags and the one page shown.
    static void expect_at(int step, int flags) {
        EXPECT_EQ(g_wizard_step, step);
        EXPECT_EQ(static_cast<unsigned>(g_step_flags), static_cast<unsigned>(flags)) << "step " << step;
        std::string pages, wanted(5, '0');
        for (const int id : kPageMarkers) pages += visible(id) ? '1' : '0';
        if (step >= 0 && step <= 4) wanted[static_cast<std::size_t>(step)] = '1';
        EXPECT_EQ(pages, wanted) << "step " << step;
    }

    // Enabled step buttons in the bar's order: Welcome, EUT, Test Setup (the one shown), AC
    // source, instrument; and which Test Setup button shows: plain, flicker or harmonics.
    static std::string step_bar_state() {
        std::string out = enabled_of({STEP_BUTTON_WELCOME, STEP_BUTTON_EUT});
        const int setup = visible(STEP_BUTTON_SETUP_FLICKER)     ? STEP_BUTTON_SETUP_FLICKER
                          : visible(STEP_BUTTON_SETUP_HARMONICS) ? STEP_BUTTON_SETUP_HARMONICS
                                                                 : STEP_BUTTON_SETUP;
        out += enabled_of({setup, STEP_BUTTON_SOURCE, STEP_BUTTON_INSTRUMENT});
        out += setup == STEP_BUTTON_SETUP_FLICKER ? " flicker" : setup == STEP_BUTTON_SETUP_HARMONICS ? " harmonics" : " plain";
        return out;
    }

    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& box : boxes) out.push_back(box.caption + "|" + box.text);
        return out;
    }

    // Welcome -> New Configuration -> the details typed -> Next.
    void enter_details(const std::string& kind) {
        expect_at(WIZARD_STEP_WELCOME, STEP_STANDARD_IEC);
        render(kind + "_0_welcome");
        click(WELCOME_NEW_CONFIG);
        expect_at(WIZARD_STEP_EUT, STEP_STANDARD_IEC);
        EXPECT_EQ(text_of(17803), "N/A");
        type(17803, "Acme");
        type(17805, "Heater " + kind);
        type(17807, "SN-0042");
        type(17826, "first line\r\nsecond line");
        EXPECT_EQ(text_of(17827), "bytes left: 226");
        render(kind + "_1_equipment");
        click(17828);
        EXPECT_STREQ(g_eut_details.brand, "Acme");
        EXPECT_EQ(std::string(g_eut_details.model), "Heater " + kind);
        EXPECT_STREQ(g_eut_details.serial, "SN-0042");
        EXPECT_STREQ(g_eut_details.rated_power, "N/A");
        EXPECT_STREQ(g_eut_details.notes, "first line\rsecond line");
        expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC);
    }

    // The kind selection: the IEC set, a category and a test button.
    void choose_test(int category, int button) {
        EXPECT_TRUE(SendMessageA(control(SC_IEC), BM_GETCHECK, 0, 0) == BST_CHECKED);
        EXPECT_FALSE(usable(SC_NEXT));
        choose(SC_CATEGORY_LIST, category);
        click(SC_TEST_BUTTON_FIRST + button);
    }

    // "AC Source" over LAN to the bench's source; the go-on button connects.
    void connect_source(const std::string& render_name) {
        if (!SendMessageA(control(SOURCE_PAGE_AC_SOURCE), BM_GETCHECK, 0, 0)) click(SOURCE_PAGE_AC_SOURCE);
        EXPECT_EQ(text_of(SOURCE_PAGE_GO_ON), "Connect && Setup");
        choose(SOURCE_PAGE_INTERFACE, 1);
        EXPECT_TRUE(on_screen(SOURCE_PAGE_IP_ADDRESS));
        EXPECT_FALSE(on_screen(SOURCE_PAGE_COM_PORT));
        EXPECT_EQ(text_of(SOURCE_PAGE_ADDRESS_LABEL), "IP Address");
        std::uint32_t address = 0;
        parse_dotted_ip(bench->tcp_address(kSourceDevice).c_str(), &address);
        SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
        render(render_name);
        click(SOURCE_PAGE_GO_ON);
        EXPECT_EQ(g_source_link.connected, 1) << testing::PrintToString(box_texts());
        EXPECT_EQ(g_source_link.model, MODEL_TQA_SINGLE_PHASE);
        EXPECT_STREQ(g_source_link.ip_address, bench->tcp_address(kSourceDevice).c_str());
    }

    // Auto-detect lists the analyser on its port; the engineer picks that row and connects.
    void connect_analyser(const std::string& render_name) {
        EXPECT_TRUE(SendMessageA(control(ANALYSER_AUTO_DETECT), BM_GETCHECK, 0, 0) == BST_CHECKED);
        const int rows = static_cast<int>(SendMessageA(control(ANALYSER_DEVICE_LIST), LVM_GETITEMCOUNT, 0, 0));
        int row = -1;
        for (int i = 0; i < rows; ++i)
            if (list_cell(ANALYSER_DEVICE_LIST, i, 4) == bench->com_name(kAnalyserDevice)) row = i;
        ASSERT_GE(row, 0) << rows << " rows";
        EXPECT_EQ(list_cell(ANALYSER_DEVICE_LIST, row, 0), "LMQ5531");
        EXPECT_EQ(list_cell(ANALYSER_DEVICE_LIST, row, 2), "2_170");
        EXPECT_EQ(list_cell(ANALYSER_DEVICE_LIST, row, 3), "Serial");
        choose_row(ANALYSER_DEVICE_LIST, row);
        render(render_name);
        boxes.clear();
        click(ANALYSER_CONNECT);
        EXPECT_EQ(g_analyser_link.connected, 1);
        EXPECT_EQ(g_analyser_link.model, MODEL_LMQ55);
        EXPECT_EQ(g_analyser_link.interface, LINK_USB);
        // The analyser is set up and the test window opens in place of the wizard; closing it
        // resets the analyser and brings the wizard back on this page.
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(box_texts());
        EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
        EXPECT_FALSE(IsWindowVisible(g_wizard_window));
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindowVisible(g_wizard_window));
    }

    // The way back through the pages' Back buttons, from the instrument page to the Welcome page.
    void walk_back_with_back_buttons(int family_bit, int kind) {
        click(ANALYSER_BACK);
        expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | family_bit);
        EXPECT_EQ(g_source_link.connected, 0);
        // The programmed source stays chosen.
        EXPECT_TRUE(SendMessageA(control(SOURCE_PAGE_AC_SOURCE), BM_GETCHECK, 0, 0) == BST_CHECKED);
        click(SOURCE_PAGE_BACK);
        expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | family_bit);
        EXPECT_TRUE(usable(SC_NEXT));
        EXPECT_TRUE(usable(SC_SAVE_CONFIG));
        click(SC_BACK);
        expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE1 | family_bit);
        EXPECT_FALSE(on_screen(SC_SAVE_CONFIG));
        click(SC_BACK);
        expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC);
        EXPECT_TRUE(on_screen(SC_CATEGORY_LIST));
        EXPECT_EQ(g_test_kind, kind);
        click(SC_BACK);
        expect_at(WIZARD_STEP_EUT, STEP_STANDARD_IEC);
        EXPECT_EQ(text_of(17803), "Acme");
        EXPECT_EQ(text_of(17826), "first line\r\nsecond line");
        click(17829);
        expect_at(WIZARD_STEP_WELCOME, STEP_STANDARD_IEC);
        // Past the AC-source page every earlier step stays reachable; the instrument page does not.
        EXPECT_TRUE(g_wizard_source_step_reached);
    }

    std::unique_ptr<sim::Bench> bench;
    ModalDriver driver;
};

TEST_F(WizardWalk, HarmonicsTestForwardToTheInstrumentAndBackAgain) {
    enter_details("harmonics");
    EXPECT_EQ(step_bar_state(), "11100 plain");
    render("harmonics_2_kind_selection");
    choose_test(1, 0);  // IEC 61000-3-2:2014, single phase
    EXPECT_EQ(g_test_kind, KIND_HARM_2014);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE1 | STEP_HARMONICS);
    EXPECT_EQ(step_bar_state(), "11100 harmonics");

    click(SC_CLASS_A);
    click(SC_MEASURED_LIMITS);
    type(SC_RSCE, "33");
    render("harmonics_2_settings_page1");
    click(SC_NEXT);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_HARMONICS);
    type(SC_VNOM, "230");
    EXPECT_EQ(text_of(SC_VNOM_LABEL), "Vnom [1.00] (V):");
    type(SC_REPEATABILITY, "2");
    type(SC_SETTLING, "12");
    render("harmonics_2_settings_page2");
    click(SC_NEXT);
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_HARMONICS);
    EXPECT_EQ(g_harmonics_settings.Class, 1);
    EXPECT_EQ(g_harmonics_settings.Mode, 1);
    EXPECT_EQ(g_harmonics_settings.Rsce, 33);
    EXPECT_EQ(g_harmonics_settings.VNom, 230);
    EXPECT_EQ(g_harmonics_settings.Repeatability, 2);
    EXPECT_DOUBLE_EQ(g_source_settings.settling_ms, 12000.0);
    EXPECT_EQ(step_bar_state(), "11110 harmonics");
    EXPECT_TRUE(g_wizard_source_step_reached);
    render("harmonics_3_source_other");

    // The page asks for the source's settings: dialog 186 opens with the settling time typed
    // on the Test Setup page and programs the source.
    std::string shown_settling;
    driver.expect(
        kSetupFrequency,
        [&](HWND dialog) {
            char text[32] = {};
            GetDlgItemTextA(dialog, kSetupSettling, text, sizeof text);
            shown_settling = text;
            render_dialog(dialog, "harmonics_3_source_setup_dialog");
            SetDlgItemTextA(dialog, kSetupFrequency, "60");
            SetDlgItemTextA(dialog, kSetupVoltage, "120");
        },
        IDOK);
    connect_source("harmonics_3_source_lan");
    EXPECT_EQ(driver.answered(), 1);
    EXPECT_EQ(shown_settling, "12.00");
    const sim::DeviceState source = bench->device_state(kSourceDevice);
    EXPECT_DOUBLE_EQ(source.frequency, 60.0);
    EXPECT_DOUBLE_EQ(source.amplitude[0], 120.0);
    EXPECT_EQ(g_source_settings.using_source, 1);
    EXPECT_DOUBLE_EQ(g_source_settings.voltage_v, 120.0);
    expect_at(WIZARD_STEP_INSTRUMENT, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_HARMONICS);
    EXPECT_EQ(step_bar_state(), "11111 harmonics");

    connect_analyser("harmonics_4_instrument");
    expect_at(WIZARD_STEP_INSTRUMENT, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_HARMONICS);

    walk_back_with_back_buttons(STEP_HARMONICS, KIND_HARM_2014);
    EXPECT_EQ(step_bar_state(), "11110 harmonics");

    // The step bar: forward to the AC-source page, not to the instrument page, then the
    // harmonics Test Setup button brings back settings page 2.
    click(STEP_BUTTON_INSTRUMENT);
    expect_at(WIZARD_STEP_WELCOME, STEP_STANDARD_IEC);
    click(STEP_BUTTON_SOURCE);
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC);
    click(STEP_BUTTON_SETUP_HARMONICS);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_HARMONICS);
    EXPECT_EQ(text_of(SC_VNOM), "230");
    // Pressed again on its own page it forgets the kind: the kind selection.
    click(STEP_BUTTON_SETUP_HARMONICS);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC);
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_EQ(step_bar_state(), "11100 plain");
    click(STEP_BUTTON_EUT);
    expect_at(WIZARD_STEP_EUT, STEP_STANDARD_IEC);
    click(STEP_BUTTON_WELCOME);
    expect_at(WIZARD_STEP_WELCOME, STEP_STANDARD_IEC);
    EXPECT_EQ(step_bar_state(), "10000 plain");
}

TEST_F(WizardWalk, FlickerTestForwardToTheInstrumentAndBackAgain) {
    enter_details("flicker");
    choose_test(2, 0);  // IEC 61000-3-3, the latest single-phase edition
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013_A2);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE1 | STEP_FLICKER);
    EXPECT_EQ(step_bar_state(), "11100 flicker");
    render("flicker_2_settings_page1");
    click(SC_NEXT);
    expect_at(WIZARD_STEP_TEST_SETUP, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);
    type(SC_FLK_PST_MINUTES, "10");
    type(SC_FLK_PLT_COUNT, "12");
    EXPECT_NE(text_of(SC_FLK_TOTAL_TIME).find("2 Hours"), std::string::npos) << text_of(SC_FLK_TOTAL_TIME);
    render("flicker_2_settings_page2");
    click(SC_NEXT);
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);
    EXPECT_EQ(g_flicker_settings.PLT, 12);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(box_texts());

    // A supply controlled by hand: the reminder, then the instrument page; Back returns here.
    ASSERT_TRUE(SendMessageA(control(SOURCE_PAGE_OTHER), BM_GETCHECK, 0, 0) == BST_CHECKED);
    EXPECT_EQ(text_of(SOURCE_PAGE_GO_ON), "Next >>");
    // Tab reaches every list of the page, the last one included.
    std::vector<int> tabbed;
    for (int i = 0; i < 10; ++i) {
        SendMessageA(g_wizard_window, WM_COMMAND, kTabCommand, 0);
        tabbed.push_back(GetDlgCtrlID(GetFocus()));
    }
    for (const int id : {SOURCE_PAGE_VOLTAGE_RANGE, SOURCE_PAGE_FREQUENCY_MODE, SOURCE_PAGE_GO_ON})
        EXPECT_NE(std::find(tabbed.begin(), tabbed.end(), id), tabbed.end()) << id << testing::PrintToString(tabbed);
    choose(SOURCE_PAGE_VOLTAGE_RANGE, 0);
    choose(SOURCE_PAGE_FREQUENCY_MODE, 1);
    click(SOURCE_PAGE_GO_ON);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Manual AC Source Setup");
    EXPECT_NE(boxes[0].text.find("IEC61000-4-15"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(g_source_voltage_range, 7);
    EXPECT_EQ(g_source_frequency_mode, 2);
    EXPECT_EQ(g_source_settings.using_source, 0);
    expect_at(WIZARD_STEP_INSTRUMENT, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);
    click(ANALYSER_BACK);
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);
    boxes.clear();

    // A flicker test shows no settling time in dialog 186.
    bool settling_shown = true;
    driver.expect(
        kSetupFrequency,
        [&](HWND dialog) {
            settling_shown = IsWindowVisible(GetDlgItem(dialog, kSetupSettling)) != FALSE;
            SetDlgItemTextA(dialog, kSetupVoltage, "231");
        },
        IDOK);
    connect_source("flicker_3_source_lan");
    EXPECT_EQ(driver.answered(), 1);
    EXPECT_FALSE(settling_shown);
    EXPECT_DOUBLE_EQ(bench->device_state(kSourceDevice).amplitude[0], 231.0);
    EXPECT_DOUBLE_EQ(bench->device_state(kSourceDevice).frequency, 50.0);
    expect_at(WIZARD_STEP_INSTRUMENT, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);

    connect_analyser("flicker_4_instrument");
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013_A2);
    expect_at(WIZARD_STEP_INSTRUMENT, STEP_STANDARD_IEC | STEP_SETTINGS_PAGE2 | STEP_FLICKER);
    EXPECT_EQ(step_bar_state(), "11111 flicker");

    walk_back_with_back_buttons(STEP_FLICKER, KIND_FLICKER_2013_A2);
    click(STEP_BUTTON_SETUP_FLICKER);  // from step 0: the kind selection
    expect_at(WIZARD_STEP_TEST_SETUP, 0);
    EXPECT_EQ(step_bar_state(), "11110 flicker");

    // A new configuration forgets the test: blank details, and the later steps closed again.
    click(STEP_BUTTON_WELCOME);
    click(WELCOME_NEW_CONFIG);
    expect_at(WIZARD_STEP_EUT, STEP_STANDARD_IEC);
    EXPECT_EQ(text_of(17803), "N/A");
    EXPECT_EQ(text_of(17826), "");
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_EQ(step_bar_state(), "11000 plain");
}

TEST_F(WizardWalk, ImmunityTestLeavesFromTheSourcePageForItsTestWindow) {
    enter_details("immunity");
    choose_test(7, 0);  // IEC 61000-4-11:2004+AMD1:2017 voltage dips, single phase
    EXPECT_EQ(g_test_kind, KIND_DIPS_2004_A1);
    // An immunity kind skips the settings: straight to the AC-source page, without "Other".
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC);
    EXPECT_EQ(step_bar_state(), "11110 plain");
    EXPECT_FALSE(IsWindowEnabled(control(SOURCE_PAGE_OTHER)));
    EXPECT_TRUE(SendMessageA(control(SOURCE_PAGE_AC_SOURCE), BM_GETCHECK, 0, 0) == BST_CHECKED);

    connect_source("immunity_3_source_lan");
    // Nothing is programmed on the way: the dips window drives the source itself.
    for (const std::string& command : bench->commands(kSourceDevice))
        EXPECT_NE(command.rfind("frequency", 0), 0u) << command;
    // The dips window opens over the hidden wizard, and its Close brings the AC-source page back.
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_DIPS);
    EXPECT_TRUE(IsWindowVisible(ui_dips_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_TRUE(box_texts().empty()) << testing::PrintToString(box_texts());
    SendMessageA(ui_dips_window(), WM_COMMAND, 18156, 0);
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_dips_window()));
    expect_at(WIZARD_STEP_SOURCE, STEP_STANDARD_IEC);
    EXPECT_EQ(step_bar_state(), "11110 plain");
    EXPECT_EQ(g_source_link.connected, 0);  // the next test connects again

    // A dips test loaded from a file whose reconnection is given up goes back to the Welcome
    // page and forgets the file.
    g_test_from_file = true;
    wizard_set_step(WIZARD_STEP_DIPS);
    deliver_posted();
    expect_at(WIZARD_STEP_WELCOME, STEP_STANDARD_IEC);
    EXPECT_FALSE(g_test_from_file);

    // From there the Test Setup button shows the kind selection, the kind still chosen.
    click(STEP_BUTTON_SETUP);
    expect_at(WIZARD_STEP_TEST_SETUP, 0);
    EXPECT_EQ(g_test_kind, KIND_DIPS_2004_A1);
    render("immunity_2_kind_selection");
}

} // namespace
