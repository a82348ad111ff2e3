// Every PDF report family shows the equipment, operator, lab and notes texts in the letters they
// were typed in, whatever the script, read back with poppler as a reader copies them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/pdf_fonts.h"
#include "export/report_generators.h"
#include "immunity/flicker_sim_window.h"
#include "immunity/immunity_records.h"
#include "panes/inrush_data.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_test_record.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/dips_test_records.h"
#include "tests/reports/ih_report_records.h"
#include "tests/reports/report_test_folder.h"
#include "tests/reports/source_test_reports.h"
#include "tests/reports/typed_ratings.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

constexpr TestDate kLettersDate = {0, 5, 19, 14, 11, 126, 1, 347, 0};

// Texts typed into the equipment details, each within its field.
struct Script {
    const char* name;
    const char* brand;
    const char* model;
    const char* operator_name;
    const char* lab;
    const char* location;
    const char* notes;
};

const Script kScripts[] = {
    {"Latin1", "Müller & Söhne", "Zoë Ñandú", "Renée Østergård", "Labor Zürich", "Besançon",
     "électriques à 230 V, contrôlé"},
    {"LatinExtended", "Škoda Łódź", "Dvořák Ő-7", "Çağlar Ağaoğlu", "Zakład Wrocław", "Kraków",
     "Přístroj č. 5, ověřeno"},
    {"Greek", "Ηλεκτρική", "Μοντέλο Δ-3", "Γιώργος Παππάς", "Εργαστήριο", "Αθήνα", "Δοκιμή με φορτίο"},
    {"Cyrillic", "Электросила", "Модель Ж-9", "Анна Иванова", "Лаборатория", "Москва", "Испытание под нагрузкой"},
    {"Cjk", "東京電機", "型式 あ-1", "山田 太郎", "한국 시험소", "大阪", "負荷試験 完了 테스트"},
};

// A report family: the finished test it is made from, and its export to `path`. Phase documents
// are saved beside the name with "_ph1".
struct Family {
    const char* name;
    std::function<void()> arrange;
    std::function<void(ExportJob*)> report;
    bool phase_document;
    // The equipment's description the report prints, after `arrange`; null when it prints none.
    std::function<ImmunityDescription*()> description = {};
    // The report prints each typed rating after "User: " beside the value measured, in a row named
    // without "User".
    bool measured_ratings = false;
    // The test notes the report prints, after `arrange`; empty when it prints none.
    std::function<std::span<char>()> test_notes = {};
};

void flicker_period() {
    g_flicker_settings = FlickerSettings{};
    g_flicker_settings.MeasureType = 1;
    g_flicker_settings.MeasureMode = 2;
    g_flicker_settings.PLT = 1;
    FlickerPhaseData& d = g_flicker_phase_data[0];
    d = FlickerPhaseData{};
    d.pst_list.resize(1);
    FlickerResultRecord r;
    r.dc = 0.01;
    r.dmax = 0.02;
    d.pst_list[0].samples.push_back(r);
    d.pst_list[0].sample_count = 1;
    d.current_period = 1;
    d.sample_count = 1;
    d.vrms_sum = 230.0;
    d.frequency_sum = 50.0;
}

