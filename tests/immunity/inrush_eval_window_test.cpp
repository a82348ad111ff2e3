// The inrush evaluation window: readings and the verdict they give, the duration check, entry
// with and without a stored result, runs against a scripted analyser (the reader's failure
// rule, the confirmed set-up commands, Cancel in the data wait) and the close that gives the
// analyser its range back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "immunity/inrush_eval_window.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "testrun/filter_wait_marks.h"
#include "testrun/processing_filters.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/typing.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// These tests drive the inrush evaluation window through its messages and globals and read the
// outcome from control texts, colours, message boxes, the log and the commands a scripted peer
// received. Some tests fake a run: pretend_running sets the state and the running flag, and
// send_reading then delivers records as a run's thread would. Others start a real run against
// analyser() and pump messages until its thread has ended. The window keeps its state in globals,
// so SetUp and TearDown put them back and tests that loop over cases call inrush_eval_reset or
// build a new peer for each one.
DWORD WINAPI nothing(LPVOID) { return 0; }

// The window takes the inrush current from dmax and the ripple from dc, so those two carry the
// values under test; frequency and vrms are only plausible filling.
FlickerResultRecord reading(double current, double ripple) {
    FlickerResultRecord r;
    r.frequency = 50.0;
    r.vrms = 230.0;
    r.dmax = current;
    r.dc = ripple;
    return r;
}

// Ten values as the analyser sends them; value 9 the inrush current, value 10 the ripple.
std::string reply(double current, double ripple, int count = 10) {
    // Indexes 8 and 9 are values 9 and 10 of the reply. A count of 9 therefore ends after the
    // current and leaves the ripple out, which is how a partial read is made; count must not
    // exceed the 12 values here. The closing newline lets the replies of several phases be joined
    // and still be told apart.
    const double values[12] = {50.0, 230.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.01, current, ripple, 1.0, 2.0};
    std::string text;
    for (int i = 0; i < count; ++i) {
        char field[32];
        std::snprintf(field, sizeof field, "%s%.6f", i ? "," : "", values[i]);
        text += field;
    }
    return text + "\n";
}

