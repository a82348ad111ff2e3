// Real letter maps for the Unicode faces of a PDF the library wrote.
#include "export/pdf_letter_maps.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

// The letters the library's UTF-8 faces draw: the basic plane, each as its own two-byte code.
// Controls, surrogate halves and the two noncharacters at its end are never drawn.
constexpr unsigned kFirstLetter = 0x20;
constexpr unsigned kLastLetter = 0xFFFD;
constexpr unsigned kSurrogateHighFirst = 0xD8, kSurrogateHighLast = 0xDF;
// A CMap block holds at most this many entries.
constexpr std::size_t kEntriesPerBlock = 100;
// A cross-reference entry's offset: ten digits.
constexpr std::size_t kOffsetDigits = 10;

struct Object {
    unsigned number, generation;
    std::size_t offset, end;
    std::size_t entry_at;  // where its offset stands in the cross-reference table
};

// The map text: each run of 256 codes sharing their first byte is one range (a range may not
// cross it), mapped to the same letters.
std::string identity_cmap() {
    std::vector<std::pair<unsigned, unsigned>> ranges;
    for (unsigned high = 0; high <= 0xFF; ++high) {
        if (high >= kSurrogateHighFirst && high <= kSurrogateHighLast) continue;
        ranges.emplace_back(std::max(high << 8, kFirstLetter), std::min(high << 8 | 0xFF, kLastLetter));
    }
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    char line[40];
    for (std::size_t at = 0; at < ranges.size(); at += kEntriesPerBlock) {
        const std::size_t count = std::min(kEntriesPerBlock, ranges.size() - at);
        map += std::to_string(count) + " beginbfrange\n";
        for (std::size_t k = at; k < at + count; ++k) {
            std::snprintf(line, sizeof line, "<%04X> <%04X> <%04X>\n", ranges[k].first, ranges[k].second,
                          ranges[k].first);
            map += line;
        }
        map += "endbfrange\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The map as a stream object's dictionary and data, compressed as the library compresses its
// streams; uncompressed if that fails.
std::string map_object_body() {
    const std::string map = identity_cmap();
    std::string packed(compressBound(static_cast<uLong>(map.size())), '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(map.data()),
                  static_cast<uLong>(map.size()), Z_BEST_COMPRESSION) != Z_OK)
        return "<<\n/Length " + std::to_string(map.size()) + "\n>>\nstream\n" + map + "\nendstream\n";
    packed.resize(size);
    return "<<\n/Length " + std::to_string(size) + "\n/Filter /FlateDecode\n>>\nstream\n" + packed + "\nendstream\n";
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skip_space(const std::string& text, std::size_t& at) {
    while (at < text.size() && is_space(text[at])) ++at;
}

bool read_number(const std::string& text, std::size_t& at, std::size_t& value) {
    skip_space(text, at);
    const std::size_t from = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - from < kOffsetDigits + 2)
        value = value * 10 + static_cast<std::size_t>(text[at++] - '0');
    return at > from;
}

// Where the value of `key` starts in a dictionary's text; npos when it has no such key.
std::size_t value_of(const std::string& dictionary, const std::string& key) {
    for (std::size_t at = dictionary.find(key); at != std::string::npos; at = dictionary.find(key, at + 1)) {
        std::size_t after = at + key.size();
        // "/Encoding" is no "/EncodingX".
        if (after < dictionary.size() && !is_space(dictionary[after]) && !std::strchr("/<[(", dictionary[after]))
            continue;
        skip_space(dictionary, after);
        return after;
    }
    return std::string::npos;
}

bool has_name(const std::string& dictionary, const std::string& key, const std::string& name) {
    const std::size_t at = value_of(dictionary, key);
    if (at == std::string::npos || dictionary.compare(at, name.size(), name) != 0) return false;
    const std::size_t after = at + name.size();
    return after == dictionary.size() || is_space(dictionary[after]) || std::strchr("/>[]", dictionary[after]);
}

// The objects the cross-reference table at `xref` lists in use, in file order, each up to the
// next; false when the table or an object is not where it says.
bool read_objects(const std::string& pdf, std::size_t xref, std::size_t& trailer, std::vector<Object>& objects) {
    std::size_t at = xref + 4;
    for (;;) {
        std::size_t first = 0, count = 0;
        const std::size_t section = at;
        if (!read_number(pdf, at, first) || !read_number(pdf, at, count)) {
            at = section;
            break;
        }
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t offset = 0, generation = 0;
            skip_space(pdf, at);
            const std::size_t entry_at = at;
            if (!read_number(pdf, at, offset) || at - entry_at != kOffsetDigits || !read_number(pdf, at, generation))
                return false;
            skip_space(pdf, at);
            if (at >= pdf.size()) return false;
            if (pdf[at++] == 'n')
                objects.push_back({static_cast<unsigned>(first + k), static_cast<unsigned>(generation), offset, 0, entry_at});
        }
    }
    skip_space(pdf, at);
    if (pdf.compare(at, 7, "trailer") != 0) return false;
    trailer = at;
    std::sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (std::size_t k = 0; k < objects.size(); ++k) {
        Object& o = objects[k];
        o.end = k + 1 < objects.size() ? objects[k + 1].offset : xref;
        const std::string head = std::to_string(o.number) + " " + std::to_string(o.generation) + " obj";
        if (o.offset >= o.end || o.end > xref || pdf.compare(o.offset, head.size(), head) != 0) return false;
    }
    return !objects.empty();
}