const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"Harmonics", [] { g_test_kind = KIND_HARM_2014; g_harm_test_count = 0; },
         [](ExportJob* job) { harm_export_pdf(job, kLettersDate, ExportOptions{}, nullptr, 0); }, true, {}, true},
        {"Flicker", [] { g_test_kind = KIND_FLICKER_2013; flicker_period(); },
         [](ExportJob* job) { flicker_export_pdf(job, kLettersDate, ExportOptions{}, nullptr, 0); }, true, {}, true},
        {"FrequencyVariation", [] { g_test_kind = KIND_FREQ_VAR; g_fvar_settings = source_records::fvar(); },
         [](ExportJob* job) { fvar_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false,
         [] { return &g_fvar_settings.description; }, false, [] { return std::span<char>(g_fvar_settings.notes); }},
        {"Dips",
         [] {
             g_test_kind = KIND_DIPS_2004;
             DipsConfig c;
             c.nominal_voltage = 230.0;
             c.frequency = 50.0;
             c.events[0] = dips_records::event(1, 0.7, 50, 60, 0);
             c.verdict[0] = 2;
             g_dips_configs = {c};
         },
         [](ExportJob* job) { dips_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false,
         [] { return &g_dips_configs[0].description; }, false,
         [] { return std::span<char>(g_dips_configs[0].event_notes[0]); }},
        {"DcDips",
         [] {
             g_test_kind = KIND_DC_DIPS;
             g_dcdips_setup = DcDipsSetup{};
             g_dcdips_setup.dc_voltage = 48.0;
             g_dcdips_setup.rows = {dips_records::dc_row(1, 0.6, 1.2, 100, 2)};
         },
         [](ExportJob* job) { dcdips_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false, {}, false,
         [] { return std::span<char>(g_dcdips_setup.rows[0].notes); }},
        {"DcRipple", [] { g_test_kind = KIND_DC_RIPPLE; g_dcripple_settings = source_records::dc_ripple(); },
         [](ExportJob* job) { dcripple_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false, {}, false,
         [] { return std::span<char>(g_dcripple_settings.notes); }},
        {"VoltageFluctuation", [] { g_test_kind = KIND_VOLT_FLUCT; g_vfluct_settings = source_records::vfluct(); },
         [](ExportJob* job) { vfluct_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false,
         [] { return &g_vfluct_settings.description; }, false, [] { return std::span<char>(g_vfluct_settings.notes); }},
        {"HarmonicsImmunity",
         [] {
             g_test_kind = KIND_HARM_IMMUNITY;
             g_immunity_settings = ih_records::finished(IH_CLASS_X, 50.0, {2, 3, 1, 2});
         },
         [](ExportJob* job) { ih_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false,
         [] { return &g_immunity_settings.description; }, false,
         [] { return std::span<char>(ih_stage(g_immunity_settings, IH_STAGE_COMBINATION).notes); }},
        {"FlickerSimulation",
         [] {
             g_test_kind = KIND_FLICKER_SIMULATION;
             g_flicker_simulation_settings = {};
         },
         [](ExportJob* job) { flicker_sim_export_pdf(job, kLettersDate, ExportOptions{}, nullptr); }, false},
    };
    return all;
}

void type_details(const Script& s) {
    g_eut_details = {};
    std::strcpy(g_eut_details.brand, s.brand);
    std::strcpy(g_eut_details.model, s.model);
    std::strcpy(g_eut_details.serial, "S-1");
    std::strcpy(g_eut_details.rated_voltage, "230");
    std::strcpy(g_eut_details.operator_name, s.operator_name);
    std::strcpy(g_eut_details.lab_name, s.lab);
    std::strcpy(g_eut_details.location, s.location);
    std::strcpy(g_eut_details.notes, s.notes);
}

class LettersFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = report_test::fresh_folder("letters_pdf_");
        g_source_link = ConnectionRecord{};
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,1.20");
        g_source_link.connected = 1;
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,v3.10");
        g_analyser_link.model = MODEL_LMQ55;
        export_outcome_reset();
    }
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_eut_details = {};
        g_dips_configs.clear();
        g_dcdips_setup = DcDipsSetup{};
        g_flicker_phase_data[0] = FlickerPhaseData{};
        g_flicker_settings = FlickerSettings{};
        ih_settings_defaults();
        g_flicker_simulation_settings = {};
        pdf_set_font_folders({});
        fs::remove_all(dir_);
    }

    // The first page of `family`'s report as pdftotext reads it; `typed` runs after the test is
    // arranged, before the export.
    std::string first_page(const Family& family, const std::string& name, const std::function<void()>& typed = {}) {
        family.arrange();
        if (typed) typed();
        ExportJob job;
        std::snprintf(job.path, sizeof job.path, "%s", (dir_ / (name + ".pdf")).c_str());
        family.report(&job);
        EXPECT_EQ(export_outcome_failure(), "");
        const std::string path = (dir_ / (name + (family.phase_document ? "_ph1.pdf" : ".pdf"))).string();
        // Readers copy and search every letter through the faces' maps, without complaint.
        EXPECT_EQ(pdf_reading::complaints(path), "");
        const auto pages = pdf_reading::pages(path);
        return pages.empty() ? "" : pages[0];
    }

    fs::path dir_;
};

class ReportLetters : public LettersFixture,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};