// Gives each test a window with no result, no links and default settings, plus helpers to press,
// read and wait. Tests that use received, count_of or arrived must call analyser() first, because
// peer_ is null until then.
class InrushEval : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_test_kind = KIND_FLICKER_2013;
        g_source_settings = SourceSettings{};
        g_flicker_settings = FlickerSettings{};
        g_filter_skipped = false;
        // The duration test relies on this 2: it checks that a refused entry leaves the value
        // unchanged.
        g_inrush_eval_minutes = 2;
        // The duration as the window is made with it, whatever a test before typed there.
        SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_DURATION), "2");
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        saved_lan_timeout_ = g_lan_timeout_ms;
        log_path_ = wizard_test::program_start().home + "/eval_COMMS.log";
        // The log of an earlier test is removed before the path is set, so log_text() returns only
        // what this test caused.
        std::remove(log_path_.c_str());
        comms_log_set_path(log_path_.c_str());
        inrush_eval_reset();
    }
    void TearDown() override {
        // While a run is under way the Start button acts as Cancel. The run is cancelled and its
        // thread waited for before the link record is cleared, so the thread does not find the
        // record emptied under it.
        if (g_inrush_eval_run.running) press(ID_INRUSH_EVAL_START);
        wait_for_thread();
        g_analyser_link = ConnectionRecord{};
        ShowWindow(ui_inrush_eval_window(), SW_HIDE);
        inrush_eval_reset();
        // The duration test expects a null handle when no run was started, so none may be left
        // from the test before.
        g_inrush_eval_run.thread = nullptr;
        g_source_settings = SourceSettings{};
        ShowWindow(ui_inrush_window(), SW_HIDE);
        g_lan_timeout_ms = saved_lan_timeout_;
        WizardFixture::TearDown();
    }

    // The scripted analyser on the analyser link; `answer` gets every command.
    void analyser(test_peer::Responder answer) {
        // Each call makes a new peer, so in a loop the command counts start from zero for each
        // case. The record says connected but not open: the window has to open the link itself,
        // which is why the first command received is the DC4 byte.
        peer_ = test_peer::make_tcp_peer();
        peer_->respond_with(std::move(answer));
        g_analyser_link.interface = LINK_LAN;
        g_analyser_link.model = MODEL_LMQ55;
        std::strncpy(g_analyser_link.ip_address, peer_->address().c_str(), sizeof g_analyser_link.ip_address - 1);
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,2_170");
        g_analyser_link.connected = 1;
    }

    // SendMessage returns after the window has handled the press, so a test can check the effect
    // on the next line. The zero high word of the parameter is the code of a button click.
    static LRESULT press(int id) { return SendMessageA(ui_inrush_eval_window(), WM_COMMAND, id, 0); }
    // A reading travels as a command whose lParam points to a record, or to a table of record
    // pointers for several phases. The call is synchronous, so records on the test's stack live
    // long enough.
    static LRESULT send_reading(int id, LPARAM lparam) {
        return SendMessageA(ui_inrush_eval_window(), WM_COMMAND, static_cast<WPARAM>(id), lparam);
    }
    static std::string text(int id) {
        char out[256] = {};
        GetWindowTextA(ui_find_control(id), out, sizeof out);
        return out;
    }
    static bool visible(int id) { return IsWindowVisible(ui_find_control(id)) != FALSE; }
    // Asks the window for the colour as the control would when it paints: the handler sets the
    // text colour on the device context, and it is read back from there. Nothing has to be drawn
    // or visible for this.
    static COLORREF text_colour(int id) {
        HDC dc = GetDC(ui_inrush_eval_window());
        SendMessageA(ui_inrush_eval_window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(ui_find_control(id)));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(ui_inrush_eval_window(), dc);
        return colour;
    }

    // A run the window believes under way, whose thread has already ended.
    static void pretend_running() {
        g_inrush_eval_state = INRUSH_EVAL_RUNNING;
        g_inrush_eval_run.running = 1;
        // A real handle is needed because wait_for_thread waits on it; the thread returns at once,
        // so the wait in TearDown ends without delay.
        g_inrush_eval_run.thread = CreateThread(nullptr, 0, nothing, nullptr, 0, nullptr);
    }

    // Waits at most 3000 rounds of 5 ms, about 15 seconds. Posted messages are delivered in each
    // round because the window handles the run's messages on this thread, and once more at the end
    // for those posted just before the thread finished. With no thread the loop is skipped. A
    // time-out is not reported here, so run_to_end checks the handle again.
    static void wait_for_thread() {
        for (int i = 0; i < 3000 && g_inrush_eval_run.thread &&
                        WaitForSingleObject(g_inrush_eval_run.thread, 0) != WAIT_OBJECT_0;
             ++i) {
            deliver_posted();
            Sleep(5);
        }
        deliver_posted();
    }

    // Starts a run with the duration typed and waits until its thread has ended.
    void run_to_end(const char* minutes = "2") {
        // Opening comes first, then the duration is typed and Start pressed. The state check
        // catches a refused duration or a failed start before the wait, which would otherwise
        // return at once for want of a thread.
        inrush_eval_open();
        SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_DURATION), minutes);
        press(ID_INRUSH_EVAL_START);
        ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_RUNNING);
        wait_for_thread();
        ASSERT_EQ(WaitForSingleObject(g_inrush_eval_run.thread, 0), WAIT_OBJECT_0);
    }

    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (const std::string& c : peer_->commands()) out.push_back(c);
        return out;
    }
    // Waits until the analyser has received n commands that begin with prefix, then checks it
    // received no more.
    void arrived(const std::string& prefix, int n) const {
        // The thread may have ended while its last commands are still on their way through the
        // socket, so the count is waited for before it is compared. The predicate ignores the list
        // it is handed and counts through count_of.
        peer_->wait_for([&](const std::vector<std::string>&) { return count_of(prefix) >= n; });
        EXPECT_EQ(count_of(prefix), n) << prefix;
    }
    // Only a match at position 0 counts, and each comparison adds 0 or 1. A joined command such as
    // "START;START;" is one entry, and the prefix "RANGE" takes in every range command whatever
    // its arguments.
    int count_of(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : peer_->commands()) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    std::string log_text() const {
        std::ifstream in(log_path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<test_peer::Peer> peer_;
    std::string log_path_;
    std::uint32_t saved_lan_timeout_ = 0;
};

// The running flag tells a passing reading from the last one: the same table is sent with it set,
// then cleared, and only the second fills the final fields.
TEST_F(InrushEval, ATwoPhaseRunShowsEachPhaseThenTheLargestAsItsResult) {
    g_test_kind = KIND_FLICKER_2PH_98;
    inrush_eval_open();
    pretend_running();
    FlickerResultRecord phases[2] = {reading(3.2, 0.4), reading(5.1, 0.3)};
    const FlickerResultRecord* table[3] = {&phases[0], &phases[1], nullptr};
    send_reading(INRUSH_EVAL_TWO_PHASES, reinterpret_cast<LPARAM>(table));
    EXPECT_EQ(text(ID_INRUSH_EVAL_CURRENT), "3.200 A\t5.100 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_RIPPLE), "0.400 A\t0.300 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), "");

    // The analyser's last reading: the largest of the phases becomes the result.
    g_inrush_eval_run.running = 0;
    send_reading(INRUSH_EVAL_TWO_PHASES, reinterpret_cast<LPARAM>(table));
    // The largest is taken for each quantity by itself, not from one phase: 5.1 A comes from the
    // second phase and 0.4 A from the first.
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), "5.100 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_RIPPLE), "0.400 A");
    // The end message turns the shown texts into the stored result, the verdict and the finished
    // state; until then the window still counts as running.
    send_reading(INRUSH_EVAL_ENDED, 0);
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_DOUBLE_EQ(g_inrush_eval_current, 5.1);
    EXPECT_DOUBLE_EQ(g_inrush_eval_ripple, 0.4);
    EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "Exempt");
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Clear");
    EXPECT_FALSE(visible(ID_INRUSH_EVAL_CURRENT));
    EXPECT_TRUE(visible(ID_INRUSH_EVAL_FINAL_CURRENT));
    EXPECT_TRUE(visible(ID_INRUSH_EVAL_RESULT));

    // A set with a phase missing shows nothing.
    g_inrush_eval_state = INRUSH_EVAL_RUNNING;
    g_inrush_eval_run.running = 1;
    const FlickerResultRecord* gap[3] = {&phases[0], nullptr, nullptr};
    // Emptied first, so that an empty field afterwards proves the incomplete set was ignored and
    // is not a leftover of the readings above.
    SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_CURRENT), "");
    send_reading(INRUSH_EVAL_TWO_PHASES, reinterpret_cast<LPARAM>(gap));
    EXPECT_EQ(text(ID_INRUSH_EVAL_CURRENT), "");
}

