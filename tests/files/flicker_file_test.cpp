/*
 * Checks that a flicker test saved to a file loads back unchanged, and that older files are read
 * and damaged ones refused. The fixture fills the global test state with recognisable numbers; the
 * round trip writes it, wipes the globals and compares what the load brings back. The other tests
 * alter bytes of a file assembled by hand and look at the loader's result (1 loaded, 0 refused),
 * the message boxes gathered in boxes_ and the globals. Globals must be wiped between writing and
 * loading, or leftovers would pass for loaded values.
 */
#include <cstring>

#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "file_fixture.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "files/vavozo_file.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "panes/inrush_data.h"

namespace {

// Derives a reading from its position, so tests can recompute the expected one. For phase 2,
// period 4, i 2 the time is 86,400,000 + 2,400,000 + 400 = 88,800,400 ms and value 3 is set to 200
// + 40 + 2 + 0.375 = 242.375.
FlickerResultRecord reading(int phase, int period, int i) {
    FlickerResultRecord r;
    r.time_ms = 86'400'000 + period * 600'000 + i * 200;
    for (int v = 0; v < FLICKER_VALUE_COUNT; ++v) r.set_value(v, phase * 100 + period * 10 + i + v * 0.125);
    // As a double 10/3 is 0x400AAAAAAAAAAAAB. The 0x0A is also the newline that ends the file's
    // text lines, so hunting for line ends inside a record would go wrong here.
    r.d = 10.0 / 3.0;  // a byte 0x0A sits somewhere in most doubles' images
    return r;
}

// Builds one phase of a test stopped part way. With 12 periods and 5 completed, entries 0 to 4 get
// three readings each and 5 to 11 exist but are empty.
void fill_phase(int p, int periods, int completed) {
    FlickerPhaseData& d = g_flicker_phase_data[p];
    d.period_count = periods;
    d.current_period = completed;
    d.sample_count = 7 + p;
    d.frequency_sum = 350.25 + p;
    d.vrms_sum = 1610.5;
    d.pst_list.clear();
    for (int e = 0; e < periods; ++e) {
        PstEntry entry;
        const int n = e < completed ? 3 : 0;
        for (int i = 0; i < n; ++i) entry.samples.push_back(reading(p, e, i));
        entry.sample_count = n;
        d.pst_list.push_back(entry);
    }
    FlickerBinsStore& bins = g_flicker_bins[p];
    bins.reserved = p == 0 ? 3000 : 0;
    bins.archive.assign(static_cast<std::size_t>(completed), FlickerTimeBins{});
    for (int e = 0; e < completed; ++e)
        for (int k = 0; k < FLICKER_BIN_COUNT; ++k) bins.archive[e].values[k] = e * 1000 + k;
    bins.archived_count = completed;
    bins.current.values[0] = 42;
    ExportSeriesPair& s = g_flicker_series[p];
    s.first.clear();
    s.second.clear();
    // Periods not completed hold -1.0, which keeps one pair per period. Period 4 gets 0.5 + 4 *
    // 0.125 = 1.0 and 0.25 + 4 * 0.0625 = 0.5.
    for (int e = 0; e < periods; ++e) {
        s.first.push_back(e < completed ? 0.5 + e * 0.125 : -1.0);
        s.second.push_back(e < completed ? 0.25 + e * 0.0625 : -1.0);
    }
}

class FlickerFile : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        g_test_kind = KIND_FLICKER_2013_3PH;
        g_standard_set = STANDARD_IEC;
        g_flicker_settings = {};
        g_flicker_settings.PLT = 12;
        for (int p = 0; p < 3; ++p) fill_phase(p, 12, 5);
        g_flicker_invalid = true;
        g_flicker_cancelled = true;
        // Months and days of the year count from 0 in struct tm: day 14 of month 11 is 334 + 13 =
        // 347, the tm_yday checked later.
        g_test_date = {10, 20, 9, 14, 11, 126, 1, 347, 0};
        g_inrush_summary = {};
        g_inrush_summary.test_count = 24;
        g_inrush_summary.sample_count = 480;
        for (int p = 0; p < 3; ++p) {
            // The last test, t = 23, gets 1.5 + 5.75 + p = 7.25 + p.
            for (int t = 0; t < INRUSH_TESTS; ++t) g_inrush_summary.dmax[p][t] = 1.5 + t * 0.25 + p;
            g_inrush_summary.highest_test[p] = 23;
            g_inrush_summary.lowest_test[p] = p;
            g_inrush_summary.sums[p].frequency_sum = 24000.5;
            g_inrush_summary.sums[p].vrms_sum = 110400.25;
            g_inrush_summary.peak_dc[p] = 2.75;
            g_inrush_summary.peak_tmax[p] = 0.125;
        }
        g_inrush_eval_minutes = 3;
        g_inrush_eval_current = 12.5;
        g_inrush_eval_ripple = 0.625;
        std::strcpy(g_analyser_link.id_reply, "ORV,LMQ55,99,3.0");
    }

    // Puts in values that differ from those of SetUp, so a match after loading must come from the
    // file. After a refused load the x must still be there.
    void clear_live() {
        for (int p = 0; p < 3; ++p) {
            g_flicker_phase_data[p] = FlickerPhaseData{};
            g_flicker_bins[p].archive.clear();
            g_flicker_bins[p].archived_count = 0;
            g_flicker_series[p] = ExportSeriesPair{};
        }
        g_inrush_summary = {};
        g_inrush_eval_minutes = 0;
        g_inrush_eval_current = 0;
        g_flicker_invalid = false;
        g_flicker_cancelled = false;
        g_test_date = {};
        g_test_kind = KIND_NONE;
        std::strcpy(g_analyser_link.id_reply, "x");
    }
};

