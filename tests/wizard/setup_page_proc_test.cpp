// The Test Setup page's commands and checks, driven through its procedure on the page's own controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/settings.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "comms/source_settings.h"
#include "platform/platform.h"
#include "tests/app/test_windows.h"
#include "wizard/multipart_settings.h"
#include "wizard/setup_controls.h"
#include "wizard/setup_page.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"
#include "tests/support/isolation.h"

namespace {

HWND control(int id) {
    return ui_find_control(id);
}

void set_text(int id, const char* text) {
    SetWindowTextA(control(id), text);
}

std::string text_of(int id) {
    char buffer[512] = {};
    GetWindowTextA(control(id), buffer, sizeof buffer);
    return buffer;
}

// BM_SETCHECK only changes the mark. It sends the page no BN_CLICKED and does not clear the other
// radios of a group, so tests untick the partner themselves and call command() when the page has
// to react.
void tick(int id, bool ticked = true) {
    SendMessageA(control(id), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool ticked(int id) {
    return SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Replaces the whole content, so a test does not depend on what the page listed before. A selected
// value of -1 leaves the list without a choice, and the page is sent no selection notification.
void fill_list(int id, std::initializer_list<const char*> items, int selected) {
    SendMessageA(control(id), CB_RESETCONTENT, 0, 0);
    for (const char* item : items) SendMessageA(control(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(control(id), CB_SETCURSEL, selected, 0);
}

int selection(int id) {
    return static_cast<int>(SendMessageA(control(id), CB_GETCURSEL, 0, 0));
}

// Needs a selected item, as the index goes straight into CB_GETLBTEXT. That message takes no
// buffer size, so the items must stay shorter than 64 characters.
std::string selected_text(int id) {
    char buffer[64] = {};
    SendMessageA(control(id), CB_GETLBTEXT, selection(id), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// The order counts: tests choose an entry by its index, and an accepted page stores index + 1, so
// item 1, the manual shunt, becomes g_current_meas_kind 2.
const std::initializer_list<const char*> kMeasKinds = {
    "Internal", "Manual (External)", "LEM IT200/205-S (External)", "HF200 (External)", "HF100 (External)",
    "LEM Interface (External)"};

// One message box the page asked for, recorded by the fixture's handler instead of being shown.
struct Box {
    std::string caption;
    std::string text;
    UINT type;
};

// Gives each test a fresh page window with its own controls, a temporary directory for settings,
// and handlers that take the place of message boxes and file dialogs. The page works on global
// settings, so SetUp puts the ones used here into a known state; a test then fills controls, calls
// command() and looks at the globals, the recorded boxes and the ini file.
class SetupPageProc : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = test_isolation::temp_pattern("caldrix-setupproc");
        // mkdtemp writes the final name into the pattern itself, so the string must be modifiable
        // and holds the real directory afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        saved_ini_path_ = g_settings_ini_path;
        // The ini path is a global of its own that the environment variables above do not change,
        // so it is pointed into the directory separately and put back in TearDown.
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s/Caldrix.ini", dir_.c_str());

        // Creating the controls stores their window handles in the global records, so the records
        // are copied before that and restored in TearDown.
        std::copy(std::begin(g_setup_controls), std::end(g_setup_controls), saved_records_);
        page_ = test_windows::make_top(800, 600);
        ui_create_table(page_, g_setup_controls, SETUP_CONTROL_COUNT);

        // The handler answers at once with box_answer_, so a test sets the answer before it sends
        // the command. Both handlers capture this fixture and must be removed before it goes away.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back({r.caption, r.text, r.type});
            return box_answer_;
        });
        // Only the count matters to the tests: it tells whether a save got as far as asking for a
        // file.
        platform::set_file_dialog_handler([this](const platform::FileDialogRequest&) {
            ++file_dialogs_;
            return platform::FileDialogAnswer{};
        });

        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_IEC;
        g_step_flags = STEP_STANDARD_IEC;
        g_wizard_step = 2;
        g_harmonics_settings = {};
        g_flicker_settings = {};
        g_flicker_simulation_settings = {};
        g_current_meas_kind = 0;
        std::fill(std::begin(g_shunt_scales), std::end(g_shunt_scales), 1.0);
        std::fill(std::begin(g_shunt_values), std::end(g_shunt_values), 1.0);
        g_ztest_enabled = 0;
        g_ztest_value = 1.0;
        g_ztest_60hz = 0;
        // A negative marker that a test can recognise later: if it is still there, the settling
        // time was not stored.
        g_source_settings.settling_ms = -1.0;
        g_multi_part_settings = {};
    }

    void TearDown() override {
        platform::set_message_box_handler({});
        platform::set_file_dialog_handler({});
        DestroyWindow(page_);
        // The copy follows DestroyWindow, so the table ends up as SetUp found it, without handles
        // of controls that no longer exist.
        std::copy(std::begin(saved_records_), std::end(saved_records_), g_setup_controls);
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", saved_ini_path_.c_str());
        std::filesystem::remove_all(dir_);
    }

    // Calls the procedure directly with what a control's notification carries: the id in the low
    // word, the code in the high word and the control's handle. The command has been handled when
    // this returns, including any modal dialog it opened.
    LRESULT command(int id, int code = BN_CLICKED) {
        return setup_page_proc(page_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control(id)));
    }

    // Harmonics page 2 of a single-phase kind, every field valid.
    void valid_harmonics_page() {
        g_test_kind = KIND_HARM_2018_A1;
        g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE2;
        tick(17474);  // Class C
        // The radio for measured limits: power, current and factor are left unchecked on a
        // single-phase page like this. A test that wants them checked ticks 17492 and unticks this
        // one.
        tick(17491);
        // Item 6, 100A, is stored as CurrentRange 7, since the record counts from 1.
        fill_list(17510, {"100mA", "300mA", "1A", "3A", "10A", "30A", "100A", "300A", "1kA"}, 6);
        fill_list(17513, kMeasKinds, 0);
        set_text(17489, "230");
        set_text(17526, "3");
        set_text(17486, "33");
        set_text(17535, "20");
        set_text(17524, "10");
        set_text(17496, "1500");
        set_text(17497, "6.5");
        set_text(17498, "0.9");
    }

    // Flicker page 2 of a single-phase kind, every field valid, Ztest not checked.
    void valid_flicker_page() {
        g_test_kind = KIND_FLICKER_2013_A2;
        g_step_flags = STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE2;
        set_text(17446, "10");
        set_text(17449, "12");
        fill_list(17425, {"Voltage"}, 0);
        // Item 2 is stored as MeasureMode 3, and item 5 of the range list below as Current 6, both
        // counted from 1.
        fill_list(17427, {"None", "Normal (4.0%)", "Manual/Auto (6.0%)", "Attended (7.0%)"}, 2);
        fill_list(17439, {"100mA", "300mA", "1A", "3A", "10A", "30A", "100A"}, 5);
        fill_list(17429, kMeasKinds, 0);
        fill_list(17470, {"50Hz", "60Hz"}, 0);
        set_text(17467, "1.000");
    }

    // A missing key reads as an empty string, which lets a test show that a refused page wrote
    // nothing.
    std::string ini(const char* section, const char* key) {
        char buffer[128] = {};
        GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, g_settings_ini_path);
        return buffer;
    }

    HWND page_ = nullptr;
    std::vector<Box> boxes_;
    // Holds for every box until changed; the Ztest confirmation goes on only with IDYES.
    int box_answer_ = IDOK;
    int file_dialogs_ = 0;
    std::string dir_;

private:
    std::string saved_ini_path_;
    WindowRecord saved_records_[SETUP_CONTROL_COUNT];
};

// Acts on the next modal dialog the page opens: the page's own window hears a posted message
// inside the dialog's loop and hands the active dialog to the action.
class NextDialog {
public:
    // The look message is posted before the command that opens the dialog, so it waits in the
    // queue until the dialog's own loop fetches it. The page's procedure is replaced in the
    // meantime so that the message arrives in proc().
    NextDialog(HWND page, std::function<void(HWND)> action) : page_(page) {
        action_ = std::move(action);
        seen_ = false;
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NextDialog::proc)));
        PostMessageA(page, kLook, 0, 0);
    }
    // Puts the page's procedure back. Tests keep each object in a block of its own so that this
    // happens before the next one is made.
    ~NextDialog() { SetWindowLongPtrA(page_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_)); }
    bool seen() const { return seen_; }