TEST_F(InrushEval, TheVerdictAndTheStoredResultAreThoseOfTheTextsAsShown) {
    struct Case {
        double current, ripple;
        const char* verdict;
        double stored_current;
        COLORREF current_colour, ripple_colour, verdict_colour;
    };
    constexpr COLORREF green = RGB(30, 200, 30), red = RGB(200, 30, 30), orange = RGB(255, 128, 0);
    const Case cases[] = {
        {20.0, 1.499, "Exempt", 20.0, green, green, green},
        {20.0004, 1.499, "Exempt", 20.0, green, green, green},  // shown as 20.000 A
        {20.001, 1.499, "Not Exempt", 20.001, red, green, orange},
        {3.0, 1.5, "Not Exempt", 3.0, green, red, orange},  // the ripple limit is not exempt, as in the reports
        {3.0, 1.501, "Not Exempt", 3.0, green, red, orange},
        {0.0, 0.0, "Exempt", 0.0, green, green, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Without the reset, opening would show the stored result of the case before as finished.
        inrush_eval_reset();
        inrush_eval_open();
        pretend_running();
        // Cleared before anything is sent, so the single reading of this case is at once the last
        // one.
        g_inrush_eval_run.running = 0;
        const FlickerResultRecord last = reading(c.current, c.ripple);
        send_reading(INRUSH_EVAL_ONE_PHASE, reinterpret_cast<LPARAM>(&last));
        send_reading(INRUSH_EVAL_ENDED, 0);
        EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), c.verdict);
        EXPECT_DOUBLE_EQ(g_inrush_eval_current, c.stored_current);
        EXPECT_EQ(text_colour(ID_INRUSH_EVAL_FINAL_CURRENT), c.current_colour);
        EXPECT_EQ(text_colour(ID_INRUSH_EVAL_FINAL_RIPPLE), c.ripple_colour);
        EXPECT_EQ(text_colour(ID_INRUSH_EVAL_RESULT), c.verdict_colour);
    }
}

