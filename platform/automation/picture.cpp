// Pictures for Shapes.AddPicture: read from their file when they are inserted, kept as PNG.
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/automation/server.h"

namespace automation {

bool load_picture_png(const std::string& path, Picture& picture) {
    QImageReader reader(QString::fromStdString(path));
    QImage image = reader.read();
    if (image.isNull()) return false;
    // 96 dpi, so the reader of the workbook sizes the picture by its pixels alone.
    constexpr int kDotsPerMetre96Dpi = 3780;
    image.setDotsPerMeterX(kDotsPerMetre96Dpi);
    image.setDotsPerMeterY(kDotsPerMetre96Dpi);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")) return false;
    picture.png.assign(bytes.begin(), bytes.end());
    picture.pixel_width = image.width();
    picture.pixel_height = image.height();
    return true;
}

} // namespace automation
