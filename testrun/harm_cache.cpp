// Cache files of a harmonics series: every finished test in "harmonfile<n>.dat" of the temporary
// folder, text lines for counts and scalars between little-endian blocks; and the older layout.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "app/comment_table.h"
#include "app/record_codec.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_verdicts.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int CACHE_MAGIC = 165648231;
constexpr std::size_t RESULTS_BLOCK_SIZE = HARM_ORDERS * 4 * 8;  // 1280
constexpr std::size_t TEST_DATE_SIZE = 36;
constexpr std::size_t EXCURSION_SIZE = 32;
constexpr int LINE_SIZE = 1024;
static_assert(RESULTS_BLOCK_SIZE == 1280);

// ---- writing ----

void write_sample(std::FILE* file, const HarmonicSample& sample) {
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    harmonic_sample_to_bytes(sample, bytes);
    std::fwrite(bytes, 1, sizeof bytes, file);
}

// The measurement records, in their stored layout and written a few megabytes per call.
void write_records(std::FILE* file, const HarmRecordStore& records) {
    records.write_bytes(records.size(), [file](const unsigned char* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
    });
}

void write_results(std::FILE* file, const double (&results)[HARM_ORDERS][4]) {
    unsigned char bytes[RESULTS_BLOCK_SIZE];
    for (int n = 0; n < HARM_ORDERS; ++n)
        for (int k = 0; k < 4; ++k) record_codec::write_f64_le(bytes + (n * 4 + k) * 8, results[n][k]);
    std::fwrite(bytes, 1, sizeof bytes, file);
}

void write_test_date(std::FILE* file, const TestDate& date) {
    const std::int32_t fields[9] = {date.tm_sec, date.tm_min, date.tm_hour, date.tm_mday, date.tm_mon,
                                    date.tm_year, date.tm_wday, date.tm_yday, date.tm_isdst};
    unsigned char bytes[TEST_DATE_SIZE];
    for (int i = 0; i < 9; ++i) record_codec::write_i32_le(bytes + 4 * i, fields[i]);
    std::fwrite(bytes, 1, sizeof bytes, file);
}

void write_excursion(std::FILE* file, const HarmExcursion& e) {
    unsigned char bytes[EXCURSION_SIZE] = {};
    bytes[0] = e.above ? 1 : 0;
    record_codec::write_u64_le(bytes + 8, e.start);
    record_codec::write_u64_le(bytes + 16, e.accumulated);
    record_codec::write_u64_le(bytes + 24, e.total);
    std::fwrite(bytes, 1, sizeof bytes, file);
}

// ---- reading ----

// Reads a file written by either layout; every count is checked against what the file still holds.
struct CacheReader {
    std::FILE* file;
    long size;
    bool damaged = false;

    long remaining() const { return size - std::ftell(file); }

