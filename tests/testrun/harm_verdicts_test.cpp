// Status words, phase and source verdicts, the stored POHC exception and verdict texts.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "testrun/harm_limits.h"
#include "testrun/harm_verdicts.h"
#include "tests/testrun/harm_series_fixture.h"

namespace {

// The buffer is local, so the result leaves as a std::string, which copies the characters before
// the buffer goes; a plain pointer would dangle. With the default phase of -1 the text has no
// "Phase N: " in front.
std::string text_of(int verdict, const int* source, const std::uint8_t* waveform, int phase = -1, bool short_words = false) {
    char out[HARM_VERDICT_TEXT_SIZE];
    return harm_verdict_text(verdict, source, waveform, out, phase, short_words);
}

TEST(VerdictText, WordsInTheirOrder) {
    const int s01 = 0x01, s03 = 0x03, vcf = -1;
    const std::uint8_t failed = 0, passed = 1;
    struct Case {
        // Bits add up, and each row sets 0x01. 0x04 gives AVG and 0x02 PEAK, so 0x07 reads AVG &
        // PEAK; 0x20 gives THC and 0x40 PWHC, so 0x61 names both. 0x08 and 0x10 are the two
        // exceptions, which leave a PASS and extend its text: 0x19 = 0x01 + 0x08 + 0x10.
        int verdict;
        const int* source;
        const std::uint8_t* waveform;
        bool short_words;
        const char* expected;
    } cases[] = {
        {0x01, nullptr, nullptr, false, "PASS"},
        {0x07, nullptr, nullptr, false, "FAIL - AVG & PEAK"},
        {0x61, nullptr, nullptr, false, "FAIL - THC & PWHC"},
        {0x41, nullptr, nullptr, false, "FAIL - PWHC"},
        {0x19, nullptr, nullptr, false, "PASS - STL EXCEPTION & \nPOHC EXCEPTION"},
        {0x19, nullptr, nullptr, true, "PASS - STL & \nPOHC"},
        {0x11, nullptr, nullptr, false, "PASS - POHC EXCEPTION"},
        {0x09, nullptr, nullptr, true, "PASS - STL"},
        {0x81, &s03, nullptr, false, "FAIL - THD"},
        {0x01, &s03, nullptr, false, "FAIL - SOURCE"},
        {0x01, &vcf, nullptr, false, "FAIL - SOURCE (VCF)"},
        {0x05, &s03, nullptr, false, "FAIL - AVG & SOURCE"},
        {0x01, &s01, &failed, false, "FAIL - WAVEFORM"},
        {0x01, &s01, &passed, false, "PASS"},
        {0x05, nullptr, &failed, false, "FAIL - AVG & WAVEFORM"},
        // A test cut short passes nothing; a fault is named before an early stop.
        {0x201, nullptr, nullptr, false, "INCOMPLETE"},
        {0x219, nullptr, nullptr, false, "INCOMPLETE"},
        {0x207, nullptr, nullptr, false, "FAIL - AVG & PEAK (INCOMPLETE)"},
        {0x101, nullptr, nullptr, false, "INTERRUPTED"},
        {0x301, nullptr, nullptr, false, "INTERRUPTED"},
        {0x305, &s03, nullptr, false, "FAIL - AVG & SOURCE (INTERRUPTED)"},
        // The waveform check: failed, or a Class C - Waveform test without one, which passes nothing.
        {0x401, nullptr, nullptr, false, "FAIL - WAVEFORM"},
        {0x405, nullptr, nullptr, false, "FAIL - AVG & WAVEFORM"},
        {0x801, nullptr, nullptr, false, "WAVEFORM NOT CHECKED"},
        {0x819, nullptr, nullptr, false, "WAVEFORM NOT CHECKED"},
        {0x807, nullptr, nullptr, false, "FAIL - AVG & PEAK (WAVEFORM NOT CHECKED)"},
        {0xA01, nullptr, nullptr, false, "INCOMPLETE (WAVEFORM NOT CHECKED)"},
        {0xA05, nullptr, nullptr, false, "FAIL - AVG (INCOMPLETE, WAVEFORM NOT CHECKED)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(c.verdict, c.source, c.waveform, -1, c.short_words), c.expected) << c.verdict;
    EXPECT_EQ(text_of(0x01, nullptr, nullptr, 2), "Phase 3: PASS");
}

// A report's verdict line names two failures and "MORE", and keeps the mark of a test cut short.
TEST(VerdictText, ReportLinesKeepTheMarkOfATestCutShort) {
    const int s03 = 0x03;
    const std::uint8_t failed = 0;
    struct Case {
        int verdict;
        const int* source;
        // A failed waveform beside a failed source adds nothing: the 0x105 row has both and reads
        // AVG & SOURCE, without MORE.
        const std::uint8_t* waveform;
        std::size_t longest;
        const char* expected;
    } cases[] = {
        {0x07, nullptr, nullptr, 127, "Phase 1: FAIL - AVG & PEAK"},
        {0x07, &s03, nullptr, 127, "Phase 1: FAIL - AVG & PEAK & MORE"},
        {0x207, &s03, nullptr, 127, "Phase 1: FAIL - AVG & PEAK & MORE (INCOMPLETE)"},
        {0x105, &s03, &failed, 127, "Phase 1: FAIL - AVG & SOURCE (INTERRUPTED)"},
        {0x201, nullptr, nullptr, 127, "Phase 1: INCOMPLETE"},
        {0xA07, &s03, nullptr, 127, "Phase 1: FAIL - AVG & PEAK & MORE (INCOMPLETE, WAVEFORM NOT CHECKED)"},
        {0x801, nullptr, nullptr, 127, "Phase 1: WAVEFORM NOT CHECKED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harm_report_verdict_text(c.verdict, c.source, c.waveform, 0, c.longest), c.expected) << c.verdict;
}

// The waveform check judges phase 1 of the test; a Class C - Waveform test without a completed
// check is no pass in any report, and the reports' tone says so.
TEST_F(HarmSeries, TheWaveformCheckJudgesPhaseOneAndAMissingCheckIsNoPass) {
    // The reader below captures nothing, so it can reach this value only because it is static. The
    // loop and the last case each set it before a verdict is read.
    static HarmWaveformCheck held = HarmWaveformCheck::not_run;
    // Setting a reader hands back the one before, which must go back at the end of the test, or
    // later tests would read the value held here.
    const HarmWaveformReader live = harm_set_waveform_reader([](int) { return held; });
    struct Case {
        int cls;
        HarmWaveformCheck check;
        // 0 means that the check leaves the phase's verdict alone. A missing check matters just to
        // the Class C - Waveform row, whereas a failed one marks the plain Class C phase too.
        int phase1_bits;
        const char* report;
        HarmVerdictTone tone;
    } const cases[] = {
        {HARM_CLASS_C_WAVEFORM, HarmWaveformCheck::not_run, HARM_VERDICT_NO_WAVEFORM, "Phase 1: WAVEFORM NOT CHECKED",
         HarmVerdictTone::undecided},
        {HARM_CLASS_C_WAVEFORM, HarmWaveformCheck::passed, 0, "Phase 1: PASS", HarmVerdictTone::pass},
        {HARM_CLASS_C_WAVEFORM, HarmWaveformCheck::failed, HARM_VERDICT_WAVEFORM, "Phase 1: FAIL - WAVEFORM",
         HarmVerdictTone::fail},
        {HARM_CLASS_C, HarmWaveformCheck::not_run, 0, "Phase 1: PASS", HarmVerdictTone::pass},
        {HARM_CLASS_C, HarmWaveformCheck::failed, HARM_VERDICT_WAVEFORM, "Phase 1: FAIL - WAVEFORM", HarmVerdictTone::fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        g_harmonics_settings.Class = c.cls;
        held = c.check;
        EXPECT_EQ(harm_waveform_verdict_bits(0), c.phase1_bits);
        // The reader ignores its argument and would report the same check for phase 2, so the 0
        // has to come from harm_waveform_verdict_bits itself.
        EXPECT_EQ(harm_waveform_verdict_bits(1), 0) << "phase 2 is not checked";
        const HarmReportVerdict v =
            harm_report_phase_verdict(HARM_STATUS_EVALUATED | harm_waveform_verdict_bits(0), nullptr, true, 0, 127);
        EXPECT_EQ(v.text, c.report);
        EXPECT_EQ(v.tone, c.tone);
    }
    // Something failed besides: a failure, whatever is missing.
    held = HarmWaveformCheck::not_run;
    g_harmonics_settings.Class = HARM_CLASS_C_WAVEFORM;
    const HarmReportVerdict v = harm_report_phase_verdict(0x05 | harm_waveform_verdict_bits(0), nullptr, true, 0, 127);
    EXPECT_EQ(v.text, "Phase 1: FAIL - AVG (WAVEFORM NOT CHECKED)");
    EXPECT_EQ(v.tone, HarmVerdictTone::fail);
    harm_set_waveform_reader(live);
}

// Whether a status is a failure depends on g_test_kind as well as on its bits, so one value can
// change its answer further down. 0x03 and 0x05 fail, but 0x02 without 0x01 does not, and the
// exception bit in 0x11 is no failure.
TEST_F(HarmSeries, OrderFailedByKind) {
    EXPECT_FALSE(harm_order_failed(0x02));
    EXPECT_TRUE(harm_order_failed(0x03));
    EXPECT_TRUE(harm_order_failed(0x05));
    EXPECT_FALSE(harm_order_failed(0x11));
    EXPECT_FALSE(harm_order_failed(0x21));
    EXPECT_TRUE(harm_order_failed(0x81));  // a 2018-edition kind
    g_test_kind = KIND_HARM_HC_2011;
    EXPECT_TRUE(harm_order_failed(0x21));
    EXPECT_TRUE(harm_order_failed(0x41));
    EXPECT_FALSE(harm_order_failed(0x81));
    g_test_kind = KIND_HARM_2014;
    EXPECT_FALSE(harm_order_failed(0x81));
    EXPECT_TRUE(harm_flag_over(0x03));
    EXPECT_FALSE(harm_flag_over(0x02));
    // 0x1F = 0x01 + 0x02 + 0x04 + 0x08 + 0x10 holds all the bits below 0x20 and is still valid.
    // 0x20, 0x40 or 0x80 makes a status invalid here, even though harm_order_failed gives 0x21 a
    // meaning under one kind.
    for (int bad : {0x20, 0x40, 0x80, 0x21}) EXPECT_TRUE(harm_status_invalid(bad));
    EXPECT_FALSE(harm_status_invalid(0x1F));
}

TEST_F(HarmSeries, SourceVerdictsByCrestFactorAndClass) {
    auto fill = [](HarmTestRecord& t) {
        for (int i = 1; i < HARM_ORDERS; ++i) t.source_results[0][i][HR_STATUS] = 0x01;
        // One summed window makes the average crest factor 1.45 itself. That value fails the
        // source for Class D but not for Class A, with the same passing order statuses in both
        // cases.
        t.sum[0].values[HV_VOLTAGE_CREST] = 1.45;
        t.sum_count[0] = 1;
    };
    fill(g_harm_live_test);
    g_harmonics_settings.VerifySource = 2;
    g_harmonics_settings.Class = HARM_CLASS_D;
    harm_phase_verdicts_update();
    EXPECT_EQ(g_harm_source_verdicts[0], HARM_SOURCE_FAILED_VCF);
    g_harmonics_settings.Class = HARM_CLASS_A;
    harm_phase_verdicts_update();
    EXPECT_EQ(g_harm_source_verdicts[0], 0x01);

    for (int i = 0; i < HARM_ORDERS; ++i) g_harm_live_test.source_results[0][i][HR_STATUS] = 0x03;
    EXPECT_TRUE(harm_source_failed(g_harm_live_test, 0));
    g_harmonics_settings.VerifySource = 1;
    EXPECT_FALSE(harm_source_failed(g_harm_live_test, 0));
}

TEST_F(HarmSeries, PhaseVerdictAddsThcPwhcAndThd) {
    g_test_kind = KIND_HARM_HC_2011;
    g_harmonics_settings.Class = 1;  // "Table 2"
    g_harmonics_settings.Rsce = 33;
    // Iref 10 A: the THC limit is 2.3 A and the PWHC limit 2.3 A.
    add_window(g_harm_live_test, 10.0, 10.0, {{3, 2.4}});
    // Order 3 alone makes a THC of 2.4 A, over 2.3 A, hence 0x01 + 0x20. It takes no part in PWHC:
    // weighted, it would give sqrt(3 x 5.76) = 4.16 and set 0x40 as well.
    EXPECT_EQ(harm_phase_verdict_ex(0), 0x21);
    // Windows accumulate in a record, so without a new one the 2.4 A of order 3 would be averaged
    // into the next case.
    g_harm_live_test = HarmTestRecord{};
    add_window(g_harm_live_test, 10.0, 10.0, {{21, 0.6}});  // PWHC sqrt(21 x 0.36) = 2.75
    EXPECT_EQ(harm_phase_verdict_ex(0), 0x41);
    // Settings without a table row judge no THC or PWHC rather than failing everything.
    g_harmonics_settings.Rsce = 32;
    EXPECT_EQ(harm_phase_verdict_ex(0), 0x01);

    g_test_kind = KIND_HARM_2018;
    g_harmonics_settings.Class = HARM_CLASS_C_THD;
    g_harm_live_test = HarmTestRecord{};
    add_window(g_harm_live_test, 1.0, 1.0, {{3, 0.71}});
    g_harm_live_test.results[0][2][HR_STATUS] = 0x05;
    // 0x85 = 0x01 + 0x04 + 0x80: the average bit comes from the status stored for order 3 at index
    // 2, the THD bit from the window's 0.71 beside a current of 1.0.
    EXPECT_EQ(harm_phase_verdict_ex(0), 0x85);
    EXPECT_TRUE(harm_phase_has_failed_order(g_harm_live_test, 0));
}

// A damaged file may store any number as a status: it reads as the nearest integer, NaN as
// nothing judged, with no conversion the sanitizers flag.
TEST_F(HarmSeries, StatusesBeyondTheIntegersReadAtTheirEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    g_harmonics_settings.VerifySource = 2;
    for (double stored : {7.86932e+179, -1e300, std::numeric_limits<double>::infinity(), nan}) {
        g_harm_live_test = HarmTestRecord{};
        g_harm_live_test.results[0][3][HR_STATUS] = stored;
        g_harm_live_test.source_results[0][3][HR_STATUS] = stored;
        harm_phase_verdicts_update();
        // stored > 0 serves as the expected answer because of the integer ends: the largest int
        // has its low bits set and so reads as judged and failed, while the smallest has just its
        // sign bit and reads as nothing judged. A > comparison with NaN is false, which matches
        // too.
        EXPECT_EQ(harm_phase_has_failed_order(g_harm_live_test, 0), stored > 0) << stored;
        EXPECT_EQ(harm_source_failed(g_harm_live_test, 0), stored > 0) << stored;
    }
}

// A Class A test whose order 21 averages 1.4 x its limit while the POHC of the averages stays
// below the POHC limit: the bar chart shows the exception, and the stored verdict agrees.
struct PohcCase {
    const char* what;
    int kind;
    int cls;
    int order;
    // The window's value as a multiple of the 0.1 limit. With a single window it is average and
    // peak at once, which is why 1.6 gives 0x07 and not 0x05: the peak is over 1.5 x the limit
    // too.
    double average_factor;
    double pohc_limit_per_order;  // limit of orders 21..39 in the limit record
    // A granted exception swaps the average bit for 0x10, so 1.4 x the limit ends as 0x11 and not
    // 0x15.
    int expected_status;
};

const PohcCase k_pohc_cases[] = {
    {"class A order 21", KIND_HARM_2018, HARM_CLASS_A, 21, 1.4, 1.0, 0x11},
    {"class A >600W order 39", KIND_HARM_2018, HARM_CLASS_A_600W, 39, 1.5, 1.0, 0x11},
    {"above 1.5 x limit", KIND_HARM_2018, HARM_CLASS_A, 21, 1.6, 1.0, 0x07},
    {"class D gains nothing", KIND_HARM_2018, HARM_CLASS_D, 21, 1.4, 1.0, 0x05},
    {"class B gains nothing", KIND_HARM_2018, HARM_CLASS_B, 21, 1.4, 1.0, 0x05},
    {"even order 22", KIND_HARM_2018, HARM_CLASS_A, 22, 1.4, 1.0, 0x05},
    {"order 19", KIND_HARM_2018, HARM_CLASS_A, 19, 1.4, 1.0, 0x05},
    {"POHC not below its limit", KIND_HARM_2018, HARM_CLASS_A, 21, 1.4, 0.01, 0x05},
    {"above-16 A table 2", KIND_HARM_HC_2011, 1, 21, 1.4, 1.0, 0x05},
    {"average within limit", KIND_HARM_2018, HARM_CLASS_A, 21, 0.9, 1.0, 0x01},
};

TEST_F(HarmSeries, StoredVerdictGrantsThePohcExceptionWhereTheDisplayDoes) {
    for (const PohcCase& c : k_pohc_cases) {
        g_test_kind = c.kind;
        g_harmonics_settings.Class = c.cls;
        HarmTestRecord t;
        const double limit = 0.1;
        add_window(t, 1.0, 1.0, {{c.order, c.average_factor * limit}});
        for (int n = 21; n <= 39; n += 2) t.limit[0].values[harm_order_value(n)] = c.pohc_limit_per_order;
        // This has to follow the loop, which has just written the odd orders 21 to 39 and with
        // them the judged order in most rows. With 0.01 per order the POHC limit is sqrt(0.01 + 9
        // x 0.0001) = 0.104, below the POHC of 0.14, so nothing is granted; with 1.0 per order it
        // is about 3.
        t.limit[0].values[harm_order_value(c.order)] = limit;
        double out[4];
        harm_order_own_result(t, 0, c.order, out);
        EXPECT_EQ(static_cast<int>(out[HR_STATUS]), c.expected_status) << c.what;
        EXPECT_NEAR(out[HR_AVERAGE], c.average_factor * limit, 1e-12) << c.what;
        EXPECT_EQ(out[HR_LIMIT], limit) << c.what;
    }
}

TEST_F(HarmSeries, OwnResultsOfAPhase) {
    HarmTestRecord& t = g_harm_live_test;
    add_window(t, 1.0, 1.0, {{3, 1.0}, {5, 1.0}, {7, 0.4}});
    // Over both windows orders 3, 5 and 7 average 1.0, 1.5 and 1.0 and peak at 1.0, 2.0 and 1.6,
    // against limits of 1.0.
    add_window(t, 1.0, 1.0, {{3, 1.0}, {5, 2.0}, {7, 1.6}});
    t.limit[0].values[harm_order_value(1)] = 5.0;  // order 1 is never judged
    t.limit[0].values[harm_order_value(3)] = 1.0;  // average exactly at, peak within 1.5 x: 1
    t.limit[0].values[harm_order_value(5)] = 1.0;  // peak above 1.5 x, average above: 7
    t.limit[0].values[harm_order_value(7)] = 1.0;  // peak above 1.5 x only: 3
    harm_phase_own_results(t, 0);
    EXPECT_EQ(t.results[0][0][HR_STATUS], 0.0);
    EXPECT_EQ(t.results[0][0][HR_LIMIT], 0.0);
    EXPECT_EQ(t.results[0][2][HR_STATUS], 1.0);
    EXPECT_EQ(t.results[0][4][HR_STATUS], 7.0);
    EXPECT_EQ(t.results[0][6][HR_STATUS], 3.0);
    EXPECT_EQ(t.results[0][10][HR_STATUS], 0.0);  // no limit
    harm_phase_verdicts_update();
    EXPECT_EQ(g_harm_phase_verdicts[0], 0x07);
    char text[HARM_VERDICT_TEXT_SIZE];
    EXPECT_STREQ(harm_verdict_text(g_harm_phase_verdicts[0], nullptr, nullptr, text, 0, false), "Phase 1: FAIL - AVG & PEAK");
}

}  // namespace
