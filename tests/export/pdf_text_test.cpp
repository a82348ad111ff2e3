// The text operations of the PDF reports with the document's faces: every letter drawn as typed in
// the face that holds it, measured in that face, a replacement mark where no face holds it, and every
// letter built of other glyphs printed whole. Read back with poppler as a reader would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "export/pdf_fonts.h"
#include "export/pdf_letter_maps.h"
#include "export/pdf_library.h"
#include "tests/export/pdf_reading.h"

namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMark = "\xEF\xBF\xBD";

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every word pdftotext finds, with its box (y from the top of the page).
std::vector<pdf_reading::WordBox> word_boxes(const std::string& path) {
    std::vector<pdf_reading::WordBox> out;
    for (const auto& page : pdf_reading::page_words(path)) out.insert(out.end(), page.words.begin(), page.words.end());
    return out;
}

// A page drawn in greys by poppler, its dark pixels counted in boxes given in points from the
// page's foot.
class PageInk {
public:
    PageInk(const std::string& pdf, std::string pgm, int dpi) : pdf_(pdf), pgm_(std::move(pgm)), dpi_(dpi) {}

    bool read() {
        pdf_reading::run("pdftoppm -gray -r " + std::to_string(dpi_) + " -singlefile -f 1 -l 1 '" + pdf_ + "' '" +
                         pgm_ + "'");
        const std::string image = file_bytes(pgm_ + ".pgm");
        int depth = 0, header = 0;
        if (std::sscanf(image.c_str(), "P5 %d %d %d%n", &width_, &height_, &depth, &header) != 3) return false;
        pixels_ = image.substr(static_cast<std::size_t>(header) + 1);
        return pixels_.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }

    int dark(float left, float top, float right, float bottom) const {
        const double scale = dpi_ / 72.0, page_top = height_ / scale;
        int ink = 0;
        for (int row = static_cast<int>((page_top - top) * scale); row < static_cast<int>((page_top - bottom) * scale); ++row)
            for (int col = static_cast<int>(left * scale); col < static_cast<int>(right * scale); ++col)
                ink += static_cast<unsigned char>(pixels_[static_cast<std::size_t>(row) * width_ + col]) < 128;
        return ink;
    }

private:
    std::string pdf_, pgm_, pixels_;
    int dpi_, width_ = 0, height_ = 0;
};

class PdfTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pdf_text_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(pdf_library_check(module_));
    }
    void TearDown() override {
        close();
        pdf_set_font_folders({});
        pdf_library_release(module_);
        fs::remove_all(dir_);
    }

    // A new document with its faces and one page, the regular face at `size` in an open text object.
    void open(float size = 10) {
        doc_ = g_hpdf.New(pdf_error_handler, nullptr);
        ASSERT_NE(doc_, nullptr);
        g_hpdf.SetCompressionMode(doc_, HPDF_COMP_ALL);
        fonts_ = std::make_unique<PdfFonts>(doc_);
        page_ = pdf_add_a4_page(doc_);
        g_hpdf.Page_SetFontAndSize(page_, fonts_->regular, size);
        g_hpdf.Page_BeginText(page_);
    }
    std::string save(const std::string& name) {
        g_hpdf.Page_EndText(page_);
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(pdf_save_document(doc_, path));
        close();
        return path;
    }
    void close() {
        fonts_.reset();
        if (doc_) g_hpdf.Free(doc_);
        doc_ = nullptr;
        pdf_clear_error();
    }
    // Text lines top down, `step` points apart, from the page's top left.
    void lines(const std::vector<std::string>& texts, float step = 20) {
        float top = 800;
        for (const std::string& t : texts) {
            pdf_text_line(page_, t, 40, top, 550, top - 12);
            top -= step;
        }
    }
    // A folder laid out as the machine's shared data, holding the given faces.
    std::string font_folder(const std::vector<std::pair<std::string, std::string>>& faces) {
        const fs::path folder = dir_ / "share";
        for (const auto& [from, to] : faces) {
            fs::create_directories((folder / to).parent_path());
            fs::copy_file(from, folder / to, fs::copy_options::overwrite_existing);
        }
        fs::create_directories(folder);
        return folder.string();
    }

    fs::path dir_;
    HMODULE module_ = nullptr;
    HPDF_Doc doc_ = nullptr;
    HPDF_Page page_ = nullptr;
    std::unique_ptr<PdfFonts> fonts_;
};

