// Report graph pictures: sizes of the turned pictures, the "SIMULATION" overlay of Excel graphs,
// the PDF buffer's layout, and the private folder of fixed-name pictures.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "app/ui_fonts.h"
#include "export/graph_bitmaps.h"
#include "graphs/harm_graph_state.h"
#include "testrun/flicker_records.h"

namespace {

namespace fs = std::filesystem;

class GraphBitmapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("graph_bitmaps_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        if (!g_fonts[14]) ui_create_fonts(nullptr);  // the overlay's font, as start-up builds it
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / "deeper" / name).string(); }

    // Pixels of the overlay's grey in the left and right halves of a picture.
    static std::pair<int, int> grey_pixels(const QImage& image) {
        int left = 0, right = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0xBABABA) (x < image.width() / 2 ? left : right)++;
        return {left, right};
    }
    fs::path dir_;
};

TEST_F(GraphBitmapsTest, ExcelPicturesAreTurnedAndCarryTheOverlayOnlyWhenAsked) {
    graph_bitmap_harmonics_excel(path("harm.bmp").c_str(), true, true);  // folders are made on the way
    graph_bitmap_harmonics_excel(path("harm_plain.bmp").c_str(), true, false);
    graph_bitmap_flicker_excel(path("flicker.bmp").c_str(), true, true, 0);
    const QImage harm(QString::fromStdString(path("harm.bmp")));
    const QImage plain(QString::fromStdString(path("harm_plain.bmp")));
    const QImage flicker(QString::fromStdString(path("flicker.bmp")));
    ASSERT_FALSE(harm.isNull());
    EXPECT_EQ(harm.size(), QSize(612, 1008));
    EXPECT_EQ(flicker.size(), QSize(611, 1009));
    const auto [left, right] = grey_pixels(harm);
    const auto [plain_left, plain_right] = grey_pixels(plain);
    // The overlay was drawn across the top of the landscape canvas: after the turn it reads down
    // the right half.
    EXPECT_GT(right - plain_right, 500);
    EXPECT_EQ(left, plain_left);
    if (const char* keep = std::getenv("CALDRIX_KEEP_PNG")) harm.save(keep);
}

// A report worker draws the phase it was handed and leaves the windows' shown phase alone.
TEST_F(GraphBitmapsTest, TheFlickerPictureIsOfTheHandedPhase) {
    FlickerTimeBins bins;
    for (int k = 0; k < FLICKER_BIN_COUNT; ++k) bins.values[k] = FLICKER_BIN_COUNT - k;
    g_flicker_bins[1].archive.assign(1, bins);
    g_shown_phase = 0;
    graph_bitmap_flicker_excel(path("phase2.bmp").c_str(), true, false, 1);
    graph_bitmap_flicker_excel(path("phase1.bmp").c_str(), true, false, 0);
    EXPECT_EQ(g_shown_phase, 0);
    g_flicker_bins[1] = FlickerBinsStore{};
    const QImage drawn(QString::fromStdString(path("phase2.bmp")));
    const QImage empty(QString::fromStdString(path("phase1.bmp")));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NE(drawn, empty) << "phase 2 has a curve, the shown phase 1 has none";
}

TEST_F(GraphBitmapsTest, PdfBuffersAreRgbRowsOfTheTurnedPicture) {
    const std::vector<std::uint8_t> rgb = graph_bitmap_waveform_pdf(true);
    ASSERT_EQ(rgb.size(), 1170468u);
    EXPECT_EQ(rgb[0], 255);  // a white canvas corner
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(graph_bitmap_harmonics_pdf(true).size(), 1170468u);
}

TEST_F(GraphBitmapsTest, FixedNamePicturesLiveInThePrivateTemporaryFolder) {
    const fs::path file = graph_bitmap_temp_path("print_graph.bmp");
    EXPECT_EQ(file.filename(), "print_graph.bmp");
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

} // namespace