TEST_F(FlickerFile, ThreePhaseTestRoundTripsEveryRecord) {
    const std::string file = path("flicker.vavozo");
    ASSERT_TRUE(flicker_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                   g_standard_set));
    clear_live();
    g_flicker_bins[0].current.values[0] = 42;
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013_3PH);
    EXPECT_STREQ(g_analyser_link.id_reply, "ORV,LMQ55,99,3.0");
    EXPECT_TRUE(g_flicker_invalid);
    EXPECT_TRUE(g_flicker_cancelled);
    EXPECT_EQ(g_test_date.tm_yday, 347);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const FlickerPhaseData& d = g_flicker_phase_data[p];
        EXPECT_EQ(d.period_count, 12);
        EXPECT_EQ(d.current_period, 5);
        EXPECT_EQ(d.sample_count, 7 + p);
        EXPECT_EQ(d.frequency_sum, 350.25 + p);
        ASSERT_EQ(d.pst_list.size(), 12u);  // every entry, empty ones too
        EXPECT_EQ(d.pst_list[11].sample_count, 0);
        ASSERT_EQ(d.pst_list[4].samples.size(), 3u);
        const FlickerResultRecord expected = reading(p, 4, 2);
        for (int v = 0; v < FLICKER_VALUE_COUNT; ++v) EXPECT_EQ(d.pst_list[4].samples[2].value(v), expected.value(v));
        EXPECT_EQ(d.pst_list[4].samples[2].time_ms, expected.time_ms);
        EXPECT_EQ(d.pst_list[4].reserved, PST_ENTRY_RESERVED);
        ASSERT_EQ(g_flicker_bins[p].archive.size(), 5u);
        EXPECT_EQ(g_flicker_bins[p].archive[4].values[145], 4145.0);
        EXPECT_EQ(g_flicker_bins[p].reserved, p == 0 ? 3000 : 0);
        ASSERT_EQ(g_flicker_series[p].first.size(), 12u);
        EXPECT_EQ(g_flicker_series[p].first[4], 1.0);
        EXPECT_EQ(g_flicker_series[p].second[4], 0.5);
        EXPECT_EQ(g_flicker_series[p].second[11], -1.0);
        EXPECT_EQ(g_inrush_summary.dmax[p][23], 7.25 + p);
        EXPECT_EQ(g_inrush_summary.lowest_test[p], p);
        EXPECT_EQ(g_inrush_summary.peak_tmax[p], 0.125);
        // The refresh shows the last reading of the last completed period.
        EXPECT_EQ(g_flicker_latest[p].time_ms, reading(p, 4, 2).time_ms);
    }
    EXPECT_EQ(g_flicker_bins[0].current.values[0], 42);  // the period under way is no file's business
    EXPECT_EQ(g_inrush_summary.test_count, 24);
    EXPECT_EQ(g_inrush_summary.sample_count, 480);
    EXPECT_EQ(g_inrush_eval_minutes, 3);
    EXPECT_EQ(g_inrush_eval_current, 12.5);
    EXPECT_EQ(g_inrush_eval_ripple, 0.625);
    EXPECT_EQ(g_flicker_run_state, 2);
    // Loading again replaces the series rather than adding to them.
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    EXPECT_EQ(g_flicker_series[0].first.size(), 12u);
}

