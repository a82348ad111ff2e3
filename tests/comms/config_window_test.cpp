// The instrument configuration pane: the page built at start, which rows each page shows for
// the configuration it holds, what a changed row stores, the ranging and mode sub-pages, and a
// read and write against the bench.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "app/ui_fonts.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/config_window.h"
#include "comms/config_window_pages.h"
#include "comms/instrument_config.h"
#include "platform/platform.h"
#include "sim/bench.h"

#include "analyser_page_host.h"

namespace {

const char* pane_class() {
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = config_wndproc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "ConfigPaneTest";
        RegisterClassExA(&wc);
        return "ConfigPaneTest";
    }();
    return name;
}

std::string text_of(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool window_shown(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The labels of the rows on show, slot by slot.
std::vector<std::string> shown_labels() {
    std::vector<std::string> labels;
    ConfigVisibleRow* rows = config_visible_rows();
    for (int slot = 0; slot < kConfigRowSlots; ++slot)
        if (rows[slot].window) labels.push_back(text_of(rows[slot].window));
    return labels;
}

int block_value(const char* field, std::size_t extra = 0) {
    ConfigBlock block;
    config_block_fetch(block);
    return config_block_int(block, config_block_field(field)->offset + extra);
}

void set_values(const std::vector<std::pair<const char*, int>>& values) {
    ConfigBlock block{};
    for (const auto& [field, value] : values) config_block_set_int(block, config_block_field(field)->offset, value);
    config_block_store(block);
}

// One pane for the whole run: pages are built once, as in the program.
class ConfigPane : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        top_ = CreateWindowExA(0, pane_class(), "", WS_OVERLAPPEDWINDOW, 0, 0, 1010, 190, nullptr, nullptr,
                               nullptr, nullptr);
        pane_ = CreateWindowExA(0, pane_class(), "", WS_CHILD | WS_VISIBLE, 0, 0, 1010, 158, top_, nullptr, nullptr,
                                nullptr);
        ui_layout_startup();
        ui_create_table(pane_, g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT);
        ui_show_table(g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT);
    }

    void SetUp() override {
        g_analyser_link = ConnectionRecord{};
        config_block_store(ConfigBlock{});
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
    }

    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        g_analyser_link = ConnectionRecord{};
    }

    static void command(int id, int code = 0) {
        SendMessageA(pane_, WM_COMMAND, MAKEWPARAM(id, code), 0);
    }

    // Picks a list entry as the engineer would: the selection, then its notification.
    static void choose(int table, int row, int entry) {
        HWND list = config_input_window(table, row);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        SendMessageA(pane_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
    }

    static void type(int table, int row, const char* text) {
        HWND edit = config_input_window(table, row);
        SetWindowTextA(edit, text);
        SendMessageA(pane_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), EN_UPDATE), reinterpret_cast<LPARAM>(edit));
    }

    static std::string title() { return text_of(ui_find_control(CONFIG_TITLE)); }

    static HWND top_;
    static HWND pane_;
    std::vector<std::string> boxes;
};

HWND ConfigPane::top_ = nullptr;
HWND ConfigPane::pane_ = nullptr;

TEST_F(ConfigPane, TheStartCommandBuildsTheRangingPage) {
    command(CONFIG_RANGE);
    EXPECT_EQ(config_page, 3);
    EXPECT_EQ(config_range_subpage, 1);
    EXPECT_EQ(title(), "Configuration: Phase 1 Ranging");
    EXPECT_EQ(shown_labels(), (std::vector<std::string>{"Voltage Input", "Autoranging", "Minimum Range",
                                                        "Scale Factor", "Current Input", "Autoranging",
                                                        "Minimum Range", "Scale Factor"}));
    EXPECT_FALSE(window_shown(ui_find_control(CONFIG_ADVANCED)));
    // Rows fill the first column, then the second, at the fixed places.
    RECT first{};
    GetWindowRect(config_visible_rows()[0].window, &first);
    MapWindowPoints(nullptr, pane_, reinterpret_cast<POINT*>(&first), 2);
    EXPECT_EQ(first.left, 263);
    EXPECT_EQ(first.top, 32);
    EXPECT_EQ(first.right - first.left, 115);
    RECT fifth_input{};
    GetWindowRect(config_visible_rows()[kConfigRowSlots + 4].window, &fifth_input);
    MapWindowPoints(nullptr, pane_, reinterpret_cast<POINT*>(&fifth_input), 2);
    EXPECT_EQ(fifth_input.left, 629);
    EXPECT_EQ(fifth_input.top, 29);
    // Every page button is created disabled, and the page shown gets the highlight font.
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(CONFIG_ACQU)));
}

