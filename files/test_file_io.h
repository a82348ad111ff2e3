// Writing test and configuration files safely, and the text lines they mix with raw blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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
    // A block of size bytes that fill(out) writes straight into the file, on as many threads as
    // it likes: the space is taken up front (a full disk fails here, not midway) and mapped.
    // False, with nothing written, where the file cannot be mapped: the caller writes it as usual.
    bool block_in_place(std::size_t size, const std::function<void(unsigned char*)>& fill);

    // Puts the file in place; false when anything failed (the target is then untouched).
    bool commit();

private:
    void discard();

    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// A version line "%d.%d"; a number that is missing stays -1.
struct FileVersion {
    int major = -1;
    int minor = -1;
};
FileVersion parse_version_line(const std::string& line);
// a.b above m.n
bool version_above(FileVersion v, int major, int minor);

// Tells the engineer that a file could not be saved (the target is left as it was).
void testfile_report_save_failure(HWND owner, const std::string& path);
