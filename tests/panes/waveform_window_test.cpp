// The waveform window's own controls on a block made in the test: the verdict boxes, the
// background, the hint line, Perform Analysis without an analyser, and printing through the
// Print Screen Format dialog to the spreadsheet's Print Screen road.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/window_utils.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_graph.h"
#include "panes/waveform_window.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr COLORREF VERDICT_FRAME = RGB(250, 0, 0);

// A captured phase 1: the voltage crossing just after sample 1, 238 samples a period, and a
// current leading it by `lead` degrees.
void make_capture(double lead) {
    WaveformAnalysisBlock b;
    b.captured = 1;
    b.capture_date = TestDate{0, 5, 19, 14, 11, 126, 1, 347, 0};
    b.voltage_scale[0] = 1000.0 / 32768.0;
    b.current_scale[0] = 10.0 / 32768.0;
    b.voltage(0).range = 7;  // 1 kV on the bench's analyser
    b.current(0).range = 5;  // 10 A
    for (int i = 0; i < SCOPE_SAMPLES; ++i) {
        const double degrees = (i - 1.25) * 360.0 / 238.0;
        b.voltage(0).samples[i] = static_cast<std::int32_t>(std::lround(10600 * std::sin(degrees * PI / 180.0)));
        b.current(0).samples[i] =
            static_cast<std::int32_t>(std::lround(20000 * std::sin((degrees + lead) * PI / 180.0)));
    }
    waveform_analyse(b, KIND_HARM_2014);
    waveform_check(b, KIND_HARM_2014);
    waveform_block_write(b, g_waveform_analysis_block);
}

class WaveformWindow : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_test_kind = KIND_HARM_2014;
        g_analyser_link.model = MODEL_LMQ55;
        saved_block.assign(g_waveform_analysis_block, g_waveform_analysis_block + WAVEFORM_BLOCK_SIZE);
        ShowWindow(ui_waveform_window(), SW_SHOW);
        deliver_posted();
    }
    void TearDown() override {
        SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        set_check(WAVEFORM_DISPLAY_RESULTS, true);
        set_check(WAVEFORM_BLACK, true);
        std::copy(saved_block.begin(), saved_block.end(), g_waveform_analysis_block);
        WizardFixture::TearDown();
    }

    static void set_check(int id, bool on) {
        if (checked(id) != on) SendMessageA(control(id), BM_CLICK, 0, 0);
        deliver_posted();
    }
    static bool checked(int id) { return SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // Named after the test too: ctest runs the tests of this file side by side in one folder.
    static std::string png_path(const std::string& name) {
        const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        return ((dir ? std::filesystem::path(dir) : std::filesystem::current_path()) / (name + "_" + test + ".png"))
            .string();
    }

    // Renders the window and counts the pixels of one colour.
    static int pixels_of(COLORREF colour, const std::string& name) {
        const std::string path = png_path(name);
        EXPECT_TRUE(platform::render_window_png(ui_waveform_window(), path));
        QImage image(QString::fromStdString(path));
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) == GetRValue(colour) && qGreen(p) == GetGValue(colour) && qBlue(p) == GetBValue(colour)) ++count;
            }
        return count;
    }

    static std::string hint_line() {
        char text[256] = {};
        GetWindowTextA(control(WAVEFORM_HINT_LINE), text, sizeof text);
        return text;
    }

    std::vector<unsigned char> saved_block;
};

TEST_F(WaveformWindow, DisplayResultsAndTheBackgroundChangeOnlyWhatTheyName) {
    make_capture(35.0);
    ASSERT_TRUE(waveform_analysis_held());
    const int boxes = pixels_of(VERDICT_FRAME, "waveform_window_pass");
    EXPECT_GT(boxes, 0) << "the PASS box";
    const int black = pixels_of(RGB(0, 0, 0), "waveform_window_pass");

    set_check(WAVEFORM_DISPLAY_RESULTS, false);
    EXPECT_FALSE(g_waveform_show_results);
    EXPECT_EQ(pixels_of(VERDICT_FRAME, "waveform_window_no_results"), 0);

    set_check(WAVEFORM_WHITE, true);
    EXPECT_TRUE(g_waveform_white_background);
    EXPECT_LT(pixels_of(RGB(0, 0, 0), "waveform_window_white"), black / 10);
    set_check(WAVEFORM_BLACK, true);
    EXPECT_FALSE(g_waveform_white_background);
}

TEST_F(WaveformWindow, AFailedCriterionGetsItsOwnRowUnderFail) {
    make_capture(35.0);
    const int pass_box = pixels_of(VERDICT_FRAME, "waveform_window_pass");
    make_capture(0.0);  // in phase: the peak comes at 90 degrees, after 65, in both halves
    WaveformAnalysisBlock b;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, b);
    EXPECT_EQ(b.pass[1][0][0], 0);
    EXPECT_EQ(b.pass[1][0][1], 0);
    EXPECT_EQ(b.pass[0][0][0], 1);
    // "FAIL" and two long rows, each framed.
    EXPECT_GT(pixels_of(VERDICT_FRAME, "waveform_window_fail"), 4 * pass_box);
}

