/*
 * Writes hand-built files of the older layouts to disk, opens them through
 * testfile_load_harmonics_flicker and compares the globals it fills with the values the builders
 * put in. A plain load decodes the file into the live test, while demo mode just keeps the path
 * and leaves the decoding to the on-demand readers, which fill separate g_sim copies. Because the
 * results live in globals, the tests first plant marker values that differ from the expected
 * result, so a field left alone can be told from one written. Demo state outlives a test, so the
 * demo fixture clears it on the way out.
 */
#include <cstring>
#include <filesystem>

#include "app/neighbour_services.h"
#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "comms/source_page.h"
#include "comms/source_settings.h"
#include "file_fixture.h"
#include "legacy_file_builders.h"
#include "files/demo_test_file.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "files/test_file_open.h"
#include "files/test_header.h"
#include "panes/inrush_data.h"
#include "panes/waveform_block.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "testrun/repeatability.h"
#include "testrun/flicker_records.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"

namespace {

using namespace legacy_files;

class LegacyTestFiles : public FileFixture {
protected:
    // The values planted here decide later expectations: 0x11 must survive in the waveform block
    // when a file has no trailer, and 7 and 1 must survive for layout B, whose load leaves voltage
    // range and frequency mode alone. Changing one means changing the matching check.
    void SetUp() override {
        FileFixture::SetUp();
        g_simulation_mode = false;
        g_harm_loaded_test = HarmTestRecord{};
        std::memset(g_waveform_analysis_block, 0x11, WAVEFORM_BLOCK_SIZE);
        g_source_voltage_range = 7;
        g_source_frequency_mode = 1;
        g_source_settings.using_source = 1;
        g_analyser_link.interface = LINK_LAN;
    }
};

TEST_F(LegacyTestFiles, EveryOlderHarmonicsLayoutLoadsItsHandBuiltFixture) {
    for (const HarmLayout& l : kHarmLayouts) {
        SCOPED_TRACE(l.name);
        // The framework runs SetUp once per test, not per loop pass, so it is called again here;
        // otherwise values loaded from the previous layout would pass for results of this one.
        SetUp();
        write_text(path("old.vavozo"), harmonics_file(l));
        g_harm_loaded_test = HarmTestRecord{};
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("old.vavozo").c_str()), 1);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(g_test_kind, KIND_HARM_2014);
        EXPECT_STREQ(g_eut_details.brand, "OLDBRAND");
        EXPECT_STREQ(g_analyser_link.id_reply, "ORV,LEGCY");
        EXPECT_EQ(g_harm_test_count, 1);
        const std::size_t per_window = 1;
        // The builder writes two windows per test, with one record each for this kind, even though
        // the other record groups are written for three phases.
        ASSERT_EQ(g_harm_loaded_test.records.size(), 2 * per_window);
        const HarmonicSample& r = g_harm_loaded_test.records[1];
        EXPECT_EQ(r.values[HV_FREQUENCY], 50.0);
        EXPECT_EQ(r.values[HV_VOLTAGE_CREST], 0.0);
        // The order-1 current lies at byte 72 of a 392-byte record but at byte 56 of a 376-byte
        // one. Getting 1.5 for both forms shows that the shorter record is spread to the same
        // value positions.
        EXPECT_EQ(r.values[harm_order_value(1)], 1.5);
        // A one-phase file holds a single count line, so the second phase's count stays 0.
        EXPECT_EQ(g_harm_loaded_test.sum_count[1], l.one_phase ? 0 : 2);
        EXPECT_EQ(g_harm_loaded_test.current_thd[0], l.thd_lines ? 1.5 : 0.0);
        // Layouts with the THD lines also store the limit, as 0.100000; for the others 0.05 is
        // expected as the default.
        EXPECT_EQ(g_repeatability_limit_stored, l.thd_lines ? 0.1 : 0.05);
        EXPECT_EQ(g_waveform_analysis_block[100], l.trailer ? 0x5A : 0x11);
        // Three outcomes: layout A takes both items from the file (7 and 3), B keeps what SetUp
        // planted (7 and 1), and the rest are set to 8 and 0. Since A and B agree on 7, the
        // frequency mode is what separates them.
        EXPECT_EQ(g_source_voltage_range, l.items_9_10 ? 7 : (std::string(l.name) == "B" ? 7 : 8));
        EXPECT_EQ(g_source_frequency_mode, l.items_9_10 ? 3 : (std::string(l.name) == "B" ? 1 : 0));
        EXPECT_FALSE(g_harm_dut_override);
        EXPECT_TRUE(g_source_transformer);
        const bool source_data = l.links == Links::current || l.links == Links::probe_older;
        // Without source data the test ran without a source; with it, the stored settings hold.
        EXPECT_EQ(g_source_settings.using_source, 0);
        // The split forms begin with two four-byte integers, 2 and 5, ahead of the analyser data;
        // the first one becomes the interface.
        EXPECT_EQ(g_analyser_link.interface, l.links == Links::split_8420 || l.links == Links::split_2276
                                                 ? static_cast<LinkInterface>(2)
                                                 : LINK_LAN);
        // The builder stores 1 in each head, yet a layout J file must load as 0.
        EXPECT_EQ(g_standard_set, std::string(l.name) == "J" ? 0 : 1);
        // The head keeps 2500.0 in the eight bytes from 1232. A 1240- or 1296-byte head includes
        // them, a 1232-byte head ends just before them and gets 10000.0 instead. Where a source
        // settings block follows, its zeros win.
        EXPECT_EQ(g_source_settings.settling_ms, source_data ? 0.0 : l.head_bytes == 1232 ? 10000.0 : 2500.0);
    }
}

