// Bitmaps: device bitmaps, DIB sections in Windows' memory layout, DIB transfers and blits.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/win/gdi_records.h"

using namespace platform::gdi;

namespace {

// Larger requests are refused rather than left to fail inside the toolkit.
constexpr long long k_max_bitmap_bytes = 1LL << 30;

// Rows of a DIB header, whichever way they are stored; 0 when there are none or too many to count.
int rows_of(const BITMAPINFOHEADER& h) {
    if (h.biHeight == std::numeric_limits<LONG>::min()) return 0;
    return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

int dib_stride(int width, int bits_pixel) {
    return ((width * bits_pixel + 31) / 32) * 4;
}

int device_stride(int width, int bits_pixel) {
    return ((width * bits_pixel + 15) / 16) * 2;
}

bool size_acceptable(int width, int height, int bits_pixel) {
    if (width <= 0 || height <= 0) return false;
    return static_cast<long long>(dib_stride(width, bits_pixel)) * height <= k_max_bitmap_bytes &&
           static_cast<long long>(width) * height * 4 <= k_max_bitmap_bytes;
}

// One row of the image in a caller's format: B,G,R(,0) bytes, or one bit a pixel (set = light).
void pack_row(const QRgb* pixels, int width, int bits_pixel, std::uint8_t* out) {
    if (bits_pixel == 1) {
        std::memset(out, 0, static_cast<std::size_t>((width + 7) / 8));
        for (int x = 0; x < width; ++x)
            if (qGray(pixels[x]) >= 128) out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
        return;
    }
    const int step = bits_pixel / 8;
    for (int x = 0; x < width; ++x, out += step) {
        out[0] = static_cast<std::uint8_t>(qBlue(pixels[x]));
        out[1] = static_cast<std::uint8_t>(qGreen(pixels[x]));
        out[2] = static_cast<std::uint8_t>(qRed(pixels[x]));
        if (step == 4) out[3] = 0;
    }
}

void unpack_row(const std::uint8_t* in, int width, int bits_pixel, QRgb* pixels) {
    if (bits_pixel == 1) {
        for (int x = 0; x < width; ++x) pixels[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
        return;
    }
    const int step = bits_pixel / 8;
    for (int x = 0; x < width; ++x, in += step) pixels[x] = qRgb(in[2], in[1], in[0]);
}

QRgb* image_row(QImage& image, int y) {
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

// For reading: a writable row would first copy an image that is shared or over read-only data.
const QRgb* image_row_read(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

// Pixel memory of device bitmaps freed lately, kept for the next bitmap of the same size: a window
// that paints through a memory bitmap makes and frees one at every paint, and fresh memory of that
// size comes from the system page by page each time.
class PixelPool {
public:
    QImage take(int width, int height) {
        std::lock_guard hold(mutex_);
        for (auto it = images_.begin(); it != images_.end(); ++it) {
            if (it->width() != width || it->height() != height) continue;
            QImage image = std::move(*it);
            images_.erase(it);
            return image;
        }
        return QImage();
    }

    void give(QImage image) {
        if (image.format() != QImage::Format_RGB32 || !image.isDetached() || image.sizeInBytes() > kLargestPooled) return;
        std::lock_guard hold(mutex_);
        if (images_.size() == kPooled) images_.erase(images_.begin());
        images_.push_back(std::move(image));
    }

private:
    static constexpr std::size_t kPooled = 4;
    static constexpr qsizetype kLargestPooled = 16LL << 20;
    std::mutex mutex_;
    std::vector<QImage> images_;
};

PixelPool& pixel_pool() {
    static auto* pool = new PixelPool;  // never destroyed (platform/forever.h)
    return *pool;
}

HBITMAP register_bitmap(std::shared_ptr<Bitmap> bitmap) {
    return static_cast<HBITMAP>(register_object(std::move(bitmap)));
}

std::shared_ptr<Bitmap> new_device_bitmap(int width, int height, int bits_pixel) {
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->image = pixel_pool().take(width, height);
    if (bitmap->image.isNull()) bitmap->image = QImage(width, height, QImage::Format_RGB32);
    if (bitmap->image.isNull()) return nullptr;
    bitmap->image.fill(Qt::black);
    bitmap->bits_pixel = bits_pixel;
    return bitmap;
}

// The DIB formats transfers accept: 24 and 32 bits, uncompressed.
bool transfer_format(const BITMAPINFOHEADER& h) {
    return (h.biBitCount == 24 || h.biBitCount == 32) &&
           (h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && h.biBitCount == 32));
}

// A caller's packed DIB as a top-down image.
QImage image_from_dib(const void* bits, const BITMAPINFO* info) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = h.biWidth;
    const int height = rows_of(h);
    if (!bits || !transfer_format(h) || !size_acceptable(width, height, h.biBitCount)) return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    const int stride = dib_stride(width, h.biBitCount);
    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        const int row = h.biHeight > 0 ? height - 1 - y : y;
        unpack_row(base + static_cast<std::ptrdiff_t>(row) * stride, width, h.biBitCount, image_row(image, y));
    }
    return image;
}

bool source_composition(DWORD rop, QPainter::CompositionMode* mode) {
    switch (rop) {
    case SRCCOPY: *mode = QPainter::CompositionMode_Source; return true;
    case SRCPAINT: *mode = QPainter::RasterOp_SourceOrDestination; return true;
    case SRCAND: *mode = QPainter::RasterOp_SourceAndDestination; return true;
    case SRCINVERT: *mode = QPainter::RasterOp_SourceXorDestination; return true;
    case SRCERASE: *mode = QPainter::RasterOp_SourceAndNotDestination; return true;
    case NOTSRCCOPY: *mode = QPainter::RasterOp_NotSource; return true;
    case NOTSRCERASE: *mode = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case MERGEPAINT: *mode = QPainter::RasterOp_NotSourceOrDestination; return true;
    default: return false;
    }
}

bool needs_no_source(DWORD rop) {
    return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// Draws source (already cut to the source rectangle) into dest_rect of dc, scaled to its size and
// mirrored where a width or height is negative on one side only.
BOOL blit_into(Dc& dc, int x, int y, int width, int height, QImage source, bool mirror_x, bool mirror_y,
               DWORD rop) {
    QPainter::CompositionMode mode{};
    if (!source_composition(rop, &mode)) return FALSE;
    if (source.isNull() || width == 0 || height == 0) return TRUE;
    if (width < 0) {
        x += width;
        width = -width;
        mirror_x = !mirror_x;
    }
    if (height < 0) {
        y += height;
        height = -height;
        mirror_y = !mirror_y;
    }
    if (mirror_x || mirror_y) source = source.mirrored(mirror_x, mirror_y);
    if (source.width() != width || source.height() != height) {
        const auto quality = dc.state.stretch_mode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation;
        source = source.scaled(width, height, Qt::IgnoreAspectRatio, quality);
    }
    Canvas canvas(dc);
    if (!canvas.ok()) return TRUE;
    canvas.painter().setCompositionMode(mode);
    canvas.painter().drawImage(QPoint(x, y), source);
    return TRUE;
}

// A same-size copy from one surface to another, drawn straight from the source: a paint that ends
// with one blit of its memory bitmap would otherwise copy the whole picture twice. False when the
// copy needs the general road (scaling, mirroring, one surface, a source rectangle not inside it).
bool blit_direct(Dc& dest, int x, int y, int width, int height, Dc& src, int x_src, int y_src, DWORD rop) {
    QPainter::CompositionMode mode{};
    if (width <= 0 || height <= 0 || !source_composition(rop, &mode)) return false;
    SurfaceLock hold(src);
    QImage* source = src.surface();
    const QRect from(QPoint(x_src, y_src) + src.offset(), QSize(width, height));
    if (!source || source == dest.surface() || !source->rect().contains(from)) return false;
    if (auto bitmap = src.surface_bitmap()) bitmap->pull();
    Canvas canvas(dest);
    if (!canvas.ok()) return true;
    canvas.painter().setCompositionMode(mode);
    canvas.painter().drawImage(QPoint(x, y), *source, from);
    return true;
}

// The part of a DC's surface at a logical rectangle (normalised), and whether it was mirrored.
QImage cut_source(Dc& dc, int x, int y, int width, int height, bool* mirror_x, bool* mirror_y) {
    *mirror_x = width < 0;
    *mirror_y = height < 0;
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    SurfaceLock hold(dc);
    QImage* image = dc.surface();
    if (!image) return QImage();
    if (auto bitmap = dc.surface_bitmap()) bitmap->pull();
    return image->copy(QRect(QPoint(x, y) + dc.offset(), QSize(width, height)));
}

} // namespace

// ---- Bitmap records ----

namespace platform::gdi {

Bitmap::~Bitmap() {
    const bool own_pixels = given_pixels == nullptr || image.constBits() != given_pixels;
    if (!dib && own_pixels) pixel_pool().give(std::move(image));
    image = QImage();  // drop any view of dib_bits before freeing them
    std::free(dib_bits);
}

// Both directions copy only the rows that changed since the last copy, found by comparing with
// what each side held then, so a small drawing on a large picture stays cheap.
void Bitmap::pull() {
    if (!dib_separate) return;
    const int h = height();
    const auto stride = static_cast<std::size_t>(dib_stride);
    const auto line = static_cast<std::size_t>(width()) * 4;
    for (int y = 0; y < h; ++y) {
        const int row = bottom_up ? h - 1 - y : y;
        const std::uint8_t* memory = dib_bits + static_cast<std::size_t>(row) * stride;
        std::uint8_t* seen = memory_shadow.data() + static_cast<std::size_t>(row) * stride;
        if (std::memcmp(memory, seen, stride) == 0) continue;
        unpack_row(memory, width(), bits_pixel, image_row(image, y));
        std::memcpy(seen, memory, stride);
        std::memcpy(image_shadow.scanLine(y), image.constScanLine(y), line);
    }
}

void Bitmap::push() {
    if (!dib_separate) return;
    const int h = height();
    const auto stride = static_cast<std::size_t>(dib_stride);
    const auto line = static_cast<std::size_t>(width()) * 4;
    for (int y = 0; y < h; ++y) {
        if (std::memcmp(image.constScanLine(y), image_shadow.constScanLine(y), line) == 0) continue;
        const int row = bottom_up ? h - 1 - y : y;
        std::uint8_t* memory = dib_bits + static_cast<std::size_t>(row) * stride;
        pack_row(image_row(image, y), width(), bits_pixel, memory);
        std::memcpy(memory_shadow.data() + static_cast<std::size_t>(row) * stride, memory, stride);
        std::memcpy(image_shadow.scanLine(y), image.constScanLine(y), line);
    }
}

} // namespace platform::gdi

// ---- Creation ----

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (hdc && !find_dc(hdc)) return nullptr;
    if (width < 0 || height < 0) return nullptr;
    // Every DC is 32-bit colour, as the screen is; a zero size gives the smallest bitmap.
    if (width == 0 || height == 0) width = height = 1;
    if (!size_acceptable(width, height, 32)) return nullptr;
    auto bitmap = new_device_bitmap(width, height, 32);
    return bitmap ? register_bitmap(bitmap) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits) {
    if (planes != 1 || (bits_pixel != 1 && bits_pixel != 24 && bits_pixel != 32)) return nullptr;
    const int bpp = static_cast<int>(bits_pixel);
    if (!size_acceptable(width, height, bpp)) return nullptr;
    auto bitmap = new_device_bitmap(width, height, bpp);
    if (!bitmap) return nullptr;
    if (bits) {
        const int stride = device_stride(width, bpp);
        const auto* in = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            unpack_row(in + static_cast<std::ptrdiff_t>(y) * stride, width, bpp, image_row(bitmap->image, y));
    }
    return register_bitmap(bitmap);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    (void)section;  // the memory is always the layer's own
    (void)offset;
    if (bits) *bits = nullptr;
    if (hdc && !find_dc(hdc)) return nullptr;
    if (!info || usage != DIB_RGB_COLORS || !transfer_format(info->bmiHeader)) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = h.biWidth;
    const int height = rows_of(h);
    if (!size_acceptable(width, height, h.biBitCount)) return nullptr;

    auto bitmap = std::make_shared<Bitmap>();
    bitmap->dib = true;
    bitmap->bits_pixel = h.biBitCount;
    bitmap->bottom_up = h.biHeight > 0;
    bitmap->dib_stride = dib_stride(width, h.biBitCount);
    bitmap->dib_bits = static_cast<std::uint8_t*>(
        std::calloc(static_cast<std::size_t>(bitmap->dib_stride) * static_cast<std::size_t>(height), 1));
    if (!bitmap->dib_bits) return nullptr;
    if (h.biBitCount == 32 && !bitmap->bottom_up) {
        // Same layout as the image's: draw straight into the caller's memory.
        bitmap->image = QImage(bitmap->dib_bits, width, height, bitmap->dib_stride, QImage::Format_RGB32);
    } else {
        // Zeroed memory is black, as is the image; the shadows record that both agree.
        bitmap->image = QImage(width, height, QImage::Format_RGB32);
        if (bitmap->image.isNull()) return nullptr;
        bitmap->image.fill(Qt::black);
        bitmap->image_shadow = bitmap->image.copy();
        bitmap->memory_shadow.assign(static_cast<std::size_t>(bitmap->dib_stride) * static_cast<std::size_t>(height), 0);
        bitmap->dib_separate = true;
    }
    if (bitmap->image.isNull()) return nullptr;
    if (bits) *bits = bitmap->dib_bits;
    return register_bitmap(bitmap);
}

// ---- Transfers ----

int GetDIBits(HDC hdc, HBITMAP hbitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    (void)hdc;
    auto bitmap = find<Bitmap>(hbitmap, Kind::bitmap);
    if (!bitmap || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int height = bitmap->height();
    if (!bits) {
        // A query: describe the bitmap (bit count 0) or size the requested format.
        if (h.biBitCount == 0) {
            h.biWidth = bitmap->width();
            h.biHeight = height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(bitmap->bits_pixel);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = size_acceptable(h.biWidth, rows_of(h), h.biBitCount)
                            ? static_cast<DWORD>(dib_stride(h.biWidth, h.biBitCount)) * static_cast<DWORD>(rows_of(h))
                            : 0;
        return height;
    }
    if (!transfer_format(h) || h.biWidth <= 0) return 0;
    bitmap->pull();
    const int width = std::min<int>(h.biWidth, bitmap->width());
    const int stride = dib_stride(h.biWidth, h.biBitCount);
    const bool bottom_up = h.biHeight > 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    int copied = 0;
    for (UINT scan = start; scan < start + lines && scan < static_cast<UINT>(height); ++scan, ++copied) {
        const int row = bottom_up ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        pack_row(image_row_read(bitmap->image, row), width, h.biBitCount, out + static_cast<std::ptrdiff_t>(copied) * stride);
    }
    return copied;
}

int SetDIBits(HDC hdc, HBITMAP hbitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    (void)hdc;
    auto bitmap = find<Bitmap>(hbitmap, Kind::bitmap);
    if (!bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!transfer_format(h) || h.biWidth <= 0) return 0;
    bitmap->pull();
    const int height = bitmap->height();
    const int width = std::min<int>(h.biWidth, bitmap->width());
    const int stride = dib_stride(h.biWidth, h.biBitCount);
    const bool bottom_up = h.biHeight > 0;
    const auto* in = static_cast<const std::uint8_t*>(bits);
    int copied = 0;
    for (UINT scan = start; scan < start + lines && scan < static_cast<UINT>(height); ++scan, ++copied) {
        const int row = bottom_up ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        unpack_row(in + static_cast<std::ptrdiff_t>(copied) * stride, width, h.biBitCount, image_row(bitmap->image, row));
    }
    bitmap->push();
    return copied;
}

LONG GetBitmapBits(HBITMAP hbitmap, LONG size, LPVOID bits) {
    auto bitmap = find<Bitmap>(hbitmap, Kind::bitmap);
    if (!bitmap) return 0;
    const int stride = device_stride(bitmap->width(), bitmap->bits_pixel);
    const LONG total = static_cast<LONG>(stride) * bitmap->height();
    if (!bits) return total;
    if (size <= 0) return 0;
    bitmap->pull();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
    auto* out = static_cast<std::uint8_t*>(bits);
    LONG copied = 0;
    for (int y = 0; y < bitmap->height() && copied < size; ++y) {
        pack_row(image_row_read(bitmap->image, y), bitmap->width(), bitmap->bits_pixel, row.data());
        const LONG n = std::min<LONG>(stride, size - copied);
        std::memcpy(out + copied, row.data(), static_cast<std::size_t>(n));
        copied += n;
    }
    return copied;
}

LONG SetBitmapBits(HBITMAP hbitmap, DWORD size, const void* bits) {
    auto bitmap = find<Bitmap>(hbitmap, Kind::bitmap);
    if (!bitmap || !bits) return 0;
    const int stride = device_stride(bitmap->width(), bitmap->bits_pixel);
    bitmap->pull();
    const auto* in = static_cast<const std::uint8_t*>(bits);
    LONG copied = 0;
    for (int y = 0; y < bitmap->height() && static_cast<DWORD>(copied + stride) <= size; ++y) {
        unpack_row(in + copied, bitmap->width(), bitmap->bits_pixel, image_row(bitmap->image, y));
        copied += stride;
    }
    bitmap->push();
    return copied;
}

int StretchDIBits(HDC hdc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src, int y_src,
                  int src_width, int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = find_dc(hdc);
    if (!dc || !info || usage != DIB_RGB_COLORS) return 0;
    const QImage dib = image_from_dib(bits, info);
    constexpr int k_lowest = std::numeric_limits<int>::min();
    if (dib.isNull() || src_width == k_lowest || src_height == k_lowest) return 0;
    // For a bottom-up DIB the source y counts from the bottom row.
    const bool bottom_up = info->bmiHeader.biHeight > 0;
    const int top = bottom_up ? dib.height() - y_src - std::abs(src_height) : y_src;
    const QImage source = dib.copy(QRect(std::min(x_src, x_src + src_width), top, std::abs(src_width), std::abs(src_height)));
    if (!blit_into(*dc, x_dest, y_dest, dest_width, dest_height, source, src_width < 0, src_height < 0, rop)) return 0;
    return std::abs(src_height);
}

int SetDIBitsToDevice(HDC hdc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src, int y_src, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    // Only whole DIBs: banded transfers are not used by the program.
    if (!info || start != 0) return 0;
    const LONG dib_height = rows_of(info->bmiHeader);
    if (static_cast<LONG>(lines) < dib_height) return 0;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    return StretchDIBits(hdc, x_dest, y_dest, w, h, x_src, y_src, w, h, bits, info, usage, SRCCOPY);
}

// ---- Blits ----

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src, DWORD rop) {
    if (needs_no_source(rop)) return PatBlt(dest, x, y, width, height, rop);
    return StretchBlt(dest, x, y, width, height, src, x_src, y_src, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src, int src_width,
                int src_height, DWORD rop) {
    if (needs_no_source(rop)) return PatBlt(dest, x, y, width, height, rop);
    auto dest_dc = find_dc(dest);
    auto src_dc = find_dc(src);
    if (!dest_dc || !src_dc) return FALSE;
    if (width == src_width && height == src_height &&
        blit_direct(*dest_dc, x, y, width, height, *src_dc, x_src, y_src, rop))
        return TRUE;
    bool mirror_x = false;
    bool mirror_y = false;
    const QImage source = cut_source(*src_dc, x_src, y_src, src_width, src_height, &mirror_x, &mirror_y);
    return blit_into(*dest_dc, x, y, width, height, source, mirror_x, mirror_y, rop);
}

// ---- Services for the window core ----

namespace platform::detail {

// A device bitmap's image is shared: drawing into the bitmap later detaches it, so the picture
// handed out stays as it was. A DIB section's memory can change under its image, so it is copied.
QImage bitmap_to_qimage(HBITMAP hbitmap) {
    auto bitmap = find<Bitmap>(hbitmap, Kind::bitmap);
    if (!bitmap) return QImage();
    bitmap->pull();
    return bitmap->dib ? bitmap->image.copy() : bitmap->image;
}

// Shares an RGB32 image rather than copying it; its memory may be read-only, so it is marked as
// not the bitmap's own.
HBITMAP bitmap_from_qimage(const QImage& image, int bits_pixel) {
    if (image.isNull() || (bits_pixel != 24 && bits_pixel != 32)) return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->image = image.convertToFormat(QImage::Format_RGB32);
    bitmap->given_pixels = bitmap->image.constBits();
    bitmap->bits_pixel = bits_pixel;
    return register_bitmap(bitmap);
}

} // namespace platform::detail
