// Bitmaps and icons by LoadBitmapA and LoadImageA: pictures from the program's resources or
// from .bmp files, made into bitmaps through the drawing code.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstring>

#include "platform/win/dc_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"

namespace {

using platform::detail::is_program_module;
using platform::detail::resource_number;

constexpr int default_icon_size = 32;  // SM_CXICON / SM_CYICON

// A top-down DIB section and its bits. Top-down keeps the first row first for every way of
// reading the bits back.
HBITMAP new_dib_section(int width, int height, int bits, BYTE** dib_bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    void* made = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &made, nullptr, 0);
    *dib_bits = static_cast<BYTE*>(made);
    return bitmap;
}

// A DIB section holding image: 24 bits per pixel, or 32 when the picture has transparency.
HBITMAP bitmap_from_image(const QImage& image) {
    if (image.isNull()) return nullptr;
    const bool alpha = image.hasAlphaChannel();
    const int bits = alpha ? 32 : 24;
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    BYTE* out = nullptr;
    HBITMAP bitmap = new_dib_section(pixels.width(), pixels.height(), bits, &out);
    if (bitmap == nullptr || out == nullptr) return bitmap;

    const int stride = platform::detail::dib_stride(pixels.width(), bits);
    const size_t row_bytes = static_cast<size_t>(pixels.width()) * (bits / 8);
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

// A device bitmap, as Windows gives (no DIB memory), drawing from the resource's read-only pixels
// until it is drawn into: loading one touches no fresh memory. It reports the resource's 24 bits.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    const auto id = resource_number(name);
    if (!is_program_module(instance) || !id) return nullptr;
    return platform::detail::bitmap_from_qimage(platform::detail::resource_bitmap_image(*id), 24);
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
