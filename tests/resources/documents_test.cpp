// The repository's documents as a reader opens them: no merge left half done.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;

// Only the last path component counts, and "build" is a prefix match, so a directory such as
// build-debug is skipped too.
bool is_build_output(const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name.rfind("build", 0) == 0 || name == ".git";
}

TEST(Documents, NoneHoldsAMergeConflictMarker) {
    const fs::path root = test_support::source_dir();
    int documents = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && is_build_output(it->path())) {
            // This must come before the loop's increment, which would otherwise descend into the
            // directory; the walk then goes on with its next sibling.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".md") continue;
        ++documents;
        std::ifstream in(it->path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            // The equals line must match whole, so a longer heading underline passes.
            const bool marker = line.rfind("<<<<<<< ", 0) == 0 || line.rfind(">>>>>>> ", 0) == 0 || line == "=======";
            EXPECT_FALSE(marker) << fs::relative(it->path(), root).string() << ":" << number << ": " << line;
        }
    }
    // Without a floor, a wrong root holding no documents would pass.
    EXPECT_GE(documents, 2);  // the READMEs at least
}

} // namespace
