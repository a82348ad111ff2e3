// The faces' copies with their composite glyphs drawn out, read back by FreeType, the font engine
// PDF readers draw with: every glyph keeps the outline, the place and the advance the face's own
// composite glyph gives it.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "export/pdf_fonts.h"
#include "export/truetype_outlines.h"

namespace {

std::string face_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put16(std::string& out, std::int32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::int32_t>(v >> 16));
    put16(out, static_cast<std::int32_t>(v & 0xFFFF));
}

// A simple glyph of one contour, every step a word.
struct Point {
    std::int16_t x, y;
    bool on;
};

std::string simple_glyph(const std::vector<Point>& points, std::int16_t x_min) {
    std::string g;
    put16(g, 1);
    put16(g, x_min);
    put16(g, 0);
    put16(g, 400);
    put16(g, 300);
    put16(g, static_cast<std::int32_t>(points.size()) - 1);
    put16(g, 0);
    for (const Point& p : points) g += static_cast<char>(p.on ? 0x01 : 0x00);
    std::int32_t last = 0;
    for (const Point& p : points) put16(g, p.x - last), last = p.x;
    last = 0;
    for (const Point& p : points) put16(g, p.y - last), last = p.y;
    return g;
}

// A part of a composite glyph as its bytes stand: flags, glyph, two arguments (bytes unless the
// flags say words) and the transform's F2Dot14 numbers, one, two or four, which set their flag.
struct Part {
    std::uint16_t flags, glyph;
    std::int32_t arg1, arg2;
    std::vector<double> transform;
};

constexpr std::uint16_t kWords = 0x1, kXy = 0x2, kScale = 0x8, kMore = 0x20, kXyScale = 0x40, kTwoByTwo = 0x80,
                        kMyMetrics = 0x200, kScaledOffset = 0x800;

std::string composite_glyph(const std::vector<Part>& parts, std::int16_t x_min) {
    std::string g;
    put16(g, -1);
    put16(g, x_min);
    put16(g, 0);
    put16(g, 400);
    put16(g, 300);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        const std::uint16_t transform = p.transform.size() == 1   ? kScale
                                        : p.transform.size() == 2 ? kXyScale
                                        : p.transform.size() == 4 ? kTwoByTwo
                                                                  : 0;
        put16(g, p.flags | transform | (k + 1 < parts.size() ? kMore : 0));
        put16(g, p.glyph);
        if (p.flags & kWords) {
            put16(g, p.arg1);
            put16(g, p.arg2);
        } else {
            g += static_cast<char>(p.arg1);
            g += static_cast<char>(p.arg2);
        }
        for (double t : p.transform) put16(g, static_cast<std::int32_t>(t * 16384));
    }
    return g;
}

struct Glyph {
    std::string bytes;
    std::uint16_t advance;
    std::int16_t bearing;
};

// A face of the given glyphs with the tables a renderer needs, each glyph with its own metrics.
std::string small_face(const std::vector<Glyph>& glyphs) {
    const auto count = static_cast<std::int32_t>(glyphs.size());
    std::string head, hhea, maxp, hmtx, loca, glyf;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, 1000);  // units per em
    head.append(16, '\0');
    for (std::int32_t v : {-1000, -1000, 1000, 1000, 0, 8, 2, 1, 0}) put16(head, v);
    put32(hhea, 0x00010000);
    for (std::int32_t v : {800, -200, 0, 1000, -1000, -1000, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) put16(hhea, v);
    put16(hhea, count);
    put32(maxp, 0x00010000);
    put16(maxp, count);
    for (std::int32_t v : {64, 4, 64, 4, 2, 0, 0, 0, 0, 0, 0, 4, 4}) put16(maxp, v);
    for (const Glyph& g : glyphs) {
        put16(hmtx, g.advance);
        put16(hmtx, g.bearing);
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += g.bytes;
        while (glyf.size() % 4) glyf += '\0';
    }
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    const std::vector<std::pair<const char*, std::string*>> tables = {
        {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    std::string face;
    put32(face, 0x00010000);
    put16(face, static_cast<std::int32_t>(tables.size()));
    for (std::int32_t v : {64, 2, 32}) put16(face, v);
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, table] : tables) {
        face.append(tag, 4);
        put32(face, 0);
        put32(face, static_cast<std::uint32_t>(at));
        put32(face, static_cast<std::uint32_t>(table->size()));
        at += (table->size() + 3) / 4 * 4;
    }
    for (const auto& [tag, table] : tables) {
        face += *table;
        while (face.size() % 4) face += '\0';
    }
    return face;
}

