// Feeds arbitrary bodies to the flicker test file readers; the first byte picks the phase
// count and the data version. The readers fill locals only, so nothing live changes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/flicker_file.h"
#include "wizard/test_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::rewind(file);
    constexpr int kinds[] = {KIND_FLICKER_2013, KIND_FLICKER_2013_2PH, KIND_FLICKER_2013_3PH};
    constexpr FlickerBodyVersion versions[] = {FlickerBodyVersion::v1_0, FlickerBodyVersion::v1_1,
                                               FlickerBodyVersion::v1_2};
    record_codec::BoundedReader in(file);
    FlickerBody body;
    flicker_body_read(in, kinds[data[0] % 3], versions[(data[0] / 3) % 3], body);
    std::fclose(file);
    return 0;
}