private:
    static constexpr UINT kLook = WM_APP + 105;
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        // Everything else goes on to the page's own procedure, so the page behaves as usual while
        // it is watched.
        if (message != kLook) return CallWindowProcA(previous_, hwnd, message, wparam, lparam);
        HWND dialog = GetActiveWindow();
        // With no dialog open, the active window is the page itself or none; the action is then
        // skipped and seen() stays false.
        if (dialog && dialog != hwnd) {
            seen_ = true;
            // The actions used here post IDOK or IDCANCEL, so the dialog closes from its own loop
            // after this call has returned.
            action_(dialog);
        }
        return 0;
    }
    HWND page_;
    // A window procedure gets no object pointer, so the state is static and only one NextDialog
    // may exist at a time.
    static inline WNDPROC previous_ = nullptr;
    static inline std::function<void(HWND)> action_;
    static inline bool seen_ = false;
};

std::string window_text(HWND hwnd) {
    char buffer[256] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

// A refused harmonics page shows the plain box and a refused flicker page the one with the warning
// icon. Caption and text are equal, so the type alone tells them apart.
const Box kSetupFailed{"Caldrix", "Setup Failed", MB_OK};
const Box kSetupFailedWarning{"Caldrix", "Setup Failed", MB_OK | MB_ICONWARNING};
const Box kInvalidZtest{"Ztest", "Invalid Ztest value", MB_OK};

void expect_boxes(const std::vector<Box>& seen, const std::vector<Box>& expected) {
    // The sizes must match before the loop indexes both vectors. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].caption, expected[i].caption);
        EXPECT_EQ(seen[i].text, expected[i].text);
        EXPECT_EQ(seen[i].type, expected[i].type);
    }
}

// One field retyped on an otherwise valid page, so a refusal can come from that field alone.
struct FieldCase {
    int id;
    const char* typed;
    bool accepted;
};

