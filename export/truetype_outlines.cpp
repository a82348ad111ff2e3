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
                        kHaveXyScale = 0x40, kHaveTwoByTwo = 0x80;
constexpr int kPartDepth = 8;
constexpr std::size_t kPartsPerGlyph = 4096;

class GlyphTable {
public:
    GlyphTable(const FontReader& font, std::size_t glyf, std::size_t glyf_size, std::size_t loca, bool long_loca,
               std::uint32_t glyphs)
        : f_(font), glyf_(glyf), glyf_size_(glyf_size), loca_(loca), long_(long_loca), glyphs_(glyphs) {}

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

    // Whether a composite glyph names a part past 32767.
    bool has_high_part(std::uint32_t gid) const {
        bool high = false;
        parts(gid, [&](std::size_t at) { high |= f_.u16(at + 2) > 0x7FFF; });
        return high;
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

private:
    template <class F>
    void parts(std::uint32_t gid, F&& each) const {
        std::size_t at = 0, size = 0;
        if (!span(gid, at, size) || size < 10 || f_.s16(at) >= 0) return;
        const std::size_t end = at + size;
        std::size_t p = at + 10;
        for (;;) {
            if (p + 4 > end) return;
            const std::uint32_t flags = f_.u16(p);
            each(p);
            p += 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale) p += 2;
            else if (flags & kHaveXyScale) p += 4;
            else if (flags & kHaveTwoByTwo) p += 8;
            if (!(flags & kMoreParts)) return;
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

    static std::int32_t scaled(double v) { return static_cast<std::int32_t>(std::lround(v)); }

    bool drawn_out(std::uint32_t gid, GlyphOutline& out, int depth) const {
        bool ok = true;
        parts(gid, [&](std::size_t p) {
            if (!ok || parts_left_-- == 0) {
                ok = false;
                return;
            }
            const std::uint32_t flags = f_.u16(p), part = f_.u16(p + 2);
            std::int32_t arg1 = 0, arg2 = 0;
            std::size_t q = p + 4;
            if (flags & kArgsAreWords) {
                arg1 = (flags & kArgsAreXy) ? f_.s16(q) : static_cast<std::int32_t>(f_.u16(q));
                arg2 = (flags & kArgsAreXy) ? f_.s16(q + 2) : static_cast<std::int32_t>(f_.u16(q + 2));
                q += 4;
            } else {
                arg1 = (flags & kArgsAreXy) ? static_cast<std::int8_t>(f_.u8(q)) : static_cast<std::int32_t>(f_.u8(q));
                arg2 = (flags & kArgsAreXy) ? static_cast<std::int8_t>(f_.u8(q + 1))
                                            : static_cast<std::int32_t>(f_.u8(q + 1));
                q += 2;
            }
            const auto f2dot14 = [&](std::size_t at) { return f_.s16(at) / 16384.0; };
            double a = 1, b = 0, c = 0, d = 1;
            if (flags & kHaveScale) a = d = f2dot14(q);
            else if (flags & kHaveXyScale) a = f2dot14(q), d = f2dot14(q + 2);
            else if (flags & kHaveTwoByTwo) a = f2dot14(q), b = f2dot14(q + 2), c = f2dot14(q + 4), d = f2dot14(q + 6);
            GlyphOutline piece;
            if (!outline(part, piece, depth + 1)) {
                ok = false;
                return;
            }
            if (a != 1 || b != 0 || c != 0 || d != 1)
                for (OutlinePoint& pt : piece.points) {
                    const double x = pt.x, y = pt.y;
                    pt.x = scaled(a * x + c * y);
                    pt.y = scaled(b * x + d * y);
                }
            std::int32_t dx = arg1, dy = arg2;
            if (!(flags & kArgsAreXy)) {
                // The part is placed so that its point arg2 lies on the glyph's point arg1.
                if (static_cast<std::size_t>(arg1) >= out.points.size() ||
                    static_cast<std::size_t>(arg2) >= piece.points.size()) {
                    ok = false;
                    return;
                }
                dx = out.points[arg1].x - piece.points[arg2].x;
                dy = out.points[arg1].y - piece.points[arg2].y;
            }
            const std::size_t base = out.points.size();
            out.points.reserve(base + piece.points.size());
            for (OutlinePoint pt : piece.points) out.points.push_back({pt.x + dx, pt.y + dy, pt.on});
            for (std::uint16_t e : piece.ends) out.ends.push_back(static_cast<std::uint16_t>(e + base));
            ok = out.points.size() <= 0xFFFF;
        });
        return ok && out.points.size() <= 0xFFFF;
    }

    const FontReader& f_;
    std::size_t glyf_, glyf_size_, loca_;
    bool long_;
    std::uint32_t glyphs_;
    mutable std::size_t parts_left_ = 0;
};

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

} // namespace

bool truetype_without_high_parts(const std::string& data, std::string& out) {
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
    const GlyphTable table(f, glyf.offset, glyf.length, loca.offset, long_loca, glyphs);

    bool needed = false;
    for (std::uint32_t g = 0; g < glyphs && !needed; ++g) needed = table.composite(g) && table.has_high_part(g);
    if (!needed) return false;

    // The glyphs anew: each composite drawn out, the others as they stand.
    std::string new_glyf, new_loca;
    new_glyf.reserve(2 * glyf.length);
    new_loca.reserve(4 * (glyphs + 1));
    std::uint32_t max_points = f.u16(maxp.offset + 6), max_contours = f.u16(maxp.offset + 8);
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
        std::size_t at = 0, size = 0;
        if (!table.span(g, at, size)) continue;
        GlyphOutline outline;
        if (table.composite(g) && table.outline(g, outline)) {
            write_simple(new_glyf, outline);
            max_points = std::max<std::uint32_t>(max_points, static_cast<std::uint32_t>(outline.points.size()));
            max_contours = std::max<std::uint32_t>(max_contours, static_cast<std::uint32_t>(outline.ends.size()));
        } else {
            new_glyf.append(data, at, size);
        }
        while (new_glyf.size() % 4) new_glyf += '\0';
    }
    put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    if (max_points > 0xFFFF || max_contours > 0xFFFF) return false;

    // The file anew: the tables in their order, each on a four-byte boundary, with their sums.
    const std::size_t count = tables.size();
    std::string font;
    std::size_t total = 12 + 16 * count + new_glyf.size() + new_loca.size();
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
        if (e.tag == tag_of("glyf")) font += new_glyf;
        else if (e.tag == tag_of("loca")) font += new_loca;
        else font.append(data, e.offset, e.length);
        if (e.tag == tag_of("head")) {
            set16(font, at + 8, 0);
            set16(font, at + 10, 0);  // the whole-file sum, no longer right, left for readers to pass over
            set16(font, at + 50, 1);  // the long glyph offsets
        }
        if (e.tag == tag_of("maxp")) {
            set16(font, at + 6, max_points);
            set16(font, at + 8, max_contours);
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
    out = std::move(font);
    return true;
}
