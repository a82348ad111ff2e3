// The text operations every PDF report draws with: a UTF-8 text shaped into the faces that hold
// its letters, measured in them, broken into lines and drawn a run of one face at a time.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/text_utils.h"
#include "export/pdf_fonts.h"
#include "export/pdf_library.h"

namespace {

enum class GlyphKind { letter, blank, line_feed };

// One letter as it is drawn: its face, its bytes in that face's encoding and its advance.
struct PdfGlyph {
    std::size_t end;  // the text's byte just past the letter
    HPDF_Font font;
    char bytes[5];
    float width;
    GlyphKind kind;
};

struct ShapedText {
    HPDF_Font base = nullptr;
    float size = 0;
    std::vector<PdfGlyph> glyphs;

    float width(std::size_t from, std::size_t to) const {
        float w = 0;
        for (std::size_t i = from; i < to; ++i) w += glyphs[i].width;
        return w;
    }
};

constexpr char32_t kReplacement = 0xFFFD;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

struct DecodedLetter {
    char32_t code;
    std::size_t end;
    GlyphKind kind;
};

// Blanks and line ends break lines as the library's own measure breaks them; any other control
// character is no letter to show.
std::vector<DecodedLetter> decode_letters(std::string_view text) {
    std::vector<DecodedLetter> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Letter l = utf8_letter(text, at);
        at += l.size;
        GlyphKind kind = GlyphKind::letter;
        char32_t code = l.code;
        if (code == '\n') kind = GlyphKind::line_feed;
        else if (code == ' ' || code == '\t' || code == '\r') kind = GlyphKind::blank, code = ' ';
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) code = kReplacement;
        out.push_back({code, at, kind});
    }
    return out;
}

void set_glyph(PdfGlyph& g, HPDF_Font font, char32_t code, bool unicode, float size) {
    g.font = font;
    std::string bytes;
    if (unicode) {
        std::u16string one(1, static_cast<char16_t>(code));
        wide_to_narrow(bytes, one);
    } else {
        bytes.assign(1, static_cast<char>(winansi_byte(code)));
    }
    bytes.copy(g.bytes, sizeof g.bytes - 1);
    g.bytes[bytes.size()] = '\0';
    const HPDF_TextWidth w =
        g_hpdf.Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(g.bytes), static_cast<HPDF_UINT>(bytes.size()));
    g.width = static_cast<float>(w.width) * size / 1000;
}

// A word the page's face holds whole stays in it. In any other word each letter beyond it is drawn
// in the first Unicode face that holds it, and the word's other letters in a face those letters
// took where it holds them, so a word keeps one face wherever it can.
ShapedText shape(HPDF_Page page, std::string_view text) {
    ShapedText s;
    s.base = g_hpdf.Page_GetCurrentFont(page);
    s.size = g_hpdf.Page_GetCurrentFontSize(page);
    PdfFonts* fonts = PdfFonts::owning(s.base);
    const std::vector<DecodedLetter> letters = decode_letters(text);
    s.glyphs.resize(letters.size());
    std::vector<HPDF_Font> word_faces;
    for (std::size_t word = 0; word < letters.size();) {
        std::size_t end = word;
        while (end < letters.size() && letters[end].kind == GlyphKind::letter) ++end;
        word_faces.clear();
        for (std::size_t i = word; i < end; ++i) {
            const char32_t code = letters[i].code;
            if (winansi_byte(code)) continue;
            PdfGlyph& g = s.glyphs[i];
            HPDF_Font face = fonts ? fonts->unicode_face(s.base, code) : nullptr;
            if (face) set_glyph(g, face, code, true, s.size);
            else if ((face = fonts ? fonts->unicode_face(s.base, kReplacement) : nullptr))
                set_glyph(g, face, kReplacement, true, s.size);
            else set_glyph(g, s.base, '?', false, s.size);
            if (face && std::find(word_faces.begin(), word_faces.end(), face) == word_faces.end())
                word_faces.push_back(face);
        }
        for (std::size_t i = word; i < end; ++i) {
            PdfGlyph& g = s.glyphs[i];
            g.end = letters[i].end;
            g.kind = GlyphKind::letter;
            const char32_t code = letters[i].code;
            if (!winansi_byte(code)) continue;
            HPDF_Font face = s.base;
            for (HPDF_Font f : word_faces)
                if (fonts->face_has(f, code)) {
                    face = f;
                    break;
                }
            set_glyph(g, face, code, face != s.base, s.size);
        }
        if (end < letters.size()) {
            PdfGlyph& g = s.glyphs[end];
            set_glyph(g, s.base, ' ', false, s.size);
            g.end = letters[end].end;
            g.kind = letters[end].kind;
            if (g.kind == GlyphKind::line_feed) g.bytes[0] = '\0', g.width = 0;
            ++end;
        }
        word = end;
    }
    return s;
}

