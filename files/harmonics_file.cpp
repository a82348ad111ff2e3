// Harmonics test files: every test of the series, its records and results, after the head.
#include "files/harmonics_file.h"

#include <algorithm>
#include <cstring>

#include "comms/source_page.h"
#include "graphs/harm_partials.h"
#include "testrun/harm_run.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "panes/waveform_block.h"

using namespace record_codec;

namespace {

void write_samples(SafeFileWriter& out, const HarmonicSample* samples, std::size_t count) {
    encode_in_bulk(samples, count, HARMONIC_SAMPLE_SIZE, harmonic_sample_to_bytes,
                   [&](const unsigned char* data, std::size_t size) {
                       out.block(data, size);
                       return true;
                   });
}

// The older record: no crest factors, orders 1 to 40 right after the power factor.
void older_sample_from_bytes(const unsigned char* in, HarmonicSample& sample) {
    sample = HarmonicSample{};
    sample.time_ms = read_u64_le(in);
    sample.test_number = read_i32_le(in + 8);
    constexpr int kLeadingValues = 5;  // frequency, Vrms, Arms, watts, power factor
    for (int v = 0; v < kLeadingValues; ++v) sample.values[v] = read_f64_le(in + 16 + 8 * v);
    for (int order = 0; order < HARM_ORDERS; ++order)
        sample.values[HARM_FIRST_ORDER_VALUE + order] = read_f64_le(in + 16 + 8 * (kLeadingValues + order));
}

// Older records are converted a chunk at a time on their way into the list.
template <typename Source>
bool read_older_records(HarmRecordStore& records, std::size_t count, Source source) {
    std::vector<HarmonicSample> chunk;
    chunk.reserve(std::min(count, HarmRecordStore::kChunkRecords));
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, HarmRecordStore::kChunkRecords);
        chunk.clear();
        if (!decode_appended_in_bulk(chunk, n, OLDER_SAMPLE_SIZE, older_sample_from_bytes, source)) return false;
        records.append(chunk.data(), n);
        done += n;
    }
    return true;
}

bool read_samples(BoundedReader& in, HarmonicSample* samples, std::size_t count, bool older = false) {
    const auto source = [&](unsigned char* out, std::size_t size) { return in.block(out, size); };
    if (older) return decode_in_bulk(samples, count, OLDER_SAMPLE_SIZE, older_sample_from_bytes, source);
    return decode_in_bulk(samples, count, HARMONIC_SAMPLE_SIZE, harmonic_sample_from_bytes, source);
}

void order_table_to_bytes(const double (&table)[HARM_ORDERS][4], unsigned char* out) {
    for (int order = 0; order < HARM_ORDERS; ++order)
        for (int slot = 0; slot < 4; ++slot) write_f64_le(out + (order * 4 + slot) * 8, table[order][slot]);
}

void order_table_from_bytes(const unsigned char* in, double (&table)[HARM_ORDERS][4]) {
    for (int order = 0; order < HARM_ORDERS; ++order)
        for (int slot = 0; slot < 4; ++slot) table[order][slot] = read_f64_le(in + (order * 4 + slot) * 8);
}

void excursion_to_bytes(const HarmExcursion& e, unsigned char* out) {
    std::memset(out, 0, EXCURSION_SIZE);
    out[0] = e.above;
    write_u64_le(out + 8, e.start);
    write_u64_le(out + 16, e.accumulated);
    write_u64_le(out + 24, e.total);
}

void excursion_from_bytes(const unsigned char* in, HarmExcursion& e) {
    e.above = in[0];
    e.start = read_u64_le(in + 8);
    e.accumulated = read_u64_le(in + 16);
    e.total = read_u64_le(in + 24);
}

void write_order_tables(SafeFileWriter& out, const double (&tables)[HARM_PHASES][HARM_ORDERS][4]) {
    unsigned char image[ORDER_TABLE_SIZE];
    for (int phase = 0; phase < HARM_PHASES; ++phase) {
        order_table_to_bytes(tables[phase], image);
        out.block(image, sizeof image);
    }
}

bool read_order_tables(BoundedReader& in, double (&tables)[HARM_PHASES][HARM_ORDERS][4], int phases) {
    unsigned char image[ORDER_TABLE_SIZE];
    for (int phase = 0; phase < phases; ++phase) {
        if (!in.block(image, sizeof image)) return false;
        order_table_from_bytes(image, tables[phase]);
    }
    return true;
}

