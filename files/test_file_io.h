// Writing test and configuration files safely, and the text lines they mix with raw blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/winapi.h"

// Writes under a temporary name in the target's folder and renames over the target only when
// every byte went out, so a failed save leaves the previous file as it was. Temporaries that
// killed saves left beside the target are removed by the next save to it.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::string& path);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool is_open() const { return file_ != nullptr; }
    std::FILE* file() { return file_; }

    void text(const std::string& line);        // written as it stands
    void int_line(long long value);            // "%d\n", "%ld\n", "%lld\n"
    void uint_line(unsigned long long value);  // "%llu\n"
    void double_line(double value);            // "%f\n"
    void version_line(int major, int minor);   // "%d.%d\n"
    void block(const void* data, std::size_t size);
    // Whether a write failed; the rest of the file is then not written.
    bool failed() const { return failed_; }
    // Puts the file in place; false when anything failed (the target is then untouched).
    bool commit();

private:
    struct Syncer;
    void discard();
    bool stop_syncer();

    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::uint64_t written_ = 0;       // bytes handed to the file, the buffered ones included
    std::uint64_t writeback_from_ = 0;  // where the disk writes not yet asked for begin
    std::uint64_t synced_asked_ = 0;    // how far the syncer was last asked to sync
    std::unique_ptr<Syncer> syncer_;    // syncs a long file's early part while the rest is written
};

// A version line "%d.%d"; a number that is missing stays -1.
struct FileVersion {
    int major = -1;
    int minor = -1;
};
FileVersion parse_version_line(const std::string& line);
// a.b above m.n
bool version_above(FileVersion v, int major, int minor);
// A version line that lost a number.
bool version_has_numbers(FileVersion v);

// The three version lines of a test file, each refused in its own name: the file's, its
// configuration's and its test data's.
enum class VersionLine { file, configuration, data };
std::string version_refusal(VersionLine line, FileVersion v);

// What the engineer is told of a test file that cannot be read to its end.
inline constexpr const char* kTestFileDamagedText = "Error loading test data. The file is damaged or incomplete";

// Tells the engineer that a file could not be saved (the target is left as it was).
void testfile_report_save_failure(HWND owner, const std::string& path);