// Draws glyphs [from, to) from x along the baseline y, a run of one face at a time, and leaves the
// page's font as it found it.
void draw(HPDF_Page page, const ShapedText& s, std::size_t from, std::size_t to, float x, float y) {
    HPDF_Font current = s.base;
    std::string run;
    for (std::size_t i = from; i < to;) {
        const HPDF_Font font = s.glyphs[i].font;
        run.clear();
        float w = 0;
        for (; i < to && s.glyphs[i].font == font; ++i) {
            run += s.glyphs[i].bytes;
            w += s.glyphs[i].width;
        }
        if (!run.empty()) {
            if (font != current) g_hpdf.Page_SetFontAndSize(page, current = font, s.size);
            g_hpdf.Page_TextOut(page, x, y, run.c_str());
        }
        x += w;
    }
    if (current != s.base) g_hpdf.Page_SetFontAndSize(page, s.base, s.size);
}

// The glyphs from `from` that one line of `width` takes: up to and with the last blank before the
// text outgrows it, up to and with a line feed, or all when they fit; none when the first word
// alone outgrows it.
std::size_t line_fit(const ShapedText& s, std::size_t from, float width) {
    float w = 0;
    std::size_t fit = from;
    for (std::size_t i = from; i < s.glyphs.size(); ++i) {
        if (s.glyphs[i].kind != GlyphKind::letter) fit = i + 1;
        w += s.glyphs[i].width;
        if (w > width || s.glyphs[i].kind == GlyphKind::line_feed) return fit;
    }
    return s.glyphs.size();
}

float aligned_x(float text_width, int alignment, float width, int x) {
    if (alignment == 0) return static_cast<float>(x);
    if (alignment == 2) return width - text_width - static_cast<float>(x);
    return static_cast<float>(x) + (width - text_width) / 2;
}

} // namespace

float pdf_text_width(HPDF_Page page, const std::string& text) {
    const ShapedText s = shape(page, text);
    pdf_check();
    return s.width(0, s.glyphs.size());
}

void pdf_text_aligned(HPDF_Page page, const char* text, int alignment, float width, int x, int y) {
    const ShapedText s = shape(page, text);
    draw(page, s, 0, s.glyphs.size(), aligned_x(s.width(0, s.glyphs.size()), alignment, width, x),
         static_cast<float>(y));
    if (alignment != 0 && alignment != 2) {
        g_hpdf.Page_EndText(page);
        g_hpdf.Page_BeginText(page);
    }
    pdf_check();
}

