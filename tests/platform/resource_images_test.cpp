// Bitmaps and icons by LoadBitmapA and LoadImageA, from resources and from .bmp files.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/win/dc_internal.h"
#include "platform/win/resources_internal.h"
#include "platform/winapi.h"
#include "resources/resource_files.h"
#include "tests/platform/controls_test_support.h"
#include "tests/support/source_tree.h"

namespace {

HMODULE images_module() {
    return GetModuleHandleA(nullptr);
}

BITMAP bitmap_info(HBITMAP bitmap) {
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    return info;
}

std::string temp_path(const char* name) {
    return testing::TempDir() + "caldrix_" + std::to_string(getpid()) + "_" + name;
}

// A picture resource's file as decoding it gives it: what the program drew before its pictures
// were packed at build time.
QImage decoded_file(const resources::ResourceFile& entry, int size = 0) {
    return QImage(QString::fromStdString(test_support::resource_file(entry.path, size)));
}

TEST(LoadBitmap, ResourcesAre24BitAtTheirOwnSize) {
    struct Case {
        int id, width, height;
    };
    const Case cases[] = {{112, 180, 21}, {116, 24, 24}, {132, 64, 64}, {141, 95, 95}};
    for (const auto& c : cases) {
        const HBITMAP bitmap = LoadBitmapA(images_module(), MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        const BITMAP info = bitmap_info(bitmap);
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
        EXPECT_EQ(info.bmBitsPixel, 24) << c.id;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadBitmapA(images_module(), MAKEINTRESOURCE(123)), nullptr);
    EXPECT_EQ(LoadBitmapA(images_module(), "logo"), nullptr);
}

// The maker's logo file is written from these bits with the top row first.
TEST(LoadBitmap, LogoBitsComeTopRowFirst) {
    const HBITMAP logo = LoadBitmapA(images_module(), MAKEINTRESOURCE(132));
    ASSERT_NE(logo, nullptr);
    std::vector<BYTE> bits(64 * 64 * 3);
    EXPECT_EQ(GetBitmapBits(logo, LONG(bits.size()), bits.data()), LONG(bits.size()));
    const QImage image = platform::detail::resource_bitmap_image(132);
    for (int y : {0, 31, 63}) {
        for (int x : {0, 32, 63}) {
            const BYTE* p = &bits[(y * 64 + x) * 3];
            EXPECT_EQ(QColor(p[2], p[1], p[0]).rgb(), image.pixel(x, y)) << x << "," << y;
        }
    }
    DeleteObject(logo);
}

// Bitmaps are copied from rows made at build time: each must come out exactly as decoding its
// picture gives it, both as a bitmap's bits and as an image.
TEST(LoadBitmap, EveryResourceEqualsItsDecodedPicture) {
    int compared = 0;
    for (const auto& entry : resources::resource_files()) {
        if (entry.kind != resources::FileKind::bitmap) continue;
        SCOPED_TRACE(entry.path);
        const QImage picture = decoded_file(entry);
        ASSERT_FALSE(picture.isNull());
        const QImage image = platform::detail::resource_bitmap_image(entry.id);
        EXPECT_EQ(image.format(), picture.format());
        EXPECT_EQ(image, picture);

        const HBITMAP bitmap = LoadBitmapA(images_module(), MAKEINTRESOURCE(entry.id));
        ASSERT_NE(bitmap, nullptr);
        const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
        // GetBitmapBits pads rows to whole 16-bit words.
        const int stride = (rows.width() * 3 + 1) / 2 * 2;
        std::vector<BYTE> bits(static_cast<size_t>(stride) * rows.height());
        ASSERT_EQ(GetBitmapBits(bitmap, LONG(bits.size()), bits.data()), LONG(bits.size()));
        for (int y = 0; y < rows.height(); ++y)
            ASSERT_EQ(std::memcmp(&bits[static_cast<size_t>(y) * stride], rows.constScanLine(y),
                                  static_cast<size_t>(rows.width()) * 3), 0) << "row " << y;
        DeleteObject(bitmap);
        ++compared;
    }
    EXPECT_EQ(compared, 32);
}

// The picture of a bitmap resource as decoding its file gives it.
QImage decoded_picture(int id) {
    const auto* entry = resources::find_resource_file(resources::FileKind::bitmap, id);
    return entry ? decoded_file(*entry) : QImage();
}

// A bitmap's rows by GetDIBits, in the asked depth and row order.
std::vector<BYTE> dib_rows(HBITMAP bitmap, int bits, bool bottom_up) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = info.bmWidth;
    request.bmiHeader.biHeight = bottom_up ? info.bmHeight : -info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = static_cast<WORD>(bits);
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> rows(static_cast<size_t>(platform::detail::dib_stride(info.bmWidth, bits)) * info.bmHeight);
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, UINT(info.bmHeight), rows.data(), &request, DIB_RGB_COLORS), info.bmHeight);
    return rows;
}