TEST_F(ConfigPane, AcquisitionRowsFollowWiringSpeedAndSmoothing) {
    struct Case {
        int wiring, speed, smoothing;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, 0, 0,
         {"Wiring", "Speed", "Smoothing", "Smoothing Response", "Frequency Reference", "Phase Angle Reference",
          "Low Frequency"}},
        {6, 5, 2,
         {"Wiring", "Phase 3 Reference", "Speed", "Window", "Smoothing", "Frequency Reference",
          "Frequency Reference", "Phase Angle Reference", "Low Frequency"}},
        {3, 1, 2,
         {"Wiring", "Speed", "Smoothing", "Frequency Reference", "Frequency Reference", "Phase Angle Reference",
          "Low Frequency"}},
    };
    for (const Case& c : cases) {
        set_values({{"wiring", c.wiring}, {"speed", c.speed}, {"smoothing", c.smoothing}});
        command(CONFIG_ACQU);
        EXPECT_EQ(title(), "Configuration: Acquisition Control");
        EXPECT_EQ(shown_labels(), c.labels) << "wiring " << c.wiring;
        EXPECT_EQ(SendMessageA(config_input_window(PAGE_ACQUISITION, 0), CB_GETCURSEL, 0, 0), c.wiring);
    }
    EXPECT_EQ(text_of(ui_find_control(CONFIG_ADVANCED)), "Advanced Options >");
    EXPECT_TRUE(window_shown(ui_find_control(CONFIG_ADVANCED)));
}

