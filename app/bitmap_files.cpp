// Encoding .bmp files: the top-down logo writer and the 24-bit bottom-up writer.
#include "app/bitmap_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file_utils.h"
#include "app/record_codec.h"

namespace {

constexpr std::uint32_t k_headers_size = 54;
constexpr std::uint32_t k_info_header_size = 40;
constexpr std::int32_t k_pixels_per_metre_96_dpi = 3780;

std::size_t padded_row(std::size_t bytes) {
    return (bytes + 3) & ~static_cast<std::size_t>(3);
}

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) { record_codec::write_u16_le(&out[at], v); }

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) { record_codec::write_u32_le(&out[at], v); }

// File header and info header; every field not given stays zero.
std::vector<std::uint8_t> bmp_headers(std::uint32_t image_bytes, std::int32_t width, std::int32_t height, WORD bpp,
                                      std::uint32_t image_size_field, std::int32_t pixels_per_metre) {
    std::vector<std::uint8_t> out(k_headers_size + image_bytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out, 2, k_headers_size + image_bytes);
    put_u32(out, 10, k_headers_size);
    put_u32(out, 14, k_info_header_size);
    put_u32(out, 18, static_cast<std::uint32_t>(width));
    put_u32(out, 22, static_cast<std::uint32_t>(height));
    put_u16(out, 26, 1);
    put_u16(out, 28, bpp);
    put_u32(out, 34, image_size_field);
    put_u32(out, 38, static_cast<std::uint32_t>(pixels_per_metre));
    put_u32(out, 42, static_cast<std::uint32_t>(pixels_per_metre));
    return out;
}

} // namespace

std::vector<std::uint8_t> bmp_file_top_down(LONG width, LONG height, WORD bits_per_pixel, const void* pixels,
                                            std::size_t src_stride) {
    const std::size_t w = static_cast<std::size_t>(std::labs(width));
    const std::size_t h = static_cast<std::size_t>(std::labs(height));
    const std::size_t row = w * bits_per_pixel / 8;
    const std::size_t stride = padded_row(row);
    const auto image = static_cast<std::uint32_t>(stride * h);
    std::vector<std::uint8_t> out = bmp_headers(image, static_cast<std::int32_t>(w), -static_cast<std::int32_t>(h),
                                                bits_per_pixel, image, 0);
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    if (src_stride < row) src_stride = row;
    for (std::size_t y = 0; y < h; ++y) std::memcpy(&out[k_headers_size + y * stride], src + y * src_stride, row);
    return out;
}

std::vector<std::uint8_t> bmp_file_bottom_up_24(LONG width, LONG height, const void* padded_rows) {
    const std::size_t stride = padded_row(static_cast<std::size_t>(width) * 3);
    const auto image = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> out = bmp_headers(image, width, height, 24, 0, k_pixels_per_metre_96_dpi);
    std::memcpy(&out[k_headers_size], padded_rows, image);
    return out;
}

void write_bitmap_file(const char* path, const BITMAP* description, const void* pixels) {
    if (!description || !pixels) return;
    std::FILE* f = open_file_creating_dirs(path, "wb");
    if (!f) return;
    const std::vector<std::uint8_t> file =
        bmp_file_top_down(description->bmWidth, description->bmHeight, description->bmBitsPixel, pixels,
                          static_cast<std::size_t>(description->bmWidthBytes > 0 ? description->bmWidthBytes : 0));
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}