TEST_F(SetupPageProc, HarmonicsNextRefusesOutOfRangeFieldsWithSetupFailed) {
    // Neighbouring cases enclose the limits: 32 fails and 33 passes for Rsce, 60 passes and 61
    // fails for the settling seconds, 99 passes and 100 fails for the repeat count. The settling
    // time accepts -5.
    const FieldCase cases[] = {
        {17524, "0.5", false}, {17524, "1", true},    {17486, "32", false},  {17486, "33", true},
        {17535, "61", false},  {17535, "60", true},   {17498, "1.2", false}, {17498, "0", false},
        {17498, "0.8", true},  {17489, "", false},    {17489, "0.5", false}, {17526, "abc", false},
        {17496, "0", false},   {17497, "-1", false},  {17486, "1e12", false}, {17535, "-5", true},
        // a series holds at most 99 tests, one cache file each
        {17526, "99", true},   {17526, "100", false}, {17526, "1073741824", false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.typed + "\"");
        valid_harmonics_page();
        tick(17492);  // specified limits: power, current and factor are checked
        tick(17491, false);
        tick(17522);  // timed: the duration is checked
        set_text(c.id, c.typed);
        boxes_.clear();
        // An accepted case has moved the wizard to step 3, so each case starts again from 2.
        g_wizard_step = 2;

        command(17402);
        EXPECT_EQ(g_wizard_step, c.accepted ? 3 : 2);
        expect_boxes(boxes_, c.accepted ? std::vector<Box>{} : std::vector<Box>{kSetupFailed});
        // Leaving the page changes only the wizard step; the flags still name page 2 in both
        // outcomes.
        EXPECT_EQ(g_step_flags, STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE2);
    }
}

TEST_F(SetupPageProc, AcceptedHarmonicsPageIsStored) {
    valid_harmonics_page();
    tick(17492);
    tick(17491, false);
    tick(17511);  // verify source
    tick(17508);  // 30 A shunt
    // The nominal voltage is stored as a whole number with the fraction dropped, so 115.9 becomes
    // 115 and not 116.
    set_text(17489, "115.9");
    fill_list(17513, kMeasKinds, 1);  // manual external: the boxes hold the shunt
    set_text(17515, "2.5");
    set_text(17517, "0.05");

    command(17402);
    EXPECT_EQ(g_wizard_step, 3);
    const HarmonicsSettings& h = g_harmonics_settings;
    EXPECT_EQ(h.Class, 3);
    EXPECT_EQ(h.Mode, 2);
    EXPECT_EQ(h.CurrentRange, 7);
    EXPECT_EQ(h.VerifySource, 2);
    EXPECT_EQ(h.Timed, 1);
    EXPECT_EQ(h.Duration, 2.5f);  // untimed: whatever the box holds
    EXPECT_EQ(h.VNom, 115);
    EXPECT_EQ(h.Repeatability, 3);
    EXPECT_EQ(h.LowCurrent, 2);
    EXPECT_EQ(h.Rsce, 33);
    EXPECT_DOUBLE_EQ(h.Watts, 1500.0);
    EXPECT_DOUBLE_EQ(h.Amps, 6.5);
    EXPECT_DOUBLE_EQ(h.PowerFactor, 0.9);
    // Entered in seconds and stored in milliseconds: 20 becomes 20000.
    EXPECT_EQ(g_source_settings.settling_ms, 20000.0);
    EXPECT_EQ(g_current_meas_kind, 2);
    // On a single-phase page the one pair of boxes is copied to all three phases.
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(g_shunt_scales[p], 2.5);
        EXPECT_EQ(g_shunt_values[p], 0.05);
    }
}

TEST_F(SetupPageProc, HarmonicsClassLimitsAndFixedShuntsFollowThePage) {
    struct Case {
        int step_bits;
        int class_radio;   // 0: none ticked
        bool measured;
        int meas_index;
        int expected_class;
        double watts;
        double scale, value;
    };
    // Without STEP_ABOVE_16A the class is the radio's place counted from 17472: 17475 gives 4 and
    // 17479 gives 8. With no radio ticked it is 9, or 5 when STEP_ABOVE_16A is set.
    const Case cases[] = {
        {0, 17472, true, 0, 1, 0.0, 1.0, 1.0},          // measured class A: no power
        {0, 17479, true, 2, 8, 1500.0, 1000.0, 1.0},    // fridge: power only; LEM IT200 scales
        {0, 0, true, 4, 9, 0.0, 1.0, 0.001},            // no class radio: Class C - THD; HF100
        {0, 17475, true, 3, 4, 0.0, 1.0, 0.0005},       // HF200
        {STEP_THREE_PHASE, 17472, true, 1, 1, 0.0, 1.0, 1.0},  // three phases: the dialog sets shunts
        {STEP_ABOVE_16A, 17483, true, 0, 3, 0.0, 1.0, 1.0},    // table 4 is the third table
        {STEP_ABOVE_16A, 0, true, 0, 5, 0.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_class);
        valid_harmonics_page();
        g_step_flags |= c.step_bits;
        // Sets each radio of the range explicitly, because ticks from the previous case would
        // otherwise remain. A class_radio of 0 matches no id and clears them all.
        for (int id = 17472; id <= 17484; ++id) tick(id, id == c.class_radio);
        tick(17491, c.measured);
        tick(17492, !c.measured);
        fill_list(17513, kMeasKinds, c.meas_index);
        set_text(17515, "7");  // ignored unless the boxes hold the shunt
        // Back to 1.0 for each case, since the sensor kinds before it have stored their own scale
        // or value for all phases.
        std::fill(std::begin(g_shunt_scales), std::end(g_shunt_scales), 1.0);
        std::fill(std::begin(g_shunt_values), std::end(g_shunt_values), 1.0);
        g_harmonics_settings = {};
        // The 99 separates a current that is cleared (0) from one left alone (99, the fridge
        // class) and one read from its box (6.5, with STEP_ABOVE_16A).
        g_harmonics_settings.Amps = 99.0;

        ASSERT_TRUE(harm_settings_read_page());
        EXPECT_EQ(g_harmonics_settings.Class, c.expected_class);
        EXPECT_EQ(g_harmonics_settings.Watts, c.watts);
        EXPECT_EQ(g_harmonics_settings.Amps, (c.step_bits & STEP_ABOVE_16A) ? 6.5 : c.watts ? 99.0 : 0.0);
        EXPECT_EQ(g_shunt_scales[2], c.scale);
        EXPECT_EQ(g_shunt_values[2], c.value);
    }
}

