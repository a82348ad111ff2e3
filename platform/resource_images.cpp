// Bitmaps and icons by LoadBitmapA and LoadImageA: pictures from the program's resources or
// from .bmp files, made into DIB sections through the drawing code.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstring>

#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"

namespace {

using platform::detail::is_program_module;
using platform::detail::resource_number;

constexpr int default_icon_size = 32;  // SM_CXICON / SM_CYICON

// A top-down DIB section holding image: 24 bits per pixel, or 32 when the picture has
// transparency. Top-down keeps the first row first for every way of reading the bits back.
HBITMAP bitmap_from_image(const QImage& image) {
    if (image.isNull()) return nullptr;
    const bool alpha = image.hasAlphaChannel();
    const int bits = alpha ? 32 : 24;
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.width();
    info.bmiHeader.biHeight = -pixels.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    void* dib_bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dib_bits, nullptr, 0);
    if (bitmap == nullptr || dib_bits == nullptr) return bitmap;

    const int stride = platform::detail::dib_stride(pixels.width(), bits);
    const size_t row_bytes = static_cast<size_t>(pixels.width()) * (bits / 8);
    auto* out = static_cast<BYTE*>(dib_bits);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(out + static_cast<size_t>(y) * stride, pixels.constScanLine(y), row_bytes);
    return bitmap;
}

// cx or cy of 0 keeps that dimension of the picture (LoadImage's rule for bitmaps).
QImage scaled_to(const QImage& image, int cx, int cy) {
    if (image.isNull() || (cx <= 0 && cy <= 0)) return image;
    const int w = cx > 0 ? cx : image.width();
    const int h = cy > 0 ? cy : image.height();
    if (w == image.width() && h == image.height()) return image;
    return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    const auto id = resource_number(name);
    if (!is_program_module(instance) || !id) return nullptr;
    return bitmap_from_image(platform::detail::resource_bitmap_image(*id));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (name == nullptr) return nullptr;
    if (type == IMAGE_BITMAP) {
        QImage image;
        if (flags & LR_LOADFROMFILE) {
            // A .bmp file, as Windows reads; other formats are refused, not guessed.
            QFile file(QString::fromUtf8(name));
            if (file.open(QIODevice::ReadOnly)) image = QImage::fromData(file.readAll(), "BMP");
        } else if (is_program_module(instance)) {
            if (const auto id = resource_number(name)) image = platform::detail::resource_bitmap_image(*id);
        }
        return bitmap_from_image(scaled_to(image, cx, cy));
    }
    if (type == IMAGE_ICON) {
        // A size of 0 takes the standard icon size (a resource's own would be the same).
        const int width = cx > 0 ? cx : default_icon_size;
        const int height = cy > 0 ? cy : default_icon_size;
        if (flags & LR_LOADFROMFILE) {
            QImage image(QString::fromUtf8(name));
            return image.isNull() ? nullptr : platform::detail::icon_from_image(scaled_to(image, width, height));
        }
        const auto id = resource_number(name);
        if (!id || !is_program_module(instance)) return nullptr;
        return platform::detail::icon_from_resource(*id, width, height, (flags & LR_SHARED) != 0);
    }
    return nullptr;
}