// A result is as valid as the flicker test it is kept with: once that test holds data measured
// with the filter wait skipped, the result is worded and coloured as its workbook marks it. A
// simulation's skipped wait is no mark of it.
TEST_F(InrushEval, AResultKeptWithAnInvalidFlickerTestIsMarkedInvalid) {
    constexpr COLORREF purple = RGB(112, 48, 160);
    const struct {
        double current;
        const char* plain;
        COLORREF plain_colour;
        const char* marked;
    } cases[] = {
        {5.0, "Exempt", RGB(30, 200, 30), "INVALID - Exempt"},
        {25.0, "Not Exempt", RGB(255, 128, 0), "INVALID - Not Exempt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        // Set with no measured flicker data behind it, as a simulation leaves it. The first
        // verdict below must therefore stay plain.
        g_filter_skipped = true;
        inrush_eval_reset();
        inrush_eval_open();
        pretend_running();
        g_inrush_eval_run.running = 0;
        const FlickerResultRecord last = reading(c.current, 0.5);
        send_reading(INRUSH_EVAL_ONE_PHASE, reinterpret_cast<LPARAM>(&last));
        send_reading(INRUSH_EVAL_ENDED, 0);
        EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), c.plain);
        EXPECT_EQ(text_colour(ID_INRUSH_EVAL_RESULT), c.plain_colour);

        // An inrush switching measured with its wait skipped; the result shown again at entry.
        flicker_filter_wait_ended(FILTERS_SKIPPED);
        // The order matters: the wait is recorded as skipped first, then the inrush data is taken
        // under it, and this pairing marks the test invalid. The window words the verdict anew at
        // entry, so it has to be opened again to show the mark.
        filter_wait_data_taken(FILTER_DATA_INRUSH);
        inrush_eval_open();
        EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), c.marked);
        EXPECT_EQ(text_colour(ID_INRUSH_EVAL_RESULT), purple);
        // Undoes the mark, so that the next case begins with a plain verdict and later tests do
        // not inherit it.
        filter_wait_data_dropped(FILTER_DATA_INRUSH);
        flicker_filter_wait_ended(FILTERS_PASSED);
        g_flicker_filter_done = false;
    }
}

// A reading counts only in the running state. Cancel goes to idle at once, but the thread may
// still be finishing, so the button stays disabled until the end message and no second run can
// start beside the first. That message then clears the reading and stores no result.
TEST_F(InrushEval, ReadingsAreIgnoredBeforeAnyRunAndACancelledRunEndsIdle) {
    inrush_eval_open();
    const FlickerResultRecord r = reading(7.0, 0.2);
    send_reading(INRUSH_EVAL_ONE_PHASE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(text(ID_INRUSH_EVAL_CURRENT), "");

    pretend_running();
    send_reading(INRUSH_EVAL_ONE_PHASE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(text(ID_INRUSH_EVAL_CURRENT), "7.000 A");
    press(ID_INRUSH_EVAL_START);  // Cancel
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Start");
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(ID_INRUSH_EVAL_START)));
    send_reading(INRUSH_EVAL_ENDED, 0);
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_EVAL_START)));
    EXPECT_EQ(text(ID_INRUSH_EVAL_CURRENT), "");
    EXPECT_DOUBLE_EQ(g_inrush_eval_current, 0.0);
}