bool read_doubles(BoundedReader& in, double (&values)[HARM_PHASES], int phases) {
    for (int p = 0; p < phases; ++p)
        if (!read_double_line(in, values[p])) return false;
    return true;
}

// Which tests a device fault cut short, between the last test block and the waveform trailer.
// Readers find the trailer by its place at the end of the file, so a reader that does not know
// this section passes over it. Written only when a test was interrupted:
//   "interrupted\n", "%d\n" with the test count N, then N lines "%d\n": 1 interrupted, 0 not.
constexpr char kInterruptedTag[] = "interrupted";

void write_interrupted_section(SafeFileWriter& out, const std::vector<bool>& interrupted) {
    out.block(kInterruptedTag, sizeof kInterruptedTag - 1);
    out.block("\n", 1);
    out.int_line(static_cast<long long>(interrupted.size()));
    for (const bool cut : interrupted) out.int_line(cut ? 1 : 0);
}

// Reads the section when the bytes before the trailer hold it whole, for exactly the file's
// tests; anything else there is passed over as before.
void read_interrupted_section(BoundedReader& in, std::vector<StoredHarmTest>& tests) {
    if (in.remaining() <= WAVEFORM_BLOCK_SIZE) return;
    std::string line;
    if (!in.line(line) || line != kInterruptedTag) return;
    long long count = 0;
    if (!read_int_line(in, count) || count != static_cast<long long>(tests.size())) return;
    std::vector<bool> flags;
    for (long long n = 0; n < count; ++n) {
        long long flag = 0;
        if (!read_int_line(in, flag) || (flag != 0 && flag != 1)) return;
        flags.push_back(flag == 1);
    }
    if (in.remaining() < WAVEFORM_BLOCK_SIZE) return;
    for (std::size_t n = 0; n < tests.size(); ++n) tests[n].test.interrupted = flags[n];
}

} // namespace

void harm_test_block_write(SafeFileWriter& out, const HarmTestRecord& test, int phase_count, double repeatability_limit,
                           const CommentTable& comments) {
    for (int phase = 0; phase < HARM_PHASES; ++phase) out.int_line(test.sum_count[phase]);
    write_samples(out, test.sum, HARM_PHASES);
    // The count written is the one the list holds, so a reader always finds every record.
    const std::size_t windows = test.records.size() / static_cast<std::size_t>(phase_count);
    out.int_line(static_cast<long long>(windows));
    // The records are most of a long test's file: unpacked on a few threads while earlier
    // pieces are written.
    const std::size_t record_total = windows * static_cast<std::size_t>(phase_count);
    test.records.write_bytes(record_total, [&](const unsigned char* data, std::size_t size) {
        out.block(data, size);
        return !out.failed();
    });
    write_samples(out, test.maximum, HARM_PHASES);
    write_samples(out, test.limit, HARM_PHASES);
    write_order_tables(out, test.results);
    for (double thd : test.current_thd) out.double_line(thd);
    write_order_tables(out, test.source_results);
    for (double thd : test.voltage_thd) out.double_line(thd);
    out.uint_line(test.start_time);
    unsigned char date[TEST_DATE_SIZE];
    test_date_to_bytes(test.test_date, date);
    out.block(date, sizeof date);
    unsigned char excursion[EXCURSION_SIZE];
    for (int phase = 0; phase < HARM_PHASES; ++phase)
        for (int order = 0; order < HARM_ORDERS; ++order) {
            excursion_to_bytes(test.excursions[phase][order], excursion);
            out.block(excursion, sizeof excursion);
        }
    out.double_line(repeatability_limit);
    if (std::FILE* file = out.file()) comments.save(file);
}

