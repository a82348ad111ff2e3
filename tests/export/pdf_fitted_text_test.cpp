// Verdicts in the results boxes of the reports: the longest each report gives, through the frames
// that draw them, stay inside the box, as poppler places their words; the pages are rendered to
// be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "reports/immunity_pdf.h"
#include "testrun/harm_verdicts.h"
#include "tests/export/pdf_reading.h"

namespace {

namespace fs = std::filesystem;

// Draws the longest verdicts of the reports, one to a page, through the real report frames and
// measures where the words land. A test saves its PDF into the fixture's folder and hands the
// path, the verdicts and the height of the results box to expect_inside. That method checks the
// file with qpdf, reads the word boxes back through pdf_reading and compares them with the box and
// with the verdict's own words. Page p must carry verdict p, so the order of drawing and the order
// of the list have to agree.
constexpr TestDate kVerdictDate = {5, 7, 9, 14, 8, 123, 0, 0, 0};
// In points: the page border's distance from the paper's edge, and the x from which the verdict's
// words may start.
constexpr double kBorder = 30.0, kValueRule = 155.0;

using pdf_reading::WordBox;

// The words of a text, as pdftotext parts them.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Extraction stops at any white space, line feeds included, so a verdict set on two lines
    // gives the same words as one set on a single line.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The longest verdicts the harmonics report gives: every failing word, source word, waveform word,
// cut-short mark and missing waveform check, on every phase, with the repeatability mark.
std::vector<std::string> longest_harmonics_verdicts() {
    // A set, because several of the 72 combinations below may give the same text and one page for
    // each is enough.
    std::set<std::string> all;
    const int words[] = {HARM_STATUS_AVG_OVER | HARM_STATUS_MAX_OVER | HARM_VERDICT_THC | HARM_VERDICT_PWHC,
                         HARM_VERDICT_THD, 0};
    // Passed by address, one value at a time, as the source word that goes with the verdict.
    const int sources[] = {0x03, HARM_SOURCE_FAILED_VCF};
    for (int phase = 0; phase < 3; ++phase)
        for (int word : words)
            for (const int cut : {0 + HARM_VERDICT_INCOMPLETE, 0 + HARM_VERDICT_INTERRUPTED,
                                  HARM_VERDICT_INCOMPLETE | HARM_VERDICT_NO_WAVEFORM,
                                  HARM_VERDICT_INTERRUPTED | HARM_VERDICT_NO_WAVEFORM})
                for (int source : sources) {
                    const std::uint8_t waveform = 0;
                    const int verdict = HARM_STATUS_EVALUATED | word | cut;
                    all.insert(harm_report_verdict_text(verdict, &source, &waveform, phase, 127) + " *");
                }
    std::vector<std::string> texts(all.begin(), all.end());
    // The set is in alphabetical order, so the texts are sorted by length before the cut to six.
    // The cut relies on at least six different texts; with fewer, resize would add empty ones.
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    texts.resize(6);
    // The exceptions are set on two lines.
    char pass[HARM_VERDICT_TEXT_SIZE];
    // The std::string takes its copy while the local buffer still exists.
    texts.push_back(std::string(harm_verdict_text(HARM_STATUS_EVALUATED | HARM_STATUS_STL | HARM_STATUS_POHC, nullptr, nullptr, pass, 2,
                                                  false)) + " *");
    texts.push_back("Phase 1: FAIL - AVG & PEAK (INCOMPLETE)");
    return texts;
}

class PdfFittedText : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pdf_fitted_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The link record is global and is put back in TearDown. The reports need an
        // identification in it: without a stored one the frame refuses to run.
        saved_link_ = g_analyser_link;
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,2_170");
        // Clears an earlier failure, so that the text printed by a failed run belongs to this
        // test.
        export_outcome_reset();
    }
    void TearDown() override {
        g_analyser_link = saved_link_;
        fs::remove_all(dir_);
    }

    // The document reads without a fault, every page's verdict words lie inside the results box under
    // the signature band and read as the verdict; the page of the longest is rendered as `picture`.
    void expect_inside(const std::string& path, const std::vector<std::string>& verdicts, double band,
                       const std::string& picture) {
        const std::string checked = pdf_reading::run("qpdf --check '" + path + "'");
        EXPECT_NE(checked.find("No syntax or stream encoding errors found"), std::string::npos) << checked;
        // Looked for separately, so that a warning fails the test even beside the success line.
        EXPECT_EQ(checked.find("WARNING"), std::string::npos) << checked;
        const auto pages = pdf_reading::page_words(path);
        // Fatal, because the loop uses the page's index to pick its verdict.
        ASSERT_EQ(pages.size(), verdicts.size()) << path;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(verdicts[p]);
            const double width = pages[p].width, height = pages[p].height;
            std::vector<std::string> shown;
            for (const WordBox& w : pages[p].words) {
                // y grows downwards from the top of the page. With a height of 841.89 and a band
                // of 40, the box runs from 771.89 to 811.89. Words that end above it belong to the
                // body and are skipped; one that crosses the upper edge is kept, and the y0 check
                // below then fails it.
                if (w.y1 < height - kBorder - band || w.text == "Results") continue;
                shown.push_back(w.text);
                EXPECT_GE(w.x0, kValueRule) << w.text;
                EXPECT_LE(w.x1, width - kBorder) << w.text;
                EXPECT_GE(w.y0, height - kBorder - band) << w.text;
                EXPECT_LE(w.y1, height - kBorder) << w.text;
            }
            // The position checks cannot notice a word that was never drawn or was cut short; this
            // comparison does, and it checks the reading order too.
            EXPECT_EQ(shown, words_of(verdicts[p]));
        }
        // The iterator's distance from the start is the page's index, and the renderer counts
        // pages from 1.
        const auto longest = std::max_element(verdicts.begin(), verdicts.end(),
                                              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, static_cast<int>(longest - verdicts.begin()) + 1, picture));
        for (std::size_t p = 0; p < verdicts.size(); ++p) {
            // Verdicts with a forced line break are also rendered, whatever their length, under a
            // name of their own.
            if (verdicts[p].find('\n') != std::string::npos) {
                EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, static_cast<int>(p) + 1, picture + "_line_feed"));
            }
        }
    }

    fs::path dir_;
    ConnectionRecord saved_link_;
};