TEST_F(SetupPageProc, FieldsBeforeAFailureStayStored) {
    valid_harmonics_page();
    set_text(17489, "400");
    // Fields are stored one by one as they pass. Voltage and repeat count come before Rsce and are
    // kept; 32 then fails, so Rsce keeps its 0 and the settling time is not reached.
    set_text(17486, "32");
    EXPECT_FALSE(harm_settings_apply());
    EXPECT_EQ(g_harmonics_settings.VNom, 400);
    EXPECT_EQ(g_harmonics_settings.Repeatability, 3);
    EXPECT_EQ(g_harmonics_settings.Rsce, 0);
    EXPECT_EQ(g_source_settings.settling_ms, -1.0);
}

TEST_F(SetupPageProc, FlickerNextRefusesOutOfRangeFields) {
    // Minutes must lie above 0.1 and below 30, and the Pst count between 1 and 3493. An empty
    // Ztest box is refused even while Ztest is off, although other text passes then.
    const FieldCase cases[] = {
        {17446, "30", false}, {17446, "29.9", true}, {17446, "0.1", false}, {17446, "", false},
        {17449, "0", false},  {17449, "1", true},    {17449, "x", false},   {17467, "", false},
        {17467, "junk", true},  // not checked while Ztest is off
        // at most the Pst periods one results reply of the analyser can list
        {17449, "3493", true}, {17449, "3494", false}, {17449, "1073741824", false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.typed + "\"");
        valid_flicker_page();
        set_text(c.id, c.typed);
        boxes_.clear();
        g_wizard_step = 2;

        command(17402);
        EXPECT_EQ(g_wizard_step, c.accepted ? 3 : 2);
        expect_boxes(boxes_, c.accepted ? std::vector<Box>{} : std::vector<Box>{kSetupFailedWarning});
    }
}

TEST_F(SetupPageProc, AcceptedFlickerPageIsStoredAndItsZtestWritten) {
    valid_flicker_page();
    set_text(17446, "29.9");
    tick(17451);
    tick(17464);
    // The second frequency shows two ways of counting: g_ztest_60hz becomes 1, while the ini file,
    // which counts from 1, gets "2".
    fill_list(17470, {"50Hz", "60Hz"}, 1);
    fill_list(17429, kMeasKinds, 1);
    set_text(17431, "2");
    set_text(17433, "0.05");
    set_text(17467, "0.35");

    command(17402);
    EXPECT_EQ(g_wizard_step, 3);
    const FlickerSettings& f = g_flicker_settings;
    EXPECT_EQ(f.Minutes, 29.9f);
    EXPECT_EQ(f.PLT, 12);
    EXPECT_EQ(f.MeasureType, 1);
    EXPECT_EQ(f.MeasureMode, 3);
    EXPECT_EQ(f.Current, 6);
    EXPECT_EQ(f.Autostart, 2);
    EXPECT_EQ(f.IgnorePLT, 1);
    EXPECT_EQ(f.IgnorePST, 2);
    EXPECT_EQ(f.Inrush, 1);
    EXPECT_EQ(g_current_meas_kind, 2);
    EXPECT_EQ(g_shunt_scales[1], 2.0);
    EXPECT_EQ(g_shunt_values[1], 0.05);  // the fraction stays
    EXPECT_EQ(g_ztest_value, 0.35);
    EXPECT_EQ(g_ztest_60hz, 1);
    // "1" means Ztest was not checked; the next test expects "2" for a checked one.
    EXPECT_EQ(ini("Ztest", "Ztesting"), "1");
    EXPECT_EQ(ini("Ztest", "Frequency"), "2");
    // Parsed back before the comparison, so the number counts and not how many decimals were
    // written.
    EXPECT_EQ(std::strtod(ini("Ztest", "ZtestVal").c_str(), nullptr), 0.35);
}

TEST_F(SetupPageProc, CheckedZtestMustBePositiveAndBelowTheReference) {
    struct Case {
        int phase_bits;
        int frequency;  // item of the Ztest frequency list
        const char* typed;
        bool accepted;
    };
    // The limit depends on both frequency and phases: 0.49 passes with the second frequency but
    // lies above the 0.47169 of the first, and 0.29 passes for three phases only with the second.
    const Case cases[] = {
        {0, 0, "0.5", false},    // Zref 0.47169
        {0, 0, "0.4", true},
        {0, 1, "0.49", true},    // Zref 0.49994
        {STEP_THREE_PHASE, 0, "0.3", false},  // Zref 0.283
        {STEP_THREE_PHASE, 1, "0.29", true},  // Zref 0.3
        {0, 0, "0", false},
        {0, 0, "-0.1", false},
        {0, 0, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.phase_bits ? " three-phase" : " single-phase"));
        valid_flicker_page();
        g_step_flags |= c.phase_bits;
        tick(17465);
        fill_list(17470, {"50Hz", "60Hz"}, c.frequency);
        set_text(17467, c.typed);
        boxes_.clear();
        // A valid checked Ztest still raises the confirmation box, and the wizard moves on only
        // after Yes.
        box_answer_ = IDYES;
        g_wizard_step = 2;
        // A null key with a null value deletes the whole section, so a ZtestVal written by an
        // earlier case cannot be taken for this one's.
        WritePrivateProfileStringA("Ztest", nullptr, nullptr, g_settings_ini_path);
        command(17402);
        if (c.accepted) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].caption, "Confirm Ztest");
            EXPECT_EQ(g_wizard_step, 3);
            EXPECT_EQ(ini("Ztest", "Ztesting"), "2");
        } else {
            // The order matters: the Ztest check reports its own box first, then the page reports
            // the failed setup.
            expect_boxes(boxes_, {kInvalidZtest, kSetupFailedWarning});
            EXPECT_EQ(g_wizard_step, 2);
            EXPECT_EQ(ini("Ztest", "ZtestVal"), "");
        }
    }
}