TEST_F(LegacyTestFiles, EveryOlderFlickerLayoutLoadsItsHandBuiltFixture) {
    struct Case {
        const char* name;
        long long magic;
        Links links;
        bool eval_items;
    };
    // The letters are separate from those of the harmonics layouts. A magic can serve both kinds
    // of test with different contents: 4020240407 has the current links block here but the
    // probe_older one as harmonics layout D.
    const Case cases[] = {
        {"A", 79344126, Links::current, true},       {"B", 4020240407, Links::current, false},
        {"C", 3768756533, Links::probe_older, false}, {"D", 251730622, Links::split_8420, false},
        {"E", 5829718661818, Links::split_2276, false}, {"F", 1361076199, Links::older_8432, false},
        {"G", 4619885056, Links::older_8432, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string f = flicker_file(c.magic, c.links, c.eval_items);
        // The medium and short heads are shorter: cut the full head to their size.
        const std::size_t magic_line = std::to_string(c.magic).size() + 1;
        // The builder writes a 1296-byte head followed by the multi-part settings. Cutting at 1240
        // removes 56 head bytes plus the 515 of those settings, 571 together, so the links block
        // follows directly. The 515 must keep step with the builder.
        if (std::string("BCD").find(c.name) != std::string::npos) f.erase(magic_line + 1240, 1296 - 1240 + 515);
        if (std::string("EG").find(c.name) != std::string::npos) f.erase(magic_line + 1232, 1296 - 1232 + 515);
        write_text(path("oldf.vavozo"), f);
        // A marker that neither outcome matches: files with the evaluation items must give 9.5,
        // and the others must reset the value to 0.0 rather than leave 77.
        g_inrush_eval_current = 77.0;
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("oldf.vavozo").c_str()), 1);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(g_test_kind, KIND_FLICKER_2013);
        // The head stores 1, but a flicker load is expected to end with 2 in these layouts.
        EXPECT_EQ(g_standard_set, 2);
        EXPECT_STREQ(g_analyser_link.id_reply, "ORV,LEGCY");
        EXPECT_EQ(g_flicker_phase_data[0].current_period, 1);
        ASSERT_EQ(g_flicker_series[0].first.size(), 1u);
        // The file lists Plt (0.4) before Pst (0.7), so this also catches the two being swapped.
        EXPECT_EQ(g_flicker_series[0].first[0], 0.7);
        EXPECT_EQ(g_inrush_summary.dmax[0][23], 1.25);
        EXPECT_EQ(g_inrush_eval_current, c.eval_items ? 9.5 : 0.0);
    }
}

TEST_F(LegacyTestFiles, UnknownMagicIsRefusedAndDemoModeOnlyRemembersThePath) {
    write_text(path("x.vavozo"), "79344127\n");
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("x.vavozo").c_str()), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "That is not a valid test file");
    g_simulation_mode = true;
    // The file holds a magic line and nothing more. Returning 1 for it shows that demo mode
    // accepts a file by its magic without reading the body.
    write_text(path("demo.vavozo"), "79344126\n");
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("demo.vavozo").c_str()), 1);
    EXPECT_EQ(g_sim_test_path, path("demo.vavozo"));
    g_simulation_mode = false;
}

