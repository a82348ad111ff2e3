// A text report written beside its target and put in place whole.
#include "export/report_file.h"

ReportFile::Buffer::Buffer(SafeFileWriter& writer) : writer_(writer) {
    setp(data_, data_ + kSize);
}

bool ReportFile::Buffer::flush_out() {
    writer_.block(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(data_, data_ + kSize);
    return !writer_.failed();
}

ReportFile::Buffer::int_type ReportFile::Buffer::overflow(int_type c) {
    if (!flush_out()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ReportFile::Buffer::sync() {
    return flush_out() ? 0 : -1;
}

ReportFile::ReportFile(const std::string& path) : std::ostream(nullptr), writer_(path), buffer_(writer_) {
    rdbuf(&buffer_);
    if (!writer_.is_open()) setstate(std::ios::badbit);
}

bool ReportFile::commit() {
    // A stream that went bad lost part of the report: it is not put in place, and the file beside
    // the target goes with the writer.
    return is_open() && buffer_.flush_out() && !bad() && writer_.commit();
}
