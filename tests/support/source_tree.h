// Where the source tree lives, for tests that run its helper scripts or read its resource files,
// and the build tree, where those scripts keep what they make once per build. Kept out of every
// other translation unit's flags so that a build of a clone in another folder reuses the cached
// objects.
#pragma once

#include <string>

namespace test_support {

const char* source_dir();
const char* build_dir();

// A resource's file in the source tree: resources/ and a path of the resource table, its "%d"
// (an icon's size) replaced by size.
std::string resource_file(const char* path, int size = 0);

} // namespace test_support