    // Every read that comes up short marks the file damaged; the loaders then take nothing from it.
    bool line(char* out) {
        if (!std::fgets(out, LINE_SIZE, file)) {
            out[0] = '\0';
            damaged = true;
            return false;
        }
        return true;
    }
    std::int32_t int_line() {
        char text[LINE_SIZE];
        line(text);
        return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    }
    double double_line() {
        char text[LINE_SIZE];
        line(text);
        return std::strtod(text, nullptr);
    }
    std::uint64_t u64_line() {
        char text[LINE_SIZE];
        line(text);
        return std::strtoull(text, nullptr, 10);
    }
    bool block(unsigned char* out, std::size_t n) {
        if (std::fread(out, 1, n, file) == n) return true;
        std::memset(out, 0, n);
        damaged = true;
        return false;
    }
    void sample(HarmonicSample& out) {
        unsigned char bytes[HARMONIC_SAMPLE_SIZE];
        if (block(bytes, sizeof bytes)) harmonic_sample_from_bytes(bytes, out);
    }
    void results(double (&out)[HARM_ORDERS][4]) {
        unsigned char bytes[RESULTS_BLOCK_SIZE];
        if (!block(bytes, sizeof bytes)) return;
        for (int n = 0; n < HARM_ORDERS; ++n)
            for (int k = 0; k < 4; ++k) out[n][k] = record_codec::read_f64_le(bytes + (n * 4 + k) * 8);
    }
    void test_date(TestDate& out) {
        unsigned char bytes[TEST_DATE_SIZE];
        if (!block(bytes, sizeof bytes)) return;
        std::int32_t* fields[9] = {&out.tm_sec, &out.tm_min, &out.tm_hour, &out.tm_mday, &out.tm_mon,
                                   &out.tm_year, &out.tm_wday, &out.tm_yday, &out.tm_isdst};
        for (int i = 0; i < 9; ++i) *fields[i] = record_codec::read_i32_le(bytes + 4 * i);
    }
    void excursion(HarmExcursion& out) {
        unsigned char bytes[EXCURSION_SIZE];
        if (!block(bytes, sizeof bytes)) return;
        out.above = bytes[0] ? 1 : 0;
        out.start = record_codec::read_u64_le(bytes + 8);
        out.accumulated = record_codec::read_u64_le(bytes + 16);
        out.total = record_codec::read_u64_le(bytes + 24);
    }
    // The measurement records: a count the file cannot hold marks it damaged.
    bool records(HarmTestRecord& test, int phases) {
        test.record_count = int_line();
        const long long wanted = static_cast<long long>(test.record_count) * phases;
        if (test.record_count < 0 || wanted * static_cast<long long>(HARMONIC_SAMPLE_SIZE) > remaining()) {
            damaged = true;
            return false;
        }
        test.records.clear();
        test.records.reserve(static_cast<std::size_t>(wanted));
        // The count was checked against the file's size; a read that still comes up short
        // marks the file damaged.
        return test.records.read_bytes(static_cast<std::size_t>(wanted),
                                       [this](unsigned char* out, std::size_t n) { return block(out, n); }) &&
               !damaged;
    }
};

