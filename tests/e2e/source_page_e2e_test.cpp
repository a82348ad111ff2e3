// The AC-source page against the bench: connecting each source family over LAN and a COM port,
// programming it and switching its output, the refusals, and the LAN search.
#include <atomic>
#include <cstring>
#include <optional>
#include <tuple>

#include "app/ui_text.h"
#include "comms/source_page.h"
#include "platform/platform.h"
#include "tests/e2e/source_bench.h"
#include "tests/support/source_page_window.h"
#include "wizard/test_settings.h"
#include "tests/support/isolation.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;
using namespace source_page_window;

// Clicks the buttons given, in order, on each dialog with this title that becomes active while
// it lives (Cancel unless told); the stand-in dialogs end by themselves, so nothing may open at
// all. Its window calls run on the window thread, so it is ended with a wait that serves them.
class DialogAnswerer {
public:
    explicit DialogAnswerer(const char* title, std::vector<int> buttons = {IDCANCEL})
        : title_(title), buttons_(std::move(buttons)) {
        thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    ~DialogAnswerer() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

private:
    static DWORD WINAPI watch(LPVOID self) {
        auto* answerer = static_cast<DialogAnswerer*>(self);
        HWND answered = nullptr;
        while (!answerer->stop_) {
            char title[128] = {};
            HWND active = GetActiveWindow();
            if (active && active != answered && GetWindowTextA(active, title, sizeof title) > 0 &&
                std::string(title) == answerer->title_) {
                for (int id : answerer->buttons_) {
                    HWND button = GetDlgItem(active, id);
                    // Anything but OK and Cancel is a radio button to tick.
                    if (id != IDOK && id != IDCANCEL) SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
                    PostMessageA(active, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                }
                answered = active;
            }
            Sleep(20);
        }
        return 0;
    }

    std::string title_;
    std::vector<int> buttons_;
    std::atomic<bool> stop_{false};
    HANDLE thread_ = nullptr;
};

class SourcePageBench : public SourceBench {
protected:
    void SetUp() override {
        page_.emplace();
        original_ui_ = comms_ui();
        set_comms_ui(comms_window_ui());
        steps().clear();
    }
    void TearDown() override {
        platform::set_message_box_handler({});
        SourceBench::TearDown();
        set_comms_ui(original_ui_);
        g_flicker_simulation_settings = FlickerSimulationSettings{};
        page_.reset();
    }

    // The bench with the source as device 0, the page filled with its address as an engineer
    // would enter it, "AC Source" chosen.
    void open_page(Via via, sim::DeviceEntry source, int kind) {
        start(via, std::move(source), "LMQ5531");
        comms_ui().firmware_dialog = [this](HWND, bool analyser, const std::string& version) {
            boxes.push_back(std::string(analyser ? "analyser" : "source") + " firmware " + version);
        };
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
        g_test_kind = kind;
        const ConnectionRecord wired = g_source_link;
        g_source_link = ConnectionRecord{};
        g_source_link.interface = wired.interface;
        std::strcpy(g_source_link.ip_address, wired.ip_address);
        std::strcpy(g_source_link.com_port, wired.com_port);
        g_source_link.baud_rate = via == Via::Pty ? 9600 : 0;  // USB ignores the list
        g_source_settings.using_source = 1;
        g_source_settings.settling_ms = -1.0;  // as the Test Setup page leaves it
        source_panel_fill();
        source_panel_show(true);
    }

    CommsUi original_ui_;
    std::optional<PageWindow> page_;
};

// ---- Each family connects, takes its set-up and switches its output ----

struct Family {
    const char* personality;
    InstrumentModel model;
    int kind;
    double frequency, voltage;
};

class FamilyOnPage : public SourcePageBench, public ::testing::WithParamInterface<std::tuple<Family, Via>> {};

TEST_P(FamilyOnPage, ConnectsProgramsAndSwitchesTheOutput) {
    const auto [family, via] = GetParam();
    open_page(via, sim::DeviceEntry(family.personality), family.kind);
    press(SOURCE_PAGE_TEST_CONNECTION);
    ASSERT_EQ(g_source_link.connected, 1) << testing::PrintToString(boxes);
    EXPECT_EQ(g_source_link.model, family.model);
    ASSERT_EQ(boxes.size(), 1u);
    // A reply read from a port keeps its line end.
    EXPECT_EQ(boxes[0].rfind("Test Connect|Connection Successful\n" + bench->device_state(0).id_reply, 0), 0u)
        << boxes[0];
    EXPECT_TRUE(steps().empty());

    // What Setup of the settings dialog does with the page's connection.
    g_source_settings = SourceSettings{1, family.frequency, family.voltage, 10000.0, 0};
    char error[kSourceErrorTextSize] = "";
    ASSERT_TRUE(source_setup(error)) << error;
    sim::DeviceState state = bench->device_state(0);
    EXPECT_DOUBLE_EQ(state.frequency, family.frequency);
    EXPECT_DOUBLE_EQ(state.amplitude[0], family.voltage);
    if (kind_is_three_phase(family.kind)) {
        EXPECT_DOUBLE_EQ(state.amplitude[2], family.voltage);
    }
    EXPECT_FALSE(state.output_on);

    source_output_on(false);
    EXPECT_TRUE(g_source_output_on.load());
    for (int i = 0; i < 200 && !bench->device_state(0).output_on; ++i) Sleep(10);
    EXPECT_TRUE(bench->device_state(0).output_on) << testing::PrintToString(source_commands());
    source_output_off(false);
    EXPECT_FALSE(g_source_output_on.load());
    for (int i = 0; i < 200 && bench->device_state(0).output_on; ++i) Sleep(10);
    EXPECT_FALSE(bench->device_state(0).output_on);
    EXPECT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
}

const Family kFamilies[] = {
    {"TQA06", MODEL_TQA_SINGLE_PHASE, KIND_HARM_2014, 50.0, 230.0},
    {"TQA30", MODEL_TQA_THREE_PHASE, KIND_HARM_2014_3PH, 60.0, 120.0},
    {"TQA100", MODEL_TQA100, KIND_FLICKER_2013, 50.0, 230.0},
    {"PACIFIC", MODEL_PACIFIC_UPC, KIND_FLICKER_2013_3PH, 50.0, 230.0},
};

INSTANTIATE_TEST_SUITE_P(Bench, FamilyOnPage,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::Values(Via::Tcp, Via::Pty)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).personality) +
                                    source_bench::via_name(std::get<1>(info.param));
                         });