// The harmonics, flicker and frequency variation frame at each report's verdict size.
TEST_F(PdfFittedText, TheLongestVerdictsOfTheHarmonicsFlickerAndVariationReportsStayInTheirBox) {
    const struct Form {
        const char* name;
        PdfReportForm form;
        float size;
        std::vector<std::string> verdicts;
    } forms[] = {
        {"harmonics", PDF_FORM_HARMONICS, 22.0f, longest_harmonics_verdicts()},
        {"flicker", PDF_FORM_FLICKER, 25.0f,
         {"Phase3: INVALID - FAIL INRUSH", "Phase3: INVALID - NO RESULTS", "Phase2: INVALID - FAIL - INCOMPLETE",
          "Phase1: INVALID - NO SUPPLY FOR THE WHOLE TEST - INCOMPLETE", "Phase1: PASS"}},
        {"variation", PDF_FORM_FVAR, 20.0f, {"Undetermined", "Pass"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const std::string path = (dir_ / (std::string(f.name) + ".pdf")).string();
        PdfReport r(f.form, 0, kVerdictDate);
        // The first callback sets the page total and the second draws the pages. On failure run
        // returns false and the outcome text says why.
        ASSERT_TRUE(r.run(path.c_str(), [&] { r.page_total = static_cast<int>(f.verdicts.size()); }, [&] {
            for (std::size_t i = 0; i < f.verdicts.size(); ++i) {
                // The first page is already open when the drawing callback starts, so only the
                // later ones are started here.
                if (i > 0) r.start_page();
                r.body_start();
                r.bottom_bands();
                r.verdict_text(f.verdicts[i], f.size, PDF_FAIL, true);
            }
        })) << export_outcome_failure();
        // A form saved per phase adds the phase to the name: phase 0 turns harmonics.pdf into
        // harmonics_ph1.pdf. The folder is new for this test, so no numbered name such as _ph1(2)
        // can arise.
        const std::string saved = f.form.per_phase ? (dir_ / (std::string(f.name) + "_ph1.pdf")).string() : path;
        expect_inside(saved, f.verdicts, f.form.results_band, std::string("verdict_fitted_") + f.name);
    }
}

// The immunity and simulation reports' frame.
TEST_F(PdfFittedText, TheImmunityReportsVerdictsStayInTheirBox) {
    const std::vector<std::string> verdicts = {"Pass", "INVALID - Undetermined",
                                               "INVALID - NO SUPPLY AT ANY LEVEL OF THE SEQUENCE - Undetermined"};
    const std::string path = (dir_ / "immunity.pdf").string();
    ImmunityPdf pdf(kVerdictDate);
    ASSERT_TRUE(pdf.run(path.c_str(), [&] {
        // In this frame the verdict is handed over when the page is closed, and page_begin opens
        // every page, the first included.
        for (const std::string& v : verdicts) {
            pdf.page_begin("Voltage Dips", ImmunityPdfTitle::block, false);
            pdf.page_end(v, 3);
        }
    })) << export_outcome_failure();
    // The path is used as given, with no phase added, and the results box is 40 points high.
    expect_inside(path, verdicts, 40.0, "verdict_fitted_immunity");
}

} // namespace