TEST_P(ReportLetters, EveryTypedTextReadsBackAsTyped) {
    const Family& family = families()[std::get<0>(GetParam())];
    const Script& script = kScripts[std::get<1>(GetParam())];
    type_details(script);
    const std::string page = first_page(family, std::string(family.name) + "_" + script.name);
    ASSERT_FALSE(page.empty());
    SCOPED_TRACE(page);

    EXPECT_NE(page.find(std::string("Brand: ") + script.brand), std::string::npos);
    EXPECT_NE(page.find(std::string("Model: ") + script.model), std::string::npos);
    EXPECT_NE(page.find(script.notes), std::string::npos);
    const std::pair<const char*, const char*> rows[] = {
        {"Operator", script.operator_name}, {"Lab Name", script.lab}, {"Location", script.location}};
    for (const auto& [label, value] : rows) EXPECT_NE(line_with(page, label).find(value), std::string::npos) << label;
    // Nothing is shown for a letter it was not typed as.
    EXPECT_EQ(page.find("?"), std::string::npos);
    EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos);
}

// On a machine without the Unicode faces each letter beyond the Western ones is a question mark,
// and bytes that are no UTF-8 (a field cut inside a letter) a mark of their own: nothing is shown
// as another letter, and the text after them stays.
TEST_F(LettersFixture, WithoutUnicodeFacesALetterBeyondShowsAMarkAndABrokenTailItsOwn) {
    const Family& dips = families()[3];
    ASSERT_STREQ(dips.name, "Dips");
    type_details(kScripts[2]);
    std::strcpy(g_eut_details.lab_name, "C\xC3\xB4te-d'O\xC3");
    std::strcpy(g_eut_details.location, "Zoë \xE2\x82 Bay");
    std::string page = first_page(dips, "Faces");
    EXPECT_NE(line_with(page, "Lab Name").find("Côte-d'O\xEF\xBF\xBD"), std::string::npos) << page;
    EXPECT_NE(line_with(page, "Location").find("Zoë \xEF\xBF\xBD Bay"), std::string::npos) << page;

    fs::create_directories(dir_ / "no_faces");
    pdf_set_font_folders({(dir_ / "no_faces").string()});
    page = first_page(dips, "NoFaces");
    EXPECT_NE(page.find("Brand: ?????????"), std::string::npos) << page;            // Ηλεκτρική
    EXPECT_NE(line_with(page, "Operator").find("??????? ??????"), std::string::npos) << page;
    EXPECT_NE(line_with(page, "Lab Name").find("Côte-d'O?"), std::string::npos) << page;
    EXPECT_NE(line_with(page, "Location").find("Zoë ? Bay"), std::string::npos) << page;
}

// A text of `bytes` bytes that starts with `tag`: plain letters, or wide words that fill more
// than a line of the value column.
std::string typed_text(const std::string& tag, std::size_t bytes, bool wide) {
    std::string text = tag + " ";
    const std::string word = wide ? "WMWMW " : "abcdefghij ";
    while (text.size() < bytes) text += word;
    text.resize(bytes);
    if (text.back() == ' ') text.back() = 'x';
    return text;
}

// Without blanks and line ends: a text wrapped over lines reads on as one.
std::string flat(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '\n') out += ch;
    return out;
}

class ReportDetails : public LettersFixture, public ::testing::WithParamInterface<std::size_t> {};