// The analyser and the test file take whole minutes: a fraction, typed key by key, is refused
// with the message that says so, never cut to the minute before it.
TEST_F(InrushEval, ADurationOutsideOneToTenMinutesIsRefusedAndNotKept) {
    inrush_eval_open();
    HWND duration = ui_find_control(ID_INRUSH_EVAL_DURATION);
    // The list covers both sides of the range, text, nothing at all, a sign, a number with letters
    // after it and fractions. "2x" and "2.5" would pass as 2 if reading stopped at the first
    // character that does not fit.
    for (const char* typed : {"0", "11", "abc", "", "-3", "5min", "2x", "nan", "2.5", "1.9", "10.5"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        SetWindowTextA(duration, "");
        SetFocus(duration);
        typing::type_letters(duration, typed);
        // Proves that the edit took every key, so the refusal is about the text as typed and not
        // about one the edit had filtered.
        ASSERT_EQ(text(ID_INRUSH_EVAL_DURATION), typed);
        press(ID_INRUSH_EVAL_START);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Test duration must be a whole number of minutes between 1 and 10");
        EXPECT_EQ(boxes[0].caption, "Invalid Time");
        EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
        EXPECT_EQ(g_inrush_eval_minutes, 2);
        // No thread handle means the check comes before anything is started.
        EXPECT_EQ(g_inrush_eval_run.thread, nullptr);
    }
}

TEST_F(InrushEval, EntryShowsAStoredResultWithoutTheReminderAndAfterClearGivesIt) {
    g_source_settings.using_source = 1;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    g_source_link.connected = 1;
    g_source_link.model = MODEL_TQA_THREE_PHASE;
    g_analyser_link.connected = 1;
    // A stored current and ripple are enough for entry to treat the evaluation as finished: 12.5
    // and 0.625 appear with three decimals, and the verdict is worked out again from them. The
    // reminder is given only when there is no result yet, as the second opening shows after Clear.
    g_inrush_eval_current = 12.5;
    g_inrush_eval_ripple = 0.625;
    inrush_eval_open();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Clear");
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), "12.500 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_RIPPLE), "0.625 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "Exempt");
    EXPECT_EQ(text(ID_INRUSH_EVAL_OUTPUT_SETTINGS), "50.00Hz at 230.00V");
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "Off");
    EXPECT_TRUE(visible(ID_INRUSH_EVAL_FINAL_CURRENT));
    EXPECT_FALSE(visible(ID_INRUSH_EVAL_CURRENT));
    EXPECT_FALSE(visible(ID_INRUSH_EVAL_ELAPSED));

    press(ID_INRUSH_EVAL_START);  // Clear
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
    EXPECT_DOUBLE_EQ(g_inrush_eval_current, 0.0);
    EXPECT_FALSE(visible(ID_INRUSH_EVAL_FINAL_CURRENT));
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Start");
    inrush_eval_open();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please ensure that your Impedance Network is set to HARMONICS for this test");
    EXPECT_EQ(boxes[0].caption, "Impedance Network Settings");
    g_analyser_link.connected = 0;
    // This fixture's own TearDown resets the analyser link but not the source link, so the test
    // drops it here.
    g_source_link.connected = 0;
}

TEST_F(InrushEval, WithoutTheSourceTheSourceFieldsReadNotApplicable) {
    g_analyser_link.connected = 1;
    // The line end belongs to the reply as received and must not reach the caption. There the
    // first field of the reply gives way to the name of the interface, here USB.
    std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,2_170\r\n");
    g_analyser_link.interface = LINK_USB;
    inrush_eval_open();
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "N/A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_OUTPUT_SETTINGS), "N/A");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_EVAL_START)));
    char caption[256] = {};
    GetWindowTextA(ui_inrush_eval_window(), caption, sizeof caption);
    EXPECT_EQ(std::string(caption), std::string(app_title()) + "     USB,LMQ5531,A1234,2_170");
    // Entry decides anew whether Start is available, so the window is opened again after the link
    // is gone.
    g_analyser_link.connected = 0;
    inrush_eval_open();
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(ID_INRUSH_EVAL_START)));
}

