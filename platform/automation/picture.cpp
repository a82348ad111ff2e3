// Pictures for Shapes.AddPicture: read from their file when they are inserted, kept as PNG.
#include <QImage>
#include <QImageReader>

#include <array>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "platform/automation/server.h"

namespace automation {

namespace {

// 96 dpi, so the reader of the workbook sizes the picture by its pixels alone.
constexpr std::uint32_t kDotsPerMetre96Dpi = 3780;
constexpr std::size_t kMostPaletteColours = 256;

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char (&type)[5], const unsigned char* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + at, static_cast<uInt>(out.size() - at));
    put32(out, static_cast<std::uint32_t>(crc));
}

// The colours of the picture when it has few enough for a palette, each pixel as its index.
// The report graphs are flat colours on white, so their rows are a quarter of the bytes.
bool palette_of(const QImage& image, std::vector<QRgb>& colours, std::vector<unsigned char>& indices) {
    constexpr std::size_t kSlots = 1024;  // open addressing, kept under a quarter full
    std::array<std::uint32_t, kSlots> keys;
    std::array<unsigned char, kSlots> at{};
    keys.fill(0xffffffffu);  // no 24-bit colour has this key
    const int w = image.width(), h = image.height();
    indices.resize(static_cast<std::size_t>(w) * h);
    std::uint32_t last = 0xffffffffu;
    unsigned char last_index = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = indices.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = row[x] & 0xffffffu;
            if (c != last) {
                std::size_t slot = (c * 2654435761u) >> 22;
                while (keys[slot] != c && keys[slot] != 0xffffffffu) slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] != c) {
                    if (colours.size() == kMostPaletteColours) return false;
                    keys[slot] = c;
                    at[slot] = static_cast<unsigned char>(colours.size());
                    colours.push_back(c);
                }
                last = c;
                last_index = at[slot];
            }
            out[x] = last_index;
        }
    }
    return true;
}

// Compresses the rows, each behind its filter byte (none: the flat colours deflate well as they are).
bool deflate_rows(const unsigned char* rows, std::size_t row_bytes, int height, std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    const std::size_t raw = (row_bytes + 1) * static_cast<std::size_t>(height);
    out.resize(deflateBound(&z, static_cast<uLong>(raw)));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    unsigned char none = 0;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        z.next_in = &none;
        z.avail_in = 1;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
        z.next_in = const_cast<unsigned char*>(rows + static_cast<std::size_t>(y) * row_bytes);
        z.avail_in = static_cast<uInt>(row_bytes);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK;
    }
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

bool encode_png(const QImage& image, std::vector<unsigned char>& png) {
    const int w = image.width(), h = image.height();
    std::vector<QRgb> colours;
    std::vector<unsigned char> pixels;
    const bool paletted = palette_of(image, colours, pixels);
    std::size_t row_bytes = static_cast<std::size_t>(w);
    if (!paletted) {
        row_bytes = 3 * static_cast<std::size_t>(w);
        pixels.resize(row_bytes * h);
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * row_bytes;
            for (int x = 0; x < w; ++x) {
                *out++ = static_cast<unsigned char>(qRed(row[x]));
                *out++ = static_cast<unsigned char>(qGreen(row[x]));
                *out++ = static_cast<unsigned char>(qBlue(row[x]));
            }
        }
    }
    std::vector<unsigned char> compressed;
    if (!deflate_rows(pixels.data(), row_bytes, h, compressed)) return false;

    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<unsigned char> head;
    put32(head, static_cast<std::uint32_t>(w));
    put32(head, static_cast<std::uint32_t>(h));
    head.insert(head.end(), {8, static_cast<unsigned char>(paletted ? 3 : 2), 0, 0, 0});
    put_chunk(png, "IHDR", head.data(), head.size());
    head.clear();
    put32(head, kDotsPerMetre96Dpi);
    put32(head, kDotsPerMetre96Dpi);
    head.push_back(1);  // per metre
    put_chunk(png, "pHYs", head.data(), head.size());
    if (paletted) {
        head.clear();
        for (const QRgb c : colours)
            head.insert(head.end(), {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                                     static_cast<unsigned char>(qBlue(c))});
        put_chunk(png, "PLTE", head.data(), head.size());
    }
    put_chunk(png, "IDAT", compressed.data(), compressed.size());
    put_chunk(png, "IEND", nullptr, 0);
    return true;
}

} // namespace

bool load_picture_png(const std::string& path, Picture& picture) {
    // A file that is not named cannot be read; Excel refuses it the same way.
    if (path.empty()) return false;
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) return false;
    if (!encode_png(image.convertToFormat(QImage::Format_RGB32), picture.png)) return false;
    picture.pixel_width = image.width();
    picture.pixel_height = image.height();
    return true;
}

} // namespace automation
