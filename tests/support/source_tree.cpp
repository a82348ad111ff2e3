#include "tests/support/source_tree.h"

namespace test_support {

const char* source_dir() {
    return CALDRIX_SOURCE_DIR;
}

} // namespace test_support