// A body of data version 1.1 or 1.0 for one phase, built by hand: no count lines before the
// entries and the pairs, no incomplete flag, and in 1.0 no inrush maxima.
std::string older_flicker_file(bool v11) {
    TestHeaderRecord header;
    header.magic = TEST_HEADER_MAGIC;
    header.test_kind = KIND_FLICKER_2013;
    header.flicker.PLT = 3;
    unsigned char head[TEST_HEADER_SIZE];
    test_header_to_bytes(header, head);
    // Binary blocks are turned into strings with an explicit length, since a C string would end at
    // their first zero byte. The opening lines take 4 + 4 + 5 = 13 bytes, the header offset later
    // tests use.
    std::string f = "1.0\n1.1\n1296\n" + std::string(reinterpret_cast<char*>(head), sizeof head) + "515\n" +
                    std::string(MULTIPART_SETTINGS_SIZE, '\0') + (v11 ? "1.1\n" : "1.0\n");
    std::uint8_t link[kConnectionRecordSize] = {};
    // Copies 7 characters without a terminator; the zero-filled record supplies it.
    std::memcpy(link + 12, "ORV,OLD", 7);
    f += "8520\n" + std::string(reinterpret_cast<char*>(link), sizeof link);
    f += "40\n" + std::string(40, '\0');
    f += "8520\n" + std::string(sizeof link, '\0');
    f += "0\n" + std::string(36, '\0');
    f += "6\n3\n2\n300.000000\n1380.000000\n";  // readings summed, periods, completed, sums
    for (int e = 0; e < 2; ++e) {
        f += "1\n3000\n";
        unsigned char r[FLICKER_RECORD_SIZE];
        flicker_record_to_bytes(reading(0, e, 0), r);
        f += std::string(reinterpret_cast<char*>(r), sizeof r);
    }
    f += "3000\n1\n" + std::string(FLICKER_BINS_SIZE, '\0');
    // The file has Plt before Pst, but in memory Pst goes to first and Plt to second: the pair
    // 0.31, 0.61 loads as first[1] = 0.61 and second[1] = 0.31.
    f += "0.300000\n0.600000\n0.310000\n0.610000\n";  // Plt, Pst of two periods
    f += "0\n0\n0\n0\n0.000000\n0.000000\n";
    for (int t = 0; t < INRUSH_TESTS; ++t) f += "0.000000\n";
    f += "2\n0.000000\n0.000000\n";
    if (v11) f += "1.500000\n0.250000\n";
    return f;
}

TEST_F(FlickerFile, OlderDataVersionsLoadFromHandBuiltFiles) {
    for (bool v11 : {true, false}) {
        SCOPED_TRACE(v11 ? "1.1" : "1.0");
        clear_live();
        // Must follow clear_live, which zeroes it. A 1.0 file has no value for it, so 9.0 survives
        // the load; a 1.1 file brings 1.5.
        g_inrush_summary.peak_dc[0] = 9.0;
        g_flicker_cancelled = true;
        write_text(path("old.vavozo"), older_flicker_file(v11));
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("old.vavozo").c_str()), 1);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_STREQ(g_analyser_link.id_reply, "ORV,OLD");
        ASSERT_EQ(g_flicker_phase_data[0].pst_list.size(), 2u);
        EXPECT_EQ(g_flicker_phase_data[0].pst_list[1].samples[0].time_ms, reading(0, 1, 0).time_ms);
        ASSERT_EQ(g_flicker_series[0].first.size(), 2u);
        EXPECT_EQ(g_flicker_series[0].first[1], 0.61);
        EXPECT_EQ(g_flicker_series[0].second[1], 0.31);
        EXPECT_FALSE(g_flicker_cancelled);  // cleared by the loader, kept so by older bodies
        EXPECT_EQ(g_inrush_summary.peak_dc[0], v11 ? 1.5 : 9.0);
    }
}

