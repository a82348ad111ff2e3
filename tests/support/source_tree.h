// Where the source tree lives, for tests that run its helper scripts. Kept out of every other
// translation unit's flags so that a build of a clone in another folder reuses the cached objects.
#pragma once

namespace test_support {

const char* source_dir();

} // namespace test_support
