// Little-endian field codecs shared by every stored record (file formats of a 32-bit program).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_text.h"
#include "platform/utf8.h"

namespace record_codec {

inline void write_u16_le(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

inline std::uint16_t read_u16_le(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline void write_u32_le(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t read_u32_le(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void write_u64_le(unsigned char* at, std::uint64_t v)
{
    write_u32_le(at, static_cast<std::uint32_t>(v));
    write_u32_le(at + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint64_t read_u64_le(const unsigned char* at)
{
    return static_cast<std::uint64_t>(read_u32_le(at)) | (static_cast<std::uint64_t>(read_u32_le(at + 4)) << 32);
}

inline void write_i32_le(unsigned char* at, std::int32_t v) { write_u32_le(at, static_cast<std::uint32_t>(v)); }
inline std::int32_t read_i32_le(const unsigned char* at) { return static_cast<std::int32_t>(read_u32_le(at)); }
inline void write_i64_le(unsigned char* at, std::int64_t v) { write_u64_le(at, static_cast<std::uint64_t>(v)); }
inline std::int64_t read_i64_le(const unsigned char* at) { return static_cast<std::int64_t>(read_u64_le(at)); }

inline void write_f32_le(unsigned char* at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    write_u32_le(at, bits);
}

inline float read_f32_le(const unsigned char* at)
{
    const std::uint32_t bits = read_u32_le(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void write_f64_le(unsigned char* at, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    write_u64_le(at, bits);
}

inline double read_f64_le(const unsigned char* at)
{
    const std::uint64_t bits = read_u64_le(at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

using platform::whole_letters_length;

// The length of the longest start of text, of at most max bytes, that ends between two letters.
inline std::size_t letters_within(const char* text, std::size_t length, std::size_t max)
{
    return length <= max ? length : whole_letters_length(text, max);
}

// Copies text into a fixed field of field_size bytes with its NUL, cut between two letters
// when it is longer, and zero-fills the rest.
inline void copy_fixed_text(char* field, std::size_t field_size, std::string_view text)
{
    if (field_size == 0) return;
    const std::size_t n = letters_within(text.data(), text.size(), field_size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, field_size - n);
}

template <std::size_t N>
void copy_fixed_text(char (&field)[N], std::string_view text)
{
    copy_fixed_text(field, N, text);
}

// Copies a text read from a file into a fixed field as the program holds its texts: one of an
// older version's Windows encoding becomes UTF-8 (platform::text_from_file), cut between letters
// where it grew past the field.
inline void copy_file_text(char* field, std::size_t field_size, std::string_view stored, bool cut_short = false)
{
    copy_fixed_text(field, field_size, platform::text_from_file(stored, cut_short));
}

// Writes a NUL-terminated text into a fixed field, zero-filling the rest.
inline void write_fixed_text(unsigned char* at, std::size_t field_size, const char* text)
{
    copy_fixed_text(reinterpret_cast<char*>(at), field_size, std::string_view(text, strnlen(text, field_size)));
}

// Reads a fixed field into a buffer of the same size, as copy_file_text copies a text. A field
// without its NUL is cut so that it ends within the field; a text that fills its field loses a
// letter cut short at its end.
inline void read_fixed_text(const unsigned char* at, std::size_t field_size, char* out)
{
    if (field_size == 0)
        return;
    const char* stored = reinterpret_cast<const char*>(at);
    const std::size_t length = strnlen(stored, field_size);
    const bool fills_field = length + 1 >= field_size;
    copy_file_text(out, field_size, std::string_view(stored, fills_field ? field_size - 1 : length), fills_field);
}

// Field visitors: a record lists its fields once, with their offsets, and the same list
// serves writing and reading.
struct FieldWriter {
    unsigned char* out;
    void operator()(std::size_t at, std::uint64_t v) const { write_u64_le(out + at, v); }
    void operator()(std::size_t at, std::int64_t v) const { write_i64_le(out + at, v); }
    void operator()(std::size_t at, std::int32_t v) const { write_i32_le(out + at, v); }
    void operator()(std::size_t at, float v) const { write_f32_le(out + at, v); }
    void operator()(std::size_t at, double v) const { write_f64_le(out + at, v); }
};

struct FieldReader {
    const unsigned char* in;
    void operator()(std::size_t at, std::uint64_t& v) const { v = read_u64_le(in + at); }
    void operator()(std::size_t at, std::int64_t& v) const { v = read_i64_le(in + at); }
    void operator()(std::size_t at, std::int32_t& v) const { v = read_i32_le(in + at); }
    void operator()(std::size_t at, float& v) const { v = read_f32_le(in + at); }
    void operator()(std::size_t at, double& v) const { v = read_f64_le(in + at); }
};

// Long runs of records go through a staging buffer of about this size: encoded or decoded in
// bulk and moved with one call per chunk, never one system call or allocation per record.
inline constexpr std::size_t kBulkChunkBytes = 4u << 20;

inline std::size_t bulk_chunk_records(std::size_t record_size)
{
    return record_size >= kBulkChunkBytes ? 1 : kBulkChunkBytes / record_size;
}

// Encodes count items of record_size bytes each (encode(item, out)) and hands the bytes to
// sink(data, size) a chunk at a time; stops at the first chunk the sink refuses.
template <typename Item, typename Encode, typename Sink>
bool encode_in_bulk(const Item* items, std::size_t count, std::size_t record_size, Encode encode, Sink sink)
{
    if (count == 0) return true;
    const std::size_t per_chunk = bulk_chunk_records(record_size);
    std::vector<unsigned char> chunk((count < per_chunk ? count : per_chunk) * record_size);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = count - done < per_chunk ? count - done : per_chunk;
        for (std::size_t i = 0; i < n; ++i) encode(items[done + i], chunk.data() + i * record_size);
        if (!sink(chunk.data(), n * record_size)) return false;
        done += n;
    }
    return true;
}

// Takes count records of record_size bytes from source(out, size) a chunk at a time and hands
// each one's bytes, in order, to take(in); false when the source runs dry.
template <typename Take, typename Source>
bool decode_each_in_bulk(std::size_t count, std::size_t record_size, Take take, Source source)
{
    if (count == 0) return true;
    const std::size_t per_chunk = bulk_chunk_records(record_size);
    std::vector<unsigned char> chunk((count < per_chunk ? count : per_chunk) * record_size);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = count - done < per_chunk ? count - done : per_chunk;
        if (!source(chunk.data(), n * record_size)) return false;
        for (std::size_t i = 0; i < n; ++i) take(chunk.data() + i * record_size);
        done += n;
    }
    return true;
}

// The same into items[0..count) with decode(in, item).
template <typename Item, typename Decode, typename Source>
bool decode_in_bulk(Item* items, std::size_t count, std::size_t record_size, Decode decode, Source source)
{
    return decode_each_in_bulk(count, record_size, [&](const unsigned char* in) { decode(in, *items++); }, source);
}

// The same appended to a list: room is made once and no list is filled twice.
template <typename Item, typename Decode, typename Source>
bool decode_appended_in_bulk(std::vector<Item>& list, std::size_t count, std::size_t record_size, Decode decode,
                             Source source)
{
    return decode_each_in_bulk(count, record_size, [&](const unsigned char* in) { decode(in, list.emplace_back()); },
                               source);
}

// Reads a stored file front to back and never past its end: every block and every count is
// checked against the bytes the file still holds, so a damaged or hostile file cannot drive a
// read or an allocation beyond its own size.
class BoundedReader {
public:
    // Lines of the text parts are at most this long; longer ones are read as several lines.
    static constexpr std::size_t kLineChars = 1022;

    explicit BoundedReader(std::FILE* file) : file_(file)
    {
        const long start = std::ftell(file);
        if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            if (end >= start) remaining_ = static_cast<std::uint64_t>(end - start);
            std::fseek(file, start, SEEK_SET);
        }
    }

    std::uint64_t remaining() const { return remaining_; }

    // True when count items of at least item_bytes each can still be in the file.
    bool fits(long long count, std::uint64_t item_bytes) const
    {
        if (count < 0) return false;
        if (item_bytes == 0) return true;
        return static_cast<std::uint64_t>(count) <= remaining_ / item_bytes;
    }

    bool block(void* out, std::size_t size)
    {
        if (size > remaining_) return false;
        if (size && std::fread(out, 1, size, file_) != size) return false;
        remaining_ -= size;
        return true;
    }

    bool skip(std::uint64_t size)
    {
        if (size > remaining_) return false;
        if (std::fseek(file_, static_cast<long>(size), SEEK_CUR) != 0) return false;
        remaining_ -= size;
        return true;
    }

    // One line of at most max_chars characters without its line feed; false at the end.
    bool line(std::string& out, std::size_t max_chars = kLineChars)
    {
        out.clear();
        if (remaining_ == 0) return false;
        while (remaining_ > 0 && out.size() < max_chars) {
            const int c = std::getc(file_);
            if (c == EOF) {
                remaining_ = 0;
                break;
            }
            --remaining_;
            if (c == '\n') return true;
            out.push_back(static_cast<char>(c));
        }
        return true;
    }

    // A whole line however long, of which only the first keep characters are kept.
    bool whole_line(std::string& out, std::size_t keep)
    {
        out.clear();
        if (remaining_ == 0) return false;
        while (remaining_ > 0) {
            const int c = std::getc(file_);
            if (c == EOF) {
                remaining_ = 0;
                break;
            }
            --remaining_;
            if (c == '\n') break;
            if (out.size() < keep) out.push_back(static_cast<char>(c));
        }
        return true;
    }

    // Seeks to size bytes before the end; false when the file is shorter.
    bool from_end(std::uint64_t size)
    {
        const long here = std::ftell(file_);
        if (here < 0) return false;
        const std::uint64_t total = static_cast<std::uint64_t>(here) + remaining_;
        if (size > total) return false;
        if (std::fseek(file_, static_cast<long>(total - size), SEEK_SET) != 0) return false;
        remaining_ = size;
        return true;
    }

private:
    std::FILE* file_;
    std::uint64_t remaining_ = 0;
};

// Decimal numbers of the text lines, independent of the process locale. Leading blanks and a
// sign are allowed; parsing stops at the first other character.
template <typename Number>
bool parse_number(const std::string& text, Number& value)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == '+') ++p;
    const auto result = std::from_chars(p, end, value);
    return result.ec == std::errc();
}

inline bool parse_int64(const std::string& text, long long& value) { return parse_number(text, value); }
inline bool parse_double(const std::string& text, double& value) { return parse_number(text, value); }

// "%f": fixed notation with six decimals, "." as the decimal point whatever the locale.
inline std::string format_fixed6(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    return std::string(buffer, result.ptr);
}

} // namespace record_codec