TEST_F(LegacyTestFiles, KindsAreRaisedOnlyWhereTheMagicSays) {
    // Magic 1361076199 raises a stored kind 3 to 5; 4020240407 keeps it (an immunity kind: 0).
    HarmLayout h{"H", 1361076199, 1296, true, Links::older_8432, false, false, true, true, true, false};
    std::string f = harmonics_file(h);
    // The kind is a little-endian integer at byte 8 of the head, which starts after the magic
    // line: ten digits, a newline and 8 give index 19. Patching its low byte is enough for a small
    // kind.
    const std::size_t kind_at = std::to_string(h.magic).size() + 1 + 8;
    f[kind_at] = 3;
    write_text(path("k.vavozo"), f);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("k.vavozo").c_str()), 1);
    EXPECT_EQ(g_test_kind, 5);
    f = harmonics_file({"D", 4020240407, 1240, false, Links::probe_older, false, false, false, false, true, false});
    f[std::string("4020240407\n").size() + 8] = 3;
    write_text(path("k.vavozo"), f);
    // This 0 differs from that of a truncated file: the kind has already been stored in
    // g_test_kind when the load ends.
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("k.vavozo").c_str()), 0);
    EXPECT_EQ(g_test_kind, 3);
}

TEST_F(LegacyTestFiles, TruncatedOlderFileIsRefusedAndKeepsTheLoadedTest) {
    HarmLayout c{"C", 260677809, 1296, true, Links::current, false, false, false, false, true, false};
    const std::string f = harmonics_file(c);
    // Past the trailer, 30 more bytes go: the 21 of the comment entry and the last 9 of the binary
    // block before it. The file therefore ends inside the test, not at a boundary a reader could
    // take for its end.
    write_text(path("t.vavozo"), f.substr(0, f.size() - WAVEFORM_BLOCK_SIZE - 30));
    // Nine records and KIND_NONE cannot come from this file, so finding them afterwards proves
    // that a failed load leaves the earlier test in place.
    g_harm_loaded_test.records.resize(9);
    g_test_kind = KIND_NONE;
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("t.vavozo").c_str()), 0);
    EXPECT_EQ(g_harm_loaded_test.records.size(), 9u);
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_EQ(boxes_.size(), 1u);
}

// Demo mode remembers an older file; the on-demand readers fetch from it by its own layout.
class DemoTestFile : public LegacyTestFiles {
protected:
    // The builder helper leaves demo mode on, so it is switched off here; the readers called
    // afterwards depend on the remembered path, not on the flag.
    void remember(const std::string& bytes) {
        ASSERT_TRUE(remember_in_demo_mode(path("demo.vavozo"), bytes));
        g_simulation_mode = false;
    }
    void TearDown() override {
        g_sim_test_path.clear();
        g_sim_source_test = HarmTestRecord{};
        g_sim_source_phase_count = 0;
        LegacyTestFiles::TearDown();
    }
};

