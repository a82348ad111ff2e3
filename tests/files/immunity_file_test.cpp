/*
 * Tests that immunity test files come back as they were saved and that a file the loader refuses
 * leaves the live state alone. The tests fill global records, write them with a testfile_save
 * function, change or clear the globals, and then load through testfile_load_immunity, whose
 * result tells which family was read. Between saving and loading, many tests edit the raw bytes or
 * build an older layout by hand, so they depend on exact offsets and line order. Message boxes
 * raised by the loader collect in boxes_, which is checked for the expected text or for being
 * empty. Because the records are globals, a test has to set the kind before saving and disturb the
 * live values before loading, or a load that did nothing would pass.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/neighbour_services.h"
#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/report_generators.h"
#include "file_fixture.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "files/test_file_io.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dips_config.h"
#include "immunity/immunity_records.h"
#include "tests/export/pdf_reading.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Fixture with a known file head: standard set, EUT details, link reply and date. SetUp fills it,
// forget_head overwrites it after a save, and expect_head then proves that the values came back
// from the file.
class ImmunityFile : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        g_standard_set = STANDARD_JIS;
        std::strcpy(g_eut_details.model, "PSU-9");
        std::strcpy(g_source_link.id_reply, "ORV,TQA30,5,1.0");
        g_source_link.connected = 1;
        // Nine integers in the order of a tm structure, so the sixth, 126, is the tm_year that
        // expect_head looks for.
        g_test_date = {1, 2, 3, 4, 5, 126, 0, 0, 0};
    }
    // A loaded file must bring back what the test held; the live state is changed first.
    void forget_head() {
        // Each head value gets something different from what SetUp gave it. The connected flag is
        // left at 1 on purpose, since expect_head wants loading to keep the live connection even
        // though the reply text beside it is replaced.
        std::memset(&g_eut_details, 0, sizeof g_eut_details);
        std::strcpy(g_source_link.id_reply, "other");
        g_test_date = {};
        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_BSEN;
    }
    // The kind is a parameter because it differs from test to test; the rest is compared with
    // SetUp's values. A test calling this must therefore leave those head values as SetUp made
    // them until the file is saved.
    void expect_head(int kind) {
        EXPECT_EQ(g_test_kind, kind);
        EXPECT_EQ(g_standard_set, STANDARD_JIS);
        EXPECT_STREQ(g_eut_details.model, "PSU-9");
        EXPECT_STREQ(g_source_link.id_reply, "ORV,TQA30,5,1.0");
        EXPECT_EQ(g_source_link.connected, 1);  // the live connection stays
        EXPECT_EQ(g_test_date.tm_year, 126);
    }
};

// Saves two equal three-phase configurations, clears the list and the head, and checks the second
// one after loading. Reading the second correctly needs the first to be consumed to its exact end,
// so a line too many or too few in the layout shows up here.
TEST_F(ImmunityFile, VoltageDipsRoundTripWithTextsOnTheirOwnLines) {
    g_test_kind = KIND_DIPS_2004_3PH;
    DipsConfig c;
    c.nominal_voltage = 230.0;
    c.frequency = 60.0;
    c.class_index = 2;
    c.event_count = 2;
    c.testing_series = 1;
    std::strcpy(c.description.eut_type, "Drive");
    std::strcpy(c.description.input_port, "AC in");
    std::strcpy(c.description.operation_mode, "Full load");
    // The line feed inside this note would end a text line early if it were written as it stands,
    // so the round trip also proves that breaks within a note are carried some other way.
    std::strcpy(c.description.setup_notes, "line one\nline two");
    // Writes 127 letters and no terminator, so it counts on the byte after them already being
    // zero. The length check after loading shows that a text this long is not cut.
    std::memset(c.description.general_notes, 'g', 127);
    std::strcpy(c.row_label[0], "Class 3 (50%)");
    // The values go in as type, level, second level, half cycles at 50 Hz and 60 Hz, pause and
    // start angle. The level has nine decimals so that the rounding in the file can be seen.
    c.events[0] = {1, 0.123456789, 0.5, 1, 2, 100, 90};
    c.verdict[0] = 2;
    // The ninth row lies beyond the event_count of 2, so its text survives only if rows past the
    // count are stored as well.
    std::strcpy(c.event_notes[8], "ok");
    g_dips_configs.assign(2, c);
    ASSERT_TRUE(testfile_save_dips(path("dips.vovava").c_str()));
    forget_head();
    g_dips_configs.clear();
    ASSERT_EQ(testfile_load_immunity(nullptr, path("dips.vovava").c_str()), IMMUNITY_LOADED_DIPS);
    expect_head(KIND_DIPS_2004_3PH);
    ASSERT_EQ(g_dips_configs.size(), 2u);
    const DipsConfig& b = g_dips_configs[1];
    EXPECT_EQ(b.frequency, 60.0);
    EXPECT_EQ(b.class_index, 2);
    EXPECT_EQ(b.testing_series, 1);
    EXPECT_STREQ(b.description.input_port, "AC in");
    EXPECT_STREQ(b.description.operation_mode, "Full load");
    EXPECT_STREQ(b.description.setup_notes, "line one\nline two");
    EXPECT_EQ(std::strlen(b.description.general_notes), 127u);
    EXPECT_STREQ(b.row_label[0], "Class 3 (50%)");
    // The exact comparison works because the file holds the decimal text 0.123457, and reading
    // that gives the same double as the literal here.
    EXPECT_EQ(b.events[0].level, 0.123457);  // six decimals
    EXPECT_EQ(b.events[0].second_level, 0.5);
    EXPECT_EQ(b.events[0].pause, 100);
    EXPECT_EQ(b.events[0].start_angle, 90);
    EXPECT_EQ(b.verdict[0], 2);
    EXPECT_STREQ(b.event_notes[8], "ok");
    EXPECT_TRUE(boxes_.empty());
}

// Saves three equal DC dip rows, looks at the raw text of one, and then loads them back. The last
// row is the one checked, which needs the two before it to be read to their exact ends.
TEST_F(ImmunityFile, DcDipsRoundTripWithNotesAndDurations) {
    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup.dc_voltage = 48.0;
    DcDipRow row;
    row.dip_type = 3;
    row.dip_level = 0.7;
    row.high_level = 0.4;
    row.duration_ms = 59999;
    row.verdict = 3;
    std::strcpy(row.notes, "first\nsecond");
    g_dcdips_setup.rows.assign(3, row);
    ASSERT_TRUE(testfile_save_dc_dips(path("dc.vovava").c_str()));
    const auto bytes = bytes_of(path("dc.vovava"));
    // Pins the layout of a row's end: duration, notes, verdict, each on its own line. The note
    // "first\nsecond" appears with a carriage return in the middle, so its own break can't be
    // taken for the end of the line; loading turns it back into a line feed.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\n59999\nfirst\rsecond\n3\n"), std::string::npos);
    forget_head();
    g_dcdips_setup = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("dc.vovava").c_str()), IMMUNITY_LOADED_DC_DIPS);
    expect_head(KIND_DC_DIPS);
    EXPECT_EQ(g_dcdips_setup.dc_voltage, 48.0);
    ASSERT_EQ(g_dcdips_setup.rows.size(), 3u);
    EXPECT_EQ(g_dcdips_setup.rows[2].duration_ms, 59999u);
    EXPECT_EQ(g_dcdips_setup.rows[2].high_level, 0.4);
    EXPECT_STREQ(g_dcdips_setup.rows[2].notes, "first\nsecond");
}

// Takes four families stored as fixed-size records through save, clear and load in turn. They
// share one head and one fixture, so the kind is set anew before each save; it is what the file
// carries to tell the loader which reader to use.
TEST_F(ImmunityFile, RecordFamiliesRoundTripEveryField) {
    g_test_kind = KIND_HARM_IMMUNITY;
    ih_settings_defaults();
    g_immunity_settings.individual_levels[23] = 7.5;
    g_immunity_settings.meister.verdict = 3;
    std::strcpy(g_immunity_settings.meister.notes, "meister notes");
    std::strcpy(g_immunity_settings.description.cables, "2 m");
    // A copy taken before the live record is cleared, since the comparison below needs the saved
    // values after the load has refilled the global.
    const ImmunitySettings ih = g_immunity_settings;
    ASSERT_TRUE(testfile_save_ih(path("ih.vovava").c_str()));
    g_immunity_settings = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("ih.vovava").c_str()), IMMUNITY_LOADED_HARMONICS_IMMUNITY);
    unsigned char a[IMMUNITY_SETTINGS_SIZE], b[IMMUNITY_SETTINGS_SIZE];
    // Both sides are compared through their encoded bytes rather than as structures. That covers
    // every field the encoder writes and keeps padding bytes, whose content is not defined, out of
    // the comparison.
    immunity_settings_to_bytes(ih, a);
    immunity_settings_to_bytes(g_immunity_settings, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(g_immunity_settings.individual_levels[23], 7.5);
    EXPECT_STREQ(g_immunity_settings.meister.notes, "meister notes");

    g_test_kind = KIND_DC_RIPPLE;
    // The rectifier type lives outside g_dcripple_settings, so it has to be set, cleared and
    // checked on its own; clearing the settings alone would not show whether the file restores it.
    g_dcripple_type = 2;
    g_dcripple_settings = {};
    // 2^40 does not fit in 32 bits, so this fails if the duration is narrowed anywhere on its way
    // into the file or back.
    g_dcripple_settings.duration_ms = 1ull << 40;
    g_dcripple_settings.dc_voltage = 24.0;
    g_dcripple_settings.ripple_percent = 2.0;
    g_dcripple_settings.ripple_frequency = 100.0;
    std::strcpy(g_dcripple_settings.notes, "ripple");
    ASSERT_TRUE(testfile_save_dc_ripple(path("r.vovava").c_str()));
    g_dcripple_type = 0;
    g_dcripple_settings = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("r.vovava").c_str()), IMMUNITY_LOADED_DC_RIPPLE);
    EXPECT_EQ(g_dcripple_type, 2);
    EXPECT_EQ(g_dcripple_settings.duration_ms, 1ull << 40);
    EXPECT_STREQ(g_dcripple_settings.notes, "ripple");

    g_test_kind = KIND_VOLT_FLUCT;
    vfluct_settings_defaults();
    g_vfluct_settings.sequence_level[2] = 12.0;
    g_vfluct_settings.verdict = 2;
    ASSERT_TRUE(testfile_save_vfluct(path("v.vovava").c_str()));
    g_vfluct_settings = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("v.vovava").c_str()), IMMUNITY_LOADED_VOLTAGE_FLUCTUATION);
    EXPECT_EQ(g_vfluct_settings.sequence_level[2], 12.0);
    // This value, like the N/A text below, was not set by the test but comes from
    // vfluct_settings_defaults, so the check also covers fields that nobody edited.
    EXPECT_EQ(g_vfluct_settings.sequence_enabled[1], 1);
    EXPECT_STREQ(g_vfluct_settings.description.peripherals, "N/A");

    g_test_kind = KIND_FREQ_VAR_3PH;
    fvar_settings_defaults();
    g_fvar_settings.transition_s = 25;
    ASSERT_TRUE(testfile_save_fvar(path("f.vovava").c_str()));
    g_fvar_settings = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("f.vovava").c_str()), IMMUNITY_LOADED_FREQUENCY_VARIATION);
    EXPECT_EQ(g_fvar_settings.transition_s, 25);
    EXPECT_EQ(g_fvar_settings.upper_limit, 3.0);
    // The head was not cleared in this test, so this shows that four loads in a row leave it with
    // the values it was saved with and the last family's kind.
    expect_head(KIND_FREQ_VAR_3PH);
    EXPECT_TRUE(boxes_.empty());
}

// Files an older version wrote keep their texts in the Western Windows encoding, on text lines and
// in fixed fields alike: they read as typed, a text grown past its field is cut between letters,
// and each file saved again stores them as UTF-8.
TEST_F(ImmunityFile, AnOlderFilesWindowsLettersReadAsTypedAndSaveAsUtf8) {
    // Each OlderText pairs the UTF-8 form with the bytes an older file holds. The last member is
    // true for texts that sit in fixed-size blocks, here the EUT details and the harmonics record,
    // and false for texts written on lines of their own.
    const OlderText eut = {"M\xC3\xBCller & S\xC3\xB6hne", "M\xFCller & S\xF6hne", true};
    const OlderText eut_type = {"Netzger\xC3\xA4t", "Netzger\xE4t", false};
    // A note's line breaks travel as carriage returns.
    const OlderText notes = {"Zeile \xC3\xA9in\rZeile zw\xC3\xA9i", "Zeile \xE9in\rZeile zw\xE9i", false};
    // The note as the program holds it in memory: the same letters as the pair above, with a line
    // feed where the file has a carriage return.
    const std::string notes_read = "Zeile \xC3\xA9in\nZeile zw\xC3\xA9i";
    const OlderText label = {"Klasse 3 \xE2\x80\x93 50 %", "Klasse 3 \x96 50 %", false};
    // 62 letters the field held in the older encoding: 124 bytes as UTF-8, of which its 63 keep 31
    // whole letters.
    const std::string long_utf8 = [] { std::string t; for (int k = 0; k < 62; ++k) t += "\xC3\xA9"; return t; }();
    // The expected text is 62 bytes, 31 letters of two bytes each, while the file gets all 62
    // single-byte letters. A 32nd letter would need bytes 63 and 64, so cutting at 63 bytes would
    // split it; the loader must stop one byte sooner.
    const OlderText long_text = {long_utf8.substr(0, 62), std::string(62, '\xE9'), false};
    // The literals are split after the escape because an f is a hexadecimal digit and would be
    // read as part of it. The euro sign takes three bytes in UTF-8 and the single byte 0x80 in the
    // Windows encoding, so the lengths differ by more than one.
    const OlderText row_notes = {"Pr\xC3\xBC" "fling \xE2\x82\xAC", "Pr\xFC" "fling \x80", false};
    const OlderText cables = {"2 m, geschirmt \xC2\xB5", "2 m, geschirmt \xB5", true};
    const OlderText stage = {"Ger\xC3\xA4usch", "Ger\xE4usch", true};

    std::strcpy(g_eut_details.brand, eut.utf8.c_str());
    g_test_kind = KIND_DIPS_2004;
    DipsConfig c;
    c.nominal_voltage = 230.0;
    c.frequency = 50.0;
    c.event_count = 1;
    c.events[0] = {1, 0.7, 0.5, 1, 2, 100, 0};
    c.verdict[0] = 2;
    std::strcpy(c.description.eut_type, eut_type.utf8.c_str());
    // A short marker that the rewriting below finds and swaps for the 62 Windows letters, which
    // could not be saved from here because their UTF-8 form is longer than the field.
    std::strcpy(c.description.connection, "LONG");
    std::strcpy(c.description.setup_notes, notes_read.c_str());
    std::strcpy(c.row_label[0], label.utf8.c_str());
    g_dips_configs = {c};
    ASSERT_TRUE(testfile_save_dips(path("dips.vovava").c_str()));
    // Turns the freshly saved file into an older one by swapping the UTF-8 texts for their Windows
    // bytes. The marker LONG grows from 4 to 62 bytes here, which works because the description is
    // stored as text lines and not at fixed offsets.
    write_bytes(path("dips.vovava"), as_older_version(bytes_of(path("dips.vovava")),
                                                      {eut, eut_type, notes, label, {"LONG", long_text.windows, false}}));
    g_dips_configs.clear();
    // The brand has to be wiped together with the configurations, or the check on it would pass
    // with the value left in memory from before the save.
    std::memset(&g_eut_details, 0, sizeof g_eut_details);
    ASSERT_EQ(testfile_load_immunity(nullptr, path("dips.vovava").c_str()), IMMUNITY_LOADED_DIPS);
    ASSERT_EQ(g_dips_configs.size(), 1u);
    EXPECT_EQ(std::string(g_eut_details.brand), eut.utf8);
    EXPECT_EQ(std::string(g_dips_configs[0].description.eut_type), eut_type.utf8);
    EXPECT_EQ(std::string(g_dips_configs[0].description.setup_notes), notes_read);
    EXPECT_EQ(std::string(g_dips_configs[0].row_label[0]), label.utf8);
    EXPECT_EQ(std::string(g_dips_configs[0].description.connection), long_text.utf8);
    // Reported as typed.
    ExportJob job;
    std::snprintf(job.path, sizeof job.path, "%s", path("dips.pdf").c_str());
    // The report is built from the live globals the load has just filled, so it shows that the
    // converted letters also reach the printed page and not just the memory fields.
    dips_export_pdf(&job, g_test_date, ExportOptions{}, nullptr);
    const std::vector<std::string> pages = pdf_reading::pages(path("dips.pdf"));
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find("Brand: " + eut.utf8), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find(eut_type.utf8), std::string::npos) << pages[0];
    ASSERT_TRUE(testfile_save_dips(path("dips2.vovava").c_str()));
    // The long text is expected in its cut form, as it was loaded; the letters lost when it was
    // cut do not come back on saving.
    expect_saved_as_utf8(path("dips2.vovava"), {eut, eut_type, notes, label, long_text});

    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup = {};
    g_dcdips_setup.dc_voltage = 48.0;
    DcDipRow row;
    row.dip_type = 3;
    row.dip_level = 0.7;
    row.high_level = 0.4;
    row.duration_ms = 59999;
    std::strcpy(row.notes, row_notes.utf8.c_str());
    g_dcdips_setup.rows = {row};
    ASSERT_TRUE(testfile_save_dc_dips(path("dc.vovava").c_str()));
    // A note in a DC dip row is also a line of text, so the same swap works here. This family is
    // checked on loading and not saved a second time.
    write_bytes(path("dc.vovava"), as_older_version(bytes_of(path("dc.vovava")), {row_notes}));
    g_dcdips_setup = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("dc.vovava").c_str()), IMMUNITY_LOADED_DC_DIPS);
    ASSERT_EQ(g_dcdips_setup.rows.size(), 1u);
    EXPECT_EQ(std::string(g_dcdips_setup.rows[0].notes), row_notes.utf8);

    g_test_kind = KIND_HARM_IMMUNITY;
    ih_settings_defaults();
    std::strcpy(g_immunity_settings.description.cables, cables.utf8.c_str());
    std::strcpy(g_immunity_settings.sweep.notes, stage.utf8.c_str());
    ASSERT_TRUE(testfile_save_ih(path("ih.vovava").c_str()));
    // These two texts sit in fixed fields of a binary record, which is why their pairs carry true:
    // the bytes after them must stay at the same offsets although the Windows form is shorter.
    write_bytes(path("ih.vovava"), as_older_version(bytes_of(path("ih.vovava")), {cables, stage}));
    g_immunity_settings = {};
    ASSERT_EQ(testfile_load_immunity(nullptr, path("ih.vovava").c_str()), IMMUNITY_LOADED_HARMONICS_IMMUNITY);
    EXPECT_EQ(std::string(g_immunity_settings.description.cables), cables.utf8);
    EXPECT_EQ(std::string(g_immunity_settings.sweep.notes), stage.utf8);
    ASSERT_TRUE(testfile_save_ih(path("ih2.vovava").c_str()));
    expect_saved_as_utf8(path("ih2.vovava"), {cables, stage});
    EXPECT_TRUE(boxes_.empty());
}

// Replaces the first match and leaves later ones alone. Without a match the text comes back
// unchanged and no error is raised, so a case built on a pattern the file lacks would quietly test
// the intact file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Saves one DC ripple file and derives from it variants with another version, kind, number line or
// length. It pins three things for each: the result, the message, and whether the test kind had
// already been taken over when the loader stopped.
TEST_F(ImmunityFile, VersionsAndKindsGiveThePartsResults) {
    g_test_kind = KIND_DC_RIPPLE;
    g_dcripple_settings = {};
    g_dcripple_settings.dc_voltage = 24.0;
    g_dcripple_settings.ripple_percent = 2.0;
    g_dcripple_settings.ripple_frequency = 100.0;
    ASSERT_TRUE(testfile_save_dc_ripple(path("r.vovava").c_str()));
    const auto bytes = bytes_of(path("r.vovava"));
    const std::string file(bytes.begin(), bytes.end());
    struct Case {
        std::string content;
        int result;
        const char* message;  // empty: none
        int kind_after;
    };
    std::string other_kind = file;
    // The file starts with the four characters of "1.1\n", so index 4 is the lowest byte of the
    // kind stored after them. The three bytes above it stay zero, which makes the kind read as 1.
    other_kind[4] = 1;  // a harmonics kind
    // Results of 0 and -2 differ in what was found: 2.1 gives 0, while 1.5 and an unknown kind
    // give -2. The kind column shows the order of work: a wrong file version stops the load before
    // the kind is taken over, a wrong data version afterwards. The number line is compared modulo
    // 2^32, so 4294968096 counts as 800, but the first line is compared in full, so 260677809 +
    // 2^32 is refused.
    const Case cases[] = {
        {replaced(file, "1.1\n", "1.2\n"), 0, "Error loading test. Invalid file version (1.2)", KIND_NONE},
        {replaced(file, "1.1\n", "2.0\n"), 0, "Error loading test. Invalid file version (2.0)", KIND_NONE},
        {replaced(file, "2.0\n800", "2.1\n800"), 0, "Error loading test data. Invalid data version (2.1)",
         KIND_DC_RIPPLE},
        // A kind or version that no reader takes is said, as a damaged file is.
        {replaced(file, "2.0\n800", "1.5\n800"), -2, "Error loading test data. Invalid data version (1.5)",
         KIND_DC_RIPPLE},
        {other_kind, -2, "Error unknown test data. Invalid test type (1)", 1},
        {replaced(file, "\n800\n", "\n4294968096\n"), 5, "", KIND_DC_RIPPLE},  // 800 + 2^32
        // A damaged file changes nothing, the test kind included.
        {replaced(file, "\n800\n", "\n801\n"), 0, "Error loading test data. The file is damaged or incomplete",
         KIND_NONE},
        {file.substr(0, file.size() - 20), 0, "Error loading test data. The file is damaged or incomplete", KIND_NONE},
        {"260677810\n", -1, "That is not a valid test file", KIND_NONE},
        {"4555645105\n", -1, "That is not a valid test file", KIND_NONE},  // 260677809 + 2^32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 12));
        write_text(path("case.vovava"), c.content);
        g_test_kind = KIND_NONE;
        // The saved file holds 100.0, so a live 7.0 tells after the load whether the ripple record
        // was overwritten.
        g_dcripple_settings.ripple_frequency = 7.0;
        boxes_.clear();
        EXPECT_EQ(testfile_load_immunity(nullptr, path("case.vovava").c_str()), c.result);
        // An empty message means that no box may appear; otherwise exactly one, so a refusal
        // reported twice fails too.
        ASSERT_EQ(boxes_.size(), *c.message ? 1u : 0u);
        if (*c.message) {
            EXPECT_EQ(boxes_[0].text, c.message);
        }
        EXPECT_EQ(g_test_kind, c.kind_after);
        // 5 is the result for a loaded DC ripple file, the one case here in which the record may
        // change.
        if (c.result != 5) {
            EXPECT_EQ(g_dcripple_settings.ripple_frequency, 7.0);  // untouched
        }
    }
}

// A data version line that does not read as a version any family wrote is a damaged file: it is
// refused with that message before the test kind, the standard set or the family's records
// (through its reset) change.
TEST_F(ImmunityFile, ADamagedDataVersionLineIsRefusedBeforeAnythingChanges) {
    g_test_kind = KIND_FREQ_VAR_3PH;
    fvar_settings_defaults();
    ASSERT_TRUE(testfile_save_fvar(path("f.vovava").c_str()));
    const auto bytes = bytes_of(path("f.vovava"));
    const std::string file(bytes.begin(), bytes.end());
    // replaced would hand back an intact file if this pattern were missing, so its presence is
    // made certain before the cases rely on it.
    ASSERT_NE(file.find("1.0\n800\n"), std::string::npos);
    // These cover a letter, an empty line, a number below 1.0, a missing digit on either side of
    // the point, and a sign. Compare 1.5 in the test above: that reads as a version and is
    // reported as an invalid one, while these are reported as damage.
    for (const char* line : {"x", "", "0.9", "1.", ".0", "-1.0"}) {
        SCOPED_TRACE(line);
        write_text(path("case.vovava"), replaced(file, "1.0\n800\n", std::string(line) + "\n800\n"));
        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_BSEN;
        // A value put in by hand after the defaults. If the loader reset the family's record
        // before refusing the file, the 25 would be lost even though no value from the file was
        // read.
        g_fvar_settings.transition_s = 25;
        boxes_.clear();
        EXPECT_EQ(testfile_load_immunity(nullptr, path("case.vovava").c_str()), IMMUNITY_NOT_LOADED);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Error loading test data. The file is damaged or incomplete");
        EXPECT_EQ(boxes_[0].caption, "Error loading file");
        EXPECT_EQ(g_test_kind, KIND_NONE);
        EXPECT_EQ(g_standard_set, STANDARD_BSEN);
        EXPECT_EQ(g_fvar_settings.transition_s, 25) << "the family's reset did not run";
    }
}

// Builds a 1.0 file from a saved one by taking out the standard set. Such a file must load with
// the standard set put to IEC, whatever was live before.
TEST_F(ImmunityFile, FileVersionOneZeroHasNoStandardSet) {
    g_test_kind = KIND_VOLT_FLUCT;
    vfluct_settings_defaults();
    ASSERT_TRUE(testfile_save_vfluct(path("v.vovava").c_str()));
    auto bytes = bytes_of(path("v.vovava"));
    // Bytes 0 to 3 are the version line and 4 to 7 the kind, so 8 to 11 are the standard set.
    // Removing them moves everything after them four bytes forward, as in a file that never held
    // the field.
    bytes.erase(bytes.begin() + 8, bytes.begin() + 12);
    // Changes the version line from 1.1 to 1.0. Index 2 lies in front of the erased range, so the
    // removal has not shifted it.
    bytes[2] = '0';
    write_bytes(path("v10.vovava"), bytes);
    g_standard_set = STANDARD_BSEN;
    EXPECT_EQ(testfile_load_immunity(nullptr, path("v10.vovava").c_str()), IMMUNITY_LOADED_VOLTAGE_FLUCTUATION);
    EXPECT_EQ(g_standard_set, STANDARD_IEC);
}

// An older layout by hand: magic line, the kind where stored, EUT, link block, date, body.
std::string older_file(long long magic, bool with_kind, int kind, const std::string& body) {
    // The first line is the number that identifies the layout. It takes a long long because
    // several of the values used below are larger than a signed 32-bit integer can hold.
    std::string f = std::to_string(magic) + "\n";
    if (with_kind) {
        unsigned char word[4];
        // The kind is stored as four raw bytes, lowest first, and not as a line of text, hence the
        // append with an explicit length: some of the bytes are zero.
        record_codec::write_i32_le(word, kind);
        f.append(reinterpret_cast<char*>(word), 4);
    }
    std::string eut(EUT_DETAILS_SIZE, '\0');
    // Replaces as many characters as it inserts, so the block keeps its fixed size and what
    // follows stays in place. Offset 50 is where the model text is read from; the reply in the
    // link block is written at offset 12 in the same way.
    eut.replace(50, 5, "OLD-1");
    std::string link(kConnectionRecordSize, '\0');
    link.replace(12, 7, "ORV,OLD");
    // The 36 zero bytes take the place of the date: nine integers of four bytes, as many as SetUp
    // gives g_test_date.
    return f + eut + link + std::string(36, '\0') + body;
}

std::string dips_v10_body() {
    // One configuration in the older text form: the count, then 230 V, 50 Hz and two more number
    // lines before the texts.
    std::string b = "1\n230.000000\n50.000000\n1\n3\n";
    // Eight description lines. The seventh is the setup notes and holds a carriage return, which
    // has to come back as a line feed.
    for (int i = 0; i < 8; ++i) b += i == 6 ? "a\rb\n" : "N/A\n";
    // Nine rows of seven lines: label, type, level, half cycles at 50 Hz and 60 Hz, and two more,
    // the last one empty. There is no second level or hold in this layout.
    for (int row = 0; row < 9; ++row) b += "Class 2\n1\n0.700000\n25\n30\n0\n\n";
    return b;
}

// Loads a hand-built file for every family, some with the kind stored and some without it. The
// files carry an EUT model and a link reply of their own, which shows that the head blocks are
// found at the right place in both forms.
TEST_F(ImmunityFile, OlderLayoutsOfEveryFamilyLoad) {
    // Records a window could have written, with the voltage each case looks for.
    ih_settings_defaults();
    unsigned char ih[IMMUNITY_SETTINGS_SIZE] = {};
    immunity_settings_to_bytes(g_immunity_settings, ih);
    // The voltage is written over the encoded record at its byte offset: 8 here, 0 for DC ripple,
    // 32 for voltage fluctuation and 24 for frequency variation. The four values differ from one
    // another, so the checks at the end can tell which record each came from. Moving a field in an
    // encoder means changing these offsets too.
    record_codec::write_f64_le(ih + 8, 120.0);
    DcRippleSettings ripple_settings;
    ripple_settings.ripple_percent = 2.0;
    ripple_settings.ripple_frequency = 100.0;
    unsigned char ripple[DC_RIPPLE_SETTINGS_SIZE] = {};
    dc_ripple_settings_to_bytes(ripple_settings, ripple);
    record_codec::write_f64_le(ripple, 24.0);
    vfluct_settings_defaults();
    unsigned char vf[VFLUCT_SETTINGS_SIZE] = {};
    vfluct_settings_to_bytes(g_vfluct_settings, vf);
    record_codec::write_f64_le(vf + 32, 115.0);
    fvar_settings_defaults();
    unsigned char fv[FVAR_SETTINGS_SIZE] = {};
    fvar_settings_to_bytes(g_fvar_settings, fv);
    record_codec::write_f64_le(fv + 24, 100.0);
    // Passes the length explicitly because the records contain zero bytes, at which a string built
    // from the pointer alone would end.
    auto raw = [](const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); };
    struct Case {
        long long magic;
        bool with_kind;
        int kind;
        std::string body;
        int result;
    };
    // Cases without a stored kind must load as the right family all the same, so there the first
    // line alone has to decide. The second DC dips body announces 0 rows, which is accepted in
    // this layout.
    const Case cases[] = {
        {2693919294, true, KIND_DIPS_2020, dips_v10_body(), 2},
        {260677809, false, 0, dips_v10_body(), 2},
        {288420881, true, KIND_DC_DIPS_3PH, "48.000000\n1\n1\n0.500000\n0.000000\n1000\nn\n2\n", 3},
        {3768756534, false, 0, "48.000000\n0\n", 3},
        {168431617, true, KIND_HARM_IMMUNITY, raw(ih, sizeof ih), 4},
        {268345345, false, 0, raw(ih, sizeof ih), 4},
        {3940675585, true, KIND_DC_RIPPLE, raw(ripple, sizeof ripple), 5},
        {4059098530, true, KIND_VOLT_FLUCT, raw(vf, sizeof vf), 6},
        {2739691982, true, KIND_FREQ_VAR, raw(fv, sizeof fv), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        write_text(path("old.vovava"), older_file(c.magic, c.with_kind, c.kind, c.body));
        // Live values that the load may or may not replace. A file without a kind must leave
        // KIND_DIPS_2004 standing, even when it holds another family, and none of these layouts
        // may touch the standard set.
        g_test_kind = KIND_DIPS_2004;
        g_standard_set = STANDARD_JIS;
        ASSERT_EQ(testfile_load_immunity(nullptr, path("old.vovava").c_str()), c.result);
        EXPECT_EQ(g_test_kind, c.with_kind ? c.kind : KIND_DIPS_2004);
        EXPECT_EQ(g_standard_set, STANDARD_JIS);
        EXPECT_STREQ(g_eut_details.model, "OLD-1");
        EXPECT_STREQ(g_source_link.id_reply, "ORV,OLD");
    }
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(g_dips_configs.size(), 1u);  // the last dips case
    // The seventh description line was "a\rb" in the file.
    EXPECT_STREQ(g_dips_configs[0].description.setup_notes, "a\nb");
    EXPECT_EQ(g_dips_configs[0].events[8].half_cycles_60hz, 30);
    // The harmonics record still holds 120.0 although other families were loaded after it, so
    // loading one family leaves the records of the others alone.
    EXPECT_EQ(g_immunity_settings.nominal_voltage, 120.0);
    EXPECT_EQ(g_dcripple_settings.dc_voltage, 24.0);
    EXPECT_EQ(g_vfluct_settings.nominal_voltage, 115.0);
    EXPECT_EQ(g_fvar_settings.nominal_voltage, 100.0);
}

// A file that promises more configurations than it holds must be refused as a whole, and the one
// configuration it does hold must not reach the live list.
TEST_F(ImmunityFile, DipsFileThatEndsEarlyIsRefusedAndKeepsTheConfigurations) {
    std::string f = older_file(260677809, false, 0, dips_v10_body());
    // The line "1\n" also occurs elsewhere in the body, so the pattern includes the 36 date bytes
    // in front of it. That pins the match to the count line, the first thing after the date.
    f = replaced(f, std::string(36, '\0') + "1\n", std::string(36, '\0') + "5\n");  // announces five, holds one
    write_text(path("short.vovava"), f);
    // Three is neither the one configuration the file holds nor the five it announces, so a list
    // that was cleared, partly filled or resized would show.
    g_dips_configs.assign(3, DipsConfig{});
    EXPECT_EQ(testfile_load_immunity(nullptr, path("short.vovava").c_str()), 0);
    EXPECT_EQ(g_dips_configs.size(), 3u);
    ASSERT_EQ(boxes_.size(), 1u);
}

// A variation's second level and hold, stored after the configurations where older readers stop:
// read back from a whole section, passed over when it is missing, for other configurations, cut
// short or damaged; the configurations before it load all the same.
TEST_F(ImmunityFile, VariationLevelsAndHoldsFollowTheConfigurations) {
    g_test_kind = KIND_DIPS_2004;
    DipsConfig c;
    c.nominal_voltage = 230.0;
    c.frequency = 50.0;
    c.event_count = 2;
    // A second level without a hold; the next event has both, with a hold of 3. The cases look at
    // that event, where neither value is zero and a lost one would show.
    c.events[0] = {1, 0.7, 1.0, 50, 60, 0, 0};
    c.events[1] = {3, 0.7, 1.0, 10, 12, 3, 0};
    g_dips_configs.assign(1, c);
    ASSERT_TRUE(testfile_save_dips(path("saved.vovava").c_str()));
    std::ifstream in(path("saved.vovava"), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t section = saved.find("variations\n");
    ASSERT_NE(section, std::string::npos);
    // Everything up to the section, which is what a file without it looks like and the base for
    // the cases that add another section.
    const std::string configurations = saved.substr(0, section);
    // "variations\n" is 11 characters long, so the search starts on the count line, and the first
    // line feed found from there ends it. What remains are the rows without their count, ready to
    // be put behind a different one.
    const std::string rows = saved.substr(saved.find('\n', section + 11) + 1);

    struct Case {
        const char* what;
        std::string file;
        double second_level;
        int pause;
    };
    // In the cases with one bad value, the other value is sound and still expected to be 0. The
    // section is thus taken whole or not at all: a hold of -3 also discards the second level of
    // 1.0 next to it.
    const Case cases[] = {
        {"whole", saved, 1.0, 3},
        {"an older file without it", configurations, 0.0, 0},
        {"for another count", configurations + "variations\n2\n" + rows, 0.0, 0},
        {"cut short", saved.substr(0, saved.size() - 5), 0.0, 0},
        {"a level that is no number", replaced(saved, "1.000000\n3\n", "x\n3\n"), 0.0, 0},
        {"a negative hold", replaced(saved, "1.000000\n3\n", "1.000000\n-3\n"), 0.0, 0},
        {"another section", configurations + "remarks\nnone\n", 0.0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_text(path("case.vovava"), k.file);
        g_dips_configs.clear();
        // The result is the normal one even for a damaged section, and after the loop boxes_ must
        // be empty: losing these values is not reported to the user.
        ASSERT_EQ(testfile_load_immunity(nullptr, path("case.vovava").c_str()), IMMUNITY_LOADED_DIPS);
        ASSERT_EQ(g_dips_configs.size(), 1u);
        EXPECT_EQ(g_dips_configs[0].events[0].level, 0.7);
        // Taken from the part before the section, so this holds in every case and shows that a bad
        // section does not disturb rows already read.
        EXPECT_EQ(g_dips_configs[0].events[1].half_cycles_60hz, 12);
        EXPECT_EQ(g_dips_configs[0].events[1].second_level, k.second_level);
        EXPECT_EQ(g_dips_configs[0].events[1].pause, k.pause);
    }
    EXPECT_TRUE(boxes_.empty());

    // A test without any of them is written in the older layout, byte for byte.
    c.events[0].second_level = 0.0;
    c.events[1] = DipsEvent{};
    g_dips_configs.assign(1, c);
    ASSERT_TRUE(testfile_save_dips(path("plain.vovava").c_str()));
    std::ifstream plain_in(path("plain.vovava"), std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(plain_in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(plain.find("variations"), std::string::npos);
}

// Every family's record as its window starts it: what each case below spoils one value of.
void immunity_file_defaults() {
    // The order of the calls does not matter, but the whole set is needed: the test below runs
    // this three times per case and relies on nothing from the previous case being left in any
    // family's record.
    dips_list_reset(g_dips_configs, false);
    dcdips_setup_defaults();
    ih_settings_defaults();
    // These values are set by hand and lie inside the limits the loader applies: 10 V is within 0
    // to 1200 V and 2 percent within 1 to 30 percent. A value outside them would make the file
    // expected to open fail.
    g_dcripple_settings = {};
    g_dcripple_settings.dc_voltage = 10.0;
    g_dcripple_settings.ripple_percent = 2.0;
    g_dcripple_settings.ripple_frequency = 50.0;
    g_dcripple_type = 0;
    vfluct_settings_defaults();
    fvar_settings_defaults();
}

// What the live records hold, to see that a refused file changed none of them.
std::string immunity_file_live_state() {
    // Slashes keep the counts apart, so that 1 and 12 can't read the same as 11 and 2.
    std::string state = std::to_string(g_dips_configs.size()) + "/" + std::to_string(g_dcdips_setup.rows.size()) + "/" +
                        std::to_string(g_dcripple_type) + "/";
    // The two dips families are represented by a few values: list sizes, voltages and the first
    // level of each configuration. A check that needs another of their fields unchanged has to add
    // it here.
    for (const DipsConfig& c : g_dips_configs) state += std::to_string(c.nominal_voltage) + std::to_string(c.events[0].level);
    state += std::to_string(g_dcdips_setup.dc_voltage);
    // Appends a record in its encoded form, so the comparison covers what the encoder writes,
    // including text fields and zero bytes, and does not depend on padding. A new field is covered
    // as soon as its encoder writes it.
    auto raw = [&state](auto encode, const auto& record, std::size_t size) {
        std::vector<unsigned char> bytes(size);
        encode(record, bytes.data());
        state.append(bytes.begin(), bytes.end());
    };
    raw(immunity_settings_to_bytes, g_immunity_settings, IMMUNITY_SETTINGS_SIZE);
    raw(dc_ripple_settings_to_bytes, g_dcripple_settings, DC_RIPPLE_SETTINGS_SIZE);
    raw(vfluct_settings_to_bytes, g_vfluct_settings, VFLUCT_SETTINGS_SIZE);
    raw(fvar_settings_to_bytes, g_fvar_settings, FVAR_SETTINGS_SIZE);
    return state;
}

// A file holding a value its window would refuse when typed (out of range, not finite, huge, a
// count line that is no number) is refused with the damaged-file message naming the value, and
// nothing changes, the test kind and standard set included; the same file with the window's own
// values opens.
TEST_F(ImmunityFile, ValuesAreCheckedAsTypedOnesAndARefusedFileChangesNothing) {
    using Spoil = std::function<void()>;
    using Edit = std::function<std::string(std::string)>;
    const Edit as_written = [](std::string text) { return text; };
    // The inner function keeps the two pointers and not copies of the text. That holds for string
    // literals, which exist for the whole run, but not for the c_str() of a temporary string.
    const auto edited = [](const char* from, const char* to) -> Edit {
        return [from, to](std::string text) { return replaced(text, from, to); };
    };
    struct Case {
        const char* what;
        int kind;
        bool (*save)(const char*);
        Spoil spoil;
        Edit edit;
        // An empty name is found in any text, so in those cases the comparison with the
        // damaged-file text at the start of the message is the one that counts.
        const char* named;  // what the message names
    };
    // Looks the element up anew on every call. The lists are rebuilt for each case, so a pointer
    // or reference kept from an earlier moment could refer to an element that no longer exists.
    const auto config = [] { return &g_dips_configs.front(); };
    const auto row = [] { return &g_dcdips_setup.rows.front(); };
    // Many cases sit just past a limit, such as 301 V against 300 V, beside others with 1e300 or a
    // NaN. Values that a record can hold are spoilt before saving; unreadable lines can't be, so
    // those are edited in the saved text. The unreadable level first sets 0.123 so that its line
    // can be found.
    const Case cases[] = {
        {"dips: nominal voltage huge", KIND_DIPS_2004, testfile_save_dips, [&] { config()->nominal_voltage = 1e300; },
         as_written, "Configuration 1: Nominal Voltage 1e+300 V: Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {"dips: nominal voltage negative", KIND_DIPS_2004, testfile_save_dips, [&] { config()->nominal_voltage = -1; },
         as_written, "Nominal Voltage -1 V"},
        {"dips: just above the source", KIND_DIPS_2004, testfile_save_dips, [&] { config()->nominal_voltage = 301; },
         as_written, "Nominal Voltage 301 V"},
        {"dips: nominal voltage not a number", KIND_DIPS_2004, testfile_save_dips,
         [&] { config()->nominal_voltage = std::nan(""); }, as_written, "Nominal Voltage nan V"},
        {"dips: three-phase at 0 V", KIND_DIPS_2004_3PH, testfile_save_dips, [&] { config()->nominal_voltage = 0; },
         as_written, "A three-phase test needs a nominal voltage above 0.0V"},
        {"dips: a level huge", KIND_DIPS_2004, testfile_save_dips, [&] { config()->events[0].level = 1e300; }, as_written,
         "Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
        {"dips: a variation beyond the source", KIND_DIPS_2004, testfile_save_dips,
         [&] { config()->events[0] = {DIPS_VARIATION, 1.5, 1.99, 20, 24, 2, 0}; }, as_written,
         "Test 1 in the chosen sequence exceeds the voltage limit of the source"},
        {"dips: no duration", KIND_DIPS_2004, testfile_save_dips, [&] { config()->events[1].half_cycles_50hz = 0; },
         as_written, "Test 2 is invalid, Test duration"},
        {"dips: a frequency the list lacks", KIND_DIPS_2004, testfile_save_dips, [&] { config()->frequency = 55; },
         as_written, "Frequency 55 Hz"},
        {"dips: class 3b below 16 A", KIND_DIPS_2004, testfile_save_dips, [&] { config()->class_index = 3; },
         as_written, "Class 3 is not a class of this test"},
        {"dips: count line unreadable", KIND_DIPS_2004, testfile_save_dips, [] {},
         edited("1\n230.000000\n50.000000\n", "one\n230.000000\n50.000000\n"), ""},
        {"dips: no configuration", KIND_DIPS_2004, testfile_save_dips, [] {},
         edited("1\n230.000000\n50.000000\n", "0\n230.000000\n50.000000\n"), "The test holds no configuration"},
        {"dips: a level line unreadable", KIND_DIPS_2004, testfile_save_dips, [&] { config()->events[0].level = 0.123; },
         edited("\n0.123000\n", "\nlow\n"), ""},
        {"DC dips: DC voltage huge", KIND_DC_DIPS, testfile_save_dc_dips, [] { g_dcdips_setup.dc_voltage = 1e300; },
         as_written, "DC Voltage 1e+300 V: DC Voltage should be between 0.00V and 400.00V"},
        {"DC dips: just above the source", KIND_DC_DIPS, testfile_save_dc_dips, [] { g_dcdips_setup.dc_voltage = 401; },
         as_written, "DC Voltage 401 V"},
        {"DC dips: negative", KIND_DC_DIPS, testfile_save_dc_dips, [] { g_dcdips_setup.dc_voltage = -1; }, as_written,
         "DC Voltage -1 V"},
        {"DC dips: a dip deeper than its field", KIND_DC_DIPS, testfile_save_dc_dips, [&] { row()->dip_level = 1.5; },
         as_written, "Test 1, level 150%: The dip must be between 0% and 99%"},
        {"DC dips: no duration", KIND_DC_DIPS, testfile_save_dc_dips, [&] { row()->duration_ms = 0; }, as_written,
         "The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s"},
        {"DC dips: a duration past its field", KIND_DC_DIPS, testfile_save_dc_dips, [&] { row()->duration_ms = 61000; },
         as_written, "Test 1, duration 61 s"},
        {"DC dips: a row beyond the source", KIND_DC_DIPS, testfile_save_dc_dips,
         [&] {
             // 400 V is itself within the range for the DC voltage, so the refusal must come from
             // the row: its high level of 1.5 asks for 600 V.
             g_dcdips_setup.dc_voltage = 400;
             *row() = {DCDIP_VARIATION, 0.5, 1.5, 100, 0, ""};
         },
         as_written, "Test 1 in the sequence exceeds the limit of the source"},
        {"DC dips: count line unreadable", KIND_DC_DIPS, testfile_save_dc_dips, [] {}, edited("12.000000\n1\n", "12.000000\nx\n"),
         ""},
        {"4-13: nominal voltage huge", KIND_HARM_IMMUNITY, testfile_save_ih,
         [] { g_immunity_settings.nominal_voltage = 1e300; }, as_written, "Nominal Voltage 1e+300 V"},
        {"4-13: just above the source", KIND_HARM_IMMUNITY, testfile_save_ih,
         [] { g_immunity_settings.nominal_voltage = 301; }, as_written, "Nominal Voltage 301 V"},
        {"4-13: a flat curve not tested while it runs", KIND_HARM_IMMUNITY, testfile_save_ih,
         [] { g_immunity_settings.HarmCombTLevel = -1; }, as_written,
         "HarmCombTLevel=-1: Set a whole percent between 70% and 99%"},
        {"4-13: a sweep level past its field", KIND_HARM_IMMUNITY, testfile_save_ih,
         [] { g_immunity_settings.sweep_levels[0] = 20000; }, as_written, "SweepInFreqRangeOneLevel=20000"},
        {"4-13: a level not a number", KIND_HARM_IMMUNITY_3PH, testfile_save_ih,
         [] { g_immunity_settings.individual_levels[3] = std::nan(""); }, as_written, "IndividualH13Level=nan"},
        {"4-13: no frequency", KIND_HARM_IMMUNITY, testfile_save_ih, [] { g_immunity_settings.frequency = 0; },
         as_written, "Frequency 0 Hz"},
        {"DC ripple: voltage past its field", KIND_DC_RIPPLE, testfile_save_dc_ripple,
         [] { g_dcripple_settings.dc_voltage = 1201; }, as_written, "DC Voltage should be between 0.00V and 1200.00V"},
        {"DC ripple: ripple past its field", KIND_DC_RIPPLE, testfile_save_dc_ripple,
         [] { g_dcripple_settings.ripple_percent = 31; }, as_written, "DC Ripple should be between 1.00% and 30.00%"},
        {"DC ripple: a type the window lacks", KIND_DC_RIPPLE, testfile_save_dc_ripple, [] { g_dcripple_type = 5; },
         as_written, "Rectifier type 5"},
        {"4-14: just above the source", KIND_VOLT_FLUCT, testfile_save_vfluct,
         [] { g_vfluct_settings.nominal_voltage = 301; }, as_written, "Nominal Voltage 301 V"},
        {"4-14: nominal voltage huge", KIND_VOLT_FLUCT_3PH, testfile_save_vfluct,
         [] { g_vfluct_settings.nominal_voltage = 1e300; }, as_written, "Nominal Voltage 1e+300 V"},
        {"4-14: a depth past its field", KIND_VOLT_FLUCT, testfile_save_vfluct,
         [] { g_vfluct_settings.sequence_level[1] = 51; }, as_written, "The Un + 10% Un Test percent must be between 8% and 50%"},
        {"4-14: no level runs", KIND_VOLT_FLUCT, testfile_save_vfluct,
         [] { for (auto& on : g_vfluct_settings.sequence_enabled) on = 0; }, as_written, "You must perform at least one test"},
        {"4-28: just above the source", KIND_FREQ_VAR, testfile_save_fvar, [] { g_fvar_settings.nominal_voltage = 301; },
         as_written, "Nominal Voltage 301 V"},
        {"4-28: negative", KIND_FREQ_VAR_3PH, testfile_save_fvar, [] { g_fvar_settings.nominal_voltage = -1; },
         as_written, "Nominal Voltage -1 V"},
        {"4-28: a lower limit below its field", KIND_FREQ_VAR, testfile_save_fvar, [] { g_fvar_settings.lower_limit = 2; },
         as_written, "Decrease 2%: The Decrease Test percent must be between 3% and 50%"},
        {"4-28: an upper limit huge", KIND_FREQ_VAR, testfile_save_fvar, [] { g_fvar_settings.upper_limit = 1e300; },
         as_written, "The Increase Test percent must be between 3% and 50%"},
        {"4-28: no transition", KIND_FREQ_VAR, testfile_save_fvar, [] { g_fvar_settings.transition_s = 0; }, as_written,
         "The Transition duration must be a whole number of seconds between 1 s and 3600 s"},
    };
    // Every case runs in two halves. The first saves and loads the defaults for the same kind,
    // which proves that the refusal in the second half comes from the one spoilt value and not
    // from the rest of the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        immunity_file_defaults();
        g_test_kind = c.kind;
        // The windows' own values open.
        ASSERT_TRUE(c.save(path("own.vovava").c_str()));
        boxes_.clear();
        // Successful results are positive and differ by family, so this one check serves all of
        // them.
        EXPECT_GT(testfile_load_immunity(nullptr, path("own.vovava").c_str()), 0);
        EXPECT_TRUE(boxes_.empty());

        // Starts again from the defaults, because the load just above has written into the live
        // records.
        immunity_file_defaults();
        g_test_kind = c.kind;
        c.spoil();
        // Saving must succeed with the bad value in place: the saving functions write what they
        // are given, and the limits are applied when the file is read.
        ASSERT_TRUE(c.save(path("spoilt.vovava").c_str()));
        const auto bytes = bytes_of(path("spoilt.vovava"));
        write_text(path("spoilt.vovava"), c.edit(std::string(bytes.begin(), bytes.end())));
        // Takes the spoilt value out of the live records before loading. If it stayed there, the
        // state after a wrongly accepted file could look the same as before it.
        immunity_file_defaults();
        g_dips_configs.assign(2, g_dips_configs.front());
        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_BSEN;
        std::strcpy(g_eut_details.model, "live");
        // Taken after the last change to the live records, since the comparison after the load has
        // to show the loader's effect and nothing else. The kind, the standard set and the EUT
        // model are not part of it and are checked separately.
        const std::string before = immunity_file_live_state();
        boxes_.clear();
        EXPECT_EQ(testfile_load_immunity(nullptr, path("spoilt.vovava").c_str()), IMMUNITY_NOT_LOADED);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "Error loading file");
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the damaged-file text. The name of the value may follow
        // anywhere after it.
        EXPECT_EQ(boxes_[0].text.rfind(kTestFileDamagedText, 0), 0u) << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find(c.named), std::string::npos) << boxes_[0].text;
        EXPECT_EQ(g_test_kind, KIND_NONE);
        EXPECT_EQ(g_standard_set, STANDARD_BSEN);
        EXPECT_STREQ(g_eut_details.model, "live");
        EXPECT_EQ(immunity_file_live_state(), before);
        // The fuzz target's check agrees with the loader.
        std::FILE* f = std::fopen(path("spoilt.vovava").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Reads from an open stream instead of a path and leaves closing it to the caller. It has
        // to give the same refusal as the loader, so a limit added to one and not to the other
        // fails here.
        EXPECT_EQ(immunity_file_check(f), IMMUNITY_NOT_LOADED);
        std::fclose(f);
    }
}

} // namespace
