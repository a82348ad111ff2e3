// Build step: turns the bitmap resources' PNG files into the pixels their bitmaps draw from, so the
// program reads a picture from its own read-only data where it would otherwise inflate and
// unfilter one.
//
//   bitmap_pack OUTPUT.cpp bitmap_<id>.png...
//
// Pixels are 32-bit 0xffRRGGBB words, rows top-down and unpadded: the drawing images' own layout.
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Packed {
    int id;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

bool pack(const char* path, Packed& out) {
    const QString base = QFileInfo(QString::fromLocal8Bit(path)).completeBaseName();
    bool ok = false;
    out.id = base.section(QLatin1Char('_'), -1).toInt(&ok);
    const QImage image(QString::fromLocal8Bit(path));
    if (!ok || image.isNull() || image.hasAlphaChannel()) return false;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    out.width = pixels.width();
    out.height = pixels.height();
    out.pixels.reserve(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        out.pixels.insert(out.pixels.end(), line, line + out.width);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<Packed> all;
    for (int i = 2; i < argc; ++i) {
        Packed p;
        if (!pack(argv[i], p)) {
            std::fprintf(stderr, "bitmap_pack: %s is not a bitmap_<id>.png picture without alpha\n", argv[i]);
            return 1;
        }
        all.push_back(std::move(p));
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by tools/bitmap_pack.cpp from resources/bitmaps; do not edit.\n"
           "#include \"platform/win/resources_internal.h\"\n\nnamespace {\n";
    char word[16];
    for (const Packed& p : all) {
        out << "const std::uint32_t pixels_" << p.id << "[] = {";
        for (size_t i = 0; i < p.pixels.size(); ++i) {
            std::snprintf(word, sizeof word, "0x%08xu,", static_cast<unsigned>(p.pixels[i]));
            out << (i % 8 == 0 ? "\n" : "") << word;
        }
        out << "\n};\n";
    }
    out << "const platform::detail::PackedBitmap packed[] = {\n";
    for (const Packed& p : all)
        out << "    {" << p.id << ", " << p.width << ", " << p.height << ", pixels_" << p.id << "},\n";
    out << "};\n} // namespace\n\nstd::span<const platform::detail::PackedBitmap> platform::detail::packed_bitmaps() {\n"
           "    return packed;\n}\n";
    out.close();
    return out ? 0 : 1;
}