// A scripted analyser for whole runs: "dav?" gives data at once, then `polls` plain answers
// before the end of the measurement; every query line gets `answer(p)` per phase p.
struct Script {
    std::mutex lock;
    int runs_polled = 0;
    int polls = 3;
    bool started = false;
    // How many "*opc?" queries are answered with 0, that is, not confirmed, before the answers
    // turn to 1.
    int opc_refusals = 0;
    std::function<std::string(int poll, int phase)> answer;

    // Commands are matched by their beginning, so joined lines go by their first part. Anything
    // not matched gets an empty string, meaning no reply. The lock is held while answer runs, so
    // answer must not call back into the script.
    std::string operator()(const std::string& command) {
        const std::lock_guard<std::mutex> hold(lock);
        if (command.rfind("*opc?", 0) == 0) {
            if (opc_refusals > 0) {
                --opc_refusals;
                return "0\n";
            }
            return "1\n";
        }
        if (command.rfind("START", 0) == 0) started = true;
        if (command.rfind("dav?", 0) == 0) {
            if (!started) return "1\n";
            // Counting starts after START. With polls at 3, queries one to three get "0" and the
            // fourth gets "64", so a run takes polls + 1 readings, the last of them at the end.
            return ++runs_polled > polls ? "64\n" : "0\n";
        }
        if (command.rfind("FLICKER,PHASE1,PST?", 0) == 0) {
            std::string out;
            // One query line asks for several phases, joined by semicolons: two semicolons mean
            // three phases. The replies are joined in phase order, each bringing its own newline,
            // and an empty answer leaves that phase out.
            const int phases = 1 + static_cast<int>(std::count(command.begin(), command.end(), ';'));
            for (int p = 0; p < phases; ++p) out += answer(runs_polled, p);
            return out;
        }
        return std::string();
    }
};

TEST_F(InrushEval, AThreePhaseRunReadsEveryPhaseUntilTheAnalyserEndsIt) {
    g_test_kind = 13;
    // The mutex makes Script impossible to copy, so the lambda holds a shared pointer, and every
    // call works on the same counters.
    auto script = std::make_shared<Script>();
    // The values grow with each poll so that the result shows which reading was used. At the
    // fourth poll the phases give 8, 9 and 10 A with ripples of 0.1, 0.2 and 0.3 A, hence 10.000 A
    // and 0.300 A below.
    script->answer = [](int poll, int phase) { return reply(2.0 * poll + phase, 0.1 * (phase + 1)); };
    analyser([script](const std::string& c) { return (*script)(c); });
    g_analyser_link.option_word = 3;
    g_flicker_settings.LowCurrent = 2;
    run_to_end("10");
    EXPECT_EQ(g_inrush_eval_minutes, 10);
    EXPECT_EQ(g_flicker_settings.LowCurrent, 1);  // brought in line with the high-current analyser
    const std::vector<std::string> all = received();
    // Entry 0 is the opening byte; entries 1 to 6 are three set-up commands, each followed by its
    // confirmation query. The typed 10 minutes appear in the second command.
    const std::vector<std::string> setup(all.begin() + 1, all.begin() + 7);  // after the DC4 of the open
    EXPECT_EQ(setup, (std::vector<std::string>{"RANGE,CH2,UPAUTO,1", "*opc?", "config,126,10;", "*opc?",
                                               "config,127,1;", "*opc?"}));
    EXPECT_EQ(count_of("START;START;"), 2);
    EXPECT_EQ(count_of("FLICKER,PHASE1,PST?;FLICKER,PHASE2,PST?;FLICKER,PHASE3,PST?"), 4);
    EXPECT_EQ(count_of("NEWLOC"), 4);
    arrived("HOLD,OFF", 1);
    arrived("STOP;STOP;", 1);
    // The fourth poll saw the end: its reading is the result, the largest of the three phases.
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), "10.000 A");
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_RIPPLE), "0.300 A");
    EXPECT_DOUBLE_EQ(g_inrush_eval_current, 10.0);
    EXPECT_NE(g_test_date.tm_mday, 0);
    // The run is over in well under ten seconds, and the last digit is left open because the exact
    // second depends on the machine.
    EXPECT_TRUE(text(ID_INRUSH_EVAL_ELAPSED).rfind("00:00:0", 0) == 0) << text(ID_INRUSH_EVAL_ELAPSED);
}