// Every equipment detail typed to the length its field keeps is printed whole beside its label,
// on as many lines as it needs: a word as long as the field, wide words, plain letters.
TEST_P(ReportDetails, EveryDetailTypedToItsLengthIsPrintedWhole) {
    const Family& family = families()[GetParam()];
    constexpr std::size_t kEutBytes = EUT_FIELD_SIZE - 1, kDescriptionBytes = 62;
    std::vector<std::pair<std::string, std::string>> rows;
    auto type = [&](const char* label, char* field, std::size_t size, const std::string& text) {
        std::snprintf(field, size, "%s", text.c_str());
        rows.emplace_back(label, text);
    };
    g_eut_details = {};
    type("Impedance Network ID", g_eut_details.impedance_id, EUT_FIELD_SIZE, typed_text("Net", kEutBytes, true));
    type("Operator", g_eut_details.operator_name, EUT_FIELD_SIZE, typed_text("Who", kEutBytes, true));
    type("Lab Name", g_eut_details.lab_name, EUT_FIELD_SIZE, typed_text("Lab", kEutBytes, false));
    type("Location", g_eut_details.location, EUT_FIELD_SIZE, typed_text("Bay", kEutBytes, true));
    const char* const rated_voltage = family.measured_ratings ? "Rated Voltage User:" : "User Rated Voltage";
    const char* const rated_power = family.measured_ratings ? "Rated Power User:" : "User Rated Power";
    type(rated_voltage, g_eut_details.rated_voltage, EUT_FIELD_SIZE, typed_text("Volt", kEutBytes, true));
    type(rated_power, g_eut_details.rated_power, EUT_FIELD_SIZE, typed_text("Watt", kEutBytes, false));
    const std::string page = first_page(family, std::string(family.name) + "_details", [&] {
        if (!family.description) return;
        ImmunityDescription& d = *family.description();
        type("EUT Type", d.eut_type, IMMUNITY_TEXT_SIZE, std::string(kDescriptionBytes - 1, 'a'));
        type("Operation Mode", d.operation_mode, IMMUNITY_TEXT_SIZE, typed_text("Mode", kDescriptionBytes, true));
        type("Input Port", d.input_port, IMMUNITY_TEXT_SIZE, typed_text("Port", kDescriptionBytes, false));
        type("Connections", d.connection, IMMUNITY_TEXT_SIZE, typed_text("Wired", kDescriptionBytes, true));
        type("Cables", d.cables, IMMUNITY_TEXT_SIZE, std::string(kDescriptionBytes, 'W'));
        type("Peripherals", d.peripherals, IMMUNITY_TEXT_SIZE, typed_text("None", kDescriptionBytes, false));
    });
    ASSERT_FALSE(page.empty());
    SCOPED_TRACE(page);
    // The measured value beside a rating's first line is no part of what was typed.
    static const std::regex measured(R"(Measured:(N/A|-?[0-9.,]+[pnumkM]?(V|A|Hz|W)))");
    const std::string read = std::regex_replace(flat(page), measured, "");
    for (const auto& [label, text] : rows) EXPECT_NE(read.find(flat(label + text)), std::string::npos) << label;
    const std::string saved = std::string(family.name) + (family.phase_document ? "_details_ph1.pdf" : "_details.pdf");
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((dir_ / saved).string(), 1, std::string("details_") + family.name));
}

// A harmonics page whose every detail is typed to its field's length in wide letters, under the
// longest settings block: the details are whole and the notes stop above the signature band,
// never over it or the verdict.
TEST_F(LettersFixture, TheLongestHarmonicsDetailsLeaveTheBandsClear) {
    const HarmonicsSettings kept = g_harmonics_settings;
    g_harmonics_settings.Class = 3;  // Class C with a specified power: the most settings rows
    g_harmonics_settings.Mode = 2;
    g_harmonics_settings.Timed = 2;
    g_harmonics_settings.VNom = 220;
    g_eut_details = {};
    for (char* field : {g_eut_details.rated_voltage, g_eut_details.rated_current, g_eut_details.rated_frequency,
                        g_eut_details.rated_power, g_eut_details.impedance_id, g_eut_details.brand, g_eut_details.model,
                        g_eut_details.serial, g_eut_details.operator_name, g_eut_details.lab_name, g_eut_details.location})
        std::snprintf(field, EUT_FIELD_SIZE, "%s", typed_text("Typed", EUT_FIELD_SIZE - 1, true).c_str());
    std::snprintf(g_eut_details.notes, EUT_NOTES_SIZE, "%s", typed_text("Notes", EUT_NOTES_SIZE - 1, true).c_str());
    const std::string page = first_page(families()[0], "LongestHarmonics");
    g_harmonics_settings = kept;
    ASSERT_FALSE(page.empty());
    EXPECT_NE(line_with(page, "Rated Power").find("User: Typed"), std::string::npos) << page;
    EXPECT_NE(line_with(page, "Notes").find("Notes WMWMW"), std::string::npos) << page;
    const std::string saved = (dir_ / "LongestHarmonics_ph1.pdf").string();
    const pdf_reading::PageWords words = pdf_reading::page_words(saved).at(0);
    // From the page's top: the signature band's top rule, and the results band's.
    constexpr double kSignatureTop = 30 + 60 + 35, kResultsTop = 30 + 60;
    for (const pdf_reading::WordBox& w : words.words) {
        if (w.text == "Signature" || w.text == "Results") continue;
        const bool above_bands = w.y1 <= words.height - kSignatureTop;
        const bool verdict = w.y0 >= words.height - kResultsTop;
        EXPECT_TRUE(above_bands || verdict) << w.text << " at " << w.y0 << " to " << w.y1;
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved, 1, "details_longest_harmonics"));
}