long file_size(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

// What the loaded test was read from. A first record carrying the right test number is not
// enough to skip a read: the cache file may have been rewritten since (a new series reuses the
// numbers), or the loaded test replaced by one from elsewhere whose records carry that number.
struct CacheStamp {
    bool valid = false;
    int number = 0;
    std::uint64_t generation = 0;  // saves of that number in this process
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::uint64_t records = 0;  // the identity of the loaded test's list
    std::size_t record_total = 0;
};

CacheStamp g_loaded_stamp;
bool g_stamp_awaits_write = false;  // the loaded stamp's file facts come with its pending write
std::map<int, std::uint64_t> g_save_generation;

// Remembers that the loaded test is what the cache file of test n, as st describes it, holds.
void stamp_loaded(int n, const struct stat& st) {
    g_stamp_awaits_write = false;
    CacheStamp stamp;
    stamp.valid = true;
    stamp.number = n;
    stamp.generation = g_save_generation[n];
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.records = g_harm_loaded_test.records.identity();
    stamp.record_total = g_harm_loaded_test.records.size();
    g_loaded_stamp = stamp;
}

void stamp_open_file(int n, std::FILE* file) {
    struct stat st {};
    if (::fstat(fileno(file), &st) == 0)
        stamp_loaded(n, st);
    else
        g_loaded_stamp = CacheStamp{};
}

bool already_loaded(int n) {
    if (g_harm_loaded_test.records.empty() || g_harm_loaded_test.records.front().test_number != n) return false;
    const CacheStamp& was = g_loaded_stamp;
    if (!was.valid || was.number != n || was.generation != g_save_generation[n] ||
        was.records != g_harm_loaded_test.records.identity() || was.record_total != g_harm_loaded_test.records.size())
        return false;
    struct stat st {};
    if (::stat(harm_cache_path(n).c_str(), &st) != 0) return false;
    return st.st_dev == was.device && st.st_ino == was.inode && st.st_size == was.size &&
           st.st_mtim.tv_sec == was.modified.tv_sec && st.st_mtim.tv_nsec == was.modified.tv_nsec;
}

// Open for reading; a missing file is silent (null, *error false), any other failure is reported.
std::FILE* open_cache(int n, bool* error) {
    *error = false;
    std::FILE* file = std::fopen(harm_cache_path(n).c_str(), "rb");
    if (file) return file;
    if (errno != ENOENT) {
        char text[160];
        std::snprintf(text, sizeof text, "Error opening file: %s.\n", std::strerror(errno));
        MessageBoxA(nullptr, text, "Error", MB_OK);
        *error = true;
    }
    return nullptr;
}

void report_damaged(int n) {
    char text[160];
    std::snprintf(text, sizeof text, "The cache file of test %d is damaged and was not loaded.", n);
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

void copy_latest_records(const HarmTestRecord& test, int phases) {
    const std::size_t size = test.records.size();
    if (size < static_cast<std::size_t>(phases)) return;
    for (int p = 0; p < phases; ++p) g_harm_latest_records[p] = test.records[size - phases + p];
}

// The number of the cache file the loaded test was read from or written as; 0 when it stands
// for none (replaced since by a test from elsewhere).
int loaded_cache_number() {
    const CacheStamp& was = g_loaded_stamp;
    if (!was.valid || was.records != g_harm_loaded_test.records.identity() ||
        was.record_total != g_harm_loaded_test.records.size())
        return 0;
    return was.number;
}

void finish_pending_writes();

// A report takes the loaded test from memory while it is what its cache file holds: a copy shares
// its records instead of reading a day-long test again. The file keeps no averaging limit, so
// neither does the copy. Every cache file is written first, so the report's reads wait for none.
void take_loaded_into(HarmSeriesSnapshot& out) {
    finish_pending_writes();
    const int n = loaded_cache_number();
    if (n == 0 || !already_loaded(n)) return;
    out.loaded = g_harm_loaded_test;
    out.loaded.averaging_limit = 0;
    out.loaded_number = n;
}

// The evaluation walks the stored tests of a series through these files.
const bool g_loader_installed = [] {
    harm_set_stored_test_loader(harm_cache_load_test);
    harm_set_private_test_reader(harm_cache_read_test);
    harm_set_series_snapshot_taker(take_loaded_into);
    return true;
}();

} // namespace

namespace {

std::string cache_file_name(int n) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + harm_cache_file_name(n);
}

void report_open_failure(int error) {
    char text[160];
    std::snprintf(text, sizeof text, "Error opening file: %s.\n", std::strerror(error));
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

void report_write_failure(int n) {
    char text[160];
    std::snprintf(text, sizeof text, "The cache file of test %d could not be written.", n);
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

// A cache file's parts: what comes before the records, and what after.
void write_cache_head(std::FILE* file, const HarmTestRecord& t) {
    std::fprintf(file, "%d\n", CACHE_MAGIC);
    for (int p = 0; p < HARM_PHASES; ++p) std::fprintf(file, "%d\n", t.sum_count[p]);
    for (int p = 0; p < HARM_PHASES; ++p) write_sample(file, t.sum[p]);
    std::fprintf(file, "%d\n", t.record_count);
}

void write_cache_tail(std::FILE* file, const HarmTestRecord& t, const std::function<void(std::FILE*)>& write_comments) {
    for (int p = 0; p < HARM_PHASES; ++p) write_sample(file, t.maximum[p]);
    for (int p = 0; p < HARM_PHASES; ++p) write_sample(file, t.limit[p]);
    for (int p = 0; p < HARM_PHASES; ++p) write_results(file, t.results[p]);
    for (int p = 0; p < HARM_PHASES; ++p) std::fprintf(file, "%f\n", t.current_thd[p]);
    for (int p = 0; p < HARM_PHASES; ++p) write_results(file, t.source_results[p]);
    for (int p = 0; p < HARM_PHASES; ++p) std::fprintf(file, "%f\n", t.voltage_thd[p]);
    std::fprintf(file, "%" PRIu64 "\n", t.start_time);
    write_test_date(file, t.test_date);
    for (int p = 0; p < HARM_PHASES; ++p)
        for (int o = 0; o < HARM_ORDERS; ++o) write_excursion(file, t.excursions[p][o]);
    write_comments(file);
    // After the comments, whose table ends by its own counts: whether a fault cut the run short.
    std::fprintf(file, "%d\n", t.interrupted ? 1 : 0);
}

// Test t and its comments (written by write_comments) as a cache file; false when a write
// failed. The file is closed.
bool write_cache_image(std::FILE* file, const HarmTestRecord& t, const std::function<void(std::FILE*)>& write_comments) {
    write_cache_head(file, t);
    write_records(file, t.records);
    write_cache_tail(file, t, write_comments);
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

// Writes test t as the cache file of test n, with the comments shown; false when it failed
// (reported).
bool write_cache_file(const HarmTestRecord& t, int n) {
    ++g_save_generation[n];
    std::FILE* file = std::fopen(harm_cache_path(n).c_str(), "wb");
    if (!file) {
        report_open_failure(errno);
        return false;
    }
    if (!write_cache_image(file, t, [](std::FILE* out) { g_test_comments.save(out); })) {
        report_write_failure(n);
        return false;
    }
    return true;
}

// Cache files written on threads of their own while a test file opens: the window goes on while
// hundreds of megabytes reach the temporary folder. Whoever touches a cache file first waits for
// every such write (through harm_cache_path) and reports what failed.
struct PendingWrite {
    int number = 0;
    std::thread writer;
    int open_error = 0;  // errno when the file did not open
    bool written = false;
    bool stat_taken = false;
    struct stat st {};
};

struct PendingWrites {
    std::mutex lock;
    std::vector<std::unique_ptr<PendingWrite>> list;
    ~PendingWrites() {
        for (auto& pending : list)
            if (pending->writer.joinable()) pending->writer.join();
    }
};

PendingWrites g_pending;

bool write_pending(int n) {
    std::lock_guard<std::mutex> hold(g_pending.lock);
    for (const auto& pending : g_pending.list)
        if (pending->number == n) return true;
    return false;
}

void finish_pending_writes() {
    std::vector<std::unique_ptr<PendingWrite>> done;
    {
        // Joined under the lock: a caller on another thread meanwhile waits for the files too.
        std::lock_guard<std::mutex> hold(g_pending.lock);
        for (auto& pending : g_pending.list) pending->writer.join();
        done.swap(g_pending.list);
    }
    for (auto& pending : done) {
        if (g_stamp_awaits_write && g_loaded_stamp.valid && g_loaded_stamp.number == pending->number) {
            g_stamp_awaits_write = false;
            if (pending->stat_taken) {
                g_loaded_stamp.device = pending->st.st_dev;
                g_loaded_stamp.inode = pending->st.st_ino;
                g_loaded_stamp.size = pending->st.st_size;
                g_loaded_stamp.modified = pending->st.st_mtim;
            } else {
                g_loaded_stamp = CacheStamp{};
            }
        }
        if (pending->open_error) report_open_failure(pending->open_error);
        else if (!pending->written) report_write_failure(pending->number);
    }
}

} // namespace

void harm_cache_finish_writes() { finish_pending_writes(); }

std::string harm_cache_file_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "harmonfile%d.dat", n);
    return name;
}

std::string harm_cache_path(int n) {
    finish_pending_writes();
    return cache_file_name(n);
}

void harm_cache_save_test_in_background() {
    const HarmTestRecord& t = g_harm_live_test;
    if (t.record_count == 0) return;
    const int n = g_harm_test_count;
    if (write_pending(n)) finish_pending_writes();
    // A copy shares the packed records; the live test may be replaced meanwhile.
    auto test = std::make_shared<const HarmTestRecord>(t);
    // The comments as the file holds them: their text form, taken now.
    std::string comments_text;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    if (!memory) {
        write_cache_file(t, n);
        return;
    }
    g_test_comments.save(memory);
    std::fclose(memory);
    comments_text.assign(text, size);
    std::free(text);
    auto comments = std::make_shared<const std::string>(std::move(comments_text));
    ++g_save_generation[n];
    auto pending = std::make_unique<PendingWrite>();
    pending->number = n;
    PendingWrite* write = pending.get();
    pending->writer = std::thread([write, test, comments, path = cache_file_name(n)] {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            write->open_error = errno ? errno : EIO;
            return;
        }
        write->written = write_cache_image(file, *test, [&comments](std::FILE* out) {
            std::fwrite(comments->data(), 1, comments->size(), out);
        });
        write->stat_taken = write->written && ::stat(path.c_str(), &write->st) == 0;
    });
    std::lock_guard<std::mutex> hold(g_pending.lock);
    g_pending.list.push_back(std::move(pending));
}

