// The files behind the picture, sound and font resources (made by scripts/make_art.py and
// scripts/make_font.py).
#include "resources/resource_files.h"

#include <algorithm>
#include <array>

namespace resources {
namespace {

// Maps a resource kind and id to the file that holds its picture, sound or font. One constant
// table carries the data: a row gives the kind, the id, a path or path pattern, the pixel sizes
// the picture comes in, and a short description. One function hands out the whole table for
// walking, the other searches it for a single row. Both give views into the same static storage,
// so nothing is loaded, copied or allocated here, and no set-up call is needed first.
constexpr std::array<int, 2> small_and_large{16, 32};
// Rows view these size arrays instead of copying them, so the arrays have to stay at namespace
// scope: a constexpr table cannot point at storage that is not static.
constexpr std::array<int, 3> three_sizes{16, 32, 48};
// An empty list means one file whose path is used as it stands, not that there is no file. Rows
// with this list have no %d in their path, while rows with sizes have exactly one.
constexpr std::span<const int> one_file{};

// The %d in an icon path stands for one of the row's sizes: icon 99 with three_sizes names
// icon_99_16.png, icon_99_32.png and icon_99_48.png. A size added to a shared array therefore
// needs a new file for every row that uses it. Keep each pair of kind and id unique, since a
// second row with the same pair would never be found by the lookup. Row order does not matter to
// the search.
constexpr ResourceFile table[] = {
    {FileKind::icon, 98, "icons/icon_98_%d.png", small_and_large, "application (small)"},
    {FileKind::icon, 99, "icons/icon_99_%d.png", three_sizes, "application"},
    {FileKind::icon, 118, "icons/icon_118_%d.png", small_and_large, "support link"},
    {FileKind::icon, 128, "icons/icon_128_%d.png", small_and_large, "refresh"},
    {FileKind::icon, 159, "icons/icon_159_%d.png", small_and_large, "print screen"},
    {FileKind::icon, 160, "icons/icon_160_%d.png", small_and_large, "new configuration"},
    {FileKind::icon, 161, "icons/icon_161_%d.png", small_and_large, "load configuration"},
    {FileKind::icon, 164, "icons/icon_164_%d.png", small_and_large, "save configuration"},
    {FileKind::icon, 165, "icons/icon_165_%d.png", small_and_large, "information hint"},
    {FileKind::icon, 166, "icons/icon_166_%d.png", small_and_large, "web site link"},
    {FileKind::icon, 167, "icons/icon_167_%d.png", small_and_large, "replay"},
    {FileKind::icon, 168, "icons/icon_168_%d.png", small_and_large, "stop replay"},
    {FileKind::icon, 173, "icons/icon_173_%d.png", small_and_large, "load test data"},
    {FileKind::icon, 174, "icons/icon_174_%d.png", small_and_large, "communications log"},
    {FileKind::icon, 208, "icons/icon_208_%d.png", small_and_large, "shut down source"},
    {FileKind::icon, 1065, "icons/icon_1065_%d.png", three_sizes, "about"},
    {FileKind::icon, 32512, "icons/icon_32512_%d.png", three_sizes, "system application"},
    {FileKind::icon, 32513, "icons/icon_32513_%d.png", three_sizes, "system error"},
    {FileKind::icon, 32514, "icons/icon_32514_%d.png", three_sizes, "system question"},
    {FileKind::icon, 32515, "icons/icon_32515_%d.png", three_sizes, "system warning"},
    {FileKind::icon, 32516, "icons/icon_32516_%d.png", three_sizes, "system information"},
    {FileKind::bitmap, 112, "bitmaps/bitmap_112.png", one_file, "maker logo button, 180 x 21"},
    {FileKind::bitmap, 116, "bitmaps/bitmap_116.png", one_file, "comment marker, 24 x 24"},
    {FileKind::bitmap, 119, "bitmaps/bitmap_119.png", one_file, "Test Setup step, 95 x 95"},
    {FileKind::bitmap, 120, "bitmaps/bitmap_120.png", one_file, "instrument step, 95 x 95"},
    {FileKind::bitmap, 121, "bitmaps/bitmap_121.png", one_file, "AC source step, 95 x 95"},
    {FileKind::bitmap, 122, "bitmaps/bitmap_122.png", one_file, "Welcome step, 95 x 95"},
    {FileKind::bitmap, 124, "bitmaps/bitmap_124.png", one_file, "instrument animation frame, linked, 95 x 95"},
    {FileKind::bitmap, 125, "bitmaps/bitmap_125.png", one_file, "instrument animation frame, idle, 95 x 95"},
    {FileKind::bitmap, 132, "bitmaps/bitmap_132.png", one_file, "maker logo, 64 x 64"},
    {FileKind::bitmap, 133, "bitmaps/bitmap_133.png", one_file, "Equipment Under Test step, 95 x 95"},
    {FileKind::bitmap, 139, "bitmaps/bitmap_139.png", one_file, "Test Setup step, harmonics, 95 x 95"},
    {FileKind::bitmap, 140, "bitmaps/bitmap_140.png", one_file, "Test Setup step, flicker, 95 x 95"},
    {FileKind::bitmap, 141, "bitmaps/bitmap_141.png", one_file, "harmonics animation frame, 95 x 95"},
    {FileKind::bitmap, 142, "bitmaps/bitmap_142.png", one_file, "harmonics animation frame, 95 x 95"},
    {FileKind::bitmap, 143, "bitmaps/bitmap_143.png", one_file, "harmonics animation frame, 95 x 95"},
    {FileKind::bitmap, 144, "bitmaps/bitmap_144.png", one_file, "flicker animation frame, 95 x 95"},
    {FileKind::bitmap, 145, "bitmaps/bitmap_145.png", one_file, "flicker animation frame, 95 x 95"},
    {FileKind::bitmap, 146, "bitmaps/bitmap_146.png", one_file, "flicker animation frame, 95 x 95"},
    {FileKind::bitmap, 147, "bitmaps/bitmap_147.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 148, "bitmaps/bitmap_148.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 149, "bitmaps/bitmap_149.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 150, "bitmaps/bitmap_150.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 151, "bitmaps/bitmap_151.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 152, "bitmaps/bitmap_152.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 153, "bitmaps/bitmap_153.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 154, "bitmaps/bitmap_154.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 155, "bitmaps/bitmap_155.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 156, "bitmaps/bitmap_156.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 157, "bitmaps/bitmap_157.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 158, "bitmaps/bitmap_158.png", one_file, "AC source animation frame, 95 x 95"},
    {FileKind::bitmap, 162, "bitmaps/bitmap_162.png", one_file, "Equipment Under Test step, hovered, 95 x 95"},
    {FileKind::bitmap, 163, "bitmaps/bitmap_163.png", one_file, "Welcome step, hovered, 95 x 95"},
    {FileKind::sound, 175, "sounds/sound_175.wav", one_file, "event start"},
    {FileKind::sound, 176, "sounds/sound_176.wav", one_file, "event end"},
    {FileKind::sound, 216, "sounds/sound_216.wav", one_file, "test end"},
    {FileKind::sound, 217, "sounds/sound_217.wav", one_file, "sequence change"},
    {FileKind::sound, 218, "sounds/sound_218.wav", one_file, "configuration change"},
    {FileKind::sound, 219, "sounds/sound_219.wav", one_file, "all configurations done"},
    {FileKind::font, 203, "fonts/Industry-Medium.ttf", one_file, "Industry-Medium"},
};

} // namespace

// The span stays valid for the whole run because the table is static, and it lists the rows in
// table order.
std::span<const ResourceFile> resource_files() {
    // The array converts to a span with its length deduced, so a new row is included without a
    // count to update.
    return table;
}

// Scans from the top and stops at the first row where both kind and id match. Icon 99 is found at
// the second row, but asking for a bitmap with id 99 runs through the table and gives null. The
// caller gets a pointer into the table and must not free it.
const ResourceFile* find_resource_file(FileKind kind, int id) {
    // On a plain array std::begin and std::end give raw pointers, so the result can be returned
    // directly as the row's address.
    const auto* found = std::find_if(std::begin(table), std::end(table),
                                     [&](const ResourceFile& f) { return f.kind == kind && f.id == id; });
    // A failed search yields the address one past the last row, which must not be dereferenced, so
    // it is turned into null here.
    return found == std::end(table) ? nullptr : found;
}

} // namespace resources
