// Bytes held in memory under a path that file-reading libraries can open.
#pragma once

#include <string>

namespace platform {

// A copy of `bytes` kept for the life of the process, and a path that reads it; empty when the
// system gives no such file.
std::string memory_file(const std::string& bytes);

} // namespace platform
