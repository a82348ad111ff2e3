// Build step: turns the bitmap and icon resources' PNG files into the pixels the program draws
// from, so it reads a picture from its own read-only data where it would otherwise inflate and
// unfilter one.
//
//   picture_pack OUTPUT.cpp bitmap_<id>.png... icon_<id>_<size>.png...
//
// Pixels are 32-bit words, rows top-down and unpadded, in the images' own layouts: 0xffRRGGBB for
// bitmaps (opaque), 0xAARRGGBB not premultiplied for icons.
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Packed {
    int id;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

std::vector<std::uint32_t> rows_of(const QImage& image) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.insert(pixels.end(), line, line + image.width());
    }
    return pixels;
}

// bitmap_<id>.png: a picture without transparency.
bool pack_bitmap(const QString& base, const QImage& image, Packed& out) {
    bool ok = false;
    out.id = base.section(QLatin1Char('_'), 1, 1).toInt(&ok);
    if (!ok || image.hasAlphaChannel()) return false;
    out.width = image.width();
    out.height = image.height();
    out.pixels = rows_of(image.convertToFormat(QImage::Format_RGB32));
    return true;
}

// icon_<id>_<size>.png: a square picture of the size its name gives. The icon loader picks a
// size by the name, so a picture of another size is refused here rather than drawn wrong.
bool pack_icon(const QString& base, const QImage& image, Packed& out) {
    bool id_ok = false;
    bool size_ok = false;
    out.id = base.section(QLatin1Char('_'), 1, 1).toInt(&id_ok);
    const int size = base.section(QLatin1Char('_'), 2, 2).toInt(&size_ok);
    if (!id_ok || !size_ok || image.width() != size || image.height() != size) return false;
    out.width = size;
    out.height = size;
    out.pixels = rows_of(image.convertToFormat(QImage::Format_ARGB32));
    return true;
}

void write_pixels(std::ofstream& out, const std::string& name, const Packed& p) {
    char word[16];
    out << "const std::uint32_t " << name << "[] = {";
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        std::snprintf(word, sizeof word, "0x%08xu,", static_cast<unsigned>(p.pixels[i]));
        out << (i % 8 == 0 ? "\n" : "") << word;
    }
    out << "\n};\n";
}

bool write_source(const char* path, const std::vector<Packed>& bitmaps, const std::vector<Packed>& icons) {
    std::ofstream out(path, std::ios::binary);
    out << "// Made by tools/picture_pack.cpp from resources/bitmaps and resources/icons; do not edit.\n"
           "#include \"platform/win/resources_internal.h\"\n\nnamespace {\n";
    for (const Packed& p : bitmaps) write_pixels(out, "bitmap_" + std::to_string(p.id), p);
    for (const Packed& p : icons) write_pixels(out, "icon_" + std::to_string(p.id) + "_" + std::to_string(p.width), p);
    out << "const platform::detail::PackedBitmap bitmaps[] = {\n";
    for (const Packed& p : bitmaps)
        out << "    {" << p.id << ", " << p.width << ", " << p.height << ", bitmap_" << p.id << "},\n";
    out << "};\nconst platform::detail::PackedIcon icons[] = {\n";
    for (const Packed& p : icons)
        out << "    {" << p.id << ", " << p.width << ", icon_" << p.id << "_" << p.width << "},\n";
    out << "};\n} // namespace\n\n"
           "std::span<const platform::detail::PackedBitmap> platform::detail::packed_bitmaps() {\n"
           "    return bitmaps;\n}\n\n"
           "std::span<const platform::detail::PackedIcon> platform::detail::packed_icons() {\n"
           "    return icons;\n}\n";
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<Packed> bitmaps;
    std::vector<Packed> icons;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString base = QFileInfo(path).completeBaseName();
        const QImage image(path);
        Packed p;
        if (!image.isNull() && base.startsWith(QLatin1String("bitmap_")) && pack_bitmap(base, image, p)) {
            bitmaps.push_back(std::move(p));
        } else if (!image.isNull() && base.startsWith(QLatin1String("icon_")) && pack_icon(base, image, p)) {
            icons.push_back(std::move(p));
        } else {
            std::fprintf(stderr, "picture_pack: %s is neither a bitmap_<id>.png picture without alpha nor "
                                 "an icon_<id>_<size>.png picture of that size\n", argv[i]);
            return 1;
        }
    }
    // Each icon's sizes together and smallest first: the loader walks them in that order.
    std::sort(icons.begin(), icons.end(),
              [](const Packed& a, const Packed& b) { return std::tie(a.id, a.width) < std::tie(b.id, b.width); });
    return write_source(argv[1], bitmaps, icons) ? 0 : 1;
}