TEST(PdfWinAnsiTest, TheHelveticaFacesTakeWesternLettersAsTheirWindowsBytes) {
    struct Case {
        char32_t code;
        unsigned char byte;
    } const cases[] = {{'A', 'A'},     {0xE9, 0xE9},   {0xFF, 0xFF},   {0x20AC, 0x80}, {0x0160, 0x8A},
                       {0x0153, 0x9C}, {0x2014, 0x97}, {0x0141, 0},    {0x03A9, 0},    {0x6771, 0},
                       {'\t', 0},      {0x81, 0},      {0xFFFD, 0},    {0x1F600, 0}};
    for (const Case& c : cases) EXPECT_EQ(winansi_byte(c.code), c.byte) << std::hex << static_cast<unsigned>(c.code);
}

TEST_F(PdfTextTest, EveryLetterReadsBackAsTypedAndBytesThatAreNoLetterAsAMark) {
    struct Case {
        std::string typed, read;
    } const cases[] = {
        {"Müller & Söhne, Zoë, électriques, Renée Østergård, 5 € – „Œ“", ""},
        {"Łódź, Dvořák, Çağlar Ağaoğlu, Őrség", ""},
        {"Ηλεκτρική δοκιμή", ""},
        {"Испытательная лаборатория", ""},
        {"東京電機 山田太郎 ひらがな カタカナ 한국 시험소", ""},
        {"Mixed: Zürich Αθήνα Москва 東京 Łódź", ""},
        {"Côte-d'O\xC3", "Côte-d'O" + kMark},
        {"ab\xE2\x82" "cd \xE9t\xE9 tab\there", "ab" + kMark + "cd " + kMark + "t" + kMark + " tab here"},
        {"bell\x07", "bell" + kMark},
    };
    open();
    std::vector<std::string> typed;
    for (const Case& c : cases) typed.push_back(c.typed);
    lines(typed);
    const std::string path = save("Letters.pdf");
    const std::string text = pdf_reading::run("pdftotext -layout '" + path + "' -", false);
    for (const Case& c : cases) {
        const std::string read = c.read.empty() ? c.typed : c.read;
        EXPECT_NE(text.find(read), std::string::npos) << read << "\n" << text;
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, 1, "pdf_text_letters"));
}

TEST_F(PdfTextTest, WesternTextEmbedsNoFaceAndOthersEmbedOnlyTheFacesTheyNeed) {
    struct Case {
        const char* text;
        bool bold;
        std::vector<std::string> faces;
    } const cases[] = {
        {"Müller & Söhne €5", false, {"Helvetica"}},
        {"Ηλεκτρική", false, {"Helvetica", "DejaVuSans,Book"}},
        {"Ηλεκτρική", true, {"Helvetica ", "Helvetica-Bold", "DejaVuSans-Bold"}},
        {"東京 2024", false, {"Helvetica", "DroidSansFallback"}},  // the digits stay in Helvetica
    };
    for (const Case& c : cases) {
        open();
        if (c.bold) g_hpdf.Page_SetFontAndSize(page_, fonts_->bold, 10);
        lines({c.text});
        const std::string fonts = pdf_reading::run("pdffonts '" + save("Faces.pdf") + "'", false);
        for (const std::string& face : c.faces) EXPECT_NE(fonts.find(face), std::string::npos) << c.text << fonts;
        // A heading line, a rule, then a line per font.
        EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n') - 2, static_cast<long>(c.faces.size()))
            << c.text << "\n" << fonts;
    }
}

TEST_F(PdfTextTest, WidthsAreTheDrawingFacesSoTextsAlignAndWrapInTheirBoxes) {
    open(12);
    const std::string greek = "Ηλεκτρική";
    const float greek_width = pdf_text_width(page_, greek);
    EXPECT_GT(greek_width, pdf_text_width(page_, "Hlektrikh"));  // DejaVu is wider than Helvetica
    pdf_text_aligned(page_, greek.c_str(), 2, 500, 50, 780);  // right edge at 450
    pdf_text_aligned(page_, "東京電機", 1, 400, 100, 740);    // centred on 300
    // A Cyrillic text wrapped in a box 100 points wide, and a Chinese one with no blank to break at.
    const int cyrillic = pdf_text_lines(page_, "Испытание под нагрузкой завершено", 200, 300, 680, 12, 2, 0);
    const int chinese = pdf_text_lines(page_, "負荷試験完了負荷試験完了負荷試験完了", 200, 300, 560, 12, 2, 0);
    const std::string path = save("Widths.pdf");
    EXPECT_GE(cyrillic, 3);
    EXPECT_GE(chinese, 3);

    const double page_height = 841.89;
    std::vector<pdf_reading::WordBox> cyrillic_words, chinese_words;
    for (const pdf_reading::WordBox& w : word_boxes(path)) {
        if (w.text == greek) {
            EXPECT_NEAR(w.x1, 450, 1.0);
            EXPECT_NEAR(w.x1 - w.x0, greek_width, 1.0);
        }
        if (w.text == "東京電機") {
            EXPECT_NEAR((w.x0 + w.x1) / 2, 300, 1.0);
        }
        if (page_height - w.y1 < 690 && page_height - w.y1 > 600) cyrillic_words.push_back(w);
        if (page_height - w.y1 < 575) chinese_words.push_back(w);
    }
    ASSERT_FALSE(cyrillic_words.empty());
    ASSERT_FALSE(chinese_words.empty());
    for (const auto* words : {&cyrillic_words, &chinese_words})
        for (const pdf_reading::WordBox& w : *words) {
            EXPECT_GE(w.x0, 199.5) << w.text;
            EXPECT_LE(w.x1, 300.5) << w.text;
        }
    std::string chinese_read;
    for (const pdf_reading::WordBox& w : chinese_words) chinese_read += w.text;
    EXPECT_EQ(chinese_read, "負荷試験完了負荷試験完了負荷試験完了") << "no letter lost at the breaks";
}

