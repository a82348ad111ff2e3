// Folder creation for paths, existence checks and the .bmp writers' file layouts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/bitmap_files.h"
#include "app/file_utils.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, named after the process and the test, so runs side by side do
// not disturb each other.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("file_utils_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are reused, so a folder left by an aborted run could have the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Reads a little-endian value, the byte order of .bmp headers. The top byte is cast before its
// shift because 0x80 or more shifted by 24 does not fit a signed int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(FileUtilsTest, MakeDirsCreatesEveryFolderButNotTheFileName) {
    const std::string path = (dir_ / "logs" / "new" / "file.log").string();
    make_dirs_for(path.c_str());
    EXPECT_TRUE(fs::is_directory(dir_ / "logs" / "new"));
    EXPECT_FALSE(fs::exists(dir_ / "logs" / "new" / "file.log"));
    // file_exists accepts folders as well, while is_existing_file accepts files only.
    EXPECT_TRUE(file_exists((dir_ / "logs").string().c_str()));
    EXPECT_FALSE(is_existing_file((dir_ / "logs").string().c_str()));

    std::FILE* f = open_file_creating_dirs((dir_ / "a" / "b" / "c.txt").string().c_str(), "wb");
    // Must stop the test here, as fclose needs an open file.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(is_existing_file((dir_ / "a" / "b" / "c.txt").string().c_str()));
    EXPECT_TRUE(file_exists_w(u"/"));
    EXPECT_FALSE(file_exists((dir_ / "missing").string().c_str()));
}

TEST_F(FileUtilsTest, FolderPathsFollowTheEnvironment) {
    // The old value is copied because setenv can invalidate the pointer getenv returned. An unset
    // and an empty variable both end up as "", and both are restored as unset.
    const std::string old = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", dir_.string().c_str(), 1);
    WCHAR wide[MAX_PATH];
    ASSERT_TRUE(get_folder_path_w(CSIDL_LOCAL_APPDATA, wide));
    std::string narrow;
    for (const WCHAR* p = wide; *p; ++p) narrow += static_cast<char>(*p);
    EXPECT_EQ(narrow, dir_.string());
    char dflt[MAX_PATH] = "";
    EXPECT_TRUE(get_folder_path_shfolder(CSIDL_LOCAL_APPDATA, dflt));
    EXPECT_NE(std::string(dflt), dir_.string()); // the default ignores the environment
    EXPECT_FALSE(get_folder_path_w(CSIDL_LOCAL_APPDATA, nullptr));
    if (old.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", old.c_str(), 1);
}

// The two headers take 14 + 40 = 54 bytes. At 1009 x 611 with 4 bytes a pixel the rows add
// 2,465,996, which makes 2,466,050.
TEST(BitmapFileTest, TopDownFileSizesAndPaddedRows) {
    struct Case {
        LONG w, h;
        WORD bpp;
        std::size_t file_size;
    } cases[] = {{1009, 611, 32, 2'466'050}, {64, 64, 24, 12'342}, {3, 2, 24, 54 + 2 * 12}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.w * c.h * c.bpp / 8), 0xAB);
        const auto file = bmp_file_top_down(c.w, c.h, c.bpp, pixels.data(), 0);
        ASSERT_EQ(file.size(), c.file_size) << c.w;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(file, 2), c.file_size);
        EXPECT_EQ(u32(file, 10), 54u);
        EXPECT_EQ(u32(file, 14), 40u);
        EXPECT_EQ(u32(file, 18), static_cast<std::uint32_t>(c.w));
        // A negative height in the header tells readers that the first stored row is the top one.
        EXPECT_EQ(static_cast<std::int32_t>(u32(file, 22)), -c.h);
        EXPECT_EQ(u32(file, 34), c.file_size - 54);
    }
    // A 3-pixel 24-bit row of 9 bytes is padded with three zero bytes.
    std::vector<std::uint8_t> pixels(18);
    // Values 1 to 18 name their own source position, so the checks show that the second row starts
    // with byte 10 at offset 12, right after the padding.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
    const auto file = bmp_file_top_down(3, 2, 24, pixels.data(), 9);
    EXPECT_EQ(file[54 + 8], 9);
    EXPECT_EQ(file[54 + 9], 0);
    EXPECT_EQ(file[54 + 12], 10);
}

// A row of 63 pixels is 189 bytes, padded to 192, the same as for 64 pixels. Both files therefore
// have 54 + 192 * 64 = 12,342 bytes and differ in the width field.
TEST(BitmapFileTest, BottomUp24Header) {
    struct Case {
        LONG w;
        std::size_t stride;
    } cases[] = {{64, 192}, {63, 192}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rows(c.stride * 64, 7);
        const auto file = bmp_file_bottom_up_24(c.w, 64, rows.data());
        EXPECT_EQ(file.size(), 12'342u);
        EXPECT_EQ(u32(file, 2), 12'342u);
        EXPECT_EQ(u32(file, 18), static_cast<std::uint32_t>(c.w));
        // The height stays positive, which marks the rows as stored from the bottom up.
        EXPECT_EQ(u32(file, 22), 64u);
        EXPECT_EQ(file[28], 24);
        // The format allows an image size of 0 for uncompressed pixels. The two fields after it
        // are the resolution in pixels per metre.
        EXPECT_EQ(u32(file, 34), 0u);
        EXPECT_EQ(u32(file, 38), 3780u);
        EXPECT_EQ(u32(file, 42), 3780u);
    }
}

TEST_F(FileUtilsTest, WriteBitmapFileCreatesFolders) {
    BITMAP bm{};
    bm.bmWidth = 2;
    bm.bmHeight = 2;
    bm.bmBitsPixel = 32;
    // Two pixels of 4 bytes make an 8-byte row that needs no padding, so two rows give the 16
    // bytes after the headers.
    bm.bmWidthBytes = 8;
    const std::uint8_t pixels[16] = {};
    const fs::path path = dir_ / "sub" / "zor_logo.bmp";
    // The folder "sub" does not exist yet, so the file can only appear if the writer creates it
    // first.
    write_bitmap_file(path.string().c_str(), &bm, pixels);
    EXPECT_EQ(fs::file_size(path), 54u + 16u);
}

} // namespace