// Every text an immunity report prints as typed, filled to its field's length in the widest
// letter: the equipment's and the lab's details, its ratings and notes, the equipment's
// description and the test notes. Each is printed whole; rows that do not fit above the signature
// band go on to a page of their own, so no word meets another, the bands or the page's end, and
// each page counts every page.
class ImmunityLayout : public LettersFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ImmunityLayout, DetailsOfEveryLengthKeepClearOfEachOtherTheBandsAndThePageEnd) {
    const Family& family = families()[GetParam()];
    std::vector<std::pair<std::string, std::string>> rows;
    auto fill = [&](const char* label, std::span<char> field, std::size_t limit = 0) {
        const std::size_t n = (limit ? std::min(limit, field.size()) : field.size()) - 1;
        std::memset(field.data(), 'W', n);
        field[n] = '\0';
        if (label) rows.emplace_back(label, std::string(n, 'W'));
    };
    g_eut_details = {};
    EutDetails& e = g_eut_details;
    fill("Impedance Network ID", e.impedance_id);
    fill("Brand:", e.brand);
    fill("Model:", e.model);
    fill("Serial:", e.serial);
    for (char* rating : {e.rated_voltage, e.rated_current, e.rated_frequency, e.rated_power})
        fill(nullptr, std::span<char>(rating, EUT_FIELD_SIZE));
    fill("Operator", e.operator_name);
    fill("Lab Name", e.lab_name);
    fill("Location", e.location);
    fill(nullptr, e.notes);
    const std::string path = (dir_ / (std::string(family.name) + "_layout.pdf")).string();
    first_page(family, std::string(family.name) + "_layout", [&] {
        if (family.description) {
            ImmunityDescription& d = *family.description();
            const std::pair<const char*, char*> texts[] = {{"EUT Type", d.eut_type},     {"Operation Mode", d.operation_mode},
                                                           {"Input Port", d.input_port}, {"Connections", d.connection},
                                                           {"Cables", d.cables},         {"Peripherals", d.peripherals}};
            for (const auto& [label, text] : texts) fill(label, std::span<char>(text, IMMUNITY_TEXT_SIZE));
            fill(nullptr, d.setup_notes);
            fill(nullptr, d.general_notes);
        }
        if (family.test_notes) fill(nullptr, family.test_notes());
    });