// One failed read is passed over and the next one in a row ends the run, each with its own log
// line. The last good reading then becomes the result. In the first case poll 1 gives 4, 5 and 6
// A, polls 2 and 3 are short in one phase, and 6.000 A stands.
TEST_F(InrushEval, TwoFailedReadsInARowEndTheRunWithTheLastReadingShown) {
    struct Case {
        int kind;
        std::function<std::string(int, int)> answer;
        const char* first, *second;
        const char* result;  // empty: no reading at all
    };
    const Case cases[] = {
        // Three phases, phase 2 short from the second poll on.
        {13, [](int poll, int phase) { return reply(4.0 + phase, 0.2, poll >= 2 && phase == 1 ? 9 : 10); },
         "Flicker partial read failure", "PartialRead - Flicker", "6.000 A"},
        // Two phases, the second reply missing from the second poll on: a time-out.
        {98, [](int poll, int phase) { return poll >= 2 && phase == 1 ? std::string() : reply(3.0, 0.2); },
         "Flicker read failure", "TimeOut - Flicker", "3.000 A"},
        // A kind in no phase list sends no query at all.
        {0, [](int, int) { return reply(1.0, 0.1); }, "Flicker read failure", "TimeOut - Flicker", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::remove(log_path_.c_str());
        // Logging is switched by a toggle, so its state is asked first; a blind toggle could turn
        // it off.
        if (!comms_log_is_enabled()) comms_log_toggle();
        boxes.clear();
        g_test_kind = c.kind;
        auto script = std::make_shared<Script>();
        // Far more polls than the run needs, so that the end comes from the failure rule and not
        // from the analyser.
        script->polls = 50;
        script->answer = c.answer;
        analyser([script](const std::string& cmd) { return (*script)(cmd); });
        run_to_end();
        const std::string log = log_text();
        const auto first = log.find(c.first);
        // Each search starts where the previous text was found, so the order of the three lines is
        // checked too. If one is missing the search falls back to the start, and the expectation
        // below reports it.
        const auto second = log.find(c.second, first == std::string::npos ? 0 : first);
        const auto forced = log.find("~~~FORCED TEST ENDED~~~", second == std::string::npos ? 0 : second);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_NE(second, std::string::npos);
        EXPECT_NE(forced, std::string::npos);
        arrived("HOLD,OFF", 1);
        if (c.kind == 0) {
            EXPECT_EQ(count_of("FLICKER"), 0);
        }
        if (*c.result) {
            EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
            EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), c.result);
        } else {
            // Nothing to judge: back to idle with no result, and the engineer is told.
            EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
            EXPECT_DOUBLE_EQ(g_inrush_eval_current, 0.0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Inrush Evaluation");
        }
        // Drops the result of this case; otherwise the next run_to_end would open on a finished
        // evaluation, where Start means Clear.
        inrush_eval_reset();
        if (comms_log_is_enabled()) comms_log_toggle();
    }
}

// The four refusals use up all tries of the first command, which is then given up without ending
// the run. The next command is confirmed on its first try and so arrives once.
TEST_F(InrushEval, AnUnconfirmedCommandIsTriedFourTimesAndTheRunGoesOn) {
    auto script = std::make_shared<Script>();
    script->opc_refusals = 4;
    script->polls = 1;
    script->answer = [](int, int) { return reply(2.5, 0.5); };
    analyser([script](const std::string& c) { return (*script)(c); });
    run_to_end();
    EXPECT_EQ(count_of("RANGE,CH2,UPAUTO,1"), 4);
    EXPECT_EQ(count_of("config,126,2;"), 1);
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_EQ(text(ID_INRUSH_EVAL_FINAL_CURRENT), "2.500 A");
}

