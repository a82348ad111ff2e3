// Feeds arbitrary replies to the reply parsers: they must stay inside the buffer they are given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "comms/comms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so any read past the reply is caught.
    auto reply = std::make_unique<char[]>(size ? size : 1);
    if (size) std::memcpy(reply.get(), data, size);
    double out[64];
    int n = size ? data[0] % 64 : 1;
    parse_values_strict(reply.get(), size, out, n);
    parse_values_lenient(reply.get(), size, out, n);
    if (size >= kPackedNumberSize) {
        char text[16];
        decode_packed(reinterpret_cast<const unsigned char*>(reply.get()), text);
    }
    auto text = std::make_unique<char[]>(size + 1);
    if (size) std::memcpy(text.get(), data, size);
    text[size] = '\0';
    is_valid_double_field(text.get());
    return 0;
}