// Readers copy and search the letters of the embedded faces through each face's map from codes to
// letters: every face gets a map they read without complaint, compressed or not.
TEST_F(PdfTextTest, EveryEmbeddedFaceMapsItsCodesToItsLettersForReadersToCopy) {
    const std::string regular = "Łódź Ηλεκτρική Испытание 東京電機 한국", bold = "Dvořák Ωμέγα Москва 負荷試験";
    for (const HPDF_UINT compression : {HPDF_COMP_NONE, HPDF_COMP_ALL}) {
        SCOPED_TRACE(compression);
        open();
        g_hpdf.SetCompressionMode(doc_, compression);
        pdf_text_line(page_, regular, 40, 800, 550, 788);
        g_hpdf.Page_SetFontAndSize(page_, fonts_->bold, 10);
        pdf_text_line(page_, bold, 40, 780, 550, 768);
        const std::string path = save("Maps.pdf");
        EXPECT_EQ(pdf_reading::complaints(path), "");
        const std::string text = pdf_reading::run("pdftotext '" + path + "' -", false);
        EXPECT_NE(text.find(regular), std::string::npos) << text;
        EXPECT_NE(text.find(bold), std::string::npos) << text;

        // Each face's map, its streams expanded: codes to letters, not the encoding's codes to glyphs.
        const std::string expanded = (dir_ / "expanded.pdf").string();
        pdf_reading::run("qpdf --qdf --object-streams=disable '" + path + "' '" + expanded + "'");
        const std::string body = file_bytes(expanded);
        const auto count = [&](const std::string& word) {
            std::size_t n = 0;
            for (std::size_t at = body.find(word); at != std::string::npos; at = body.find(word, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("/ToUnicode"), 3u);  // DejaVu Sans, its bold face, Droid Sans Fallback
        EXPECT_EQ(count("begincmap"), 3u);
        EXPECT_EQ(count("begincidrange"), 0u);
        EXPECT_EQ(count("/Ordering (UCS)"), 3u);
    }
}

// A Western document has no face to map and is saved as the library made it; so is anything not
// laid out as the library lays out its documents.
TEST_F(PdfTextTest, ADocumentWithNothingToMapIsLeftAsItIs) {
    open();
    lines({"Müller & Söhne €5"});
    const std::string western = file_bytes(save("Western.pdf"));
    open();
    lines({"Ηλεκτρική"});
    const std::string greek = file_bytes(save("Greek.pdf"));
    const std::string cases[] = {western, "", "%PDF-1.3\n", greek.substr(0, greek.size() / 2),
                                 greek.substr(0, greek.rfind("xref\n")) + "startxref\n12\n%%EOF\n",
                                 greek.substr(0, greek.find(" obj")) + "x" + greek.substr(greek.find(" obj"))};
    for (const std::string& c : cases) EXPECT_EQ(pdf_with_letter_maps(c), c) << c.substr(0, 40);
    EXPECT_EQ(pdf_reading::complaints((dir_ / "Greek.pdf").string()), "");
}

TEST_F(PdfTextTest, LettersNoFaceHoldsShowAMarkNeverAnotherLetter) {
    // No Unicode face at all: the Helvetica faces' question mark.
    pdf_set_font_folders({font_folder({})});
    open();
    lines({"Zoë Ωμέγα 東京"});
    std::string path = save("NoFaces.pdf");
    std::string text = pdf_reading::run("pdftotext '" + path + "' -", false);
    EXPECT_NE(text.find("Zoë ????? ??"), std::string::npos) << text;
    EXPECT_EQ(pdf_reading::run("pdffonts '" + path + "'", false).find("CID"), std::string::npos);

    // A Latin, Greek and Cyrillic face alone: the letters beyond it take its replacement mark.
    fs::remove_all(dir_ / "share");
    pdf_set_font_folders({font_folder({{kDejaVu, "fonts/truetype/dejavu/DejaVuSans.ttf"}})});
    open();
    lines({"Zoë Ωμέγα 東京"});
    path = save("LatinFaceOnly.pdf");
    text = pdf_reading::run("pdftotext '" + path + "' -", false);
    EXPECT_NE(text.find("Zoë Ωμέγα " + kMark + kMark), std::string::npos) << text;
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, 1, "pdf_text_marks"));
}

