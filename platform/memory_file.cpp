// Anonymous memory files: nothing is left on disk, and the copy goes with the process.
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::string memory_file(const std::string& bytes) {
    const int fd = memfd_create("caldrix-memory-file", MFD_CLOEXEC);
    if (fd < 0) return "";
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            ::close(fd);
            return "";
        }
        written += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace platform
