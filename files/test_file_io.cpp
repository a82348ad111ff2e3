// Safe saving and the text lines of test and configuration files.
#include "files/test_file_io.h"

#include <cinttypes>
#include <filesystem>
#include <random>
#include <system_error>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "app/record_codec.h"

namespace {

// Large writes of long tests go out in few system calls.
constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr int kTempNameAttempts = 16;

std::string temp_name_beside(const std::string& path) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~%08" PRIx64, static_cast<std::uint64_t>(generator() & 0xFFFFFFFFu));
    return path + suffix;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string& path) : path_(path) {
    for (int attempt = 0; attempt < kTempNameAttempts && !file_; ++attempt) {
        temp_path_ = temp_name_beside(path);
        // "x": never reuse a name that someone else holds.
        file_ = std::fopen(temp_path_.c_str(), "w+bx");
        if (!file_ && errno != EEXIST) break;
    }
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
}

SafeFileWriter::~SafeFileWriter() {
    if (file_) {
        std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(temp_path_, ignored);
    }
}

void SafeFileWriter::text(const std::string& line) { block(line.data(), line.size()); }

void SafeFileWriter::int_line(long long value) { text(std::to_string(value) + "\n"); }

void SafeFileWriter::uint_line(unsigned long long value) { text(std::to_string(value) + "\n"); }

void SafeFileWriter::double_line(double value) { text(record_codec::format_fixed6(value) + "\n"); }

void SafeFileWriter::version_line(int major, int minor) {
    text(std::to_string(major) + "." + std::to_string(minor) + "\n");
}

void SafeFileWriter::block(const void* data, std::size_t size) {
    if (!file_ || failed_ || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

bool SafeFileWriter::block_in_place(std::size_t size, const std::function<void(unsigned char*)>& fill) {
    if (!file_ || failed_ || size == 0) return true;
    const int fd = fileno(file_);
    const off_t at = std::fflush(file_) == 0 ? ftello(file_) : -1;
    if (at < 0) {
        failed_ = true;
        return true;
    }
    const off_t end = at + static_cast<off_t>(size);
    const int taken = posix_fallocate(fd, at, static_cast<off_t>(size));
    if (taken != 0 && taken != EOPNOTSUPP && taken != EINVAL) {
        failed_ = true;
        return true;
    }
    // A mapping starts on a page; the block need not.
    const off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    const off_t map_from = at / page * page;
    const std::size_t map_size = static_cast<std::size_t>(end - map_from);
    void* map = taken == 0 ? mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, map_from) : MAP_FAILED;
    if (map == MAP_FAILED) return false;
    fill(static_cast<unsigned char*>(map) + (at - map_from));
    if (munmap(map, map_size) != 0 || fseeko(file_, end, SEEK_SET) != 0) failed_ = true;
    return true;
}

bool SafeFileWriter::commit() {
    if (!file_) return false;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code error;
    if (failed_ || !flushed || !closed) {
        std::filesystem::remove(temp_path_, error);
        return false;
    }
    std::filesystem::rename(temp_path_, path_, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp_path_, ignored);
        return false;
    }
    return true;
}

FileVersion parse_version_line(const std::string& line) {
    FileVersion v;
    const std::size_t dot = line.find('.');
    long long major = 0;
    if (!record_codec::parse_int64(line.substr(0, dot), major)) return v;
    v.major = static_cast<int>(major);
    if (dot == std::string::npos) return v;
    long long minor = 0;
    if (record_codec::parse_int64(line.substr(dot + 1), minor)) v.minor = static_cast<int>(minor);
    return v;
}

bool version_above(FileVersion v, int major, int minor) {
    return v.major > major || (v.major == major && v.minor > minor);
}

void testfile_report_save_failure(HWND owner, const std::string& path) {
    const std::string text = "Unable to save file: " + path;
    MessageBoxA(owner, text.c_str(), "Error", MB_OK | MB_ICONERROR);
}