// What a DIB of the picture holds: blue, green, red (and a zero byte at 32 bits), rows padded to
// whole 32-bit words.
std::vector<BYTE> picture_rows(const QImage& picture, int bits, bool bottom_up) {
    const int stride = platform::detail::dib_stride(picture.width(), bits);
    std::vector<BYTE> rows(static_cast<size_t>(stride) * picture.height(), 0);
    for (int y = 0; y < picture.height(); ++y) {
        BYTE* out = &rows[static_cast<size_t>(bottom_up ? picture.height() - 1 - y : y) * stride];
        for (int x = 0; x < picture.width(); ++x, out += bits / 8) {
            const QRgb c = picture.pixel(x, y);
            out[0] = BYTE(qBlue(c));
            out[1] = BYTE(qGreen(c));
            out[2] = BYTE(qRed(c));
        }
    }
    return rows;
}

// LoadBitmap gives a device bitmap, as on Windows: no DIB memory behind it, the resource's depth,
// and its rows read back as the picture's in any layout asked for.
TEST(LoadBitmap, ResourcesAreDeviceBitmapsReadingBackAsTheirPictures) {
    struct Case {
        int id;
        int bits;
        bool bottom_up;
    };
    const Case cases[] = {{112, 24, true}, {141, 24, false}, {132, 32, true}, {116, 32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QImage picture = decoded_picture(c.id);
        ASSERT_FALSE(picture.isNull());
        const HBITMAP bitmap = LoadBitmapA(images_module(), MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION section{};
        EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), int(sizeof(BITMAP))) << "not a DIB section";
        EXPECT_EQ(section.dsBm.bmBits, nullptr);
        EXPECT_EQ(section.dsBm.bmWidth, picture.width());
        EXPECT_EQ(section.dsBm.bmHeight, picture.height());
        EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
        EXPECT_EQ(section.dsBm.bmWidthBytes, (picture.width() * 3 + 1) / 2 * 2);
        EXPECT_EQ(dib_rows(bitmap, c.bits, c.bottom_up), picture_rows(picture, c.bits, c.bottom_up));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

class LoadedBitmapTest : public controls_test::ControlsTest {};

// 95 rows of 95 pixels of one colour at 24 bits, each padded to row_bytes.
std::vector<BYTE> solid_rows(int row_bytes, COLORREF colour) {
    std::vector<BYTE> rows(static_cast<size_t>(row_bytes) * 95, 0);
    for (int y = 0; y < 95; ++y) {
        for (int x = 0; x < 95; ++x) {
            BYTE* p = &rows[static_cast<size_t>(y * row_bytes + x * 3)];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    return rows;
}

// Loads of one resource share its pixels until one is written: every way of writing leaves a
// second load, a later load and a button given the bitmap before the writing as they were, both
// when the bitmap still reads the resource and when it has pixels of its own.
TEST_F(LoadedBitmapTest, WritingIntoOneLoadChangesNoOther) {
    constexpr int kId = 141;  // 95 x 95
    struct Writer {
        const char* name;
        std::function<void(HBITMAP, COLORREF)> write;
    };
    const Writer writers[] = {
        {"FillRect in a memory DC",
         [](HBITMAP bitmap, COLORREF colour) {
             HDC dc = CreateCompatibleDC(nullptr);
             const HGDIOBJ old = SelectObject(dc, bitmap);
             HBRUSH brush = CreateSolidBrush(colour);
             const RECT all{0, 0, 95, 95};
             FillRect(dc, &all, brush);
             SelectObject(dc, old);
             DeleteObject(brush);
             DeleteDC(dc);
         }},
        {"BitBlt from another bitmap",
         [](HBITMAP bitmap, COLORREF colour) {
             HDC from = CreateCompatibleDC(nullptr);
             HDC to = CreateCompatibleDC(nullptr);
             const HBITMAP source = CreateCompatibleBitmap(nullptr, 95, 95);
             const HGDIOBJ old_from = SelectObject(from, source);
             const HGDIOBJ old_to = SelectObject(to, bitmap);
             SetBkColor(from, colour);
             const RECT all{0, 0, 95, 95};
             ExtTextOutA(from, 0, 0, ETO_OPAQUE, &all, "", 0, nullptr);
             BitBlt(to, 0, 0, 95, 95, from, 0, 0, SRCCOPY);
             SelectObject(from, old_from);
             SelectObject(to, old_to);
             DeleteDC(from);
             DeleteDC(to);
             DeleteObject(source);
         }},
        {"SetDIBits",
         [](HBITMAP bitmap, COLORREF colour) {
             BITMAPINFO info{};
             info.bmiHeader = {sizeof(BITMAPINFOHEADER), 95, -95, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
             SetDIBits(nullptr, bitmap, 0, 95, solid_rows(288, colour).data(), &info, DIB_RGB_COLORS);
         }},
        {"SetBitmapBits",
         [](HBITMAP bitmap, COLORREF colour) {
             const std::vector<BYTE> rows = solid_rows(286, colour);  // device rows: whole 16-bit words
             SetBitmapBits(bitmap, DWORD(rows.size()), rows.data());
         }},
    };
    const std::vector<BYTE> picture = picture_rows(decoded_picture(kId), 24, true);
    const HWND button = make("Button", BS_PUSHBUTTON | BS_BITMAP, 61, 10, 10, 120, 120);
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const HBITMAP written = LoadBitmapA(images_module(), MAKEINTRESOURCE(kId));
        const HBITMAP second = LoadBitmapA(images_module(), MAKEINTRESOURCE(kId));
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(written));
        const QImage shown = render();

        w.write(written, RGB(255, 0, 0));
        EXPECT_EQ(dib_rows(written, 24, true), solid_rows(288, RGB(255, 0, 0)));
        EXPECT_EQ(dib_rows(second, 24, true), picture);
        const HBITMAP later = LoadBitmapA(images_module(), MAKEINTRESOURCE(kId));
        EXPECT_EQ(dib_rows(later, 24, true), picture);
        EXPECT_EQ(render(), shown) << "the button keeps the picture it was given";

        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(written));
        const QImage shown_red = render();
        EXPECT_NE(shown_red, shown) << "given again, the button shows the writing";
        w.write(written, RGB(0, 0, 255));
        EXPECT_EQ(dib_rows(written, 24, true), solid_rows(288, RGB(0, 0, 255)));
        EXPECT_EQ(render(), shown_red) << "the button keeps the picture it was given";

        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, 0);
        for (const HBITMAP bitmap : {written, second, later}) EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(LoadImage, BitmapFilesAtTheirOwnSizeOrScaled) {
    const std::string bmp = temp_path("logo.bmp");
    QImage picture(10, 7, QImage::Format_RGB888);
    picture.fill(QColor(200, 30, 40));
    picture.setPixelColor(0, 0, QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));

    const auto own = static_cast<HBITMAP>(LoadImageA(nullptr, bmp.c_str(), IMAGE_BITMAP, 0, 0,
                                                     LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(own, nullptr);
    BITMAP info = bitmap_info(own);
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 7);
    EXPECT_NE(info.bmBits, nullptr);  // a DIB section
    EXPECT_EQ(platform::detail::bitmap_to_qimage(own).pixelColor(0, 0), QColor(0, 0, 255));
    DeleteObject(own);

    const auto scaled = static_cast<HBITMAP>(LoadImageA(nullptr, bmp.c_str(), IMAGE_BITMAP, 64, 64,
                                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(scaled, nullptr);
    info = bitmap_info(scaled);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 64);
    DeleteObject(scaled);

    // Only .bmp files, as Windows reads them; a missing file gives nothing.
    const std::string png = temp_path("logo.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(png), "PNG"));
    EXPECT_EQ(LoadImageA(nullptr, png.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, temp_path("none.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    std::remove(bmp.c_str());
    std::remove(png.c_str());
}

TEST(LoadImage, BitmapResourcesScaleToTheAskedSize) {
    const auto bitmap = static_cast<HBITMAP>(LoadImageA(images_module(), MAKEINTRESOURCE(132), IMAGE_BITMAP, 32, 0, 0));
    ASSERT_NE(bitmap, nullptr);
    const BITMAP info = bitmap_info(bitmap);
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 64);  // 0 keeps the resource's own height
    DeleteObject(bitmap);
}

TEST(LoadImage, IconsComeAtTheAskedSize) {
    struct Case {
        int id, cx, cy;
        UINT flags;
        QSize expected;
    };
    const Case cases[] = {
        {165, 16, 16, 0, {16, 16}},             {165, 32, 32, 0, {32, 32}},
        {99, 48, 48, 0, {48, 48}},              {165, 24, 24, 0, {24, 24}},  // scaled from 32
        {208, 16, 15, 0, {16, 15}},             {1065, 0, 0, LR_DEFAULTSIZE, {32, 32}},
        {160, 0, 0, 0, {32, 32}},               {98, 64, 64, 0, {64, 64}},  // scaled up from the largest
    };
    for (const auto& c : cases) {
        const auto icon = static_cast<HICON>(LoadImageA(images_module(), MAKEINTRESOURCE(c.id), IMAGE_ICON, c.cx, c.cy, c.flags));
        ASSERT_NE(icon, nullptr) << c.id;
        EXPECT_EQ(platform::detail::icon_image(icon).size(), c.expected) << c.id;
        EXPECT_TRUE(DestroyIcon(icon));
        // Gone: the handle no longer names a picture.
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_TRUE(platform::detail::icon_image(icon).isNull());
    }
    EXPECT_EQ(LoadImageA(images_module(), MAKEINTRESOURCE(9999), IMAGE_ICON, 16, 16, 0), nullptr);
    EXPECT_EQ(LoadImageA(images_module(), MAKEINTRESOURCE(165), IMAGE_CURSOR, 16, 16, 0), nullptr);

    const HANDLE shared = LoadImageA(images_module(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, LR_SHARED);
    EXPECT_EQ(LoadImageA(images_module(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, LR_SHARED), shared);
}

// Each stored icon size is read in place from pixels made at build time: it must be exactly its
// picture decoded and made ARGB32, as icons were drawn before, transparent pixels' colours too.
TEST(LoadImage, EveryIconSizeEqualsItsDecodedPicture) {
    size_t compared = 0;
    for (const auto& entry : resources::resource_files()) {
        if (entry.kind != resources::FileKind::icon) continue;
        for (int size : entry.sizes) {
            SCOPED_TRACE(testing::Message() << entry.id << " at " << size);
            const QImage picture = decoded_file(entry, size).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(picture.isNull());
            const QImage image = platform::detail::resource_icon_image(entry.id, size, size);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32);
            EXPECT_EQ(image, picture);
            // Not a copy: the image draws from the program's own read-only pixels.
            const auto packed = platform::detail::packed_icons();
            EXPECT_TRUE(std::any_of(packed.begin(), packed.end(), [&](const platform::detail::PackedIcon& p) {
                return p.id == entry.id && p.size == size && image.constBits() == reinterpret_cast<const uchar*>(p.pixels);
            }));
            ++compared;
        }
    }
    EXPECT_EQ(compared, platform::detail::packed_icons().size());
    EXPECT_GT(compared, 40u);
}

// LoadIcon and LoadImage give the picture of the nearest stored size that is not smaller (else the
// largest), scaled smoothly when the size differs.
TEST(LoadImage, ResourceIconsArePicturesOfTheNearestSizeScaled) {
    struct Case {
        int id;
        int size;       // asked
        int from;       // the stored size it is drawn from
        UINT flags;
    };
    const Case cases[] = {
        {165, 16, 16, 0}, {165, 32, 32, LR_SHARED}, {165, 20, 32, 0}, {165, 48, 32, 0},
        {99, 48, 48, 0},  {99, 20, 32, LR_SHARED},  {1065, 16, 16, 0}, {32515, 24, 32, 0},
    };
    const auto expected = [](int id, int size, int from) {
        const auto* entry = resources::find_resource_file(resources::FileKind::icon, id);
        const QImage picture = decoded_file(*entry, from).convertToFormat(QImage::Format_ARGB32);
        return size == from ? picture : picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.size);
        const auto icon = static_cast<HICON>(LoadImageA(images_module(), MAKEINTRESOURCE(c.id), IMAGE_ICON, c.size, c.size, c.flags));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(platform::detail::icon_image(icon), expected(c.id, c.size, c.from));
        DestroyIcon(icon);
    }
    // Window classes' icons: the standard size, the program's own and the system's.
    for (const auto& [instance, id] : {std::pair{images_module(), 160}, std::pair{HINSTANCE(nullptr), 32516}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(platform::detail::icon_image(LoadIconA(instance, MAKEINTRESOURCE(id))), expected(id, 32, 32));
    }
}

} // namespace