TEST_F(DemoTestFile, StoredHarmonicsTestsAreReadOnDemandInEveryLayoutForm) {
    // These four cover the differences that shift later data: extra items and THD lines (A),
    // neither (C), short records with raw comments (H), and the same without a trailer (I).
    for (const char* name : {"A", "C", "H", "I"}) {
        const HarmLayout& l = harm_layout(name);
        SCOPED_TRACE(l.name);
        remember(harmonics_file(l, 3));
        const int kind = g_test_kind;
        std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
        g_harm_test_count = 9;

        g_test_comments.clear();
        testfile_read_harmonics_test(2);
        ASSERT_EQ(g_sim_source_test.records.size(), 2u);
        // Test t measures 49 + t Hz, so 51 identifies test 2 and, below, 52 identifies test 3.
        EXPECT_EQ(g_sim_source_test.records[0].values[HV_FREQUENCY], 51.0);
        EXPECT_EQ(g_sim_source_phase_count, 1);
        EXPECT_EQ(g_waveform_analysis_block[0], 0) << "a test within the file leaves the waveform block";
        EXPECT_EQ(g_test_kind, kind) << "nothing else of the live state changes";
        EXPECT_EQ(g_harm_test_count, 9) << "the series count belongs to the live tests";
        EXPECT_FALSE(g_test_comments.lookup(7, nullptr)) << "so do the comments of the test shown";

        // Asking for test 5 of 3 yields the last test and, unlike a request within the file, also
        // reaches the trailer and fills the live waveform block.
        testfile_read_harmonics_test(5);
        EXPECT_EQ(g_sim_source_test.records[0].values[HV_FREQUENCY], 52.0) << "past the end: the last test";
        EXPECT_EQ(g_waveform_analysis_block[0], l.trailer ? 0x5A : 0);

        std::memset(g_waveform_file_block, 0, WAVEFORM_BLOCK_SIZE);
        testfile_read_harmonics_test_waveform();
        // Checking the final byte shows that the whole block was read, not just its start.
        EXPECT_EQ(g_waveform_file_block[WAVEFORM_BLOCK_SIZE - 1], l.trailer ? 0x5A : 0);
        EXPECT_EQ(g_harm_test_count, 9);
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(DemoTestFile, WithoutAReadableRememberedFileNothingChanges) {
    const std::string whole = harmonics_file(harm_layout("C"), 3);
    g_sim_source_test.records.resize(4);
    g_harm_test_count = 7;
    testfile_read_harmonics_test(1);  // nothing remembered
    EXPECT_EQ(g_sim_source_test.records.size(), 4u);

    // Remembering still succeeds, since demo mode does not look at the body; the damage shows up
    // when a reader fetches a test, and then the previous copy must stay whole.
    remember(whole.substr(0, whole.size() / 2));  // cut inside the tests
    testfile_read_harmonics_test(3);
    testfile_read_harmonics_test_waveform();
    EXPECT_EQ(g_sim_source_test.records.size(), 4u);
    EXPECT_EQ(g_harm_test_count, 7);

    remember(whole);
    // The path stays remembered while its file is gone, so the reader has to cope with a failed
    // open.
    std::filesystem::remove(path("demo.vavozo"));
    testfile_read_harmonics_test(1);
    EXPECT_EQ(g_sim_source_test.records.size(), 4u);

    // A current-layout file is loaded in full and remembers nothing.
    g_sim_test_path.clear();
    g_simulation_mode = true;
    write_text(path("now.vavozo"), "1.0\n1.1\n");
    testfile_load_harmonics_flicker(nullptr, path("now.vavozo").c_str());
    g_simulation_mode = false;
    EXPECT_TRUE(g_sim_test_path.empty());
    testfile_read_harmonics_test(1);
    EXPECT_EQ(g_sim_source_test.records.size(), 4u);
}

TEST_F(DemoTestFile, TheStoredFlickerRecordsGoToTheDemoCopies) {
    std::string f = flicker_file(4020240407, Links::current, false);  // layout B, medium head
    f.erase(std::string("4020240407\n").size() + 1240, 1296 - 1240 + 515);
    remember(f);
    g_flicker_invalid = true;
    // Leftovers for the reader to clear: phase index 2 is not in the file, and two old Pst values
    // would make the series three long if the new one were appended.
    g_sim_flicker_phase[2].current_period = 5;
    g_sim_flicker_series[0].first = {9.0, 9.0};
    const int live_periods = g_flicker_phase_data[0].current_period;

    testfile_read_flicker_test();
    EXPECT_TRUE(g_flicker_invalid) << "the live test keeps its own mark";
    g_flicker_invalid = false;
    EXPECT_EQ(g_sim_flicker_phase[0].sample_count, 4);
    EXPECT_EQ(g_sim_flicker_phase[0].current_period, 1);
    ASSERT_EQ(g_sim_flicker_phase[0].pst_list.size(), 1u);
    EXPECT_EQ(g_sim_flicker_phase[0].pst_list[0].samples.size(), 1u);
    EXPECT_EQ(g_sim_flicker_bins[0].archived_count, 1);
    EXPECT_EQ(g_sim_flicker_bins[0].archive.size(), 1u);
    ASSERT_EQ(g_sim_flicker_series[0].first.size(), 1u) << "replaced, not appended to";
    EXPECT_EQ(g_sim_flicker_series[0].first[0], 0.7);
    EXPECT_EQ(g_sim_flicker_series[0].second[0], 0.4);
    EXPECT_EQ(g_sim_flicker_phase[2].current_period, 0) << "a phase the test does not have reads empty";
    EXPECT_EQ(g_flicker_phase_data[0].current_period, live_periods) << "the live records stay";

    // A harmonics reader finds no harmonics test in a flicker file.
    g_sim_source_test.records.resize(2);
    // The magic 4020240407 also belongs to harmonics layout D, so it cannot settle the matter by
    // itself; the kind stored in the head tells the two apart.
    testfile_read_harmonics_test(1);
    EXPECT_EQ(g_sim_source_test.records.size(), 2u);
}

} // namespace