void pdf_text_block(HPDF_Page page, const char* text, int alignment, int x, int top, float width, float height) {
    std::vector<std::string> lines;
    std::string rest(text);
    for (std::size_t start = 0; start < rest.size();) {
        const std::size_t cr = rest.find('\r', start);
        lines.push_back(rest.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
        if (cr == std::string::npos) break;
        start = cr + 1;
    }
    if (!lines.empty()) {
        const float step = height / static_cast<float>(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ShapedText s = shape(page, lines[i]);
            const float y = static_cast<float>(top) - static_cast<float>(i + 1) * step;
            draw(page, s, 0, s.glyphs.size(), aligned_x(s.width(0, s.glyphs.size()), alignment, width, x), y);
        }
    }
    g_hpdf.Page_EndText(page);
    g_hpdf.Page_BeginText(page);
    pdf_check();
}

namespace {

// One line of a text in a box from `left` to `right`, drawn on the baseline under `top` when
// `drawn`; the bytes it takes.
std::size_t text_line(HPDF_Page page, const std::string& t, float left, float top, float right, bool drawn) {
    const ShapedText s = shape(page, t);
    pdf_check();
    if (s.glyphs.empty()) return 0;
    std::size_t n = line_fit(s, 0, right - left);
    std::size_t shown = n;
    if (n == 0) {
        // A first word wider than its box is drawn as far as it fits rather than left out.
        if (s.glyphs[0].kind != GlyphKind::letter) return 0;
        std::size_t k = 0;
        while (k < s.glyphs.size() && s.glyphs[k].kind == GlyphKind::letter) ++k;
        while (k > 1 && s.width(0, k) > right - left) --k;
        n = shown = k;
    } else {
        while (shown > 0 && s.glyphs[shown - 1].kind != GlyphKind::letter) --shown;
    }
    if (drawn) {
        draw(page, s, 0, shown, left, top - g_hpdf.Font_GetBBox(s.base).top / 1000 * s.size);
        pdf_check();
    }
    return s.glyphs[n - 1].end;
}

// The last line a limit allows. Where the text goes on past it, the line ends in an ellipsis, so a
// reader sees that something typed was left out.
std::size_t last_line(HPDF_Page page, const std::string& t, float left, float top, float right, bool drawn) {
    const ShapedText s = shape(page, t);
    pdf_check();
    const std::size_t n = line_fit(s, 0, right - left);
    const bool more = std::any_of(s.glyphs.begin() + static_cast<std::ptrdiff_t>(std::min(n, s.glyphs.size())),
                                  s.glyphs.end(), [](const PdfGlyph& g) { return g.kind == GlyphKind::letter; });
    if (!more) return text_line(page, t, left, top, right, drawn);
    if (drawn) {
        const ShapedText mark = shape(page, kEllipsis);
        const float room = right - left - mark.width(0, mark.glyphs.size());
        std::size_t k = 0;
        while (k < s.glyphs.size() && s.width(0, k + 1) <= room && s.glyphs[k].kind != GlyphKind::line_feed) ++k;
        while (k > 0 && s.glyphs[k - 1].kind != GlyphKind::letter) --k;
        const float baseline = top - g_hpdf.Font_GetBBox(s.base).top / 1000 * s.size;
        draw(page, s, 0, k, left, baseline);
        draw(page, mark, 0, mark.glyphs.size(), left + s.width(0, k), baseline);
        pdf_check();
    }
    return t.size();
}

int text_lines(HPDF_Page page, const std::string& text, float left, float right, float bottom, float unit, float pad,
               int limit, bool drawn) {
    int lines = 0;
    std::size_t offset = 0;
    for (;;) {
        const bool last = limit > 0 && lines + 1 >= limit;
        const std::size_t n = last ? last_line(page, text.substr(offset), left, bottom + unit, right, drawn)
                                   : text_line(page, text.substr(offset), left, bottom + unit, right, drawn);
        offset += n;
        ++lines;
        bottom -= unit + pad;
        if (n == 0 || offset >= text.size() || (limit > 0 && lines >= limit)) break;
    }
    return lines;
}

} // namespace

std::size_t pdf_text_line(HPDF_Page page, const std::string& t, float left, float top, float right, float) {
    return text_line(page, t, left, top, right, true);
}

int pdf_text_lines(HPDF_Page page, const std::string& text, float left, float right, float bottom, float unit,
                   float pad, int limit) {
    return text_lines(page, text, left, right, bottom, unit, pad, limit, true);
}

int pdf_text_line_count(HPDF_Page page, const std::string& text, float left, float right, int limit) {
    return text_lines(page, text, left, right, 0, 0, 0, limit, false);
}