// A face as FreeType reads it, from bytes that outlive it.
class EngineFace {
public:
    explicit EngineFace(const std::string& bytes) {
        if (FT_Init_FreeType(&library_)) return;
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                               0, &face_))
            face_ = nullptr;
    }
    ~EngineFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    EngineFace(const EngineFace&) = delete;
    EngineFace& operator=(const EngineFace&) = delete;

    bool usable() const { return face_ != nullptr; }
    FT_Long glyphs() const { return face_->num_glyphs; }

    // The glyph in font units, unhinted: its outline's points with their contours, placed from its
    // origin, and its advance; false for a glyph the engine refuses.
    bool draw(FT_UInt glyph, std::vector<std::tuple<FT_Pos, FT_Pos, bool>>& points, std::vector<short>& ends,
              FT_Pos& advance) const {
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return false;
        const FT_Outline& o = face_->glyph->outline;
        points.clear();
        for (int k = 0; k < o.n_points; ++k) points.emplace_back(o.points[k].x, o.points[k].y, FT_CURVE_TAG(o.tags[k]) == FT_CURVE_TAG_ON);
        ends.assign(o.contours, o.contours + o.n_contours);
        advance = face_->glyph->metrics.horiAdvance;
        return true;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Checks that the drawn-out face draws every `stride`-th glyph as the face does, a point's place
// rounded to the unit where a part is scaled.
void expect_drawn_alike(const std::string& face, const std::string& copy, int stride = 1) {
    const EngineFace before(face), after(copy);
    ASSERT_TRUE(before.usable());
    ASSERT_TRUE(after.usable());
    ASSERT_EQ(before.glyphs(), after.glyphs());
    int differing = 0;
    for (FT_Long g = 0; g < before.glyphs(); g += stride) {
        std::vector<std::tuple<FT_Pos, FT_Pos, bool>> was, is;
        std::vector<short> was_ends, is_ends;
        FT_Pos was_advance = 0, is_advance = 0;
        const auto glyph = static_cast<FT_UInt>(g);
        ASSERT_TRUE(before.draw(glyph, was, was_ends, was_advance)) << g;
        bool alike = after.draw(glyph, is, is_ends, is_advance) && was.size() == is.size() && was_ends == is_ends &&
                     was_advance == is_advance;
        for (std::size_t k = 0; alike && k < was.size(); ++k) {
            const auto [x0, y0, on0] = was[k];
            const auto [x1, y1, on1] = is[k];
            alike = std::labs(x0 - x1) <= 1 && std::labs(y0 - y1) <= 1 && on0 == on1;
        }
        if (!alike && ++differing <= 5)
            ADD_FAILURE() << "glyph " << g << ": " << was.size() << " points advancing " << was_advance << ", drawn out "
                          << is.size() << " advancing " << is_advance;
    }
    EXPECT_EQ(differing, 0);
}

TEST(TrueTypeOutlinesTest, EveryFaceWithCompositeGlyphsIsRedrawnDrawingEachAsBefore) {
    struct Case {
        const char* path;
        int stride;
        std::vector<char32_t> letters;
    } const cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, {U'Ή', U'ё', U'ệ', U'ǘ', U'A'}},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 1, {U'Ό', U'ệ'}},
        {"/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf", 7, {U'東', U'京', U'한', U'あ', U'\uAC01', U'\uD7A3'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string face = face_bytes(c.path);
        std::string copy, again;
        std::size_t left = 0;
        ASSERT_TRUE(truetype_without_composites(face, copy, left));
        EXPECT_EQ(left, 0u);
        EXPECT_FALSE(truetype_without_composites(copy, again, left)) << "no composite glyph is left";
        FontLetters before, after;
        ASSERT_TRUE(before.read(face));
        ASSERT_TRUE(after.read(copy));
        for (char32_t code : c.letters) {
            EXPECT_TRUE(before.has(code));
            EXPECT_TRUE(after.has(code));
        }
        expect_drawn_alike(face, copy, c.stride);
    }
    std::string out;
    std::size_t left = 0;
    EXPECT_FALSE(truetype_without_composites("not a font", out, left));
    EXPECT_TRUE(out.empty());
}

// Parts placed every way a composite glyph places them, and metrics lent by a part or set apart from
// the outline, each drawn as before; a glyph whose outline outgrows a simple glyph's words is kept.
TEST(TrueTypeOutlinesTest, PartsArePlacedAndMetricsKeptAsTheCompositeGaveThem) {
    const std::string triangle = simple_glyph({{0, 0, true}, {400, 0, true}, {200, 100, false}, {0, 300, true}}, 0);
    const std::vector<Glyph> glyphs = {
        {"", 500, 0},
        {triangle, 450, 0},
        // byte and word offsets, a part turned a quarter
        {composite_glyph({{kXy, 1, 50, -20, {}}, {kXy | kWords, 1, 600, 10, {0, 1, -1, 0}}}, -300), 900, -300},
        // a half-size part laid with its point 0 on the glyph's point 1, a mirrored one on point 3
        {composite_glyph({{kXy, 1, 0, 0, {}}, {0, 1, 1, 0, {0.5}}, {0, 1, 3, 2, {1, -1}}}, 0), 700, 0},
        // parts of parts, the last lending its metrics, its offset scaled with it
        {composite_glyph({{kXy | kWords, 2, 0, 400, {}}, {kXy | kScaledOffset | kMyMetrics, 3, 100, 40, {0.5}}}, -300),
         500, -300},
        // an outline past the words of a simple glyph
        {composite_glyph({{kXy | kWords, 1, 32500, 0, {}}}, 32500), 500, 32500},
        // a left side bearing apart from the outline's left edge moves the outline
        {composite_glyph({{kXy, 1, 0, 0, {}}}, 0), 450, 25},
        {triangle, 777, -30},  // lends its metrics below
        {composite_glyph({{kXy, 1, 10, 0, {}}, {kXy | kMyMetrics, 7, 0, 50, {}}}, 0), 450, 0},
    };
    const std::string face = small_face(glyphs);
    std::string copy;
    std::size_t left = 0;
    ASSERT_TRUE(truetype_without_composites(face, copy, left));
    EXPECT_EQ(left, 1u);
    expect_drawn_alike(face, copy);
}

} // namespace
