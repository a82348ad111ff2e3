/*
 * Checks how a test configuration is written to disk and read back, from the byte layout to the
 * message shown for a foreign file. Most tests start from one sample header, save it or turn it
 * into raw bytes, change those bytes where needed, and load the result into fresh records. Loading
 * answers 1 for a file it accepts, -1 for one with a wrong magic and 0 for one that is missing.
 * The shared fixture supplies a private folder for the files and records the message boxes.
 */
#include <cstring>

#include "app/record_codec.h"
#include "comms/source_settings.h"
#include "file_fixture.h"
#include "files/config_file.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"

namespace {

using ConfigFile = FileFixture;

// The values are chosen to differ from what the older layouts are expected to fill in: 2500
// against 10000 for the settling time, 3 against 1 or 0 for the current input. A field that was
// read can so be told from one that was filled.
TestHeaderRecord sample_header() {
    TestHeaderRecord h;
    h.magic = TEST_HEADER_MAGIC;
    h.test_kind = KIND_HARM_2018_3PH;
    std::strcpy(h.eut.brand, "ACME");
    std::strcpy(h.eut.notes, "two\rlines");
    h.harmonics.Class = 3;
    h.harmonics.Watts = 1234.5;
    h.harmonics.Duration = 2.5f;
    h.flicker.PLT = 12;
    h.flicker.Minutes = 10.0f;
    h.standard_set = 2;
    h.settling_ms = 2500.0;
    h.current_meas_kind = 3;
    for (int p = 0; p < 3; ++p) h.shunt_scales[p] = 1.5 + p, h.shunt_values[p] = 0.01 * (p + 1);
    return h;
}

// Both records are compared in their stored form, so padding in memory plays no part. A field that
// test_header_to_bytes left out would match there unnoticed, which is why a few fields are also
// compared directly.
void expect_same(const TestHeaderRecord& a, const TestHeaderRecord& b) {
    unsigned char x[TEST_HEADER_SIZE], y[TEST_HEADER_SIZE];
    test_header_to_bytes(a, x);
    test_header_to_bytes(b, y);
    EXPECT_EQ(std::memcmp(x, y, sizeof x), 0);
    EXPECT_STREQ(a.eut.brand, b.eut.brand);
    EXPECT_EQ(a.harmonics.Watts, b.harmonics.Watts);
    EXPECT_EQ(a.shunt_values[2], b.shunt_values[2]);
}

TEST_F(ConfigFile, SavesTheHeadAndTheMultiPartBlockAndLoadsThemBack) {
    MultiPartSettings multi{};
    multi.multi_part = 1;
    std::strcpy(multi.part_names[1], "50% Input");
    multi.include_in_average = 1;
    const std::string file = path("setup.iecfg");
    ASSERT_TRUE(config_file_write(file, sample_header(), multi));
    const auto bytes = bytes_of(file);
    ASSERT_EQ(bytes.size(), 1811u);
    // The magic is stored as eight bytes with the lowest first, and its upper four are zero.
    const unsigned char magic[8] = {0xA1, 0xFD, 0xE0, 0x1F, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), magic, 8), 0);
    for (std::size_t at : {812u, 900u, 968u, 1100u, 1112u, 1228u, 1244u}) EXPECT_EQ(bytes[at], 0) << at;

    TestHeaderRecord header;
    MultiPartSettings back{};
    EXPECT_EQ(testfile_config_load(&header, &back, file.c_str()), 1);
    expect_same(header, sample_header());
    EXPECT_EQ(back.multi_part, 1);
    EXPECT_STREQ(back.part_names[1], "50% Input");
    EXPECT_EQ(back.include_in_average, 1);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ConfigFile, NameGainsTheExtensionUnlessItHoldsIt) {
    EXPECT_EQ(config_file_name("setup"), "setup.iecfg");
    EXPECT_EQ(config_file_name("setup.iecfg"), "setup.iecfg");
    // The extension counts wherever it stands in the name, not just at the end, but the next case
    // shows that its letters must match in case.
    EXPECT_EQ(config_file_name("a.iecfg.old"), "a.iecfg.old");
    EXPECT_EQ(config_file_name("setup.IECFG"), "setup.IECFG.iecfg");
}

