// Bitmaps and icons by LoadBitmapA and LoadImageA, from resources and from .bmp files.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/win/dc_internal.h"
#include "platform/win/resources_internal.h"
#include "platform/winapi.h"
#include "resources/resource_files.h"

namespace {

HMODULE module() {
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

TEST(LoadBitmap, ResourcesAre24BitAtTheirOwnSize) {
    struct Case {
        int id, width, height;
    };
    const Case cases[] = {{112, 180, 21}, {116, 24, 24}, {132, 64, 64}, {141, 95, 95}};
    for (const auto& c : cases) {
        const HBITMAP bitmap = LoadBitmapA(module(), MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        const BITMAP info = bitmap_info(bitmap);
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
        EXPECT_EQ(info.bmBitsPixel, 24) << c.id;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadBitmapA(module(), MAKEINTRESOURCE(123)), nullptr);
    EXPECT_EQ(LoadBitmapA(module(), "logo"), nullptr);
}

// The maker's logo file is written from these bits with the top row first.
TEST(LoadBitmap, LogoBitsComeTopRowFirst) {
    const HBITMAP logo = LoadBitmapA(module(), MAKEINTRESOURCE(132));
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
// embedded picture gives it, both as a bitmap's bits and as an image.
TEST(LoadBitmap, EveryResourceEqualsItsDecodedPicture) {
    int compared = 0;
    for (const auto& entry : resources::resource_files()) {
        if (entry.kind != resources::FileKind::bitmap) continue;
        SCOPED_TRACE(entry.path);
        const QImage picture(QString::fromLatin1(resources::embedded_root) + QString::fromLatin1(entry.path));
        ASSERT_FALSE(picture.isNull());
        const QImage image = platform::detail::resource_bitmap_image(entry.id);
        EXPECT_EQ(image.format(), picture.format());
        EXPECT_EQ(image, picture);

        const HBITMAP bitmap = LoadBitmapA(module(), MAKEINTRESOURCE(entry.id));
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
    const auto bitmap = static_cast<HBITMAP>(LoadImageA(module(), MAKEINTRESOURCE(132), IMAGE_BITMAP, 32, 0, 0));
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
        const auto icon = static_cast<HICON>(LoadImageA(module(), MAKEINTRESOURCE(c.id), IMAGE_ICON, c.cx, c.cy, c.flags));
        ASSERT_NE(icon, nullptr) << c.id;
        EXPECT_EQ(platform::detail::icon_image(icon).size(), c.expected) << c.id;
        EXPECT_TRUE(DestroyIcon(icon));
        // Gone: the handle no longer names a picture.
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_TRUE(platform::detail::icon_image(icon).isNull());
    }
    EXPECT_EQ(LoadImageA(module(), MAKEINTRESOURCE(9999), IMAGE_ICON, 16, 16, 0), nullptr);
    EXPECT_EQ(LoadImageA(module(), MAKEINTRESOURCE(165), IMAGE_CURSOR, 16, 16, 0), nullptr);

    const HANDLE shared = LoadImageA(module(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, LR_SHARED);
    EXPECT_EQ(LoadImageA(module(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, LR_SHARED), shared);
}

} // namespace