struct HarmCacheDraft {
    std::FILE* file = nullptr;
    std::string path;
    off_t records_at = 0;  // where the records begin in the file
    std::atomic<bool> failed{false};
    HarmCacheDraft() = default;
    HarmCacheDraft(const HarmCacheDraft&) = delete;
    HarmCacheDraft& operator=(const HarmCacheDraft&) = delete;
    ~HarmCacheDraft() {
        if (file) std::fclose(file);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

std::shared_ptr<HarmCacheDraft> harm_cache_draft_begin(const HarmTestRecord& head) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "harmonfile-draft-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return nullptr;
    auto draft = std::make_shared<HarmCacheDraft>();
    draft->path = path;
    draft->file = ::fdopen(fd, "wb");
    if (!draft->file) {
        ::close(fd);
        return nullptr;
    }
    write_cache_head(draft->file, head);
    draft->records_at = std::fflush(draft->file) == 0 ? ::ftello(draft->file) : -1;
    if (draft->records_at < 0) draft->failed = true;
    return draft;
}

void harm_cache_draft_records(HarmCacheDraft& draft, std::size_t at, const unsigned char* bytes, std::size_t size) {
    const int fd = fileno(draft.file);
    off_t to = draft.records_at + static_cast<off_t>(at);
    while (size && !draft.failed) {
        const ssize_t wrote = ::pwrite(fd, bytes, size, to);
        if (wrote <= 0) {
            if (wrote < 0 && errno == EINTR) continue;
            draft.failed = true;
            return;
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
        to += wrote;
    }
}

void harm_cache_save_test_from_draft(const std::shared_ptr<HarmCacheDraft>& draft) {
    const HarmTestRecord& t = g_harm_live_test;
    if (t.record_count == 0) return;
    if (!draft || !draft->file || draft->failed ||
        t.records.size() != static_cast<std::size_t>(t.record_count) * harm_phase_count(g_test_kind)) {
        harm_cache_save_test_in_background();
        return;
    }
    const off_t tail_at = draft->records_at + static_cast<off_t>(t.records.size() * HARMONIC_SAMPLE_SIZE);
    if (::fseeko(draft->file, tail_at, SEEK_SET) != 0) {
        harm_cache_save_test_in_background();
        return;
    }
    write_cache_tail(draft->file, t, [](std::FILE* out) { g_test_comments.save(out); });
    const bool written = !std::ferror(draft->file);
    const bool closed = std::fclose(draft->file) == 0;
    draft->file = nullptr;
    const int n = g_harm_test_count;
    const std::string path = harm_cache_path(n);
    if (!written || !closed || ::rename(draft->path.c_str(), path.c_str()) != 0) {
        harm_cache_save_test_in_background();
        return;
    }
    draft->path.clear();
    ++g_save_generation[n];
}

void harm_cache_save_test() {
    if (g_harm_live_test.record_count != 0) write_cache_file(g_harm_live_test, g_harm_test_count);
}

void harm_cache_save_shown_test() {
    if (g_current_test != &g_harm_loaded_test) {
        harm_cache_save_test();
        return;
    }
    // A loaded test that stands for no cache file (nothing recorded) keeps its note in memory.
    const int n = loaded_cache_number();
    if (n == 0 || g_harm_loaded_test.record_count == 0) return;
    if (!write_cache_file(g_harm_loaded_test, n)) return;
    struct stat st {};
    if (::stat(harm_cache_path(n).c_str(), &st) == 0) stamp_loaded(n, st);
}

namespace {

// A "%f" line of the file as it reads back.
double as_six_decimals(double value) {
    char text[LINE_SIZE];
    std::snprintf(text, sizeof text, "%f", value);
    return std::strtod(text, nullptr);
}

void without_reserved(HarmonicSample (&samples)[HARM_PHASES]) {
    for (HarmonicSample& s : samples) s.reserved = 0;
}

// The comments shown as a cache file gives them back: through their text form.
bool comments_as_read_back() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) return false;
    g_test_comments.save(out);
    const bool saved = std::fclose(out) == 0;
    std::FILE* in = saved && size > 0 ? fmemopen(text, size, "r") : nullptr;
    if (in) {
        g_test_comments.load(in);
        std::fclose(in);
    }
    std::free(text);
    return in != nullptr;
}

} // namespace