// ---- The go-on button programs the source through the settings dialog ----

struct SetupWalk {
    const char* personality;
    int kind;
    std::vector<int> buttons;  // pressed on the settings dialog, Setup last
};

class SetupOnPage : public SourcePageBench, public ::testing::WithParamInterface<std::tuple<SetupWalk, Via>> {};

TEST_P(SetupOnPage, SetupProgramsTheSourceAndLeadsToTheInstrumentPage) {
    const auto [walk, via] = GetParam();
    open_page(via, sim::DeviceEntry(walk.personality), walk.kind);
    {
        DialogAnswerer setup("AC Source Setup", walk.buttons);
        press(SOURCE_PAGE_GO_ON);
    }
    EXPECT_EQ(steps(), std::vector<int>{4}) << testing::PrintToString(boxes);
    EXPECT_EQ(g_source_link.connected, 1);
    EXPECT_EQ(g_source_settings.using_source, 1);
    // The dialog's first values under the IEC standards.
    const sim::DeviceState state = bench->device_state(0);
    EXPECT_DOUBLE_EQ(state.frequency, 50.0);
    EXPECT_DOUBLE_EQ(state.amplitude[0], 230.0);
    EXPECT_FALSE(state.output_on);
    const bool pacific = std::string(walk.personality) == "PACIFIC";
    if (pacific) {
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Pacific Source Setup information|") + g_ui_text[1731]});
    } else {
        EXPECT_EQ(state.wiring, kind_is_three_phase(walk.kind) ? "3phase" : "1phase");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    }
}

const SetupWalk kSetupWalks[] = {
    {"TQA03", KIND_HARM_2018, {IDOK}},
    {"TQA67", KIND_HARM_2014_3PH, {IDOK}},
    {"TQA100", KIND_FLICKER_2013, {1396, IDOK}},  // the output wired: Direct
    {"PACIFIC", KIND_FLICKER_2013, {IDOK}},
};

INSTANTIATE_TEST_SUITE_P(Bench, SetupOnPage,
                         ::testing::Combine(::testing::ValuesIn(kSetupWalks), ::testing::Values(Via::Tcp, Via::Pty)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).personality) +
                                    source_bench::via_name(std::get<1>(info.param));
                         });

// ---- Where the go-on button leads, and what it refuses ----

struct Walk {
    const char* name;
    const char* personality;
    const char* serial;
    int kind;
    bool external_unit;
    int step;         // -1: the page stays
    bool connected;   // after the command
    const char* box;  // the one box shown, or null
};

class WalkOnPage : public SourcePageBench, public ::testing::WithParamInterface<Walk> {};

TEST_P(WalkOnPage, GoesToTheTestsStepOrRefuses) {
    const Walk& w = GetParam();
    sim::DeviceEntry source(w.personality);
    if (w.serial) source.serial = w.serial;
    open_page(Via::Tcp, source, w.kind);
    g_flicker_simulation_settings.external_unit = w.external_unit ? 1 : 0;
    {
        // The settings and output dialogs are left with Cancel.
        DialogAnswerer cancel("AC Source Setup");
        press(SOURCE_PAGE_GO_ON);
    }
    EXPECT_EQ(g_source_link.connected, w.connected ? 1 : 0);
    EXPECT_EQ(steps(), w.step < 0 ? std::vector<int>{} : std::vector<int>{w.step});
    EXPECT_EQ(boxes, w.box ? std::vector<std::string>{w.box} : std::vector<std::string>{});
    // Nothing is programmed on the way.
    for (const std::string& command : source_commands())
        EXPECT_NE(command.rfind("frequency", 0), 0u) << command;
}

