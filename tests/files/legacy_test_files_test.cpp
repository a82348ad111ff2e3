#include <cstring>

#include "app/neighbour_services.h"
#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "comms/source_page.h"
#include "comms/source_settings.h"
#include "file_fixture.h"
#include "files/file_services.h"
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

enum class Links { current, probe_older, split_8420, split_2276, older_8432 };

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

std::string head(std::size_t bytes, bool with_multi_part, int kind, int standard_set) {
    unsigned char image[TEST_HEADER_SIZE] = {};
    record_codec::write_u64_le(image, TEST_HEADER_MAGIC);
    record_codec::write_i32_le(image + 8, kind);
    std::memcpy(image + 12, "OLDBRAND", 8);
    record_codec::write_i32_le(image + 1224, standard_set);
    record_codec::write_f64_le(image + 1232, 2500.0);
    std::string out(reinterpret_cast<char*>(image), bytes);
    if (with_multi_part) {
        std::string multi = zeros(MULTIPART_SETTINGS_SIZE);
        multi[0] = 1;
        out += multi;
    }
    return out;
}

std::string links(Links form) {
    std::string analyser;
    switch (form) {
    case Links::current:
        analyser = zeros(kConnectionRecordSize);
        analyser.replace(12, 9, "ORV,LEGCY");
        return analyser + zeros(kSourceSettingsSize) + zeros(kConnectionRecordSize);
    case Links::probe_older:
        analyser = zeros(8432);
        analyser.replace(12, 9, "ORV,LEGCY");
        analyser.replace(52, 3, "CAL");
        return analyser + zeros(kSourceSettingsSize) + zeros(8432);
    case Links::split_8420:
    case Links::split_2276: {
        std::string rest = zeros(form == Links::split_8420 ? 8420 : 2276);
        rest.replace(0, 9, "ORV,LEGCY");
        return std::string("\x02\0\0\0\x05\0\0\0", 8) + rest;
    }
    case Links::older_8432:
        analyser = zeros(8432);
        analyser.replace(12, 9, "ORV,LEGCY");
        return analyser;
    }
    return {};
}

// A measurement record with 50 Hz and an order-1 current of 1.5 A, in the 392- or 376-byte form.
std::string record(bool older) {
    std::string r = zeros(older ? 376 : 392);
    unsigned char value[8];
    record_codec::write_f64_le(value, 50.0);
    r.replace(16, 8, reinterpret_cast<char*>(value), 8);
    record_codec::write_f64_le(value, 1.5);
    r.replace(older ? 56 : 72, 8, reinterpret_cast<char*>(value), 8);
    return r;
}

struct HarmLayout {
    const char* name;
    long long magic;
    std::size_t head_bytes;
    bool multi_part;
    Links links;
    bool items_9_10;
    bool thd_lines;
    bool older_records;
    bool raw_comments;
    bool trailer;
    bool one_phase;
};

std::string harmonics_file(const HarmLayout& l) {
    const int phases = l.one_phase ? 1 : 3;
    std::string f = std::to_string(l.magic) + "\n" + head(l.head_bytes, l.multi_part, KIND_HARM_2014, 1) +
                    links(l.links);
    if (l.items_9_10) f += std::string("\x07\0\0\0\x03\0\0\0", 8);
    f += "1\n";
    for (int p = 0; p < phases; ++p) f += "2\n";
    for (int p = 0; p < phases; ++p) f += record(l.older_records);
    f += "2\n" + record(l.older_records) + record(l.older_records);
    for (int p = 0; p < 2 * phases; ++p) f += record(l.older_records);
    f += zeros(phases * 1280u);
    if (l.thd_lines) for (int p = 0; p < phases; ++p) f += "1.500000\n";
    f += zeros(phases * 1280u);
    if (l.thd_lines) for (int p = 0; p < phases; ++p) f += "0.500000\n";
    f += "86400000\n" + zeros(36) + zeros(phases * 40u * 32u);
    if (l.thd_lines) f += "0.100000\n";
    f += l.raw_comments ? "5\nabcde" : "1\n7\n7\n100\n7\nold note\n";
    if (l.trailer) f += std::string(WAVEFORM_BLOCK_SIZE, '\x5A');
    return f;
}

