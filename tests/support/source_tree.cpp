/*
 * Hands out the two tree paths compiled in as macros and builds resource paths on the source one,
 * replacing only the first "%d".
 */
#include "tests/support/source_tree.h"

namespace test_support {

const char* source_dir() {
    return CALDRIX_SOURCE_DIR;
}

const char* build_dir() {
    return CALDRIX_BUILD_DIR;
}

std::string resource_file(const char* path, int size) {
    std::string file = std::string(source_dir()) + "/resources/" + path;
    if (const auto at = file.find("%d"); at != std::string::npos) file.replace(at, 2, std::to_string(size));
    return file;
}

} // namespace test_support
