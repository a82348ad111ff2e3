// Where the source tests' benches list their devices: the analyser first, the source after it.
#pragma once

#include <cstddef>

namespace bench_devices {

inline constexpr std::size_t kAnalyser = 0;
inline constexpr std::size_t kSource = 1;

}  // namespace bench_devices
