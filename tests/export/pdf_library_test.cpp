// The PDF library loaded at run time: a document saved through it opens in poppler, the shared
// text operations place their lines, and a library error is logged and thrown by the check.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

#include "export/pdf_library.h"

namespace {

namespace fs = std::filesystem;

// Loads the PDF library at run time, writes a small document through its function table g_hpdf and
// lets poppler's command line tools read it back. The fixture loads the library first, then
// creates a document with the error handler attached; the teardown goes the other way. Library
// errors do not surface at the failing call: the handler records them and pdf_check throws them
// later. The tests therefore check both the placed text and the moment at which an error appears.
std::string run(const std::string& command) {
    std::string out;
    // Error output is joined to the normal output, so a tool's complaint shows up in the failure
    // message. If the pipe cannot be opened, the result is an empty text.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    return out;
}

// The xMin and yMin (from the top of the page) of a word in pdftotext's bounding-box output.
bool word_box(const std::string& html, const std::string& word, double& x, double& y) {
    // The word goes into the pattern unescaped, so it must hold no regex characters. The closing
    // "<" demands that the box's text ends there: "Left" does not match "Leftover".
    const std::regex box("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">" + word + "<");
    std::smatch m;
    // Without a match x and y keep their old values, so callers have to test the result first.
    if (!std::regex_search(html, m, box)) return false;
    x = std::stod(m[1]);
    y = std::stod(m[2]);
    return true;
}

class PdfLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pdf_library_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Fatal, since the calls through g_hpdf depend on the loaded library. TearDown runs even
        // after a failure here, which is why it tests doc_ before freeing it.
        ASSERT_TRUE(pdf_library_check(module_));
        doc_ = g_hpdf.New(pdf_error_handler, nullptr);
        ASSERT_NE(doc_, nullptr);
    }
    void TearDown() override {
        // The document has to be freed while the library is still loaded, as Free itself is a
        // function of that library.
        if (doc_) g_hpdf.Free(doc_);
        // Drops an error no check has taken, so that it cannot be thrown in the next test.
        pdf_clear_error();
        pdf_library_release(module_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    HMODULE module_ = nullptr;
    HPDF_Doc doc_ = nullptr;
};

TEST_F(PdfLibraryTest, ADocumentWrittenThroughTheLoadedLibraryReadsBackInPoppler) {
    g_hpdf.SetCompressionMode(doc_, HPDF_COMP_ALL);
    g_hpdf.SetPageMode(doc_, HPDF_PAGE_MODE_USE_OUTLINE);
    HPDF_Page page = pdf_add_a4_page(doc_);
    EXPECT_NEAR(g_hpdf.Page_GetWidth(page), 595.276, 0.01);
    HPDF_Font font = g_hpdf.GetFont(doc_, "Helvetica", nullptr);
    g_hpdf.Page_SetFontAndSize(page, font, 10);
    g_hpdf.Page_BeginText(page);
    // The third argument picks the alignment: 0 left, 1 centred, 2 right. With a width of 100 and
    // a margin of 10, the left text starts at x 10 and the right one ends at 90.
    pdf_text_aligned(page, "Left", 0, 100, 10, 800);
    pdf_text_aligned(page, "Centred", 1, 100, 10, 780);
    pdf_text_aligned(page, "Right", 2, 100, 10, 760);
    // Carriage returns part the lines, and the height is shared among them: 30 points for three
    // lines gives 10 each.
    pdf_text_block(page, "Alpha\rBeta\rGamma", 0, 300, 700, 200, 30);
    // An empty block must be accepted too; an error from it would be thrown by the pdf_check after
    // the save.
    pdf_text_block(page, "", 0, 300, 600, 200, 30);
    g_hpdf.Page_EndText(page);
    const std::string path = (dir_ / "out.pdf").string();
    ASSERT_TRUE(pdf_save_document(doc_, path));
    EXPECT_NO_THROW(pdf_check());
    // Saving must leave no helper file beside the document.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "only the document";

    const std::string info = run("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::string text = run("pdftotext -layout '" + path + "' -");
    for (const char* word : {"Left", "Centred", "Right", "Alpha", "Beta", "Gamma"})
        EXPECT_NE(text.find(word), std::string::npos) << word;

    const std::string boxes = run("pdftotext -bbox '" + path + "' -");
    const double page_height = 841.89;
    double x = 0, y = 0;
    // Measured in the font last set on the page, Helvetica 10, the one "Right" was drawn with.
    const double width_right = g_hpdf.Page_TextWidth(page, "Right");
    ASSERT_TRUE(word_box(boxes, "Left", x, y));
    EXPECT_NEAR(x, 10, 0.5);
    ASSERT_TRUE(word_box(boxes, "Right", x, y));
    EXPECT_NEAR(x, 100 - width_right - 10, 0.5);
    // Block lines at top - (i + 1) x height / 3: baselines 690, 680, 670 from the bottom.
    double alpha_y = 0, gamma_y = 0;
    ASSERT_TRUE(word_box(boxes, "Alpha", x, alpha_y));
    EXPECT_NEAR(x, 300, 0.5);
    ASSERT_TRUE(word_box(boxes, "Gamma", x, gamma_y));
    // Two line steps of 10 points separate the first line from the third.
    EXPECT_NEAR(gamma_y - alpha_y, 20, 0.5);
    // poppler measures from the top, so the baseline at 690 lies at 841.89 - 690 = 151.89. The top
    // of the word's box must be above that by less than one line, between 141.89 and 151.89.
    EXPECT_LT(alpha_y, page_height - 690);
    EXPECT_GT(alpha_y, page_height - 690 - 10);
}

TEST_F(PdfLibraryTest, ALibraryErrorIsLoggedAndThrownByTheCheck) {
    // The failing call itself just returns null; the handler given to New in SetUp keeps the error
    // for the check below.
    EXPECT_EQ(g_hpdf.GetFont(doc_, "No-Such-Face", nullptr), nullptr);
    try {
        pdf_check();
        FAIL() << "no error recorded";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.error_no, static_cast<unsigned long>(HPDF_INVALID_FONT_NAME));
    }
    EXPECT_NO_THROW(pdf_check()) << "a check takes the error it throws";
    char line[512];
    // The returned length leaves out the terminating zero: 38 characters here, the line feed
    // included.
    EXPECT_EQ(fmt_message_512(line, "PDF ERROR: error_no=%04lX, detail_no=%d\n", 0x1025ul, 7),
              static_cast<int>(std::string("PDF ERROR: error_no=1025, detail_no=7\n").size()));
    EXPECT_STREQ(line, "PDF ERROR: error_no=1025, detail_no=7\n");
}

} // namespace
