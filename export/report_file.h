// A text report the program writes itself (the text and CSV exports), written as a stream that
// goes beside the target and is put in place whole, so an export that fails or is killed part way
// leaves an earlier report of that name as it was.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "files/test_file_io.h"

class ReportFile : public std::ostream {
public:
    explicit ReportFile(const std::string& path);
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Whether the file beside the target could be made; nothing is written otherwise.
    bool is_open() const { return writer_.is_open(); }
    // Puts the report in place; false (the target untouched, nothing left beside it) when any of
    // it could not be written. A report never committed is thrown away.
    bool commit();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(SafeFileWriter& writer);
        bool flush_out();

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        static constexpr std::size_t kSize = 4096;
        SafeFileWriter& writer_;
        char data_[kSize];
    };

    SafeFileWriter writer_;
    Buffer buffer_;
};
