// The head, link blocks and comment tables of harmonics and flicker test files.
#include "files/vavozo_file.h"

#include <climits>
#include <cstring>

using namespace record_codec;

namespace {

// A table asking for more rows than this is damaged, as the comment table itself judges.
constexpr long long kMaxCommentRows = 100'000;
// An id line and a text line hold at least their line feeds.
constexpr std::uint64_t kMinCommentRowBytes = 2;

} // namespace

void test_date_to_bytes(const TestDate& date, unsigned char* out) {
    const std::int32_t fields[9] = {date.tm_sec,  date.tm_min,  date.tm_hour, date.tm_mday, date.tm_mon,
                                    date.tm_year, date.tm_wday, date.tm_yday, date.tm_isdst};
    for (int i = 0; i < 9; ++i) write_i32_le(out + 4 * i, fields[i]);
}

void test_date_from_bytes(const unsigned char* in, TestDate& date) {
    std::int32_t* fields[9] = {&date.tm_sec,  &date.tm_min,  &date.tm_hour, &date.tm_mday, &date.tm_mon,
                               &date.tm_year, &date.tm_wday, &date.tm_yday, &date.tm_isdst};
    for (int i = 0; i < 9; ++i) *fields[i] = read_i32_le(in + 4 * i);
}

void vavozo_write_head(SafeFileWriter& out, const TestHeaderRecord& header, const MultiPartSettings& multi_part,
                       int data_major, int data_minor) {
    unsigned char header_image[TEST_HEADER_SIZE];
    test_header_to_bytes(header, header_image);
    unsigned char multi_part_image[MULTIPART_SETTINGS_SIZE];
    multipart_settings_to_bytes(multi_part, multi_part_image);
    out.version_line(1, 0);
    out.version_line(1, 1);
    out.int_line(TEST_HEADER_SIZE);
    out.block(header_image, sizeof header_image);
    out.int_line(MULTIPART_SETTINGS_SIZE);
    out.block(multi_part_image, sizeof multi_part_image);
    out.version_line(data_major, data_minor);
}

void vavozo_write_links(SafeFileWriter& out) {
    std::uint8_t link[kConnectionRecordSize];
    connection_record_encode(g_analyser_link, link);
    out.int_line(kConnectionRecordSize);
    out.block(link, sizeof link);
    const SourceSettingsImage settings = source_settings_encode(g_source_settings);
    out.int_line(kSourceSettingsSize);
    out.block(settings.data(), settings.size());
    connection_record_encode(g_source_link, link);
    out.int_line(kConnectionRecordSize);
    out.block(link, sizeof link);
}

bool vavozo_read_links(BoundedReader& in, StoredLinks& links) {
    std::uint8_t image[kConnectionRecordSize];
    ConnectionRecord scratch;
    if (!read_sized_block(in, image, sizeof image)) return false;
    connection_record_decode(image, scratch);
    links.analyser_model = scratch.model;
    std::memcpy(links.analyser_id, scratch.id_reply, kIdReplySize);
    std::memcpy(links.analyser_cal, scratch.cal_text, kCalTextSize);
    links.analyser_option = scratch.option_word;
    SourceSettingsImage settings{};
    if (!read_sized_block(in, settings.data(), settings.size())) return false;
    links.source_settings = source_settings_decode(settings);
    if (!read_sized_block(in, image, sizeof image)) return false;
    connection_record_decode(image, scratch);
    std::memcpy(links.source_id, scratch.id_reply, kIdReplySize);
    return true;
}

void vavozo_apply_links(const StoredLinks& links) {
    g_analyser_link.model = static_cast<InstrumentModel>(links.analyser_model);
    std::memcpy(g_analyser_link.id_reply, links.analyser_id, kIdReplySize);
    std::memcpy(g_analyser_link.cal_text, links.analyser_cal, kCalTextSize);
    g_analyser_link.option_word = links.analyser_option;
    g_source_settings = links.source_settings;
    std::memcpy(g_source_link.id_reply, links.source_id, kIdReplySize);
}

bool read_int_line(BoundedReader& in, long long& value) {
    std::string line;
    return in.line(line) && parse_int64(line, value);
}

bool read_int32_line(BoundedReader& in, std::int32_t& value) {
    long long v = 0;
    if (!read_int_line(in, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool read_double_line(BoundedReader& in, double& value) {
    std::string line;
    return in.line(line) && parse_double(line, value);
}

bool read_sized_block(BoundedReader& in, unsigned char* out, std::size_t size) {
    long long stored = 0;
    if (!read_int_line(in, stored) || stored != static_cast<long long>(size)) return false;
    return in.block(out, size);
}

bool read_stored_comments(BoundedReader& in, StoredComments& comments) {
    if (!read_int32_line(in, comments.count) || !read_int32_line(in, comments.max_id) ||
        !read_int32_line(in, comments.min_id) || !read_int32_line(in, comments.capacity))
        return false;
    comments.rows.clear();
    if (comments.capacity < comments.count) return true;  // the table's own rule: no rows follow
    if (comments.count > kMaxCommentRows || !in.fits(comments.count, kMinCommentRowBytes)) return false;
    comments.rows.reserve(static_cast<std::size_t>(comments.count));
    for (std::int32_t i = 0; i < comments.count; ++i) {
        std::int32_t id = 0;
        std::string text;
        if (!read_int32_line(in, id) || !in.line(text)) return false;
        comments.rows.emplace_back(id, platform::text_from_file(text));
    }
    return true;
}

void apply_stored_comments(const StoredComments& comments, CommentTable& table) {
    table.clear();
    for (const auto& [id, text] : comments.rows) table.set(id, text.c_str());
}
