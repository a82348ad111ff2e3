// Feeds arbitrary bytes to the configuration file reader, as a file of that content.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    TestHeaderRecord header;
    MultiPartSettings multi_part{};
    config_file_read(file, header, multi_part);
    std::fclose(file);
    return 0;
}
