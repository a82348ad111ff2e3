// Embedded resources: raw data by type and id, and icons.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QResource>

#include <cstring>

#include "platform/win/dc_internal.h"
#include "platform/win/resources_internal.h"
#include "platform/winapi.h"
#include "resources/resource_files.h"
#include "tests/support/source_tree.h"

namespace {

HMODULE resources_module() {
    return GetModuleHandleA(nullptr);
}

QString embedded(const char* path) {
    return QString::fromLatin1(resources::embedded_root) + QString::fromLatin1(path);
}

DWORD resources_u32_at(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// Sounds and fonts come from a static library's embedded tree: this fails when its resource
// initialiser is not linked in. Pictures are built in as pixels packed from their files, which stay
// in the source tree (resource_images_test.cpp compares the two).
TEST(EmbeddedResources, EveryListedFileIsThereAtItsSize) {
    int embedded_files = 0;
    int picture_files = 0;
    for (const auto& entry : resources::resource_files()) {
        SCOPED_TRACE(entry.path);
        switch (entry.kind) {
        case resources::FileKind::icon:
            for (int size : entry.sizes) {
                const QImage image(QString::fromStdString(test_support::resource_file(entry.path, size)));
                EXPECT_EQ(image.size(), QSize(size, size)) << size;
                EXPECT_TRUE(image.hasAlphaChannel());
                ++picture_files;
            }
            break;
        case resources::FileKind::bitmap: {
            const QImage image(QString::fromStdString(test_support::resource_file(entry.path)));
            EXPECT_FALSE(image.isNull());
            EXPECT_FALSE(image.hasAlphaChannel());
            ++picture_files;
            break;
        }
        case resources::FileKind::sound:
        case resources::FileKind::font:
            EXPECT_TRUE(QResource(embedded(entry.path)).isValid());
            ++embedded_files;
            break;
        }
    }
    // Every file is listed, none left without an id, and only sounds and fonts are embedded.
    int embedded_found = 0;
    for (QDirIterator it(QStringLiteral(":/res"), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++embedded_found;
    EXPECT_EQ(embedded_found, embedded_files);
    const QString pictures = QString::fromStdString(test_support::resource_file(""));
    const auto pngs = [&](const char* folder) {
        return int(QDir(pictures + QLatin1String(folder)).entryList({QStringLiteral("*.png")}, QDir::Files).size());
    };
    EXPECT_EQ(pngs("icons") + pngs("bitmaps"), picture_files);
}

TEST(EmbeddedResources, BitmapsHaveTheSizesTheirControlsExpect) {
    struct Case {
        int id, width, height;
    };
    const Case cases[] = {
        {112, 180, 21}, {116, 24, 24}, {132, 64, 64},  // logo button, comment marker, maker logo
        {119, 95, 95},  {122, 95, 95}, {147, 95, 95}, {158, 95, 95}, {163, 95, 95},  // step bar
    };
    for (const auto& c : cases) {
        const QImage image = platform::detail::resource_bitmap_image(c.id);
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.id;
    }
    EXPECT_TRUE(platform::detail::resource_bitmap_image(123).isNull());
}

TEST(FindResource, FontResourceRegistersAsIndustryMedium) {
    const HRSRC found = FindResourceA(resources_module(), MAKEINTRESOURCE(203), "BINARY");
    ASSERT_NE(found, nullptr);
    // Type names compare without case and "#n" names the same id: one resource, one handle.
    EXPECT_EQ(FindResourceA(resources_module(), MAKEINTRESOURCE(203), "binary"), found);
    EXPECT_EQ(FindResourceA(nullptr, "#203", "Binary"), found);

    const DWORD size = SizeofResource(resources_module(), found);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(resources_module(), found)));
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 1000u);
    EXPECT_EQ(std::memcmp(data, "\x00\x01\x00\x00", 4), 0);  // a TrueType file

    const int font = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(data, int(size)));
    ASSERT_GE(font, 0);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(font), QStringList{"Industry-Medium"});
    QFontDatabase::removeApplicationFont(font);
}

// What start-up does with the font resource: the face then draws in the shipped font.
TEST(FindResource, FontResourceAddedFromMemoryServesItsFace) {
    const HRSRC found = FindResourceA(resources_module(), MAKEINTRESOURCE(203), "BINARY");
    ASSERT_NE(found, nullptr);
    DWORD count = 0;
    const HANDLE added = AddFontMemResourceEx(LockResource(LoadResource(resources_module(), found)),
                                              SizeofResource(resources_module(), found), nullptr, &count);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(count, 1u);
    const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                                   "Industry-Medium");
    EXPECT_EQ(platform::detail::font_to_qfont(font).family(), QStringLiteral("Industry-Medium"));
    DeleteObject(font);
    EXPECT_TRUE(RemoveFontMemResourceEx(added));
}