TEST_F(FlickerFile, BadCountsAndIndexesAreRefusedAndChangeNothing) {
    const std::string good = older_flicker_file(true);
    struct Case {
        std::string from, to;
    };
    // Each from is replaced at its first match in a valid file. The trailing 0.000000 of two
    // patterns fixes the place: without it the search would match one line early, at the final 0
    // of 0.610000. Test indexes run from 0 to 23, so 24 is the first refused.
    const Case cases[] = {
        {"6\n3\n2\n", "6\n3\n99999\n"},          // more periods than the file holds
        {"6\n3\n2\n", "6\n3\n-2\n"},             // a negative count
        {"0\n0\n0\n0\n0.000000", "0\n25\n0\n0\n0.000000"},  // 25 inrush tests
        {"0\n0\n0\n0\n0.000000", "0\n0\n24\n0\n0.000000"},  // an index past the 24 tests
        {"8520\n", "9000\n"},                     // a link block of another size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = good;
        const std::size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, c.from.size(), c.to);
        write_text(path("bad.vavozo"), bad);
        clear_live();
        // Differs from the kind in the file, so taking over the head before the damage is found
        // would show.
        g_test_kind = KIND_DIPS_2004;
        boxes_.clear();
        EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("bad.vavozo").c_str()), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "Error loading file");
        EXPECT_EQ(g_test_kind, KIND_DIPS_2004);
        EXPECT_STREQ(g_analyser_link.id_reply, "x");
    }
}

// A count past what a test can hold would have the next run ask for memory without end.
TEST_F(FlickerFile, SettingsCountsPastTheirMaximumAreRefusedAsDamage) {
    const std::size_t header_at = 13;  // after "1.0\n1.1\n1296\n"
    // Each limit is tried on both sides: 3493 periods load and 3494 do not, 99 tests load and 100
    // do not. The harmonics count is checked although the file holds a flicker test, because both
    // settings sit in the same header.
    struct Case {
        std::size_t at;  // in the header
        std::uint32_t value;
        int loaded;
    } const cases[] = {
        {1064, 1u << 30, 0},  // the flicker settings' Pst-period count
        {1064, 3494, 0},
        {1064, 3493, 1},
        {896 + 40, 100, 0},   // the harmonics settings' planned number of tests
        {896 + 40, 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + ": " + std::to_string(c.value));
        std::string f = older_flicker_file(true);
        // Stores the value low byte first: 3493 is 0x0DA5, written as A5 0D 00 00.
        for (int i = 0; i < 4; ++i) f[header_at + c.at + i] = static_cast<char>(c.value >> (8 * i));
        write_text(path("n.vavozo"), f);
        boxes_.clear();
        EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("n.vavozo").c_str()), c.loaded);
        if (c.loaded) continue;
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Error loading test data. The file is damaged or incomplete");
    }
}

TEST_F(FlickerFile, DataVersionAboveOneTwoIsRefused) {
    std::string f = older_flicker_file(true);
    // The configuration version near the start is 1.1 too; adding the 8520 of the following size
    // line makes the search land on the data version.
    f.replace(f.find("1.1\n8520"), 3, "1.3");
    write_text(path("v13.vavozo"), f);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("v13.vavozo").c_str()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Error loading test data. Invalid data version (1.3)");
}

TEST_F(FlickerFile, ConfigurationVersionOneZeroIgnoresThePst) {
    std::string f = older_flicker_file(true);
    write_text(path("c.vavozo"), f);
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("c.vavozo").c_str()), 1);
    EXPECT_EQ(g_flicker_settings.IgnorePST, 0);
    // Changes the version lines and no header byte, so IgnorePST going from 0 to 1 comes from
    // configuration version 1.0.
    f.replace(0, 8, "1.0\n1.0\n");
    write_text(path("c.vavozo"), f);
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("c.vavozo").c_str()), 1);
    EXPECT_EQ(g_flicker_settings.IgnorePST, 1);
}

TEST_F(FlickerFile, UnknownKindIsRefusedWithItsNumber) {
    std::string f = older_flicker_file(true);
    const std::size_t kind_at = 13 + 8;  // after "1.0\n1.1\n1296\n" and the magic
    // Overwrites the low byte of the kind, and the message must quote the number found there.
    f[kind_at] = 3;  // voltage dips: neither family
    write_text(path("k.vavozo"), f);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("k.vavozo").c_str()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Error unknown test data. Invalid test type (3)");
}

} // namespace