TEST_F(WaveformWindow, TheHintLineNamesTheControlUnderThePointer) {
    ui_show_waveform_hint(WAVEFORM_PERFORM_ANALYSIS);
    EXPECT_EQ(hint_line(), "Stats scanning the waveform");
    ui_show_waveform_hint(0);
    EXPECT_EQ(hint_line(), "");
    g_waveform_last_hint = WAVEFORM_PERFORM_ANALYSIS;
    SendMessageA(ui_waveform_window(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 300));  // over the graph
    EXPECT_EQ(g_waveform_last_hint, 0);
    EXPECT_EQ(hint_line(), "");
}

TEST_F(WaveformWindow, WithoutAnAnalyserOrADemoCaptureNothingCanBeAnalysed) {
    g_analyser_link.connected = 0;
    g_simulation_mode = false;
    ShowWindow(ui_waveform_window(), SW_HIDE);
    ShowWindow(ui_waveform_window(), SW_SHOW);
    EXPECT_FALSE(enabled(WAVEFORM_PERFORM_ANALYSIS));
    EXPECT_FALSE(enabled(18003));
    EXPECT_FALSE(enabled(18006)) << "the window always shows phase 1";
}

// The print thread's dialog runs on this thread; a subclassed helper window, posted to inside
// the dialog's modal loop, answers it.
struct DialogAnswer {
    int button = IDOK;
    bool answered = false;
};
DialogAnswer g_answer;
WNDPROC g_helper_previous = nullptr;
constexpr UINT ANSWER_PRINT_DIALOG = WM_APP + 40;
constexpr int ANSWER_POLLS = 2000;

LRESULT CALLBACK helper_proc(HWND helper, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != ANSWER_PRINT_DIALOG) return CallWindowProcA(g_helper_previous, helper, message, wparam, lparam);
    char title[128] = {};
    HWND active = GetActiveWindow();
    if (active) GetWindowTextA(active, title, sizeof title);
    if (active && active != ui_waveform_window() && active != helper && std::string(title).find("Print") != std::string::npos) {
        PostMessageA(active, WM_COMMAND, static_cast<WPARAM>(g_answer.button), 0);
        g_answer.answered = true;
        return 0;
    }
    if (static_cast<int>(wparam) < ANSWER_POLLS) {
        Sleep(2);
        PostMessageA(helper, ANSWER_PRINT_DIALOG, wparam + 1, 0);
    }
    return 0;
}

class WaveformPrint : public WaveformWindow {
protected:
    // Presses the print button and answers the dialog; true when the thread ended in time.
    bool print_answering(int button) {
        g_answer = DialogAnswer{button, false};
        HWND helper = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, g_hinstance, nullptr);
        g_helper_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(helper, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(helper_proc)));
        PostMessageA(helper, ANSWER_PRINT_DIALOG, 0, 0);
        SendMessageA(ui_waveform_window(), WM_COMMAND, WAVEFORM_PRINT, 0);
        const HANDLE thread = g_waveform_print_thread.load();
        EXPECT_NE(thread, nullptr);
        // A second press while the print is prepared starts nothing.
        SendMessageA(ui_waveform_window(), WM_COMMAND, WAVEFORM_PRINT, 0);
        EXPECT_EQ(g_waveform_print_thread.load(), thread);
        const std::uint64_t end = GetTickCount64() + 20000;
        while (g_waveform_print_thread.load() && GetTickCount64() < end) {
            deliver_posted();
            Sleep(5);
        }
        DestroyWindow(helper);
        return g_waveform_print_thread.load() == nullptr;
    }
};

TEST_F(WaveformPrint, CancellingTheFormatDialogWritesNothing) {
    make_capture(35.0);
    std::filesystem::remove(waveform_print_path());
    ASSERT_TRUE(print_answering(IDCANCEL));
    EXPECT_TRUE(g_answer.answered);
    EXPECT_FALSE(std::filesystem::exists(waveform_print_path()));
    EXPECT_EQ(g_waveform_print_thread.load(), nullptr) << "the print button works again";
}

TEST_F(WaveformPrint, OkWritesTheTurnedGraphForThePrintScreenPage) {
    make_capture(35.0);
    std::filesystem::remove(waveform_print_path());
    ASSERT_TRUE(print_answering(IDOK));
    EXPECT_TRUE(g_answer.answered);
    const std::string path = waveform_print_path();
    EXPECT_EQ(std::filesystem::path(path).filename(), "wfa_print_graph.bmp");
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(temp).parent_path())
        << "the program's private temporary folder";
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), WAVEFORM_PRINT_HEIGHT);
    EXPECT_EQ(image.height(), WAVEFORM_PRINT_WIDTH);
    image.save(QString::fromStdString(png_path("waveform_print")));
}

} // namespace
