// Composite glyphs of a TrueType file drawn out into simple glyphs.
#include "export/truetype_outlines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace {

struct TableEntry {
    std::uint32_t tag, offset, length;
};

struct OutlinePoint {
    std::int32_t x, y;
    bool on;
};

struct GlyphOutline {
    std::vector<OutlinePoint> points;
    std::vector<std::uint16_t> ends;  // the last point of each contour
};

class FontReader {
public:
    explicit FontReader(const std::string& data) : d_(data) {}

    std::uint32_t u8(std::size_t at) const { return at < d_.size() ? static_cast<unsigned char>(d_[at]) : 0; }
    std::uint32_t u16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::uint32_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }
    std::int32_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    bool holds(std::size_t at, std::size_t size) const { return at <= d_.size() && size <= d_.size() - at; }
    const std::string& data() const { return d_; }

private:
    const std::string& d_;
};

constexpr std::uint32_t tag_of(const char (&t)[5]) {
    return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
           static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

// Composite flags.
constexpr std::uint32_t kArgsAreWords = 0x1, kArgsAreXy = 0x2, kHaveScale = 0x8, kMoreParts = 0x20,
                        kHaveXyScale = 0x40, kHaveTwoByTwo = 0x80, kUseMyMetrics = 0x200, kScaledOffset = 0x800;
constexpr int kPartDepth = 8;
constexpr std::size_t kPartsPerGlyph = 4096;
// The end of the most points and contours a simple glyph has, in a "maxp" table that counts them.
constexpr std::size_t kMaxpContoursEnd = 10;

bool fits_word(std::int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// One part of a composite glyph: the glyph it draws, transformed (x' = a x + c y, y' = b x + d y),
// then moved by an offset or so that its point arg2 lies on the composite's point arg1.
struct GlyphPart {
    std::uint32_t flags = 0, glyph = 0;
    std::int32_t arg1 = 0, arg2 = 0;
    double a = 1, b = 0, c = 0, d = 1;

    bool transformed() const { return a != 1 || b != 0 || c != 0 || d != 1; }
};

// A glyph's metrics as a renderer takes them: the x its outline is drawn from (the left edge its
// header gives less its left side bearing) and its advance.
struct GlyphMetrics {
    std::int32_t origin = 0;
    std::uint32_t advance = 0;
};

// Each glyph's advance and left side bearing: the first `long_count` glyphs have both, those after
// share the last advance.
class HorizontalMetrics {
public:
    HorizontalMetrics(const FontReader& font, const TableEntry* hmtx, std::uint32_t long_count, std::uint32_t glyphs)
        : f_(font), at_(hmtx ? hmtx->offset : 0), long_(long_count),
          usable_(hmtx && long_count > 0 && long_count <= glyphs &&
                  hmtx->length >= 4ull * long_count + 2ull * (glyphs - long_count)) {}

    bool usable() const { return usable_; }
    bool own_advance(std::uint32_t gid) const { return gid < long_; }
    std::uint32_t advance(std::uint32_t gid) const { return usable_ ? f_.u16(at_ + 4ull * std::min(gid, long_ - 1)) : 0; }
    std::int32_t bearing(std::uint32_t gid) const { return usable_ ? f_.s16(at_ + bearing_at(gid)) : 0; }
    // Where the glyph's entries lie within the table.
    std::size_t advance_at(std::uint32_t gid) const { return 4ull * gid; }
    std::size_t bearing_at(std::uint32_t gid) const { return gid < long_ ? 4ull * gid + 2 : 4ull * long_ + 2ull * (gid - long_); }

private:
    const FontReader& f_;
    std::size_t at_;
    std::uint32_t long_;
    bool usable_;
};

class GlyphTable {
public:
    GlyphTable(const FontReader& font, const TableEntry& glyf, const TableEntry& loca, bool long_loca,
               std::uint32_t glyphs, const HorizontalMetrics& metrics)
        : f_(font), glyf_(glyf.offset), glyf_size_(glyf.length), loca_(loca.offset), long_(long_loca), glyphs_(glyphs),
          h_(metrics) {}

    // The glyph's bytes in the table; an empty span for an empty or broken glyph.
    bool span(std::uint32_t gid, std::size_t& at, std::size_t& size) const {
        if (gid >= glyphs_) return false;
        const std::size_t from = long_ ? f_.u32(loca_ + 4 * gid) : 2 * f_.u16(loca_ + 2 * gid);
        const std::size_t to = long_ ? f_.u32(loca_ + 4 * gid + 4) : 2 * f_.u16(loca_ + 2 * gid + 2);
        if (to <= from || to > glyf_size_) return false;
        at = glyf_ + from;
        size = to - from;
        return true;
    }

    bool composite(std::uint32_t gid) const {
        std::size_t at = 0, size = 0;
        return span(gid, at, size) && size >= 10 && f_.s16(at) < 0;
    }

    // The glyph's outline in font units, composites drawn out; false for a glyph this cannot read
    // or one built of more parts than any letter needs.
    bool outline(std::uint32_t gid, GlyphOutline& out, int depth = 0) const {
        if (depth == 0) parts_left_ = kPartsPerGlyph;
        out = {};
        std::size_t at = 0, size = 0;
        if (!span(gid, at, size)) return true;  // an empty glyph (a blank)
        if (size < 10 || depth > kPartDepth) return false;
        const std::int32_t contours = f_.s16(at);
        return contours >= 0 ? simple(at, size, contours, out) : drawn_out(gid, out, depth);
    }

    // The glyph's own metrics, unless a part is named to lend it its own: then those of the last
    // part so named, however deep.
    GlyphMetrics metrics(std::uint32_t gid, int depth = 0) const {
        std::uint32_t lender = gid;
        bool lent = false;
        if (depth < kPartDepth)
            parts(gid, [&](const GlyphPart& part) {
                if (part.flags & kUseMyMetrics) lender = part.glyph, lent = true;
                return true;
            });
        if (lent) return metrics(lender, depth + 1);
        std::size_t at = 0, size = 0;
        const std::int32_t left = span(gid, at, size) && size >= 10 ? f_.s16(at + 2) : 0;
        return {left - h_.bearing(gid), h_.advance(gid)};
    }

private:
    // Calls `each` with every part of a composite glyph until it returns false; false when it did
    // or the list runs past the glyph's end.
    template <class F>
    bool parts(std::uint32_t gid, F&& each) const {
        std::size_t at = 0, size = 0;
        if (!span(gid, at, size) || size < 10 || f_.s16(at) >= 0) return true;
        const std::size_t end = at + size;
        std::size_t p = at + 10;
        for (;;) {
            GlyphPart part;
            if (p + 4 > end) return false;
            part.flags = f_.u16(p);
            part.glyph = f_.u16(p + 2);
            const bool xy = part.flags & kArgsAreXy;
            const std::size_t args = (part.flags & kArgsAreWords) ? 4 : 2;
            const std::size_t transform = (part.flags & kHaveScale)     ? 2
                                          : (part.flags & kHaveXyScale)  ? 4
                                          : (part.flags & kHaveTwoByTwo) ? 8
                                                                         : 0;
            if (p + 4 + args + transform > end) return false;
            p += 4;
            if (args == 4) {
                part.arg1 = xy ? f_.s16(p) : static_cast<std::int32_t>(f_.u16(p));
                part.arg2 = xy ? f_.s16(p + 2) : static_cast<std::int32_t>(f_.u16(p + 2));
            } else {
                part.arg1 = xy ? static_cast<std::int8_t>(f_.u8(p)) : static_cast<std::int32_t>(f_.u8(p));
                part.arg2 = xy ? static_cast<std::int8_t>(f_.u8(p + 1)) : static_cast<std::int32_t>(f_.u8(p + 1));
            }
            p += args;
            const auto f2dot14 = [&](std::size_t k) { return f_.s16(p + 2 * k) / 16384.0; };
            if (transform == 2) part.a = part.d = f2dot14(0);
            else if (transform == 4) part.a = f2dot14(0), part.d = f2dot14(1);
            else if (transform == 8) part.a = f2dot14(0), part.b = f2dot14(1), part.c = f2dot14(2), part.d = f2dot14(3);
            p += transform;
            if (!each(part)) return false;
            if (!(part.flags & kMoreParts)) return true;
        }
    }

    bool simple(std::size_t at, std::size_t size, std::int32_t contours, GlyphOutline& out) const {
        const std::size_t end = at + size;
        std::size_t p = at + 10;
        if (p + 2 * static_cast<std::size_t>(contours) + 2 > end) return false;
        std::uint32_t count = 0;
        for (std::int32_t c = 0; c < contours; ++c) {
            const std::uint32_t last = f_.u16(p + 2 * c);
            if (last < count && c > 0) return false;
            out.ends.push_back(static_cast<std::uint16_t>(last));
            count = last + 1;
        }
        if (contours == 0) count = 0;
        p += 2 * static_cast<std::size_t>(contours);
        p += 2 + f_.u16(p);  // the instructions are for screens, not for print
        std::vector<std::uint8_t> flags;
        flags.reserve(count);
        while (flags.size() < count) {
            if (p >= end) return false;
            const std::uint8_t flag = static_cast<std::uint8_t>(f_.u8(p++));
            flags.push_back(flag);
            if (flag & 0x08) {
                if (p >= end) return false;
                for (std::uint32_t r = f_.u8(p++); r > 0 && flags.size() < count; --r) flags.push_back(flag);
            }
        }
        out.points.resize(count);
        // x: 0x02 a byte, its sign in 0x10; else 0x10 the same as before, or a signed word.
        const auto read_axis = [&](std::uint8_t short_bit, std::uint8_t same_bit, bool x_axis) {
            std::int32_t value = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t flag = flags[i];
                if (flag & short_bit) {
                    if (p + 1 > end) return false;
                    const std::int32_t step = static_cast<std::int32_t>(f_.u8(p++));
                    value += (flag & same_bit) ? step : -step;
                } else if (!(flag & same_bit)) {
                    if (p + 2 > end) return false;
                    value += f_.s16(p);
                    p += 2;
                }
                (x_axis ? out.points[i].x : out.points[i].y) = value;
                out.points[i].on = flag & 0x01;
            }
            return true;
        };
        return read_axis(0x02, 0x10, true) && read_axis(0x04, 0x20, false);
    }

    static std::int32_t rounded(double v) { return static_cast<std::int32_t>(std::lround(v)); }

    // The part's outline placed where the composite puts it, after the points drawn so far.
    bool place(const GlyphPart& part, GlyphOutline& piece, GlyphOutline& out) const {
        if (part.transformed())
            for (OutlinePoint& pt : piece.points) {
                const double x = pt.x, y = pt.y;
                pt.x = rounded(part.a * x + part.c * y);
                pt.y = rounded(part.b * x + part.d * y);
            }
        std::int32_t dx = part.arg1, dy = part.arg2;
        if (!(part.flags & kArgsAreXy)) {
            if (static_cast<std::size_t>(part.arg1) >= out.points.size() ||
                static_cast<std::size_t>(part.arg2) >= piece.points.size())
                return false;
            dx = out.points[part.arg1].x - piece.points[part.arg2].x;
            dy = out.points[part.arg1].y - piece.points[part.arg2].y;
        } else if ((part.flags & kScaledOffset) && part.transformed()) {
            // An offset in the part's own units, scaled along each axis as renderers scale it.
            dx = rounded(dx * std::hypot(part.a, part.c));
            dy = rounded(dy * std::hypot(part.d, part.b));
        }
        const std::size_t base = out.points.size();
        if (base + piece.points.size() > 0xFFFF) return false;
        out.points.reserve(base + piece.points.size());
        for (const OutlinePoint& pt : piece.points) out.points.push_back({pt.x + dx, pt.y + dy, pt.on});
        for (std::uint16_t e : piece.ends) out.ends.push_back(static_cast<std::uint16_t>(e + base));
        return true;
    }

    bool drawn_out(std::uint32_t gid, GlyphOutline& out, int depth) const {
        return parts(gid, [&](const GlyphPart& part) {
            if (parts_left_ == 0) return false;
            --parts_left_;
            GlyphOutline piece;
            return outline(part.glyph, piece, depth + 1) && place(part, piece, out);
        });
    }

    const FontReader& f_;
    std::size_t glyf_, glyf_size_, loca_;
    bool long_;
    std::uint32_t glyphs_;
    const HorizontalMetrics& h_;
    mutable std::size_t parts_left_ = 0;
};

// Whether a simple glyph holds the outline: its coordinates and the steps between them are signed
// words, its contours counted in one.
bool fits_simple_glyph(const GlyphOutline& g) {
    if (g.ends.size() > INT16_MAX || g.points.size() > 0xFFFF) return false;
    std::int64_t last_x = 0, last_y = 0;
    for (const OutlinePoint& p : g.points) {
        if (!fits_word(p.x) || !fits_word(p.y) || !fits_word(p.x - last_x) || !fits_word(p.y - last_y)) return false;
        last_x = p.x, last_y = p.y;
    }
    return true;
}

std::int32_t left_edge(const GlyphOutline& g) {
    if (g.points.empty()) return 0;
    return std::min_element(g.points.begin(), g.points.end(), [](const auto& a, const auto& b) { return a.x < b.x; })->x;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

void set16(std::string& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(v & 0xFF);
}

// A simple glyph in the file's compact form (byte steps where they fit, repeated flags counted),
// without instructions.
void write_simple(std::string& out, const GlyphOutline& g) {
    if (g.points.empty()) return;
    std::int32_t x0 = g.points[0].x, y0 = g.points[0].y, x1 = x0, y1 = y0;
    for (const OutlinePoint& p : g.points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    put16(out, static_cast<std::uint32_t>(g.ends.size()));
    for (std::int32_t v : {x0, y0, x1, y1}) put16(out, static_cast<std::uint16_t>(v));
    for (std::uint16_t e : g.ends) put16(out, e);
    put16(out, 0);
    // A step's flag bits: none for a word, `same` alone for no step, `short_bit` for a byte whose
    // sign `same` gives.
    const auto step_flags = [](std::int32_t step, std::uint8_t short_bit, std::uint8_t same) -> std::uint8_t {
        if (step == 0) return same;
        if (step > -256 && step < 256) return static_cast<std::uint8_t>(short_bit | (step > 0 ? same : 0));
        return 0;
    };
    std::vector<std::uint8_t> flags;
    std::string xs, ys;
    flags.reserve(g.points.size());
    xs.reserve(2 * g.points.size());
    ys.reserve(2 * g.points.size());
    std::int32_t last_x = 0, last_y = 0;
    for (const OutlinePoint& p : g.points) {
        const std::int32_t dx = p.x - last_x, dy = p.y - last_y;
        last_x = p.x, last_y = p.y;
        const std::uint8_t fx = step_flags(dx, 0x02, 0x10), fy = step_flags(dy, 0x04, 0x20);
        flags.push_back(static_cast<std::uint8_t>((p.on ? 0x01 : 0x00) | fx | fy));
        for (auto [step, f, bit, axis] : {std::tuple{dx, fx, std::uint8_t{0x02}, &xs}, std::tuple{dy, fy, std::uint8_t{0x04}, &ys}}) {
            if (f & bit) *axis += static_cast<char>(std::abs(step));
            else if (step != 0) put16(*axis, static_cast<std::uint16_t>(step));
        }
    }
    for (std::size_t i = 0; i < flags.size();) {
        std::size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run > 1) {
            out += static_cast<char>(flags[i] | 0x08);
            out += static_cast<char>(run - 1);
        } else {
            out += static_cast<char>(flags[i]);
        }
        i += run;
    }
    out += xs;
    out += ys;
}

// The table's sum of big-endian words; the table lies padded with zeros to a four-byte end.
std::uint32_t table_sum(const std::string& data, std::size_t at, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < (size + 3) / 4 * 4; k += 4)
        sum += static_cast<std::uint32_t>(p[k]) << 24 | static_cast<std::uint32_t>(p[k + 1]) << 16 |
               static_cast<std::uint32_t>(p[k + 2]) << 8 | p[k + 3];
    return sum;
}

// A drawn-out glyph's metrics, set where its horizontal metrics lie: the bearing always, the
// advance where the glyph has one of its own.
struct MetricsEntry {
    std::size_t bearing_at, advance_at;
    std::int32_t bearing;
    std::uint32_t advance;
    bool own_advance;
};

// The glyph tables anew: each composite drawn out, the others as they stand.
struct NewGlyphs {
    std::string glyf, loca;
    std::vector<MetricsEntry> metrics;
    std::uint32_t max_points = 0, max_contours = 0;
    std::size_t left_composite = 0;
};

// The composite glyph `g` drawn out into `n`; false when no simple glyph holds it.
bool draw_out(const GlyphTable& table, const HorizontalMetrics& h, std::uint32_t g, NewGlyphs& n) {
    GlyphOutline outline;
    if (!table.outline(g, outline) || !fits_simple_glyph(outline)) return false;
    if (h.usable()) {
        // A renderer places a simple glyph by its own metrics alone: they take over what the
        // composite's origin and its lending part gave, so the letter stands and advances as before.
        const GlyphMetrics m = table.metrics(g);
        const std::int64_t bearing = std::int64_t{left_edge(outline)} - m.origin;
        if (!fits_word(bearing)) return false;
        n.metrics.push_back({h.bearing_at(g), h.advance_at(g), static_cast<std::int32_t>(bearing), m.advance, h.own_advance(g)});
    }
    write_simple(n.glyf, outline);
    n.max_points = std::max<std::uint32_t>(n.max_points, static_cast<std::uint32_t>(outline.points.size()));
    n.max_contours = std::max<std::uint32_t>(n.max_contours, static_cast<std::uint32_t>(outline.ends.size()));
    return true;
}

NewGlyphs draw_out_glyphs(const std::string& data, const GlyphTable& table, const HorizontalMetrics& h,
                          std::uint32_t glyphs) {
    NewGlyphs n;
    n.loca.reserve(4 * (glyphs + 1));
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        put32(n.loca, static_cast<std::uint32_t>(n.glyf.size()));
        std::size_t at = 0, size = 0;
        if (!table.span(g, at, size)) continue;
        if (!table.composite(g)) {
            n.glyf.append(data, at, size);
        } else if (!draw_out(table, h, g, n)) {
            ++n.left_composite;
            n.glyf.append(data, at, size);
        }
        while (n.glyf.size() % 4) n.glyf += '\0';
    }
    put32(n.loca, static_cast<std::uint32_t>(n.glyf.size()));
    return n;
}

} // namespace