// The objects the Identity-H Unicode fonts name as their letter maps.
std::set<unsigned> letter_maps_to_replace(const std::string& pdf, const std::vector<Object>& objects) {
    std::set<unsigned> maps;
    for (const Object& o : objects) {
        const std::string_view whole(pdf.data() + o.offset, o.end - o.offset);
        const std::string dictionary(whole.substr(0, whole.find("stream")));
        if (!has_name(dictionary, "/Subtype", "/Type0") || !has_name(dictionary, "/Encoding", "/Identity-H")) continue;
        std::size_t at = value_of(dictionary, "/ToUnicode"), number = 0, generation = 0;
        if (at == std::string::npos || !read_number(dictionary, at, number) || !read_number(dictionary, at, generation))
            continue;
        skip_space(dictionary, at);
        if (generation == 0 && dictionary.compare(at, 1, "R") == 0) maps.insert(static_cast<unsigned>(number));
    }
    return maps;
}

} // namespace

std::string pdf_with_letter_maps(std::string pdf) {
    const std::size_t start = pdf.rfind("startxref");
    if (start == std::string::npos) return pdf;
    std::size_t at = start + 9, xref = 0;
    if (!read_number(pdf, at, xref) || xref >= start || pdf.compare(xref, 4, "xref") != 0) return pdf;
    std::size_t trailer = 0;
    std::vector<Object> objects;
    if (!read_objects(pdf, xref, trailer, objects)) return pdf;
    // An update appended to an earlier file, or encrypted streams, are no layout the library writes.
    const std::string trailer_text = pdf.substr(trailer, start - trailer);
    if (trailer_text.find("/Prev") != std::string::npos || trailer_text.find("/Encrypt") != std::string::npos)
        return pdf;
    const std::set<unsigned> maps = letter_maps_to_replace(pdf, objects);
    if (maps.empty()) return pdf;

    static const std::string map_body = map_object_body();
    std::string out = pdf.substr(0, objects.front().offset);
    std::map<std::size_t, std::size_t> moved;  // an entry's place in the table, its object's new offset
    for (const Object& o : objects) {
        moved[o.entry_at] = out.size();
        if (maps.count(o.number) && o.generation == 0)
            out += std::to_string(o.number) + " 0 obj\n" + map_body + "endobj\n";
        else
            out.append(pdf, o.offset, o.end - o.offset);
    }
    // The table as it was, each object's offset put right (ten digits, so nothing else moves).
    const std::size_t new_xref = out.size();
    out.append(pdf, xref, start - xref);
    char digits[kOffsetDigits + 1];
    for (const auto& [entry_at, offset] : moved) {
        std::snprintf(digits, sizeof digits, "%010zu", offset);
        out.replace(new_xref + (entry_at - xref), kOffsetDigits, digits);
    }
    return out + "startxref\n" + std::to_string(new_xref) + "\n%%EOF\n";
}