TEST_F(InrushEval, CancelInTheDataWaitStillStartsAndStopsTheAnalyserAndEndsIdle) {
    // Atomic because the responder counts while this test's loop reads.
    std::atomic<int> polls{0};
    analyser([&polls](const std::string& c) {
        if (c.rfind("*opc?", 0) == 0) return std::string("1\n");
        if (c.rfind("dav?", 0) == 0) {
            ++polls;
            return std::string("0\n");
        }
        return std::string();
    });
    inrush_eval_open();
    press(ID_INRUSH_EVAL_START);
    // Waits up to about ten seconds for two polls that both said no data, so the cancel is sure to
    // fall inside the data wait.
    for (int i = 0; i < 2000 && polls < 2; ++i) {
        deliver_posted();
        Sleep(5);
    }
    ASSERT_GE(polls, 2);
    // Closing is refused while the run measures.
    SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(ui_inrush_eval_window()));
    press(ID_INRUSH_EVAL_START);  // Cancel
    wait_for_thread();
    // The start and stop commands are sent even though the run was cancelled; no NEWLOC follows,
    // because no reading was ever due.
    arrived("START;START;", 2);
    arrived("HOLD,OFF", 1);
    arrived("STOP;STOP;", 1);
    EXPECT_EQ(count_of("NEWLOC"), 0);
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_EVAL_START)));
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Start");
}

TEST_F(InrushEval, CloseGivesTheAnalyserTheFlickerRangeOnAnOpenedLink) {
    struct Case {
        int option, current, low_current;
        const char* command;
        int low_current_after;
    };
    // The range number depends on the option word and the test current together: 5 A gives 4, 6 or
    // 5 for options 3, 0 and 4, and with option 0 a current of 12 A gives 9 instead of 6.
    // LowCurrent follows the option word alone, 1 for 3 and 4 and 2 for 0, whatever it held
    // before.
    const Case cases[] = {
        {3, 5, 2, "RANGE,CH2,MANUAL,4", 1},
        {0, 12, 2, "RANGE,CH2,MANUAL,9", 2},
        {0, 5, 1, "RANGE,CH2,MANUAL,6", 2},
        {4, 5, 1, "RANGE,CH2,MANUAL,5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        analyser([](const std::string&) { return std::string(); });
        g_analyser_link.option_word = c.option;
        g_flicker_settings.Current = c.current;
        g_flicker_settings.LowCurrent = c.low_current;
        inrush_eval_open();
        SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindowVisible(ui_inrush_eval_window()));
        arrived("RANGE", 1);
        const std::vector<std::string> all = received();
        // Exactly two entries: the range command on close is sent without a confirmation query,
        // unlike those of a run. The link is closed again afterwards.
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0], "\x14");  // the link is opened, with its resynchronisation
        EXPECT_EQ(all[1], c.command);
        EXPECT_EQ(g_flicker_settings.LowCurrent, c.low_current_after);
        EXPECT_FALSE(g_analyser_link.is_open);
    }
}

// Checks only that both pictures can be made; their content is not compared. No run takes place,
// so the texts and the controls that a run would show are set by hand.
TEST_F(InrushEval, TheWindowRendersItsResult) {
    g_test_kind = 13;
    g_source_settings.using_source = 1;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    g_inrush_eval_current = 23.456;
    g_inrush_eval_ripple = 0.789;
    inrush_eval_open();
    SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_ELAPSED), "00:02:00");
    ShowWindow(ui_find_control(19112), SW_SHOW);
    ShowWindow(ui_find_control(ID_INRUSH_EVAL_ELAPSED), SW_SHOW);
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_result.png"));

    inrush_eval_reset();
    inrush_eval_open();
    pretend_running();
    FlickerResultRecord phases[3] = {reading(12.5, 0.25), reading(13.25, 0.5), reading(11.0, 0.125)};
    const FlickerResultRecord* table[3] = {&phases[0], &phases[1], &phases[2]};
    ShowWindow(ui_find_control(19114), SW_SHOW);
    ShowWindow(ui_find_control(ID_INRUSH_EVAL_CURRENT), SW_SHOW);
    ShowWindow(ui_find_control(19116), SW_SHOW);
    ShowWindow(ui_find_control(ID_INRUSH_EVAL_RIPPLE), SW_SHOW);
    send_reading(INRUSH_EVAL_THREE_PHASES, reinterpret_cast<LPARAM>(table));
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_running.png"));
    // With the flag cleared, TearDown does not press Cancel for a run that never existed.
    g_inrush_eval_run.running = 0;
}

}  // namespace
