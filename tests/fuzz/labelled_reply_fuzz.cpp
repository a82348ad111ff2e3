// Feeds arbitrary replies, labelled or not, to the values read of every caller: the first byte
// picks how many values the caller asks for and whether it reads strictly. The reply and the
// caller's buffer are exactly as large as they say, so any write past the values asked for, or
// any read past the reply, is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "comms/comms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int n = 1 + data[0] % 64;
    const int strict = data[0] & 0x40 ? 1 : 0;
    const std::size_t reply_size = size - 1;
    auto reply = std::make_unique<char[]>(reply_size ? reply_size : 1);
    if (reply_size) std::memcpy(reply.get(), data + 1, reply_size);
    auto out = std::make_unique<double[]>(static_cast<std::size_t>(n));
    const int count = parse_reply_values(reply.get(), reply_size, out.get(), n, strict);
    if (count < 0 || count > n) __builtin_trap();
    return 0;
}