TEST_F(ConfigFile, SaveDialogWritesUnderTheChosenName) {
    platform::FileDialogRequest asked;
    platform::set_file_dialog_handler([&](const platform::FileDialogRequest& request) {
        asked = request;
        // The answer has no extension, so the file can only be found as chosen.iecfg if the save
        // adds it.
        return platform::FileDialogAnswer{true, path("chosen"), "", -1};
    });
    TestHeaderRecord h = sample_header();
    // The save takes the separate settings and no multi-part block, yet the file must have the
    // same full length of 1811 bytes.
    testfile_config_save(h.test_kind, &h.eut, &h.harmonics, &h.flicker, h.standard_set);
    EXPECT_EQ(asked.title, "Choose file location");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].second, "*.iecfg");
    EXPECT_EQ(bytes_of(path("chosen.iecfg")).size(), 1811u);
}

// A configuration an older version saved keeps its texts in the Western Windows encoding: they
// read as typed, and a configuration saved again stores them as UTF-8.
TEST_F(ConfigFile, AnOlderFilesWindowsLettersReadAsTypedAndSaveAsUtf8) {
    // The literals are split because a hex escape takes in every hex digit that follows: "\xE9e"
    // would be read as one escape, so the "e" starts a new literal.
    const std::vector<OlderText> texts = {{"Ren\xC3\xA9" "e \xC3\x98stergaard", "Ren\xE9" "e \xD8stergaard", true},
                                          {"Pr\xC3\xBC" "fung \xE2\x80\x9E" "A\xE2\x80\x9C", "Pr\xFC" "fung \x84" "A\x93", true}};
    TestHeaderRecord h = sample_header();
    std::strcpy(h.eut.operator_name, texts[0].utf8.c_str());
    MultiPartSettings multi{};
    std::strcpy(multi.part_names[2], texts[1].utf8.c_str());
    const std::string file = path("older.iecfg");
    ASSERT_TRUE(config_file_write(file, h, multi));
    // The file is saved in today's form and then rewritten. The first text is two bytes shorter in
    // the older encoding, as two letters shrink from two bytes to one, and two NULs make up the
    // difference so that later fields stay in place.
    write_bytes(file, as_older_version(bytes_of(file), texts));

    TestHeaderRecord header;
    MultiPartSettings back{};
    ASSERT_EQ(testfile_config_load(&header, &back, file.c_str()), 1);
    EXPECT_EQ(std::string(header.eut.operator_name), texts[0].utf8);
    EXPECT_EQ(std::string(back.part_names[2]), texts[1].utf8);
    ASSERT_TRUE(config_file_write(path("again.iecfg"), header, back));
    expect_saved_as_utf8(path("again.iecfg"), texts);
}

// One older layout: the magic that selects it, the length of its file, and the values expected
// after loading, whether read from the file or filled in.
struct OlderLayout {
    std::uint64_t magic;
    std::size_t file_size;
    double settling;      // expected
    std::int32_t input;   // expected current input
    double scale;         // expected scale of each phase
    std::int32_t standard;
};