bool harm_cache_save_and_load_live(int n) {
    const HarmTestRecord& live = g_harm_live_test;
    const std::size_t phases = static_cast<std::size_t>(harm_phase_count(g_test_kind));
    // Only what the file gives back unchanged but for the fields below is made in memory.
    if (n != g_harm_test_count || live.record_count <= 0 ||
        live.records.size() != static_cast<std::size_t>(live.record_count) * phases ||
        !live.records.reserved_words_zero())
        return false;
    if (!write_cache_file(live, n)) {
        // Reported; what the file holds now is read, as any load would.
        g_harm_loaded_test.records.clear();
        harm_cache_load_test(n);
        return true;
    }
    // The file holds no reserved words and no averaging limit, its THD lines six decimals, and
    // an excursion's flag as 0 or 1.
    HarmTestRecord& t = g_harm_loaded_test;
    t = live;
    without_reserved(t.sum);
    without_reserved(t.maximum);
    without_reserved(t.limit);
    for (double& thd : t.current_thd) thd = as_six_decimals(thd);
    for (double& thd : t.voltage_thd) thd = as_six_decimals(thd);
    for (auto& phase : t.excursions)
        for (HarmExcursion& e : phase) e.above = e.above ? 1 : 0;
    t.averaging_limit = 0;
    if (!comments_as_read_back()) {
        t.records.clear();
        harm_cache_load_test(n);
        return true;
    }
    harm_cache_adopt_loaded(n);
    return true;
}

