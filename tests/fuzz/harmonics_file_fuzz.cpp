// Feeds arbitrary bodies to the harmonics test file reader; the first byte picks a single- or
// three-phase kind. The reader fills locals only, so nothing live changes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/harmonics_file.h"
#include "wizard/test_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::rewind(file);
    record_codec::BoundedReader in(file);
    HarmonicsBody body;
    harmonics_body_read(in, data[0] & 1 ? KIND_HARM_2018_3PH : KIND_HARM_2018, body);
    std::fclose(file);
    return 0;
}
