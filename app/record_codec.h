// Little-endian field codecs shared by every stored record (file formats of a 32-bit program).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes a NUL-terminated text into a fixed field, zero-filling the rest.
inline void write_fixed_text(unsigned char* at, std::size_t field_size, const char* text)
{
    std::memset(at, 0, field_size);
    if (field_size == 0)
        return;
    const std::size_t n = strnlen(text, field_size - 1);
    std::memcpy(at, text, n);
}

// Reads a fixed field into a buffer of the same size; a field without its NUL is cut so
// that it ends within the field.
inline void read_fixed_text(const unsigned char* at, std::size_t field_size, char* out)
{
    if (field_size == 0)
        return;
    std::memcpy(out, at, field_size);
    out[field_size - 1] = '\0';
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

} // namespace record_codec