bool truetype_without_composites(const std::string& data, std::string& out, std::size_t& left_composite) {
    const FontReader f(data);
    if (f.u32(0) != 0x00010000 && f.u32(0) != tag_of("true")) return false;
    std::vector<TableEntry> tables;
    std::map<std::uint32_t, TableEntry> by_tag;
    for (std::uint32_t t = 0, n = f.u16(4); t < n; ++t) {
        const std::size_t r = 12 + 16 * static_cast<std::size_t>(t);
        const TableEntry e{f.u32(r), f.u32(r + 8), f.u32(r + 12)};
        // A table named twice is no file this writes anew.
        if (!f.holds(e.offset, e.length) || by_tag.count(e.tag)) return false;
        tables.push_back(e);
        by_tag[e.tag] = e;
    }
    for (std::uint32_t needed : {tag_of("head"), tag_of("maxp"), tag_of("loca"), tag_of("glyf")})
        if (!by_tag.count(needed)) return false;
    const TableEntry head = by_tag[tag_of("head")], maxp = by_tag[tag_of("maxp")];
    const TableEntry loca = by_tag[tag_of("loca")], glyf = by_tag[tag_of("glyf")];
    if (head.length < 54 || maxp.length < 6) return false;
    const std::uint32_t glyphs = f.u16(maxp.offset + 4);
    const bool long_loca = f.s16(head.offset + 50) == 1;
    if (loca.length < (long_loca ? 4u : 2u) * (glyphs + 1)) return false;
    const auto hhea = by_tag.find(tag_of("hhea"));
    const auto hmtx = by_tag.find(tag_of("hmtx"));
    const std::uint32_t long_metrics = hhea != by_tag.end() && hhea->second.length >= 36 ? f.u16(hhea->second.offset + 34) : 0;
    const HorizontalMetrics h(f, hmtx != by_tag.end() ? &hmtx->second : nullptr, long_metrics, glyphs);
    const GlyphTable table(f, glyf, loca, long_loca, glyphs, h);

    bool any = false;
    for (std::uint32_t g = 0; g < glyphs && !any; ++g) any = table.composite(g);
    if (!any) return false;
    const NewGlyphs drawn = draw_out_glyphs(data, table, h, glyphs);
    const std::uint32_t max_points = std::max<std::uint32_t>(f.u16(maxp.offset + 6), drawn.max_points);
    const std::uint32_t max_contours = std::max<std::uint32_t>(f.u16(maxp.offset + 8), drawn.max_contours);

    // The file anew: the tables in their order, each on a four-byte boundary, with their sums.
    const std::size_t count = tables.size();
    std::string font;
    std::size_t total = 12 + 16 * count + drawn.glyf.size() + drawn.loca.size();
    for (const TableEntry& e : tables) total += e.length + 3;
    font.reserve(total);
    put32(font, 0x00010000);
    put16(font, static_cast<std::uint32_t>(count));
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    put16(font, power * 16);
    put16(font, log);
    put16(font, static_cast<std::uint32_t>(count) * 16 - power * 16);
    std::sort(tables.begin(), tables.end(), [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
    font.resize(12 + 16 * count);
    for (std::size_t k = 0; k < count; ++k) {
        const TableEntry& e = tables[k];
        const std::size_t at = font.size();
        if (e.tag == tag_of("glyf")) font += drawn.glyf;
        else if (e.tag == tag_of("loca")) font += drawn.loca;
        else font.append(data, e.offset, e.length);
        if (e.tag == tag_of("head")) {
            set16(font, at + 8, 0);
            set16(font, at + 10, 0);  // the whole-file sum, no longer right, left for readers to pass over
            set16(font, at + 50, 1);  // the long glyph offsets
        }
        if (e.tag == tag_of("maxp") && e.length >= kMaxpContoursEnd) {
            set16(font, at + 6, max_points);
            set16(font, at + 8, max_contours);
        }
        if (e.tag == tag_of("hmtx"))
            for (const MetricsEntry& m : drawn.metrics) {
                set16(font, at + m.bearing_at, static_cast<std::uint16_t>(m.bearing));
                if (m.own_advance) set16(font, at + m.advance_at, m.advance);
            }
        const std::size_t size = font.size() - at;
        font.append((4 - size % 4) % 4, '\0');
        std::string record;
        put32(record, e.tag);
        put32(record, table_sum(font, at, size));
        put32(record, static_cast<std::uint32_t>(at));
        put32(record, static_cast<std::uint32_t>(size));
        font.replace(12 + 16 * k, 16, record);
    }
    left_composite = drawn.left_composite;
    out = std::move(font);
    return true;
}