const char kThreePhaseRefusal[] = "Unsupported Test|3 Phase EMC testing cannot be performed on a single phase source";
const char kPacificRefusal[] =
    "Unsupported Test|Voltage Dips, Interruption and Immunity testing cannot be performed on a Pacific Source";
const std::string kPacificSinglePhaseInfo = std::string("Pacific Source Setup information|") + g_ui_text[1731];

const Walk kWalks[] = {
    {"DipsOnSinglePhase", "TQA06", nullptr, KIND_DIPS_2004, false, 6, true, nullptr},
    {"ThreePhaseDipsOnSinglePhase", "TQA06", nullptr, KIND_DIPS_2004_3PH, false, -1, true, kThreePhaseRefusal},
    {"ThreePhaseDipsOnThreePhase", "TQA30", nullptr, KIND_DIPS_2004_3PH, false, 6, true, nullptr},
    {"DcDips", "TQA30", nullptr, KIND_DC_DIPS, false, 7, true, nullptr},
    {"HarmonicsImmunity", "TQA100", nullptr, KIND_HARM_IMMUNITY_3PH, false, 8, true, nullptr},
    {"DcRipple", "TQA06", nullptr, KIND_DC_RIPPLE, false, 11, true, nullptr},
    {"VoltageFluctuation", "TQA18", nullptr, KIND_VOLT_FLUCT_3PH, false, 12, true, nullptr},
    {"FrequencyVariation", "TQA02", nullptr, KIND_FREQ_VAR, false, 13, true, nullptr},
    {"DipsOnPacific", "PACIFIC", nullptr, KIND_DIPS_2004, false, -1, true, kPacificRefusal},
    {"FlickerSimulationOnPacific", "PACIFIC", nullptr, KIND_FLICKER_SIMULATION, false, -1, true, kPacificRefusal},
    {"FlickerSimulationNeedsTheAnalyser", "TQA03", nullptr, KIND_FLICKER_SIMULATION, false, 4, true, nullptr},
    {"FlickerSimulationExternalUnit", "TQA03", nullptr, KIND_FLICKER_SIMULATION, true, 9, true, nullptr},
    // The special output option asks which output is wired; Cancel drops the connection.
    {"OutputChoiceCancelled", "TQA100", "63W-48270", KIND_DIPS_2004, false, -1, false, nullptr},
    // A flicker test on a Pacific source: its set-up notes, then the settings dialog.
    {"FlickerOnPacificSettingsCancelled", "PACIFIC", nullptr, KIND_FLICKER_2013, false, -1, false,
     kPacificSinglePhaseInfo.c_str()},
    {"HarmonicsSettingsCancelled", "TQA06", nullptr, KIND_HARM_2014, false, -1, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Bench, WalkOnPage, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Devices the page does not take ----

TEST_F(SourcePageBench, AnAnalyserIsNoSourceAndOldFirmwareIsShown) {
    open_page(Via::Tcp, sim::DeviceEntry("LMQ5531"), KIND_DIPS_2004);
    press(SOURCE_PAGE_TEST_CONNECTION);
    EXPECT_EQ(g_source_link.connected, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Test Connect|No Connection has been established\n"});
    press(SOURCE_PAGE_GO_ON);
    EXPECT_EQ(g_source_link.connected, 0);
    EXPECT_TRUE(steps().empty());

    bench->stop();
    boxes.clear();
    open_page(Via::Pty, sim::DeviceEntry("TQA06", sim::Firmware::old), KIND_DIPS_2004);
    press(SOURCE_PAGE_GO_ON);
    EXPECT_EQ(g_source_link.connected, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"source firmware 1_31"});
    EXPECT_EQ(steps(), std::vector<int>{6});
}

TEST_F(SourcePageBench, SearchSaysWhenNothingAnswersAndOffersTheSourcesFound) {
    setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
    open_page(Via::Tcp, sim::DeviceEntry("TQA30"), KIND_HARM_2014);  // this bench does not answer probes
    select(SOURCE_PAGE_INTERFACE, 1);
    SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, 0);
    press(SOURCE_PAGE_SEARCH);
    EXPECT_EQ(boxes, std::vector<std::string>{"LAN Find Instrument|No Instruments found on this subnet"});

    sim::BenchOptions options;
    options.discovery = true;
    sim::Bench answering(sim::Scenario::with_devices({"LMQ5531", "TQA30"}), options);
    answering.start();
    boxes.clear();
    {
        DialogAnswerer choose("Please Choose Instrument", {IDOK});
        press(SOURCE_PAGE_SEARCH);
    }
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    // Only the source is listed, already selected; OK puts its address in the field.
    ASSERT_TRUE(source_panel_read(page()));
    EXPECT_EQ(std::string(g_source_link.ip_address), answering.tcp_address(1));
    test_isolation::restore_broadcast();
}

} // namespace