bool harm_test_block_read(BoundedReader& in, int phase_count, StoredHarmTest& stored, const HarmBlockForm& form) {
    HarmTestRecord& test = stored.test;
    const int phases = form.one_phase ? 1 : HARM_PHASES;
    const int per_window = form.one_phase ? 1 : phase_count;
    const std::size_t record_size = form.older_records ? OLDER_SAMPLE_SIZE : HARMONIC_SAMPLE_SIZE;
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, test.sum_count[p])) return false;
    if (!read_samples(in, test.sum, static_cast<std::size_t>(phases), form.older_records)) return false;
    for (HarmonicSample& sum : test.sum) sum.time_ms = 0, sum.test_number = 0;
    long long windows = 0;
    if (!read_int_line(in, windows) || windows > INT32_MAX) return false;
    if (!in.fits(windows, record_size * static_cast<std::uint64_t>(per_window))) return false;
    test.record_count = static_cast<std::int32_t>(windows);
    const std::size_t record_total = static_cast<std::size_t>(windows) * static_cast<std::size_t>(per_window);
    test.records.clear();
    test.records.reserve(record_total);
    if (form.cache_as_read && !form.older_records) stored.cache = harm_cache_draft_begin(test);
    HarmCacheDraft* const cache = stored.cache.get();
    std::unique_ptr<HarmPartialsDraft> partials;
    if (form.partials_as_read && !form.older_records) partials = std::make_unique<HarmPartialsDraft>(per_window);
    const auto source = [&](unsigned char* out, std::size_t size) { return in.block(out, size); };
    // On the packing workers, so that neither costs the reading thread a pass of its own.
    const auto also = [cache, &partials](std::size_t at, const unsigned char* bytes, std::size_t size) {
        if (cache) harm_cache_draft_records(*cache, at, bytes, size);
        if (partials) partials->records(at, bytes, size);
    };
    const bool records_read =
        form.older_records       ? read_older_records(test.records, record_total, source)
        : cache || partials      ? test.records.read_bytes(record_total, source, also)
                                 : test.records.read_bytes(record_total, source);
    if (!records_read) return false;
    if (partials) partials->keep_for(test.records);
    if (!read_samples(in, test.maximum, static_cast<std::size_t>(phases), form.older_records) ||
        !read_samples(in, test.limit, static_cast<std::size_t>(phases), form.older_records))
        return false;
    if (!read_order_tables(in, test.results, phases)) return false;
    if (form.thd_and_limit_lines && !read_doubles(in, test.current_thd, phases)) return false;
    if (!read_order_tables(in, test.source_results, phases)) return false;
    if (form.thd_and_limit_lines && !read_doubles(in, test.voltage_thd, phases)) return false;
    std::string line;
    if (!in.line(line)) return false;
    long long start = 0;
    // "%llu": a value above the signed range still reads whole.
    const unsigned long long unsigned_start = std::strtoull(line.c_str(), nullptr, 10);
    test.start_time = parse_int64(line, start) && start >= 0 ? static_cast<std::uint64_t>(start) : unsigned_start;
    unsigned char date[TEST_DATE_SIZE];
    if (!in.block(date, sizeof date)) return false;
    test_date_from_bytes(date, test.test_date);
    unsigned char excursion[EXCURSION_SIZE];
    for (int phase = 0; phase < phases; ++phase)
        for (int order = 0; order < HARM_ORDERS; ++order) {
            if (!in.block(excursion, sizeof excursion)) return false;
            excursion_from_bytes(excursion, test.excursions[phase][order]);
        }
    if (!form.thd_and_limit_lines) {
        stored.repeatability_limit = OLDER_REPEATABILITY_LIMIT;
    } else if (!read_double_line(in, stored.repeatability_limit)) {
        return false;
    }
    if (form.raw_comments) {
        // An older comment form of its own: passed over, the test has no comments.
        long long bytes = 0;
        return read_int_line(in, bytes) && bytes >= 0 && in.skip(static_cast<std::uint64_t>(bytes));
    }
    return read_stored_comments(in, stored.comments);
}

bool harmonics_file_write(const std::string& path, int test_kind, const EutDetails& eut,
                          const HarmonicsSettings& harmonics, const FlickerSettings& flicker, int standard_set) {
    const TestHeaderRecord header = test_header_from_live(test_kind, eut, harmonics, flicker, standard_set);
    SafeFileWriter out(path);
    if (!out.is_open()) return false;
    vavozo_write_head(out, header, g_multi_part_settings, 1, 0);
    vavozo_write_links(out);
    unsigned char word[4];
    write_i32_le(word, g_source_voltage_range);
    out.block(word, sizeof word);
    write_i32_le(word, g_source_frequency_mode);
    out.block(word, sizeof word);
    const unsigned char flags[2] = {static_cast<unsigned char>(g_harm_dut_override ? 1 : 0),
                                    static_cast<unsigned char>(g_source_transformer ? 1 : 0)};
    out.block(flags, sizeof flags);
    const int test_count = g_harm_test_count;
    out.int_line(test_count);
    const int phase_count = harm_phase_count(g_test_kind);
    std::vector<bool> interrupted;
    for (int n = 1; n <= test_count; ++n) {
        harm_cache_load_test(n);
        harm_test_block_write(out, g_harm_loaded_test, phase_count, g_repeatability_limit, g_test_comments);
        interrupted.push_back(g_harm_loaded_test.interrupted);
    }
    if (std::find(interrupted.begin(), interrupted.end(), true) != interrupted.end())
        write_interrupted_section(out, interrupted);
    out.block(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE);
    return out.commit();
}