void harm_cache_adopt_loaded(int n) {
    struct stat st {};
    if (write_pending(n)) {
        // The file's facts are taken when the write ends; nothing reads it before.
        stamp_loaded(n, st);
        g_stamp_awaits_write = true;
    } else if (::stat(harm_cache_path(n).c_str(), &st) == 0) {
        stamp_loaded(n, st);
    } else {
        g_loaded_stamp = CacheStamp{};
    }
    copy_latest_records(g_harm_loaded_test, harm_phase_count(g_test_kind));
    harm_phase_verdicts_update();
}

namespace {

enum class CacheRead { ok, old_format, damaged };

// The test of a cache file of the current format, read into `out`; the file is left at its
// comment table for the caller.
CacheRead read_cache_test(std::FILE* file, HarmTestRecord& out) {
    CacheReader in{file, file_size(file)};
    if (in.int_line() != CACHE_MAGIC) return CacheRead::old_format;
    const int phases = harm_phase_count(g_test_kind);
    HarmTestRecord local;
    for (int p = 0; p < HARM_PHASES; ++p) local.sum_count[p] = in.int_line();
    for (int p = 0; p < HARM_PHASES; ++p) in.sample(local.sum[p]);
    if (!in.records(local, phases)) return CacheRead::damaged;
    for (int p = 0; p < HARM_PHASES; ++p) in.sample(local.maximum[p]);
    for (int p = 0; p < HARM_PHASES; ++p) in.sample(local.limit[p]);
    for (int p = 0; p < HARM_PHASES; ++p) in.results(local.results[p]);
    for (int p = 0; p < HARM_PHASES; ++p) local.current_thd[p] = in.double_line();
    for (int p = 0; p < HARM_PHASES; ++p) in.results(local.source_results[p]);
    for (int p = 0; p < HARM_PHASES; ++p) local.voltage_thd[p] = in.double_line();
    local.start_time = in.u64_line();
    in.test_date(local.test_date);
    for (int p = 0; p < HARM_PHASES; ++p)
        for (int o = 0; o < HARM_ORDERS; ++o) in.excursion(local.excursions[p][o]);
    // A whole file ends with the comment table and the interrupted line; a cut one runs out before.
    // The table is read once to see that, then again by the caller.
    const long comments_at = std::ftell(file);
    {
        CommentTable check;
        check.load(file);
    }
    const bool interrupted = in.int_line() != 0;
    if (in.damaged || std::feof(file) || std::ferror(file) || std::fseek(file, comments_at, SEEK_SET) != 0)
        return CacheRead::damaged;
    // Moved, not copied: a day-long test holds hundreds of megabytes of records.
    out = std::move(local);
    out.interrupted = interrupted;
    return CacheRead::ok;
}

} // namespace