TEST_F(ConfigFile, OlderLayoutsReadTheirBytesAndFillWhatTheyLack) {
    // Only the second row expects the sample's own settling time of 2500 and standard set of 2.
    // The others must ignore the sample's bytes at those places and give their fill values, such
    // as 10000 and 0 in the first row.
    const OlderLayout layouts[] = {
        {0x31033DC6ull, 677, 10000.0, 1, 1.0, 0},
        {0xAFF56654Eull, 1695, 2500.0, 1, 1.0, 2},
        {0x31FA0B0Dull, 1200, 0.0, 0, 0.0, 0},
        {0xDEAD9007ull, 1200, 0.0, 0, 0.0, 0},
    };
    for (const OlderLayout& layout : layouts) {
        // A full image of distinct bytes past the layout's end shows what must not be read.
        unsigned char image[TEST_HEADER_SIZE];
        test_header_to_bytes(sample_header(), image);
        record_codec::write_u64_le(image, layout.magic);
        std::vector<unsigned char> file(image, image + TEST_HEADER_SIZE);
        // A size below that of the header cuts the image here, and the next line fills it up again
        // with 0x7F. A loader reading past the layout's end would then pick up those bytes instead
        // of the expected fill values.
        file.resize(layout.file_size, 0x7F);
        if (layout.file_size < TEST_HEADER_SIZE) file.resize(TEST_HEADER_SIZE, 0x7F);
        write_bytes(path("old.iecfg"), file);
        TestHeaderRecord header;
        MultiPartSettings multi{};
        // The block starts with a value no file supplies, so the 0 checked below shows that
        // loading cleared it.
        multi.multi_part = 9;
        ASSERT_EQ(testfile_config_load(&header, &multi, path("old.iecfg").c_str()), 1) << std::hex << layout.magic;
        EXPECT_EQ(header.settling_ms, layout.settling) << std::hex << layout.magic;
        EXPECT_EQ(header.current_meas_kind, layout.input);
        for (double scale : header.shunt_scales) EXPECT_EQ(scale, layout.scale);
        EXPECT_EQ(header.standard_set, layout.standard);
        EXPECT_EQ(header.test_kind, KIND_HARM_2018_3PH);
        EXPECT_EQ(multi.multi_part, 0);  // older layouts carry no multi-part block
    }
}

TEST_F(ConfigFile, RefusesAnotherMagicAndLeavesTheBuffers) {
    unsigned char image[TEST_HEADER_SIZE];
    test_header_to_bytes(sample_header(), image);
    // With the lowest byte first, offset 4 begins the upper half of the magic. A loader comparing
    // only 32 bits would accept this file.
    image[4] = 1;  // the right low word, a wrong high word
    write_bytes(path("bad.iecfg"), std::vector<unsigned char>(image, image + sizeof image));
    TestHeaderRecord header;
    // This marker must survive the refusal, which shows that the caller's record is untouched when
    // the magic is wrong.
    header.test_kind = 77;
    MultiPartSettings multi{};
    EXPECT_EQ(testfile_config_load(&header, &multi, path("bad.iecfg").c_str()), -1);
    EXPECT_EQ(header.test_kind, 77);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "The file selected is not a valid configuration file");
    EXPECT_EQ(boxes_[0].caption, "Caldrix");
    // A missing file is told apart from a foreign one by its result of 0, and it adds no message
    // box.
    EXPECT_EQ(testfile_config_load(&header, &multi, path("missing.iecfg").c_str()), 0);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ConfigFile, ShortCurrentFileLeavesZerosAndLoads) {
    // The file ends after the magic, the test kind and eight zero bytes. Fields beyond that must
    // read as 0, and the short length alone is no reason to refuse the file.
    std::vector<unsigned char> file(20, 0);
    record_codec::write_u64_le(file.data(), TEST_HEADER_MAGIC);
    record_codec::write_i32_le(file.data() + 8, KIND_FLICKER_2013);
    write_bytes(path("short.iecfg"), file);
    TestHeaderRecord header;
    MultiPartSettings multi{};
    ASSERT_EQ(testfile_config_load(&header, &multi, path("short.iecfg").c_str()), 1);
    EXPECT_EQ(header.test_kind, KIND_FLICKER_2013);
    EXPECT_EQ(header.standard_set, 0);
}

TEST_F(ConfigFile, FailedSaveKeepsThePreviousFile) {
    const std::string file = path("keep.iecfg");
    write_text(file, "previous");
    // A folder where the file should be cannot be replaced: the save fails, the folder stays.
    std::filesystem::create_directories(path("dir.iecfg"));
    EXPECT_FALSE(config_file_write(path("dir.iecfg"), sample_header(), MultiPartSettings{}));
    EXPECT_TRUE(std::filesystem::is_directory(path("dir.iecfg")));
    // Here the parent folder does not exist, so the save must fail without creating it.
    EXPECT_FALSE(config_file_write(path("no/such/folder/x.iecfg"), sample_header(), MultiPartSettings{}));
    EXPECT_EQ(bytes_of(file).size(), 8u);
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_)) ++entries;
    // The three are keep.iecfg, the folder dir.iecfg and the fixture's run folder; a leftover from
    // either failed save would make a fourth.
    EXPECT_EQ(entries, 3);  // with the test's own temporary folder
}

} // namespace
