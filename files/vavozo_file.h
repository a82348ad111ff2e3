// What harmonics and flicker test files (".vavozo") share: the head, the link blocks and the
// stored forms that both bodies use. Readers fill these locals; the live state changes only
// once a whole file has been read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/comment_table.h"
#include "app/dates.h"
#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "files/test_file_io.h"
#include "files/test_header.h"
#include "wizard/multipart_settings.h"

inline constexpr std::size_t TEST_DATE_SIZE = 36;
void test_date_to_bytes(const TestDate& date, unsigned char* out);
void test_date_from_bytes(const unsigned char* in, TestDate& date);

// Head lines 1 to 4: the file and configuration versions, the test head and the multi-part settings.
void vavozo_write_head(SafeFileWriter& out, const TestHeaderRecord& header, const MultiPartSettings& multi_part,
                       int data_major, int data_minor);

// The identification that a file keeps of the analyser and the AC source, and the source settings.
struct StoredLinks {
    std::int32_t analyser_model = 0;
    char analyser_id[kIdReplySize] = {};
    char analyser_cal[kCalTextSize] = {};
    std::int32_t analyser_option = 0;
    SourceSettings source_settings;
    char source_id[kIdReplySize] = {};
};
// The analyser's, the source settings' and the source's blocks, each after its size line.
void vavozo_write_links(SafeFileWriter& out);
bool vavozo_read_links(record_codec::BoundedReader& in, StoredLinks& links);
// Only identification goes into the live link records; their connections stay as they are.
void vavozo_apply_links(const StoredLinks& links);

// The text form of a comment table, as CommentTable::save writes it.
struct StoredComments {
    std::int32_t count = 0;
    std::int32_t max_id = 0;
    std::int32_t min_id = CommentTable::NO_MIN_ID;
    std::int32_t capacity = 0;
    std::vector<std::pair<std::int32_t, std::string>> rows;
};
bool read_stored_comments(record_codec::BoundedReader& in, StoredComments& comments);
void apply_stored_comments(const StoredComments& comments, CommentTable& table);

// Lines of the bodies; false for a missing line or one that is no number.
bool read_int_line(record_codec::BoundedReader& in, long long& value);
bool read_int32_line(record_codec::BoundedReader& in, std::int32_t& value);
bool read_double_line(record_codec::BoundedReader& in, double& value);
// A size line that must give exactly size, then the block.
bool read_sized_block(record_codec::BoundedReader& in, unsigned char* out, std::size_t size);