    const std::vector<pdf_reading::PageWords> pages = pdf_reading::page_words(path);
    ASSERT_FALSE(pages.empty());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const pdf_reading::PageWords& page = pages[k];
        SCOPED_TRACE("page " + std::to_string(k + 1));
        // From the page's top: the signature band's top rule and the border.
        const double band_top = page.height - (30 + 40 + 35), border_bottom = page.height - 30;
        const std::string label = "Page " + std::to_string(k + 1) + "/" + std::to_string(pages.size());
        bool labelled = false;
        for (std::size_t i = 0; i < page.words.size(); ++i) {
            const pdf_reading::WordBox& w = page.words[i];
            labelled |= i + 1 < page.words.size() && w.text == "Page" &&
                        "Page " + page.words[i + 1].text == label;
            const bool foot = w.text == "Signature" || w.text == "Results" || w.text == "Pass" || w.text == "Fail" ||
                              w.text == "Undetermined" || w.text == "No" || w.text == "Result";
            EXPECT_TRUE(w.y1 <= band_top || (foot && w.y0 >= band_top)) << w.text << " at " << w.y0 << " to " << w.y1;
            EXPECT_LE(w.y1, border_bottom) << w.text;
            EXPECT_LE(w.x1, page.width - 30) << w.text;
            for (std::size_t j = i + 1; j < page.words.size(); ++j) {
                const pdf_reading::WordBox& v = page.words[j];
                const bool apart = w.x1 <= v.x0 || v.x1 <= w.x0 || w.y1 <= v.y0 || v.y1 <= w.y0;
                EXPECT_TRUE(apart) << w.text << " meets " << v.text;
            }
        }
        EXPECT_TRUE(labelled) << label;
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, static_cast<int>(k + 1),
                                                        "layout_" + std::string(family.name) + "_" + std::to_string(k + 1)));
    }
    std::string read;
    for (const std::string& page : pdf_reading::pages(path)) read += flat(page);
    for (const auto& [label, text] : rows) EXPECT_NE(read.find(flat(label + text)), std::string::npos) << label;
}

// The immunity reports: every family after the harmonics and flicker reports.
INSTANTIATE_TEST_SUITE_P(Immunity, ImmunityLayout, ::testing::Range<std::size_t>(2, families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return std::string(families()[info.param].name); });

// Each instrument's firmware is named once, as the instrument said it: the analyser that answers
// "v3.10" is not printed as "vv3.10", and the source that answers "1.20" gets the line's "v".
TEST_P(ReportDetails, EachInstrumentsFirmwareIsNamedOnceAsItSaidIt) {
    const Family& family = families()[GetParam()];
    const std::string page = first_page(family, std::string(family.name) + "_firmware");
    ASSERT_FALSE(page.empty());
    SCOPED_TRACE(page);
    static const std::regex firmware(R"(Firmware: (\S*))");
    int named = 0;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), firmware); m != std::sregex_iterator(); ++m, ++named)
        EXPECT_TRUE((*m)[1] == "v3.10" || (*m)[1] == "v1.20") << (*m)[0];
    EXPECT_GT(named, 0);
}

// A rating is printed as a number only where the whole text is one: a range, or a text with a
// stray letter, is printed as typed and never as another number.
class ReportRatings : public LettersFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ReportRatings, ARatingIsPrintedAsANumberOnlyWhereTheWholeTextIsOne) {
    const Family& family = families()[GetParam()];
    g_eut_details = {};
    typed_ratings::type_ratings(g_eut_details);
    const std::string page = first_page(family, std::string(family.name) + "_ratings");
    ASSERT_FALSE(page.empty());
    SCOPED_TRACE(page);
    for (const typed_ratings::Rating& r : typed_ratings::kRatings) {
        const std::string label = family.measured_ratings ? std::string(r.label) : "User " + std::string(r.label);
        const std::string printed = family.measured_ratings ? "User: " + std::string(r.printed) : r.printed;
        EXPECT_NE(line_with(page, label).find(printed), std::string::npos) << label;
    }
    EXPECT_EQ(page.find("100.240"), std::string::npos);
    EXPECT_EQ(page.find("7.000A"), std::string::npos);
    const std::string saved = std::string(family.name) + (family.phase_document ? "_ratings_ph1.pdf" : "_ratings.pdf");
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((dir_ / saved).string(), 1, std::string("ratings_") + family.name));
}

INSTANTIATE_TEST_SUITE_P(Families, ReportRatings, ::testing::Range<std::size_t>(0, families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return std::string(families()[info.param].name); });

INSTANTIATE_TEST_SUITE_P(Families, ReportDetails, ::testing::Range<std::size_t>(0, families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return std::string(families()[info.param].name); });

INSTANTIATE_TEST_SUITE_P(
    FamiliesAndScripts, ReportLetters,
    ::testing::Combine(::testing::Range<std::size_t>(0, families().size()), ::testing::Range<std::size_t>(0, std::size(kScripts))),
    [](const ::testing::TestParamInfo<ReportLetters::ParamType>& info) {
        return std::string(families()[std::get<0>(info.param)].name) + "_" + kScripts[std::get<1>(info.param)].name;
    });

} // namespace