TEST(FindResource, MissingResourcesAndForeignHandlesGiveNothing) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
    };
    const Case cases[] = {
        {MAKEINTRESOURCE(204), "BINARY"}, {MAKEINTRESOURCE(203), RT_RCDATA}, {MAKEINTRESOURCE(203), "WAVE"},
        {MAKEINTRESOURCE(175), "BINARY"}, {"Industry", "BINARY"},           {"#", "BINARY"},
        {"#203x", "BINARY"},              {"#70000", "BINARY"},             {nullptr, "BINARY"},
        {MAKEINTRESOURCE(203), nullptr},  {MAKEINTRESOURCE(1065), RT_ICON}, {MAKEINTRESOURCE(123), RT_BITMAP},
    };
    for (const auto& c : cases) EXPECT_EQ(FindResourceA(resources_module(), c.name, c.type), nullptr);

    int not_a_handle = 0;
    const auto foreign = reinterpret_cast<HMODULE>(&not_a_handle);
    EXPECT_EQ(FindResourceA(foreign, MAKEINTRESOURCE(203), "BINARY"), nullptr);
    EXPECT_EQ(GetModuleHandleA("libc.so.6"), nullptr);
    const HRSRC font = FindResourceA(resources_module(), MAKEINTRESOURCE(203), "BINARY");
    EXPECT_EQ(SizeofResource(foreign, font), 0u);
    EXPECT_EQ(LoadResource(foreign, font), nullptr);
    const auto bogus = reinterpret_cast<HRSRC>(&not_a_handle);
    EXPECT_EQ(SizeofResource(resources_module(), bogus), 0u);
    EXPECT_EQ(LoadResource(resources_module(), bogus), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

// A bitmap resource is stored as a module stores it: BITMAPINFOHEADER, then bottom-up rows.
TEST(FindResource, BitmapDataIsAPackedBottomUpDib) {
    const HRSRC found = FindResourceA(resources_module(), MAKEINTRESOURCE(132), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(resources_module(), found)));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(resources_u32_at(dib), 40u);
    EXPECT_EQ(resources_u32_at(dib + 4), 64u);
    EXPECT_EQ(resources_u32_at(dib + 8), 64u);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(SizeofResource(resources_module(), found), 40u + 64 * 64 * 3);

    const QImage logo = platform::detail::resource_bitmap_image(132).convertToFormat(QImage::Format_BGR888);
    EXPECT_EQ(std::memcmp(dib + 40, logo.constScanLine(63), 64 * 3), 0);
    EXPECT_EQ(std::memcmp(dib + 40 + 63 * 64 * 3, logo.constScanLine(0), 64 * 3), 0);
}

TEST(LoadIcon, SystemIconsComeWithANullInstanceAndAreShared) {
    const HICON warning = LoadIconA(nullptr, IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_EXCLAMATION), warning);
    const QImage image = platform::detail::icon_image(warning);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_GT(qAlpha(image.pixel(16, 20)), 200);  // painted in the middle
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);      // transparent in the corner

    for (LPCSTR other : {IDI_ERROR, IDI_INFORMATION, IDI_APPLICATION, IDI_QUESTION}) {
        const HICON icon = LoadIconA(nullptr, other);
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon, warning);
        EXPECT_NE(platform::detail::icon_image(icon), image);
    }
    // The program's icons need its instance; shared icons survive DestroyIcon.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(165)), nullptr);
    const HICON info = LoadIconA(resources_module(), MAKEINTRESOURCE(165));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(DestroyIcon(info));
    EXPECT_EQ(platform::detail::icon_image(info).size(), QSize(32, 32));
    EXPECT_EQ(LoadIconA(resources_module(), MAKEINTRESOURCE(9999)), nullptr);
}

TEST(Icons, MadeFromAPictureUntilDestroyed) {
    QImage picture(10, 12, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const HICON icon = platform::detail::icon_from_image(picture);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(platform::detail::icon_image(icon).pixel(3, 3), QColor(Qt::red).rgb());
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(platform::detail::icon_from_image(QImage()), nullptr);
    EXPECT_TRUE(platform::detail::icon_image(nullptr).isNull());
    EXPECT_FALSE(DestroyIcon(nullptr));
}

} // namespace
