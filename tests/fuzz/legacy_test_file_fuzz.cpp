// Feeds arbitrary files to the readers of older harmonics and flicker test files; they read
// into locals only, so nothing live changes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/test_file_open.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    legacy_test_file_check(file);
    std::fclose(file);
    return 0;
}