void testfile_save_harmonics(const char* path, int test_kind, const EutDetails* eut, const HarmonicsSettings* harmonics,
                             const FlickerSettings* flicker, int standard_set) {
    if (!harmonics_file_write(path, test_kind, *eut, *harmonics, *flicker, standard_set))
        testfile_report_save_failure(nullptr, path);
}

bool harmonics_body_read(BoundedReader& in, int test_kind, HarmonicsBody& body) {
    if (!vavozo_read_links(in, body.links)) return false;
    unsigned char singles[10];
    if (!in.block(singles, sizeof singles)) return false;
    body.source_voltage_range = read_i32_le(singles);
    body.source_frequency_mode = read_i32_le(singles + 4);
    body.dut_not_detected = singles[8];
    body.source_transformer = singles[9];
    long long test_count = 0;
    // A file holds at least the test it was saved for; none would leave another series shown.
    if (!read_int_line(in, test_count) || test_count < 1) return false;
    // Each test holds at least its fixed blocks, and the waveform trailer follows them all.
    constexpr std::uint64_t kMinTestBytes = 9 * HARMONIC_SAMPLE_SIZE + 6 * ORDER_TABLE_SIZE + TEST_DATE_SIZE +
                                            HARM_PHASES * HARM_ORDERS * EXCURSION_SIZE;
    if (!in.fits(test_count, kMinTestBytes)) return false;
    const int phase_count = harm_phase_count(test_kind);
    body.tests.clear();
    body.tests.reserve(static_cast<std::size_t>(test_count));
    for (long long n = 0; n < test_count; ++n) {
        body.tests.emplace_back();
        HarmBlockForm form;
        form.cache_as_read = true;
        form.partials_as_read = n + 1 == test_count;  // the last test is the one shown
        if (!harm_test_block_read(in, phase_count, body.tests.back(), form)) return false;
    }
    read_interrupted_section(in, body.tests);
    // The trailer follows the last test; a file that ends sooner has lost it.
    if (in.remaining() < WAVEFORM_BLOCK_SIZE) return false;
    body.waveform.assign(WAVEFORM_BLOCK_SIZE, 0);
    return in.from_end(WAVEFORM_BLOCK_SIZE) && in.block(body.waveform.data(), WAVEFORM_BLOCK_SIZE);
}

void harmonics_body_apply(HarmonicsBody& body) {
    vavozo_apply_links(body.links);
    g_source_voltage_range = body.source_voltage_range;
    g_source_frequency_mode = body.source_frequency_mode;
    g_harm_dut_override = body.dut_not_detected != 0;
    g_source_transformer = body.source_transformer != 0;
    for (std::size_t i = 0; i < body.tests.size(); ++i) {
        StoredHarmTest& stored = body.tests[i];
        g_harm_test_count = static_cast<std::int32_t>(i + 1);
        g_harm_live_test = std::move(stored.test);
        g_repeatability_limit = stored.repeatability_limit;
        g_repeatability_limit_stored = stored.repeatability_limit;
        apply_stored_comments(stored.comments, g_test_comments);
        harm_cache_save_test_from_draft(stored.cache);
        stored.cache.reset();
    }
    std::memcpy(g_waveform_analysis_block, body.waveform.data(), WAVEFORM_BLOCK_SIZE);
    // A body without tests is never read; should one come, nothing of an earlier series stays shown.
    // The last test is the loaded one; it is in memory already, so its cache file is not read back.
    if (body.tests.empty()) {
        g_harm_test_count = 0;
        g_harm_loaded_test = HarmTestRecord{};
    } else {
        harm_test_record_assign(&g_harm_loaded_test, &g_harm_live_test);
        harm_partials_share(g_harm_live_test.records, g_harm_loaded_test.records);
        // A test without records has no cache file of its own to stand for.
        if (g_harm_live_test.record_count != 0) harm_cache_adopt_loaded(g_harm_test_count);
    }
}

bool testfile_read_harmonics_data(std::FILE* file) {
    BoundedReader in(file);
    HarmonicsBody body;
    if (!harmonics_body_read(in, g_test_kind, body)) return false;
    harmonics_body_apply(body);
    return true;
}