bool harm_cache_load_test(int n) {
    // Tests count from 1: with none taken yet there is nothing to load, whatever the folder holds.
    if (n < 1 || already_loaded(n)) return false;
    bool error = false;
    std::FILE* file = open_cache(n, &error);
    if (!file) return error;
    const CacheRead read = read_cache_test(file, g_harm_loaded_test);
    if (read == CacheRead::old_format) {
        std::fclose(file);
        harm_cache_load_test_old(n);
        return true;
    }
    if (read == CacheRead::damaged) {
        std::fclose(file);
        report_damaged(n);
        return true;
    }
    g_test_comments.clear();
    g_test_comments.load(file);
    copy_latest_records(g_harm_loaded_test, harm_phase_count(g_test_kind));
    harm_phase_verdicts_update();
    stamp_open_file(n, file);
    std::fclose(file);
    return true;
}

std::optional<HarmCacheVersion> harm_cache_version(int n) {
    // A file still being written has no version yet; asking does not wait for it.
    struct stat st {};
    if (n < 1 || write_pending(n) || ::stat(cache_file_name(n).c_str(), &st) != 0) return std::nullopt;
    HarmCacheVersion v;
    const auto it = g_save_generation.find(n);
    v.generation = it == g_save_generation.end() ? 0 : it->second;
    v.device = static_cast<std::uint64_t>(st.st_dev);
    v.inode = static_cast<std::uint64_t>(st.st_ino);
    v.size = static_cast<std::uint64_t>(st.st_size);
    v.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return v;
}

bool harm_cache_read_test(int n, HarmTestRecord& out) {
    if (n < 1) return false;
    bool error = false;
    std::FILE* file = open_cache(n, &error);
    if (!file) return false;
    const CacheRead read = read_cache_test(file, out);
    std::fclose(file);
    if (read == CacheRead::damaged) report_damaged(n);
    return read == CacheRead::ok;
}

double harm_cache_stored_average(int n, int phase, int value) {
    if (n < 1 || phase < 0 || phase >= HARM_PHASES || value < 0 || value >= HARM_VALUE_COUNT) return 0.0;
    if (already_loaded(n)) return harm_average(g_harm_loaded_test, phase, value);
    bool error = false;
    std::FILE* file = open_cache(n, &error);
    if (!file) return 0.0;
    // The sums come before the records: a day-long test's hundreds of megabytes are not read.
    CacheReader in{file, file_size(file)};
    HarmTestRecord head;
    const std::int32_t first = in.int_line();
    if (first == CACHE_MAGIC) {
        for (int p = 0; p < HARM_PHASES; ++p) head.sum_count[p] = in.int_line();
        for (int p = 0; p < HARM_PHASES; ++p) in.sample(head.sum[p]);
    } else {
        // The older layout holds one phase, and no mark ahead of its count.
        head.sum_count[0] = first;
        in.sample(head.sum[0]);
    }
    std::fclose(file);
    return in.damaged ? 0.0 : harm_average(head, phase, value);
}

bool harm_cache_load_test_old(int n) {
    if (n < 1 || already_loaded(n)) return false;
    bool error = false;
    std::FILE* file = open_cache(n, &error);
    if (!file) return error;
    CacheReader in{file, file_size(file)};
    HarmTestRecord local;
    local.sum_count[0] = in.int_line();
    in.sample(local.sum[0]);
    if (!in.records(local, 1)) {
        std::fclose(file);
        report_damaged(n);
        return true;
    }
    in.sample(local.maximum[0]);
    in.sample(local.limit[0]);
    in.results(local.results[0]);
    in.results(local.source_results[0]);
    local.start_time = in.u64_line();
    in.test_date(local.test_date);
    for (int o = 0; o < HARM_ORDERS; ++o) in.excursion(local.excursions[0][o]);
    if (in.damaged) {
        std::fclose(file);
        report_damaged(n);
        return true;
    }
    g_harm_loaded_test = std::move(local);
    stamp_open_file(n, file);
    // The trailing comment bytes of this layout have no known form: they are skipped, bounded
    // by what the file holds.
    std::fclose(file);
    return true;
}
