// Build step: turns the bitmap resources' PNG files into the rows their DIB sections hold, so the
// program copies a picture where it would otherwise inflate and unfilter one.
//
//   bitmap_pack OUTPUT.cpp bitmap_<id>.png...
//
// Rows are top-down, blue-green-red, padded to whole 32-bit words: LoadBitmapA's DIB layout.
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Packed {
    int id;
    int width;
    int height;
    std::vector<unsigned char> rows;
};

bool pack(const char* path, Packed& out) {
    const QString base = QFileInfo(QString::fromLocal8Bit(path)).completeBaseName();
    bool ok = false;
    out.id = base.section(QLatin1Char('_'), -1).toInt(&ok);
    const QImage image(QString::fromLocal8Bit(path));
    if (!ok || image.isNull() || image.hasAlphaChannel()) return false;
    const QImage pixels = image.convertToFormat(QImage::Format_BGR888);
    out.width = pixels.width();
    out.height = pixels.height();
    const int stride = ((out.width * 24 + 31) / 32) * 4;
    out.rows.assign(static_cast<size_t>(stride) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        const uchar* line = pixels.constScanLine(y);
        std::copy(line, line + out.width * 3, out.rows.begin() + static_cast<long>(y) * stride);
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
    for (const Packed& p : all) {
        out << "const unsigned char rows_" << p.id << "[] = {";
        for (size_t i = 0; i < p.rows.size(); ++i) out << (i % 24 == 0 ? "\n" : "") << int(p.rows[i]) << ',';
        out << "\n};\n";
    }
    out << "const platform::detail::PackedBitmap packed[] = {\n";
    for (const Packed& p : all)
        out << "    {" << p.id << ", " << p.width << ", " << p.height << ", rows_" << p.id << ", sizeof rows_" << p.id
            << "},\n";
    out << "};\n} // namespace\n\nstd::span<const platform::detail::PackedBitmap> platform::detail::packed_bitmaps() {\n"
           "    return packed;\n}\n";
    out.close();
    return out ? 0 : 1;
}
