// Which file holds each picture, sound and font resource. Sounds and fonts are embedded as they
// are; pictures are packed into the pixels they draw from when the program is built.
#pragma once

#include <span>

namespace resources {

enum class FileKind { icon, bitmap, sound, font };

// One resource and its file, by its path under resources/ (and under embedded_root for sounds
// and fonts). Icons have one file per size: the path holds "%d" where the size goes; sizes lists
// them, smallest first. Other kinds have one file.
struct ResourceFile {
    FileKind kind;
    int id;
    const char* path;  // e.g. "bitmaps/bitmap_112.png"
    std::span<const int> sizes;
    const char* what;
};

// The embedded tree's root in the Qt resource system: sounds and fonts only.
inline constexpr const char* embedded_root = ":/res/";

std::span<const ResourceFile> resource_files();

// The entry of kind and id, or null.
const ResourceFile* find_resource_file(FileKind kind, int id);

} // namespace resources
