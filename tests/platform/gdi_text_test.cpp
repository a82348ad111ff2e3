// Fonts and text: metrics, alignment, rotated text, DrawText layout and fonts loaded from memory.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFont>
#include <QString>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/dc_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace gdi_test;

namespace {

HFONT make_font(int height, int weight = FW_NORMAL, int escapement = 0, const char* face = "Microsoft Sans Serif") {
    return CreateFontA(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// A canvas with a font selected, drawing black text on a transparent background.
class TextCanvas : public Canvas {
public:
    TextCanvas(int width, int height, HFONT font) : Canvas(width, height), font_(font) {
        old_font_ = SelectObject(dc(), font_);
        SetBkMode(dc(), TRANSPARENT);
    }
    ~TextCanvas() {
        SelectObject(dc(), old_font_);
        DeleteObject(font_);
    }
    SIZE extent(const char* text) const {
        SIZE size{};
        GetTextExtentPoint32A(dc(), text, static_cast<int>(std::strlen(text)), &size);
        return size;
    }
    TEXTMETRICA metrics() const {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc(), &tm);
        return tm;
    }
    void text_out(int x, int y, const char* text) { TextOutA(dc(), x, y, text, static_cast<int>(std::strlen(text))); }
    int draw_text(const char* text, RECT* rect, UINT format) { return DrawTextA(dc(), text, -1, rect, format); }

private:
    HFONT font_;
    HGDIOBJ old_font_;
};

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

TEST(GdiFonts, NegativeHeightIsCharacterHeightPositiveIsCellHeight) {
    TextCanvas by_char(10, 10, make_font(-20));
    const TEXTMETRICA tm = by_char.metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(by_char.extent("Hello").cy, tm.tmHeight);

    TextCanvas by_cell(10, 10, make_font(20, FW_BOLD));
    EXPECT_NEAR(by_cell.metrics().tmHeight, 20, 1);
    EXPECT_EQ(by_cell.metrics().tmWeight, FW_BOLD);

    // Bold text is wider; a face that is not installed still gives a usable font.
    TextCanvas regular(10, 10, make_font(-20));
    TextCanvas bold(10, 10, make_font(-20, FW_BOLD));
    EXPECT_GT(bold.extent("WWWWWWWW").cx, regular.extent("WWWWWWWW").cx);
    TextCanvas missing(10, 10, make_font(-20, FW_NORMAL, 0, "No Such Face Here"));
    EXPECT_GT(missing.extent("Hello").cx, 0);
    char face[LF_FACESIZE] = {};
    EXPECT_EQ(GetTextFaceA(missing.dc(), sizeof face, face), 17);
    EXPECT_STREQ(face, "No Such Face Here");
}

TEST(GdiFonts, GetObjectReturnsTheLogicalFont) {
    LOGFONTA in{};
    in.lfHeight = -28;
    in.lfWeight = 700;
    in.lfEscapement = 2700;
    std::strcpy(in.lfFaceName, "Industry-Medium");
    HFONT font = CreateFontIndirectA(&in);
    LOGFONTA out{};
    EXPECT_EQ(GetObjectA(font, sizeof out, &out), static_cast<int>(sizeof out));
    EXPECT_EQ(out.lfHeight, -28);
    EXPECT_EQ(out.lfEscapement, 2700);
    EXPECT_STREQ(out.lfFaceName, "Industry-Medium");
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    DeleteObject(font);
}

TEST(GdiFonts, FontsFromMemoryAreFoundByFullName) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    std::ifstream file(path, std::ios::binary);
    if (!file) GTEST_SKIP() << path << " is not installed";
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    auto width_with = [](const char* face) {
        TextCanvas canvas(10, 10, make_font(-20, FW_NORMAL, 0, face));
        return canvas.extent("The quick brown fox").cx;
    };
    const LONG serif = width_with("DejaVu Serif");
    ASSERT_NE(serif, width_with("DejaVu Sans"));
    EXPECT_NE(width_with("DejaVu Serif-Book"), serif) << "unknown until registered";

    DWORD count = 0;
    HANDLE fonts = AddFontMemResourceEx(data.data(), static_cast<DWORD>(data.size()), nullptr, &count);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GE(count, 1u);
    // The caller's memory is its own again once the call returns.
    std::fill(data.begin(), data.end(), '\0');
    data = std::vector<char>();
    EXPECT_EQ(width_with("DejaVu Serif-Book"), serif);
    EXPECT_TRUE(RemoveFontMemResourceEx(fonts));
    EXPECT_NE(width_with("DejaVu Serif-Book"), serif);
    EXPECT_FALSE(RemoveFontMemResourceEx(fonts));

    // A shipped font may be known by another face name than its family's.
    platform::detail::add_face_alias("Serif Alias For Test", "DejaVu Serif");
    EXPECT_EQ(width_with("Serif Alias For Test"), serif);

    char junk[64] = {};
    EXPECT_EQ(AddFontMemResourceEx(junk, sizeof junk, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

// A control keeps its font handle while faces come and go: the handle maps to the face registered
// after it was made, and back when that face is removed; equal descriptions map to equal fonts.
TEST(GdiFonts, AFontHandleFollowsFacesRegisteredAfterItWasMade) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    std::ifstream file(path, std::ios::binary);
    if (!file) GTEST_SKIP() << path << " is not installed";
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    const HFONT font = make_font(-20, FW_NORMAL, 0, "DejaVu Serif-Book");
    const HFONT same = make_font(-20, FW_NORMAL, 0, "DejaVu Serif-Book");
    const QFont before = platform::detail::font_to_qfont(font);
    ASSERT_NE(before.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(platform::detail::font_to_qfont(same), before);

    DWORD count = 0;
    HANDLE fonts = AddFontMemResourceEx(data.data(), static_cast<DWORD>(data.size()), nullptr, &count);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(platform::detail::font_to_qfont(font).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(platform::detail::font_to_qfont(font), platform::detail::font_to_qfont(same));
    EXPECT_EQ(platform::detail::font_to_qfont(font).pixelSize(), 20);
    EXPECT_TRUE(RemoveFontMemResourceEx(fonts));
    EXPECT_EQ(platform::detail::font_to_qfont(font), before);
    DeleteObject(font);
    DeleteObject(same);
}

TEST(GdiText, RotatedTextRunsFromTheReferencePoint) {
    const char* text = "Current (A)";
    const struct {
        int escapement;
        int y;
        int run;   // -1: the text reads bottom to top from y; +1: top to bottom
    } cases[] = {{900, 200, -1}, {2700, 20, +1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escapement);
        TextCanvas canvas(200, 240, make_font(-28, FW_BOLD, c.escapement));
        const SIZE size = canvas.extent(text);
        const LONG cell = canvas.metrics().tmHeight;
        canvas.text_out(100, c.y, text);
        const RECT ink = canvas.ink();
        EXPECT_GT(height_of(ink), 2 * width_of(ink));
        const LONG start = c.run < 0 ? ink.bottom : ink.top;
        const LONG end = c.run < 0 ? ink.top : ink.bottom;
        EXPECT_NEAR(start, c.y, 2);
        EXPECT_NEAR(end, c.y + c.run * size.cx, 4);
        // The top of the letters faces the reference point's x; the cell lies beside it.
        if (c.run < 0) {
            EXPECT_GE(ink.left, 99);
            EXPECT_LE(ink.right, 100 + cell + 1);
        } else {
            EXPECT_LE(ink.right, 101);
            EXPECT_GE(ink.left, 100 - cell - 1);
        }
    }
}

TEST(GdiText, TextAlignPlacesTheReferencePoint) {
    TextCanvas canvas(240, 80, make_font(-20));
    const SIZE size = canvas.extent("Hello");
    const TEXTMETRICA tm = canvas.metrics();
    const struct {
        UINT align;
        int expect_left;  // where the ink starts, give or take the side bearing
    } cases[] = {{TA_LEFT, 120}, {TA_CENTER, 120 - size.cx / 2}, {TA_RIGHT, 120 - size.cx}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        canvas.clear();
        SetTextAlign(canvas.dc(), c.align | TA_TOP);
        canvas.text_out(120, 10, "Hello");
        const RECT ink = canvas.ink();
        EXPECT_NEAR(ink.left, c.expect_left, 3);
        EXPECT_NEAR(ink.right, c.expect_left + size.cx, 3);
        EXPECT_GE(ink.top, 10);
    }
    // "H" has no descender: on the baseline its ink ends at y; from the bottom it ends above y.
    canvas.clear();
    SetTextAlign(canvas.dc(), TA_LEFT | TA_BASELINE);
    canvas.text_out(10, 50, "H");
    EXPECT_NEAR(canvas.ink().bottom, 50, 1);
    canvas.clear();
    SetTextAlign(canvas.dc(), TA_LEFT | TA_BOTTOM);
    canvas.text_out(10, 50, "H");
    EXPECT_NEAR(canvas.ink().bottom, 50 - tm.tmDescent, 1);

    // TA_UPDATECP draws at the current position and moves it past the text.
    SetTextAlign(canvas.dc(), TA_LEFT | TA_TOP | TA_UPDATECP);
    MoveToEx(canvas.dc(), 5, 5, nullptr);
    canvas.text_out(0, 0, "Hello");
    POINT position{};
    GetCurrentPositionEx(canvas.dc(), &position);
    EXPECT_EQ(position.x, 5 + size.cx);
    EXPECT_EQ(position.y, 5);
}

TEST(GdiText, OpaqueModeFillsTheTextCell) {
    TextCanvas canvas(100, 40, make_font(-16));
    const SIZE size = canvas.extent("ab");
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), k_red);
    canvas.text_out(10, 5, "ab");
    EXPECT_EQ(canvas.at(10, 5), k_red);
    EXPECT_EQ(canvas.at(10 + size.cx - 1, 5 + size.cy - 1), k_red);
    EXPECT_EQ(canvas.at(10 + size.cx, 5), k_white);
    EXPECT_EQ(canvas.at(10, 5 + size.cy), k_white);
    canvas.clear();
    SetBkMode(canvas.dc(), TRANSPARENT);
    canvas.text_out(10, 5, "ab");
    EXPECT_EQ(canvas.at(10, 5), k_white);
}

TEST(GdiText, ClippedTextStaysInItsRectangle) {
    TextCanvas canvas(200, 40, make_font(-16));
    const RECT clip{10, 0, 30, 40};
    ExtTextOutA(canvas.dc(), 0, 5, ETO_CLIPPED, &clip, "WWWWWWWWWW", 10, nullptr);
    const RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_EQ(ink.right, 30);
}

TEST(GdiText, AnsiBytesThatAreNotUtf8ReadAsWindowsLatin) {
    TextCanvas canvas(30, 24, make_font(-16));
    // The degree sign and the euro sign, in UTF-8 and as single Windows-1252 bytes, draw alike.
    auto drawn = [&](const char* text) {
        canvas.clear();
        canvas.text_out(0, 0, text);
        return canvas.pixels().bytes;
    };
    EXPECT_EQ(drawn("9\xC2\xB0"), drawn("9\xB0"));
    EXPECT_EQ(drawn("\xE2\x82\xAC"), drawn("\x80"));
    EXPECT_NE(drawn("\x80"), drawn("\xC2\x80")) << "not read as Latin-1";
}

TEST(GdiDrawText, PrefixedLetterIsUnderlined) {
    TextCanvas canvas(100, 40, make_font(-16));
    const LONG ascent = canvas.metrics().tmAscent;
    RECT rect{0, 0, 100, 40};
    canvas.draw_text("&File", &rect, DT_LEFT);
    const std::string underline = canvas.row(ascent + 1, 0, 20);
    EXPECT_NE(underline.find('#'), std::string::npos) << "a line under F";
    canvas.clear();
    canvas.draw_text("&File", &rect, DT_LEFT | DT_HIDEPREFIX);
    EXPECT_EQ(canvas.row(ascent + 1, 0, 20).find('#'), std::string::npos);
}

TEST(GdiDrawText, CalcRectMeasuresWidestLineAndAllLines) {
    TextCanvas canvas(10, 10, make_font(-16));
    const LONG line = canvas.metrics().tmHeight;
    const struct {
        const char* text;
        UINT format;
        const char* widest;  // the text whose extent is the width
        int lines;
    } cases[] = {
        {"A\nWWWW\nB", DT_CENTER, "WWWW", 3},
        {"A\r\nWWWW\r\nB", DT_LEFT, "WWWW", 3},
        {"\nPO\nHCW\n%", DT_CENTER, "HCW", 4},
        {"Harmonic\n", DT_LEFT, "Harmonic", 1},
        {"A\nB", DT_SINGLELINE, "AB", 1},
        {"&File", DT_LEFT, "File", 1},
        {"A&&B", DT_LEFT, "A&B", 1},
        {"A&&B", DT_NOPREFIX, "A&&B", 1},
        {"", DT_LEFT, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RECT rect{30, 40, 30, 40};
        const int height = canvas.draw_text(c.text, &rect, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * line);
        EXPECT_EQ(rect.left, 30);
        EXPECT_EQ(rect.top, 40);
        EXPECT_EQ(width_of(rect), canvas.extent(c.widest).cx);
        EXPECT_EQ(height_of(rect), c.lines * line);
    }
    EXPECT_EQ(canvas.ink().right, 0) << "measuring draws nothing";
}

TEST(GdiDrawText, WordBreakWrapsBetweenWords) {
    TextCanvas canvas(10, 10, make_font(-16));
    const LONG line = canvas.metrics().tmHeight;
    const struct {
        const char* fits;
        int lines;
    } cases[] = {{"aaa bbb ccc", 1}, {"aaa bbb", 2}, {"aaa", 3}, {"a", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fits);
        RECT rect{0, 0, canvas.extent(c.fits).cx + 1, 0};
        EXPECT_EQ(canvas.draw_text("aaa bbb ccc", &rect, DT_WORDBREAK | DT_CALCRECT), c.lines * line);
    }
}

TEST(GdiDrawText, AlignsInsideTheRectangle) {
    TextCanvas canvas(200, 100, make_font(-16));
    const SIZE size = canvas.extent("Hello");
    RECT rect{20, 20, 180, 80};
    const int cell_top = 20 + (60 - size.cy) / 2;
    EXPECT_EQ(canvas.draw_text("Hello", &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE), cell_top - 20 + size.cy);
    RECT ink = canvas.ink();
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 2);
    EXPECT_GE(ink.top, cell_top);
    EXPECT_LE(ink.bottom, cell_top + size.cy);

    canvas.clear();
    canvas.draw_text("Hello", &rect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    ink = canvas.ink();
    EXPECT_NEAR(ink.right, 180, 3);
    EXPECT_LE(ink.right, 180);
    EXPECT_GE(ink.top, 80 - size.cy);
    EXPECT_LE(ink.bottom, 80);

    // Multi-line text centres each line.
    canvas.clear();
    RECT tall{0, 0, 200, 100};
    canvas.draw_text("W\nWWWWW", &tall, DT_CENTER);
    const std::string first_line = canvas.row(size.cy / 2, 0, 200);
    const auto first = first_line.find_first_not_of('.');
    const auto last = first_line.find_last_not_of('.');
    ASSERT_NE(first, std::string::npos);
    EXPECT_NEAR(static_cast<double>(first + last) / 2, 100, 2);
}

TEST(GdiDrawText, EndEllipsisAndClipKeepTextInsideTheRectangle) {
    TextCanvas canvas(300, 40, make_font(-16));
    RECT rect{10, 5, 70, 30};
    canvas.draw_text("A rather long caption that cannot fit", &rect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT ink = canvas.ink();
    EXPECT_GT(ink.right, 40);
    EXPECT_LE(ink.right, 70);
    canvas.clear();
    canvas.draw_text("A rather long caption that cannot fit", &rect, DT_SINGLELINE);
    ink = canvas.ink();
    EXPECT_EQ(ink.right, 70) << "clipped at the rectangle's right edge";
}

} // namespace
