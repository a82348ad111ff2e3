// Harmonics test files: the body after the shared head, its writer and its reader.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "files/vavozo_file.h"
#include "testrun/harm_test_record.h"
#include "testrun/repeatability.h"
#include "wizard/eut_details.h"
#include "wizard/test_settings.h"
#include "panes/waveform_block.h"

inline constexpr std::size_t ORDER_TABLE_SIZE = HARM_ORDERS * 4 * 8;  // 40 orders of four doubles
inline constexpr std::size_t EXCURSION_SIZE = 32;

struct HarmCacheDraft;

struct StoredHarmTest {
    HarmTestRecord test;
    double repeatability_limit = 0.0;
    StoredComments comments;
    std::shared_ptr<HarmCacheDraft> cache;  // its cache file, made as it was read
};

struct HarmonicsBody {
    StoredLinks links;
    std::int32_t source_voltage_range = 0;
    std::int32_t source_frequency_mode = 0;
    std::uint8_t dut_not_detected = 0;
    std::uint8_t source_transformer = 0;
    std::vector<StoredHarmTest> tests;
    std::vector<unsigned char> waveform;  // WAVEFORM_BLOCK_SIZE bytes
};

// Writes the file safely; false when it could not be written (the target is then untouched).
bool harmonics_file_write(const std::string& path, int test_kind, const EutDetails& eut,
                          const HarmonicsSettings& harmonics, const FlickerSettings& flicker, int standard_set);
void testfile_save_harmonics(const char* path, int test_kind, const EutDetails* eut, const HarmonicsSettings* harmonics,
                             const FlickerSettings* flicker, int standard_set);

// Reads a data version 1.0 body (the file positioned after the data-version line) into body;
// test_kind decides how many phases each measurement window holds. Nothing live changes.
bool harmonics_body_read(record_codec::BoundedReader& in, int test_kind, HarmonicsBody& body);
// Puts a read body into the live state: the links' identification, the single values, every
// test into the cache, the last one loaded, and the waveform analysis.
void harmonics_body_apply(HarmonicsBody& body);

// The stored test block (items a to o): the block's own parts, and both halves.
void harm_test_block_write(SafeFileWriter& out, const HarmTestRecord& test, int phase_count, double repeatability_limit,
                           const CommentTable& comments);
// How a stored test block is laid out: the current form, or one of the older ones.
struct HarmBlockForm {
    bool thd_and_limit_lines = true;  // items h, j and n
    bool older_records = false;       // 376-byte records
    bool raw_comments = false;        // a byte count and bytes in place of the comment table
    bool one_phase = false;           // one entry in every per-phase item
    bool cache_as_read = false;       // the records also go into a cache file draft as they come
    bool partials_as_read = false;    // and into the chart's running figures, for a test shown once read
};
inline constexpr std::size_t OLDER_SAMPLE_SIZE = 376;
inline constexpr double OLDER_REPEATABILITY_LIMIT = 0.05;
bool harm_test_block_read(record_codec::BoundedReader& in, int phase_count, StoredHarmTest& stored,
                          const HarmBlockForm& form);

// Reads the body and, when all of it was read, puts it into the live state.
bool testfile_read_harmonics_data(std::FILE* file);