TEST_F(ConfigPane, AChosenEntryIsStoredAndPlacesTheRowsAgain) {
    command(CONFIG_ACQU);
    choose(PAGE_ACQUISITION, 0, 1);
    EXPECT_EQ(block_value("wiring"), 1);
    EXPECT_EQ(shown_labels().size(), 8u);  // the phase frequency reference joined

    // "Independent" needs an LMQ55: otherwise the stored wiring comes back, with a word why.
    choose(PAGE_ACQUISITION, 0, 7);
    EXPECT_EQ(block_value("wiring"), 1);
    EXPECT_EQ(SendMessageA(config_input_window(PAGE_ACQUISITION, 0), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(boxes.size(), 1u);
    g_analyser_link.model = MODEL_LMQ55;
    choose(PAGE_ACQUISITION, 0, 7);
    EXPECT_EQ(block_value("wiring"), 7);
    EXPECT_EQ(boxes.size(), 1u);

    // The phase 3 coupling rows offer nothing and leave the phase 2 fields they share alone.
    set_values({{"wiring", 7}, {"phase2_coupling", 1}, {"phase2_bandwidth", 2}});
    command(CONFIG_COUPLING);
    choose(PAGE_COUPLING, 0, 2);
    EXPECT_EQ(block_value("coupling"), 2);
    EXPECT_EQ(block_value("phase2_coupling"), 1);
    EXPECT_EQ(block_value("phase2_bandwidth"), 2);

    // The advanced page and back; a text row keeps its first 11 characters.
    command(CONFIG_ACQU);
    command(CONFIG_ADVANCED);
    EXPECT_EQ(title(), "Configuration: Advanced Acquisition Control");
    EXPECT_EQ(text_of(ui_find_control(CONFIG_ADVANCED)), "< Return");
    choose(PAGE_ADVANCED, 2, 1);
    EXPECT_EQ(shown_labels().back(), "Frequency");
    type(PAGE_ADVANCED, 3, "50.000000000000");
    ConfigBlock block;
    config_block_fetch(block);
    EXPECT_EQ(config_block_text(block, config_block_field("frequency")->offset), "50.00000000");
}

TEST_F(ConfigPane, SelectedHarmonicIsSharedAndKeptWithinItsRange) {
    set_values({{"operating_mode", 2}});
    command(CONFIG_MODE);
    EXPECT_EQ(title(), "Configuration: Power Analyzer");
    EXPECT_NE(config_visible_rows()[kConfigRowSlots + 3].spin, nullptr);
    struct Case {
        const char* typed;
        int stored;
    };
    const Case cases[] = {{"417", 415}, {"1", 415}, {"418", 415}, {"abc", 415}, {"2", 0}, {"40", 38}};
    for (const Case& c : cases) {
        type(PAGE_POWER, 3, c.typed);
        EXPECT_EQ(block_value("selected_harmonic"), c.stored) << c.typed;
    }
    // The Harmonic Analyzer page shows the same number.
    choose(PAGE_POWER, 0, 5);
    EXPECT_EQ(title(), "Configuration: Harmonic Analyzer");
    EXPECT_EQ(config_page, 8);
    EXPECT_EQ(text_of(config_input_window(PAGE_HARMONIC, 4)), "40");
    // Computation 0 hides the series limit and the bargraph scale.
    EXPECT_EQ(shown_labels(), (std::vector<std::string>{"Operating Mode", "Computation", "Selected Harmonic"}));
    choose(PAGE_HARMONIC, 1, 4);
    EXPECT_EQ(shown_labels(), (std::vector<std::string>{"Operating Mode", "Computation", "Current Rating",
                                                        "Selected Harmonic", "Harmonic Series up to",
                                                        "Bargraph Scale"}));
}

TEST_F(ConfigPane, RangingSubPagesFollowTheWiring) {
    struct Case {
        int wiring, independent;
        std::vector<std::string> titles;  // RANGE, then after each Advanced press
    };
    const Case cases[] = {
        {6, 0, {"Phase 1 + 2 Ranging", "Phase 3 Ranging", "Phase 1 + 2 Ranging"}},
        {7, 0, {"Phase 1 Ranging", "Phase 2 Ranging", "Phase 3 Ranging", "Phase 1 Ranging"}},
        {0, 1, {"Phase 1 Ranging", "Phase 2 Ranging", "Phase 3 Ranging", "Phase 1 Ranging"}},
    };
    for (const Case& c : cases) {
        set_values({{"wiring", c.wiring}, {"independent_input_control", c.independent}});
        command(CONFIG_RANGE);
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(title(), "Configuration: " + c.titles[i]) << "wiring " << c.wiring << " step " << i;
            EXPECT_TRUE(window_shown(ui_find_control(CONFIG_ADVANCED)));
            if (i + 1 < c.titles.size()) {
                EXPECT_EQ(text_of(ui_find_control(CONFIG_ADVANCED)), c.titles[i + 1]);
            }
            command(CONFIG_ADVANCED);
        }
    }
    // Each sub-page edits its own range record.
    set_values({{"wiring", 7}});
    command(CONFIG_RANGE);
    command(CONFIG_ADVANCED);
    ASSERT_EQ(config_range_subpage, 2);
    choose(PAGE_RANGING, RANGING_VOLTAGE_AUTORANGING, 2);
    EXPECT_EQ(block_value("voltage_autoranging", 2 * kRangeRecordSize), 2);
    EXPECT_EQ(block_value("voltage_autoranging"), 0);
    EXPECT_EQ(text_of(config_label_window(PAGE_RANGING, 2)), "Range");
}

TEST_F(ConfigPane, PagesShowOnlyTheRowsTheirChoicesNeed) {
    struct Case {
        int button;
        std::vector<std::pair<const char*, int>> values;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {CONFIG_DATALOG, {{"data_log", 1}}, {"Data Log", "Interval"}},
        {CONFIG_APP, {{"application_mode", 1}, {"torque_and_speed", 1}},
         {"Mode", "Frequency Filter", "Frequency Reference", "Low Frequency", "Torque and Speed", "Scale Factor",
          "Offset", "Scale Factor", "Offset", "Efficiency"}},
        {CONFIG_APP, {{"application_mode", 4}}, {"Mode", "Temperature"}},
        {CONFIG_AUX, {{"auxiliary_device", 1}},
         {"Master / Slave", "Auxiliary Device", "Switch Phase Offset", "Switch on Cycles"}},
        {CONFIG_AUX, {{"master_slave", 1}}, {"Master / Slave", "SUM Watts"}},
        {CONFIG_COUPLING, {{"wiring", 7}}, {"Coupling", "Bandwidth", "Phase 3 Coupling", "Phase 3 Bandwidth"}},
        {CONFIG_MODE, {{"operating_mode", 3}, {"impedance_parameter", 3}},
         {"Operating Mode", "Parameter", "Phase Offset"}},
    };
    for (const Case& c : cases) {
        set_values(c.values);
        command(c.button);
        EXPECT_EQ(shown_labels(), c.labels) << c.labels.front();
        EXPECT_FALSE(window_shown(ui_find_control(CONFIG_ADVANCED)));
    }
}

TEST_F(ConfigPane, ReadingFromTheBenchClearsThePagesAndWritingSendsOnlyTheSuspendFrame) {
    sim::Bench bench(sim::Scenario::with_devices({"LMQ5531"}));
    bench.start();
    g_lan_timeout_ms = 500;
    g_analyser_link.interface = LINK_LAN;
    g_analyser_link.model = MODEL_LMQ55;
    std::strcpy(g_analyser_link.ip_address, bench.tcp_address(0).c_str());
    const CommsUi saved = set_comms_ui(comms_window_ui());

    set_values({{"wiring", 3}, {"speed", 5}});
    command(CONFIG_ACQU);
    EXPECT_EQ(instrument_read_config(pane_, false), 0);
    config_show_current_page(pane_);
    EXPECT_EQ(SendMessageA(config_input_window(PAGE_ACQUISITION, 0), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(config_input_window(PAGE_ACQUISITION, 2), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(shown_labels().size(), 7u);

    // A changed row goes into the block; the write frames it with the suspend and sends no item.
    choose(PAGE_ACQUISITION, 0, 4);
    EXPECT_EQ(instrument_write_config(pane_), 0);
    for (int i = 0; i < 200 && bench.commands(0).size() < 4; ++i) Sleep(10);
    EXPECT_EQ(bench.commands(0), (std::vector<std::string>{"SUSPEN,ON", "SUSPEN,OFF", "SUSPEN,ON", "SUSPEN,OFF"}));
    const sim::DeviceState state = bench.device_state(0);
    EXPECT_FALSE(state.suspended);
    for (const auto& [word, last] : state.last) EXPECT_EQ(word.rfind("CONFIG", 0), std::string::npos) << last;
    EXPECT_EQ(block_value("wiring"), 4);
    EXPECT_TRUE(boxes.empty());
    set_comms_ui(saved);
    g_lan_timeout_ms = 5000;
}

TEST_F(ConfigPane, RendersLegibly) {
    analyser_page_host::register_ui_font();
    ui_create_fonts(top_);
    set_values({{"wiring", 6}, {"speed", 5}});
    command(CONFIG_ACQU);
    EXPECT_TRUE(platform::render_window_png(top_, "config_pane_acquisition.png"));
    set_values({{"application_mode", 1}, {"torque_and_speed", 1}});
    command(CONFIG_APP);
    EXPECT_TRUE(platform::render_window_png(top_, "config_pane_application.png"));
}

} // namespace
