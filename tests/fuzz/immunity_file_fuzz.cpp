// Feeds arbitrary files to the immunity file reader, current and older layouts; it reads into
// locals only, so nothing live changes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/immunity_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    immunity_file_check(file);
    std::fclose(file);
    return 0;
}