TEST_F(SetupPageProc, NextAndBackWalkTheSubPages) {
    struct Case {
        int flags_before;
        int command;
        int flags_after;
        int step_after;
    };
    const int iec = STEP_STANDARD_IEC;
    // Next turns the page bit 0x2 into 0x4 and Back turns it round again, with the other bits
    // kept. Back from page 1 keeps only the standard bit, so iec | 0x20000012 becomes iec.
    const Case cases[] = {
        {iec | 0x12, 17402, iec | 0x14, 2},           // harmonics page 1: no checks
        {iec | 0x10000022, 17402, iec | 0x10000024, 2},
        {iec | 0x14, 17403, iec | 0x12, 2},
        {iec | 0x20000012, 17403, iec, 2},             // back to the kind selection
        {STEP_STANDARD_JIS | 0x12, 17403, STEP_STANDARD_JIS, 2},
        {iec, 17403, iec, 1},                          // kind selection: the EUT page
        {iec, 17402, iec, 2},                          // Next does nothing there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags_before << " " << std::dec << c.command);
        // The standard set and the standard bits describe the same choice, so they are set
        // together for each row.
        g_standard_set = (c.flags_before & STEP_STANDARD_JIS) ? STANDARD_JIS : STANDARD_IEC;
        g_test_kind = KIND_HARM_2018;
        g_step_flags = c.flags_before;
        g_wizard_step = 2;
        command(c.command);
        EXPECT_EQ(g_step_flags, c.flags_after);
        EXPECT_EQ(g_wizard_step, c.step_after);
        // Neither Next nor Back touches the chosen kind; in these tests it is Select Mode that
        // resets it to KIND_NONE.
        EXPECT_EQ(g_test_kind, KIND_HARM_2018);
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(SetupPageProc, FlickerPageOneProposesTheReferenceOnlyWhenNoZtestWasChosen) {
    g_step_flags = STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE1;
    fill_list(17470, {"50Hz", "60Hz"}, 0);
    set_text(17467, "0.250");
    // A stored value other than 1.0 counts as chosen, so the text in the box stays.
    g_ztest_value = 0.25;
    command(17402);
    EXPECT_EQ(text_of(17467), "0.250");

    // The first command has moved on to page 2, so the flags go back to page 1 for the second
    // half.
    g_step_flags = STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE1;
    // 1.0 stands for no Ztest chosen yet: Next then replaces the 0.250 in the box with the
    // reference.
    g_ztest_value = 1.0;
    command(17402);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%0.3lf", ztest_reference());
    EXPECT_EQ(text_of(17467), expected);
    EXPECT_EQ(g_step_flags, STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE2);
}

TEST_F(SetupPageProc, ConfirmZtestDecidesWhetherFlickerGoesOn) {
    valid_flicker_page();
    tick(17465);
    set_text(17467, "0.4");
    // No comes first and must leave the wizard at step 2; the same unchanged page then goes on
    // with Yes.
    for (const int answer : {IDNO, IDYES}) {
        boxes_.clear();
        box_answer_ = answer;
        g_wizard_step = 2;
        command(17402);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "Confirm Ztest");
        EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
        EXPECT_NE(boxes_[0].text.find("Xtest/Rtest are within 0.5 to 0.75\nwhere Xtest = 2*pi*f*Ltest"),
                  std::string::npos);
        EXPECT_EQ(g_wizard_step, answer == IDYES ? 3 : 2);
    }
}

TEST_F(SetupPageProc, FlickerSimulationNextStoresAndWritesItsChoices) {
    g_test_kind = KIND_FLICKER_SIMULATION;
    struct Case {
        bool external, sixty;
        int pst;
        int stored_pst;
        const char* instrument;
        const char* frequency;
        const char* pst_value;
    };
    // The record counts from 0 and the ini file from 1, so Pst item 2 is stored as 2 and written
    // as "3". With no item selected, -1 is stored as 0 and written as "1".
    const Case cases[] = {
        {true, true, 2, 2, "2", "2", "3"},
        {false, false, -1, 0, "1", "1", "1"},  // nothing chosen: the first Pst
    };
    for (const Case& c : cases) {
        // These flags make Next treat the page as the flicker simulation; they are set again for
        // each case along with the step.
        g_step_flags = 0x42;
        g_wizard_step = 2;
        tick(17542, c.external);
        tick(17545, c.sixty);
        fill_list(17548, {"1.000", "0.800", "0.500"}, c.pst);
        command(17402);
        EXPECT_EQ(g_wizard_step, 3);
        EXPECT_EQ(g_flicker_simulation_settings.external_unit, c.external ? 1 : 0);
        EXPECT_EQ(g_flicker_simulation_settings.output_index, c.sixty ? 1 : 0);
        EXPECT_EQ(g_flicker_simulation_settings.pst_index, c.stored_pst);
        EXPECT_EQ(ini("FlickerSimulation", "MeasureInstrument"), c.instrument);
        EXPECT_EQ(ini("FlickerSimulation", "Frequency"), c.frequency);
        EXPECT_EQ(ini("FlickerSimulation", "PSTValue"), c.pst_value);
    }
}

TEST_F(SetupPageProc, SaveConfigurationClearsTheOtherFamilyOrStopsBeforeTheFile) {
    valid_flicker_page();
    g_harmonics_settings.Class = 4;
    // The reserved field is filled as well, so the memcmp below shows that the whole record is
    // cleared and not only the fields the page uses.
    g_harmonics_settings.reserved = 7;
    command(17404);
    const HarmonicsSettings zero{};
    EXPECT_EQ(std::memcmp(&g_harmonics_settings, &zero, sizeof zero), 0);
    EXPECT_EQ(g_flicker_settings.PLT, 12);
    // Saving stores the page but does not leave it: flags and wizard step stay as they were.
    EXPECT_EQ(g_step_flags, STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE2);
    EXPECT_EQ(g_wizard_step, 2);

    valid_harmonics_page();
    // The opposite direction: saving a harmonics page clears the flicker record and keeps its own.
    g_flicker_settings.PLT = 12;
    command(17404);
    EXPECT_EQ(g_flicker_settings.PLT, 0);
    EXPECT_EQ(g_harmonics_settings.Class, 3);

    // A failed check asks for no file and leaves the other record alone.
    boxes_.clear();
    // Starts the count again so that it covers only the refused save that follows.
    file_dialogs_ = 0;
    g_flicker_settings.PLT = 12;
    set_text(17486, "32");
    EXPECT_EQ(command(17404), 0);
    expect_boxes(boxes_, {kSetupFailed});
    EXPECT_EQ(file_dialogs_, 0);
    EXPECT_EQ(g_flicker_settings.PLT, 12);
}

TEST_F(SetupPageProc, StandardRadiosAndSelectModeSetTheStandardSet) {
    struct Case {
        bool bsen, iec, other;
        int set;
        int bits;
    };
    // The ticks decide in a fixed order: BSEN wins over IEC, and with no radio ticked the set
    // falls back to IEC.
    const Case cases[] = {
        {true, true, false, STANDARD_BSEN, 0},  // BSEN wins
        {false, false, true, STANDARD_JIS, STEP_STANDARD_JIS},
        {false, true, false, STANDARD_IEC, STEP_STANDARD_IEC},
        {false, false, false, STANDARD_IEC, STEP_STANDARD_IEC},
    };
    for (const Case& c : cases) {
        // Starts with both standard bits and an unrelated 0x2, to show that old standard bits are
        // cleared while other bits survive.
        g_step_flags = STEP_STANDARD_IEC | STEP_STANDARD_JIS | 0x2;
        tick(17406, c.bsen);
        tick(17407, c.iec);
        tick(17408, c.other);
        // The same id is sent for each row, so the result must come from the ticks and not from
        // which radio was clicked.
        command(17406);
        EXPECT_EQ(g_standard_set, c.set);
        EXPECT_EQ(g_step_flags, c.bits | 0x2);
    }

    g_test_kind = KIND_FLICKER_2013;
    g_standard_set = STANDARD_JIS;
    g_step_flags = STEP_STANDARD_JIS | STEP_FLICKER | STEP_SETTINGS_PAGE2;
    // Select Mode drops the kind, the family and the page bits and keeps only the standard, which
    // leads back to the kind selection.
    command(17422);
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_EQ(g_step_flags, STEP_STANDARD_JIS);
}

TEST_F(SetupPageProc, TestButtonChoosesTheKindFromTheRadiosAndCategory) {
    tick(17407);
    // The item texts do not matter; the selected index is what picks the category, here 7.
    fill_list(17410, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, 7);
    command(17414);  // button 3
    EXPECT_EQ(g_test_kind, KIND_DIPS_2004_3PH);
    // The cast is needed because 0xA0000000 does not fit into a signed int as a positive number.
    EXPECT_EQ(g_step_flags, static_cast<int>(0xA0000000u));
    // This kind goes straight to step 3, while the harmonics kind below stays at step 2 to show
    // its first settings page.
    EXPECT_EQ(g_wizard_step, 3);

    g_wizard_step = 2;
    SendMessageA(control(17410), CB_SETCURSEL, 1, 0);
    command(17411);
    EXPECT_EQ(g_test_kind, KIND_HARM_2014);
    EXPECT_EQ(g_step_flags, STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE1);
    EXPECT_EQ(g_wizard_step, 2);
}

TEST_F(SetupPageProc, FridgeClassForcesSpecifiedLimitsAndRenamesThePowerLabel) {
    tick(17491);
    // The measured radio is ticked first on purpose: choosing the fridge class has to move the
    // mark to the specified limits.
    tick(17479);
    command(17479);
    EXPECT_TRUE(ticked(17492));
    EXPECT_FALSE(ticked(17491));
    EXPECT_EQ(text_of(17493), "Im * Ur (W):");

    // Leaves the fridge class for the first one, so the label must return to its normal wording on
    // the next command.
    tick(17479, false);
    tick(17472);
    tick(17491);
    command(17491);
    EXPECT_EQ(text_of(17493), "Power (W):");
    EXPECT_TRUE(ticked(17491));  // only the fridge radio moves the limits
}

TEST_F(SetupPageProc, SmallControlsUpdateTheirSettingsAndLabels) {
    struct VnomCase {
        int kind;
        const char* typed;
        const char* label;
    };
    // The bracket shows the nominal voltage divided by the typed one: 230 / 115 = 2.00, with 400
    // as the nominal for three phases. Zero or empty input cannot be divided by and shows N/A.
    const VnomCase vnom[] = {
        {KIND_HARM_2018, "230", "Vnom [1.00] (V):"},
        {KIND_HARM_2018, "115", "Vnom [2.00] (V):"},
        {KIND_HARM_2018_3PH, "400", "Vnom [1.00] (V):"},
        {KIND_HARM_2018, "0", "Vnom [N/A] (V):"},
        {KIND_HARM_2018, "", "Vnom [N/A] (V):"},
    };
    for (const VnomCase& c : vnom) {
        g_test_kind = c.kind;
        set_text(17489, c.typed);
        command(17489, EN_CHANGE);
        EXPECT_EQ(text_of(17488), c.label) << c.typed;
    }

    tick(17420);
    command(17420);
    EXPECT_EQ(g_multi_part_settings.multi_part, 1);
    tick(17420, false);
    command(17420);
    EXPECT_EQ(g_multi_part_settings.multi_part, 0);

    tick(17465);
    command(17465);
    EXPECT_EQ(g_ztest_enabled, 1);
}

TEST_F(SetupPageProc, PeakRangeListFollowsTheShuntAndTheManualChoice) {
    fill_list(17510, {"100mA", "300mA", "1A", "3A", "10A", "30A", "100A", "300A", "1kA"}, 4);
    tick(17502);  // a manual range: the refresh keeps the engineer's choice
    tick(17508);
    // The 30 A shunt's list starts one range lower, at 30mA, so the chosen 10A moves from index 4
    // to 5. The choice is kept by its text, not by its position.
    command(17508);
    EXPECT_EQ(SendMessageA(control(17510), CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(selected_text(17510), "10A");  // the same range, one place later
    EXPECT_EQ(selection(17510), 5);

    SendMessageA(control(17510), CB_SETCURSEL, 0, 0);  // "30mA" is not on the 50 A shunt
    tick(17508, false);
    tick(17507);
    // Back on the 50 A shunt the list starts at 100mA again. The chosen 30mA is no longer there,
    // so the selection falls to the first item.
    command(17507);
    EXPECT_EQ(selection(17510), 0);
    EXPECT_EQ(selected_text(17510), "100mA");

    for (const int bits : {0, STEP_THREE_PHASE}) {
        g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE1 | bits;
        tick(17502, true);
        SendMessageA(control(17510), CB_SETCURSEL, 2, 0);
        command(17502);
        EXPECT_EQ(selection(17510), 2);  // manual: the choice stays
        tick(17502, false);
        // Without the manual tick the default is selected again: index 6, 100A, for a single phase
        // and index 7, 300A, for three.
        command(17502);
        EXPECT_EQ(selection(17510), bits ? 7 : 6);
    }
}

TEST_F(SetupPageProc, TotalTestingTimeIsWordedOrUnknown) {
    struct Case {
        const char* minutes;
        const char* count;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // 10 x 12 = 120 minutes reads as 2 hours, and 0.5 x 3 = 1.5 minutes as 1 minute 30 seconds;
    // units that are zero are left out. Input that is empty, zero or too small gives Unknown on a
    // single line, while a product far beyond the integer range must still be worded.
    const Case cases[] = {
        {"10", "12", {"Total Testing Time:\r\n", "2 Hours"}, {"Day", "Minute", "Second"}},
        {"0.5", "3", {"1 Minute", "30 Seconds"}, {"Hour", "Day"}},
        {"10", "", {"Total Testing Time: Unknown"}, {"\r\n"}},
        {"0.05", "12", {"Total Testing Time: Unknown"}, {}},
        {"10", "0", {"Total Testing Time: Unknown"}, {}},
        {"1e30", "99999999999999", {"Total Testing Time:\r\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minutes) + " x " + c.count);
        set_text(17446, c.minutes);
        set_text(17449, c.count);
        command(17449, EN_CHANGE);
        const std::string shown = text_of(17453);
        for (const char* part : c.present) EXPECT_NE(shown.find(part), std::string::npos) << shown;
        for (const char* part : c.absent) EXPECT_EQ(shown.find(part), std::string::npos) << shown;
    }
}

// Measure Im checks the page's settings first; only then does the Im window take the wizard's place.
TEST_F(SetupPageProc, MeasureImChecksTheSettingsThenOpensTheImWindow) {
    HWND wizard = test_windows::make_top(200, 100);
    HWND imped = test_windows::make_top(200, 100);
    ShowWindow(wizard, SW_SHOW);
    // The page reaches both windows through globals, so they are replaced by plain test windows
    // and kept here to be put back at the end.
    const HWND saved_wizard = g_wizard_window, saved_imped = ui_imped_window();
    g_wizard_window = wizard;
    g_imped_window = imped;

    valid_harmonics_page();
    // 10 lies below the lowest accepted Rsce of 33, so the check must stop before either window
    // changes.
    set_text(17486, "10");
    command(17499);
    expect_boxes(boxes_, {kSetupFailed});
    EXPECT_TRUE(IsWindowVisible(wizard));
    EXPECT_FALSE(IsWindowVisible(imped));

    set_text(17486, "33");
    boxes_.clear();
    command(17499);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(IsWindowVisible(wizard));
    EXPECT_TRUE(IsWindowVisible(imped));

    // The globals are restored before the test windows are destroyed, so they do not point at dead
    // windows.
    g_wizard_window = saved_wizard;
    g_imped_window = saved_imped;
    DestroyWindow(wizard);
    DestroyWindow(imped);
}

TEST_F(SetupPageProc, OnlyTheFirstLinkOfTheLinkControlIsOpened) {
    // A stand-in opener on the path logs every address it is handed.
    const std::string log = dir_ + "/opened";
    const std::string opener = dir_ + "/xdg-open";
    {
        // The inner block closes the script and makes it executable before anything can start it.
        FILE* script = std::fopen(opener.c_str(), "w");
        ASSERT_NE(script, nullptr);
        // The doubled percent sign leaves a plain %s for the shell's printf. Each call appends a
        // line, so a link opened by mistake would show up in the log too.
        std::fprintf(script, "#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n", log.c_str());
        std::fclose(script);
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The directory goes first in the search path, so this script is found before an installed
    // opener of the same name.
    setenv("PATH", (dir_ + ":" + saved_path).c_str(), 1);

    auto notify = [this](int from, int link, int code, const char16_t* url) {
        // The zeroed structure also ends the address: copy() takes only the characters, without a
        // terminator.
        NMLINK notice{};
        notice.hdr.hwndFrom = control(from);
        notice.hdr.idFrom = static_cast<UINT_PTR>(from);
        notice.hdr.code = static_cast<UINT>(code);
        notice.item.iLink = link;
        std::char_traits<char16_t>::copy(notice.item.szUrl, url, std::char_traits<char16_t>::length(url));
        setup_page_proc(page_, WM_NOTIFY, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&notice));
    };
    // Each of the first three notices breaks one condition: the second link, a code that is not an
    // activation, another control. The last meets them all and shows that Return opens the link as
    // well.
    notify(17417, 1, NM_CLICK, u"https://example.com/second");
    notify(17417, 0, NM_KILLFOCUS, u"https://example.com/focus");
    notify(17400, 0, NM_CLICK, u"https://example.com/other");
    notify(17417, 0, NM_RETURN, u"https://example.com/contact-\u00e9");

    auto logged = [&log] {
        std::string text;
        if (FILE* in = std::fopen(log.c_str(), "r")) {
            char buffer[512] = {};
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, in));
            std::fclose(in);
        }
        return text;
    };
    // Openers are started on this thread: once it has no child left, every opener has logged.
    const auto openers_running = [] {
        std::ifstream children("/proc/self/task/" + std::to_string(gettid()) + "/children");
        std::string pids;
        std::getline(children, pids);
        return !pids.empty();
    };
    // Polls every 10 ms for at most about 20 seconds, so a stuck opener fails the test and does
    // not hang it.
    for (int waited = 0; waited < 20000 && openers_running(); waited += 10) Sleep(10);
    EXPECT_FALSE(openers_running());
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(logged(), "https://example.com/contact-\xc3\xa9\n");
}

TEST_F(SetupPageProc, MultipartHarmonicsKindAsksForThePartNamesAndCancelGivesUpTheKind) {
    setup_page_enter();  // the first entry gives the record its defaults
    tick(17407);
    tick(17420);
    command(17420);  // later entries tick the box from the record
    fill_list(17410, {"0", "1", "2"}, 0);
    std::string caption;
    {
        NextDialog cancel(page_, [&caption](HWND dialog) {
            caption = window_text(dialog);
            // Posted and not sent, so the dialog's loop handles the command once this action has
            // returned.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        command(17411);
        EXPECT_TRUE(cancel.seen());
    }
    EXPECT_EQ(caption, "Multi-part Settings");
    // After Cancel the step flags are 0, while the kind variable still holds what the first button
    // chose.
    EXPECT_EQ(g_test_kind, KIND_HARM_2018_A1);
    EXPECT_EQ(g_step_flags, 0);

    {
        NextDialog accept(page_, [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
        // The third button this time; with OK the same path goes on to the first harmonics page.
        command(17413);
        EXPECT_TRUE(accept.seen());
    }
    EXPECT_EQ(g_test_kind, KIND_HARM_2018);
    EXPECT_EQ(g_step_flags, STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE1);
    EXPECT_EQ(g_multi_part_settings.multi_part, 1);

    // Flicker kinds have no parts.
    SendMessageA(control(17410), CB_SETCURSEL, 2, 0);
    {
        // The action is there only so that an unexpected dialog would be closed and the test would
        // not hang.
        NextDialog none(page_, [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
        command(17411);
        EXPECT_FALSE(none.seen());
    }
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013_A2);
}

TEST_F(SetupPageProc, PhaseButtonsEditTheirOwnPhasesShunt) {
    g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE1 | STEP_THREE_PHASE;
    std::string caption;
    {
        NextDialog enter(page_, [&caption](HWND dialog) {
            caption = window_text(dialog);
            // Control 1390 takes the scale and 1391 the shunt value, as the two arrays show
            // afterwards.
            SetWindowTextA(GetDlgItem(dialog, 1390), "3.5");
            SetWindowTextA(GetDlgItem(dialog, 1391), "0.25");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(17520);
        EXPECT_TRUE(enter.seen());
    }
    EXPECT_EQ(caption, "Shunt Phase 2");
    EXPECT_EQ(g_shunt_scales[1], 3.5);
    EXPECT_EQ(g_shunt_values[1], 0.25);
    // One neighbour on each side is checked: phase 2 writes index 1 only, unlike the single-phase
    // boxes, which fill all three.
    EXPECT_EQ(g_shunt_scales[0], 1.0);
    EXPECT_EQ(g_shunt_values[2], 1.0);
}

} // namespace