TEST_F(PdfTextTest, AFaceTheLibraryRefusesLeavesItsLettersToTheMarkAndTheDocumentIsSaved) {
    // A face whose licence forbids embedding.
    std::string face = file_bytes(kDejaVu);
    const std::size_t tables = static_cast<unsigned char>(face[4]) << 8 | static_cast<unsigned char>(face[5]);
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t r = 12 + 16 * t;
        if (face.compare(r, 4, "OS/2") != 0) continue;
        const std::size_t at = (static_cast<std::size_t>(static_cast<unsigned char>(face[r + 8])) << 24 |
                                static_cast<unsigned char>(face[r + 9]) << 16 |
                                static_cast<unsigned char>(face[r + 10]) << 8 | static_cast<unsigned char>(face[r + 11]));
        face[at + 8] = 0;
        face[at + 9] = 2;  // restricted licence
    }
    const fs::path refused = dir_ / "refused.ttf";
    std::ofstream(refused, std::ios::binary) << face;
    pdf_set_font_folders({font_folder({{refused.string(), "fonts/truetype/dejavu/DejaVuSans.ttf"}})});
    open();
    lines({"Zoë Ωμέγα"});
    const std::string path = save("Refused.pdf");
    EXPECT_NO_THROW(pdf_check());
    EXPECT_NE(pdf_reading::run("pdftotext '" + path + "' -", false).find("Zoë ?????"), std::string::npos);
}

// The letters of the large East Asian faces are built of parts numbered past 32767, which the
// library leaves out of the document: each is checked for ink where it is drawn.
TEST_F(PdfTextTest, EveryEastAsianLetterIsPrintedWithItsInk) {
    const std::string letters[] = {"東", "京", "機", "型", "郎", "阪", "한", "국", "험", "ひ", "カ"};
    open(24);
    float x = 40;
    for (const std::string& l : letters) {
        pdf_text_line(page_, l, x, 800, x + 30, 770);
        x += 40;
    }
    const std::string path = save("Ink.pdf");
    PageInk page(path, (dir_ / "ink").string(), 72);
    ASSERT_TRUE(page.read());
    for (std::size_t k = 0; k < std::size(letters); ++k) {
        const float left = 40 + 40 * static_cast<float>(k);
        EXPECT_GT(page.dark(left, 800, left + 30, 770), 20) << letters[k];
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(path, 1, "pdf_text_east_asian_ink"));
}

// A letter built of other glyphs (a base letter and its marks) prints whole, though nothing else on
// its page draws its base letter: each is set alone in a document of its own, and its ink is weighed
// against its base letter's set in the same place in another document.
TEST_F(PdfTextTest, LettersBuiltOfOtherGlyphsPrintWholeWithoutTheirBaseLetterOnThePage) {
    struct Case {
        std::string built, base;
        float width;
    } const cases[] = {
        {"Ή", "Η", 60}, {"Ί", "Ι", 60}, {"Ό", "Ο", 60}, {"ё", "е", 60}, {"ệ", "ê", 60}, {"ǘ", "ü", 60},
        {"Ένδειξη", "Ενδειξη", 200},
    };
    constexpr float kTop = 800, kBottom = 760, kLeft = 40;
    const auto printed = [&](bool built) {
        open(28);
        float left = kLeft;
        for (const Case& c : cases) {
            pdf_text_line(page_, built ? c.built : c.base, left, kTop, left + c.width, kBottom);
            left += c.width;
        }
        return save(built ? "Built.pdf" : "Base.pdf");
    };
    const std::string built_pdf = printed(true), base_pdf = printed(false);
    PageInk built(built_pdf, (dir_ / "built").string(), 100), base(base_pdf, (dir_ / "base").string(), 100);
    ASSERT_TRUE(built.read());
    ASSERT_TRUE(base.read());
    float left = kLeft;
    for (const Case& c : cases) {
        const int base_ink = base.dark(left, kTop, left + c.width, kBottom);
        EXPECT_GT(base_ink, 100) << c.base;
        EXPECT_GE(built.dark(left, kTop, left + c.width, kBottom), base_ink) << c.built << " against " << c.base;
        left += c.width;
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(built_pdf, 1, "pdf_text_built_letters"));
}

} // namespace