class LegacyTestFiles : public FileFixture {
protected:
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
    const HarmLayout layouts[] = {
        {"A", 79344126, 1296, true, Links::current, true, true, false, false, true, false},
        {"B", 266398625, 1296, true, Links::current, false, true, false, false, true, false},
        {"C", 260677809, 1296, true, Links::current, false, false, false, false, true, false},
        {"D", 4020240407, 1240, false, Links::probe_older, false, false, false, false, true, false},
        {"E", 251730622, 1240, false, Links::split_8420, false, false, false, false, true, false},
        {"F", 5829718661818, 1232, false, Links::split_2276, false, false, false, false, true, false},
        {"G", 1361141689, 1296, true, Links::older_8432, false, false, true, false, true, false},
        {"H", 1361076199, 1296, true, Links::older_8432, false, false, true, true, true, false},
        {"I", 51466790, 1296, true, Links::older_8432, false, false, true, true, false, false},
        {"J", 4619885056, 1232, false, Links::older_8432, false, false, true, true, false, true},
    };
    for (const HarmLayout& l : layouts) {
        SCOPED_TRACE(l.name);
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
        ASSERT_EQ(g_harm_loaded_test.records.size(), 2 * per_window);
        const HarmonicSample& r = g_harm_loaded_test.records[1];
        EXPECT_EQ(r.values[HV_FREQUENCY], 50.0);
        EXPECT_EQ(r.values[HV_VOLTAGE_CREST], 0.0);
        EXPECT_EQ(r.values[harm_order_value(1)], 1.5);
        EXPECT_EQ(g_harm_loaded_test.sum_count[1], l.one_phase ? 0 : 2);
        EXPECT_EQ(g_harm_loaded_test.current_thd[0], l.thd_lines ? 1.5 : 0.0);
        EXPECT_EQ(g_repeatability_limit_stored, l.thd_lines ? 0.1 : 0.05);
        EXPECT_EQ(g_waveform_analysis_block[100], l.trailer ? 0x5A : 0x11);
        EXPECT_EQ(g_source_voltage_range, l.items_9_10 ? 7 : (std::string(l.name) == "B" ? 7 : 8));
        EXPECT_EQ(g_source_frequency_mode, l.items_9_10 ? 3 : (std::string(l.name) == "B" ? 1 : 0));
        EXPECT_FALSE(g_harm_dut_override);
        EXPECT_TRUE(g_source_transformer);
        const bool source_data = l.links == Links::current || l.links == Links::probe_older;
        // Without source data the test ran without a source; with it, the stored settings hold.
        EXPECT_EQ(g_source_settings.using_source, 0);
        EXPECT_EQ(g_analyser_link.interface, l.links == Links::split_8420 || l.links == Links::split_2276
                                                 ? static_cast<LinkInterface>(2)
                                                 : LINK_LAN);
        EXPECT_EQ(g_standard_set, std::string(l.name) == "J" ? 0 : 1);
        EXPECT_EQ(g_source_settings.settling_ms, source_data ? 0.0 : l.head_bytes == 1232 ? 10000.0 : 2500.0);
    }
}

std::string flicker_file(long long magic, Links form, bool eval_items) {
    std::string f = std::to_string(magic) + "\n" + head(1296, true, KIND_FLICKER_2013, 1) + links(form);
    f += "1\n" + zeros(36) + "4\n2\n1\n200.000000\n920.000000\n";
    f += "1\n3000\n" + zeros(FLICKER_RECORD_SIZE);
    f += "3000\n1\n" + zeros(1168);
    f += "0.400000\n0.700000\n";
    f += "3\n2\n5\n6\n150.000000\n690.000000\n";
    for (int t = 0; t < 24; ++t) f += "1.250000\n";
    if (eval_items) f += "4\n9.500000\n0.250000\n";
    return f;
}

TEST_F(LegacyTestFiles, EveryOlderFlickerLayoutLoadsItsHandBuiltFixture) {
    struct Case {
        const char* name;
        long long magic;
        Links links;
        bool eval_items;
    };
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
        if (std::string("BCD").find(c.name) != std::string::npos) f.erase(magic_line + 1240, 1296 - 1240 + 515);
        if (std::string("EG").find(c.name) != std::string::npos) f.erase(magic_line + 1232, 1296 - 1232 + 515);
        write_text(path("oldf.vavozo"), f);
        g_inrush_eval_current = 77.0;
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, path("oldf.vavozo").c_str()), 1);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(g_test_kind, KIND_FLICKER_2013);
        EXPECT_EQ(g_standard_set, 2);
        EXPECT_STREQ(g_analyser_link.id_reply, "ORV,LEGCY");
        EXPECT_EQ(g_flicker_phase_data[0].current_period, 1);
        ASSERT_EQ(g_flicker_series[0].first.size(), 1u);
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
    write_text(path("demo.vavozo"), "79344126\n");
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("demo.vavozo").c_str()), 1);
    EXPECT_EQ(g_sim_test_path, path("demo.vavozo"));
    g_simulation_mode = false;
}

TEST_F(LegacyTestFiles, KindsAreRaisedOnlyWhereTheMagicSays) {
    // Magic 1361076199 raises a stored kind 3 to 5; 4020240407 keeps it (an immunity kind: 0).
    HarmLayout h{"H", 1361076199, 1296, true, Links::older_8432, false, false, true, true, true, false};
    std::string f = harmonics_file(h);
    const std::size_t kind_at = std::to_string(h.magic).size() + 1 + 8;
    f[kind_at] = 3;
    write_text(path("k.vavozo"), f);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("k.vavozo").c_str()), 1);
    EXPECT_EQ(g_test_kind, 5);
    f = harmonics_file({"D", 4020240407, 1240, false, Links::probe_older, false, false, false, false, true, false});
    f[std::string("4020240407\n").size() + 8] = 3;
    write_text(path("k.vavozo"), f);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("k.vavozo").c_str()), 0);
    EXPECT_EQ(g_test_kind, 3);
}

TEST_F(LegacyTestFiles, TruncatedOlderFileIsRefusedAndKeepsTheLoadedTest) {
    HarmLayout c{"C", 260677809, 1296, true, Links::current, false, false, false, false, true, false};
    const std::string f = harmonics_file(c);
    write_text(path("t.vavozo"), f.substr(0, f.size() - WAVEFORM_BLOCK_SIZE - 30));
    g_harm_loaded_test.records.resize(9);
    g_test_kind = KIND_NONE;
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("t.vavozo").c_str()), 0);
    EXPECT_EQ(g_harm_loaded_test.records.size(), 9u);
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_EQ(boxes_.size(), 1u);
}

} // namespace
