// Safe saving and the text lines of test and configuration files.
#include "files/test_file_io.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cinttypes>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/record_codec.h"

namespace {

// Large writes of long tests go out in few system calls.
constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr int kTempNameAttempts = 16;
constexpr std::uint64_t kWritebackStep = 8 << 20;
// The disk's own cache is emptied this often while a long file is written, so the closing sync
// waits only for the last of it, not for the whole file.
constexpr std::uint64_t kSyncStep = 64 << 20;
constexpr off_t kFreedAside = 64 << 20;  // smaller files are let go at once

// A save writes "<target>.~" and eight hex digits, and holds a lock on that file until it is
// renamed or removed; a file of that name that nobody locks is what a killed save left behind.
constexpr char kTempMark[] = ".~";
constexpr std::size_t kTempDigits = 8;

std::mutex g_name_lock;  // the generator is shared by saves on any thread

std::string temp_name_beside(const std::string& path) {
    static std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> hold(g_name_lock);
        number = generator() & 0xFFFFFFFFu;
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%08" PRIx64, kTempMark, number);
    return path + suffix;
}

bool is_temp_name_of(const std::string& name, const std::string& target) {
    const std::size_t mark = target.size();
    const std::size_t digits = mark + sizeof kTempMark - 1;
    return name.size() == digits + kTempDigits && name.compare(0, mark, target) == 0 &&
           name.compare(mark, digits - mark, kTempMark) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Whether the open file is still the plain file that path names.
bool still_named(int fd, const std::string& path) {
    struct stat open_file {}, named {};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Removes the temporaries of earlier saves to path whose writers are gone; a live save keeps its
// lock, so its file stays.
void remove_dead_temporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty()) return;
    std::error_code error;
    fs::directory_iterator entries(target.has_parent_path() ? target.parent_path() : fs::path("."), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string candidate = entries->path().string();
        if (!is_temp_name_of(entries->path().filename().string(), name)) continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, candidate)) ::unlink(candidate.c_str());
        ::close(fd);
    }
}

// Takes the save's lock on its new file; false when a sweep got there first and removed it.
bool own_temp_file(std::FILE* file, const std::string& temp_path) {
    const int fd = fileno(file);
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, temp_path);
}

} // namespace

// Syncs the part of the file already handed to the kernel, on a thread of its own, while the
// writer goes on. A sync that fails fails the save: the error it took is not reported again to
// the closing sync.
struct SafeFileWriter::Syncer {
    explicit Syncer(int fd) : thread([this, fd] { run(fd); }) {}
    ~Syncer() { finish(); }
    // Waits for a sync under way; false when any of them failed.
    bool finish() {
        if (thread.joinable()) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                over = true;
            }
            more.notify_one();
            thread.join();
        }
        return !failed;
    }
    void ask(std::uint64_t in_kernel) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            asked = in_kernel;
        }
        more.notify_one();
    }
    void run(int fd) {
        std::uint64_t synced = 0;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            more.wait(hold, [&] { return over || asked > synced; });
            if (over) return;
            const std::uint64_t upto = asked;
            hold.unlock();
            const bool ok = ::fdatasync(fd) == 0;
            hold.lock();
            failed = failed || !ok;
            synced = upto;
        }
    }

    std::mutex lock;
    std::condition_variable more;
    std::uint64_t asked = 0;
    bool over = false;
    bool failed = false;
    std::thread thread;  // last: starts once the rest is made
};

SafeFileWriter::SafeFileWriter(const std::string& path) : path_(path) {
    remove_dead_temporaries(path);
    for (int attempt = 0; attempt < kTempNameAttempts && !file_; ++attempt) {
        temp_path_ = temp_name_beside(path);
        // "x": never reuse a name that someone else holds.
        file_ = std::fopen(temp_path_.c_str(), "w+bxe");
        if (!file_ && errno != EEXIST) break;
        if (file_ && !own_temp_file(file_, temp_path_)) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
}

SafeFileWriter::~SafeFileWriter() {
    if (file_) discard();
}

// Waits for a sync under way: the file stays open until nothing uses it.
bool SafeFileWriter::stop_syncer() {
    const bool synced = !syncer_ || syncer_->finish();
    syncer_.reset();
    return synced;
}

// Removed while still locked, so no sweep ever sees it unowned.
void SafeFileWriter::discard() {
    stop_syncer();
    std::error_code ignored;
    std::filesystem::remove(temp_path_, ignored);
    std::fclose(file_);
    file_ = nullptr;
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
    if (std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return;
    }
    written_ += size;
    // A long test's file goes to the disk while the rest is made, not all at the closing sync.
    if (written_ - writeback_from_ >= kWritebackStep) {
        const int fd = fileno(file_);
        const off_t in_kernel = ::lseek(fd, 0, SEEK_CUR);
        if (in_kernel > static_cast<off_t>(writeback_from_)) {
            ::sync_file_range(fd, static_cast<off_t>(writeback_from_), in_kernel - static_cast<off_t>(writeback_from_),
                              SYNC_FILE_RANGE_WRITE);
            writeback_from_ = static_cast<std::uint64_t>(in_kernel);
            if (writeback_from_ >= kSyncStep) {
                if (!syncer_) syncer_ = std::make_unique<Syncer>(fd);
                if (writeback_from_ - synced_asked_ >= kSyncStep) {
                    syncer_->ask(writeback_from_);
                    synced_asked_ = writeback_from_;
                }
            }
        }
    }
}

bool SafeFileWriter::commit() {
    if (!file_) return false;
    const bool early_synced = stop_syncer();
    // On the disk before it takes the target's name, so a crash leaves the old file or the new one.
    const bool flushed =
        early_synced && std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(fileno(file_)) == 0;
    std::error_code error;
    if (failed_ || !flushed) {
        discard();
        return false;
    }
    // The file replaced is let go on a thread of its own: freeing a long test's space takes a
    // while, and nobody waits for it.
    const int replaced = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // Renamed while the lock is held: a sweep never takes a finished file for a dead one.
    std::filesystem::rename(temp_path_, path_, error);
    if (error) {
        if (replaced >= 0) ::close(replaced);
        discard();
        return false;
    }
    if (replaced >= 0) {
        struct stat st {};
        if (::fstat(replaced, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kFreedAside)
            std::thread([replaced] { ::close(replaced); }).detach();
        else
            ::close(replaced);
    }
    std::fclose(file_);  // nothing is left to write: flushed and synced above
    file_ = nullptr;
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

bool version_has_numbers(FileVersion v) { return v.major >= 0 && v.minor >= 0; }

std::string version_refusal(VersionLine line, FileVersion v) {
    const char* format = line == VersionLine::file            ? "Error loading test. Invalid file version (%d.%d)"
                         : line == VersionLine::configuration ? "Error loading config data. Invalid config version (%d.%d)"
                                                              : "Error loading test data. Invalid data version (%d.%d)";
    char text[96];
    std::snprintf(text, sizeof text, format, v.major, v.minor);
    return text;
}

void testfile_report_save_failure(HWND owner, const std::string& path) {
    const std::string text = "Unable to save file: " + path;
    MessageBoxA(owner, text.c_str(), "Error", MB_OK | MB_ICONERROR);
}
