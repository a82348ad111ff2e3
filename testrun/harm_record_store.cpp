// Packing of the harmonics records: per block of 64 records, per field, a head byte (the decimal
// scale of the field's values, or raw, and which earlier record each difference is taken
// from) and then the field's 64 values, as zigzag varints or raw 8-byte images.
#include "testrun/harm_record_store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "app/record_codec.h"

struct HarmRecordStore::Block {
    std::vector<unsigned char> bytes;
};

namespace {

constexpr std::size_t kBlock = HarmRecordStore::kBlockRecords;
constexpr int kIntegerFields = 3;  // time, test number, reserved
constexpr int kFields = kIntegerFields + HARM_VALUE_COUNT;
constexpr unsigned kScaleMask = 0x3f;
constexpr unsigned kRaw = kScaleMask;
constexpr unsigned kFromThreeBack = 0x40;  // differences to the record three back (the same phase)
constexpr int kMaxScale = 22;              // 10^22 is the largest power of ten a double holds exactly
constexpr double kRoundable = 2251799813685248.0;  // 2^51: below it the shift below rounds exactly
constexpr double kRoundingShift = 6755399441055744.0;  // 1.5 * 2^52

constexpr double kPow10[kMaxScale + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::atomic<std::uint64_t> g_next_identity{1};

// The nearest integer, ties to even, without the library call (which guards the floating-point
// state and costs more than everything else here). Strict IEEE arithmetic keeps the two steps.
inline double nearest_integer(double x) { return (x + kRoundingShift) - kRoundingShift; }

// m with m / 10^s giving v bit for bit; the division is correctly rounded, so unpacking
// repeats it exactly.
inline bool mantissa_at(double v, int s, std::int64_t& m) {
    const double scaled = v * kPow10[s];
    if (!(std::fabs(scaled) < kRoundable)) return false;
    const auto candidate = static_cast<std::int64_t>(nearest_integer(scaled));
    if (std::bit_cast<std::uint64_t>(static_cast<double>(candidate) / kPow10[s]) != std::bit_cast<std::uint64_t>(v))
        return false;
    m = candidate;
    return true;
}

int smallest_scale(double v, int from) {
    std::int64_t m = 0;
    for (int s = from; s <= kMaxScale; ++s)
        if (mantissa_at(v, s, m)) return s;
    return -1;
}

inline std::uint64_t zigzag(std::int64_t d) {
    return (static_cast<std::uint64_t>(d) << 1) ^ static_cast<std::uint64_t>(d >> 63);
}
inline std::int64_t unzigzag(std::uint64_t z) {
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}
inline std::int64_t difference(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t sum(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline int varint_length(std::uint64_t v) { return v == 0 ? 1 : (std::bit_width(v) + 6) / 7; }

inline unsigned char* put_varint(unsigned char* out, std::uint64_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}
inline std::uint64_t get_varint(const unsigned char*& p) {
    if (p[0] < 0x80) return *p++;
    if (p[1] < 0x80) {
        const std::uint64_t v = (p[0] & 0x7fu) | static_cast<std::uint64_t>(p[1]) << 7;
        p += 2;
        return v;
    }
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *p++;
        v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return v;
    }
}

// A block's records as pack_block reads them: in memory, or in the stored layout (which keeps no
// reserved word).
struct SampleRows {
    const HarmonicSample* r;
    std::int64_t head(std::size_t i, int field) const {
        return field == 0 ? static_cast<std::int64_t>(r[i].time_ms) : field == 1 ? r[i].test_number : r[i].reserved;
    }
    double value(std::size_t i, int v) const { return r[i].values[v]; }
};

struct ByteRows {
    const unsigned char* b;
    std::int64_t head(std::size_t i, int field) const {
        const unsigned char* at = b + i * HARMONIC_SAMPLE_SIZE;
        return field == 0 ? static_cast<std::int64_t>(record_codec::read_u64_le(at))
               : field == 1 ? record_codec::read_i32_le(at + 8)
                            : 0;
    }
    double value(std::size_t i, int v) const { return record_codec::read_f64_le(b + i * HARMONIC_SAMPLE_SIZE + 16 + 8 * v); }
};

// Where unpack_block puts a block's records.
struct SampleOut {
    HarmonicSample* r;
    void time(std::size_t i, std::int64_t x) { r[i].time_ms = static_cast<std::uint64_t>(x); }
    void number(std::size_t i, std::int64_t x) { r[i].test_number = static_cast<std::int32_t>(x); }
    void reserved(std::size_t i, std::int64_t x) { r[i].reserved = static_cast<std::int32_t>(x); }
    void value(std::size_t i, int v, double x) { r[i].values[v] = x; }
};

struct ByteOut {
    unsigned char* b;
    unsigned char* at(std::size_t i) { return b + i * HARMONIC_SAMPLE_SIZE; }
    void time(std::size_t i, std::int64_t x) { record_codec::write_u64_le(at(i), static_cast<std::uint64_t>(x)); }
    void number(std::size_t i, std::int64_t x) { record_codec::write_i32_le(at(i) + 8, static_cast<std::int32_t>(x)); }
    void reserved(std::size_t i, std::int64_t) { record_codec::write_i32_le(at(i) + 12, 0); }
    void value(std::size_t i, int v, double x) { record_codec::write_f64_le(at(i) + 16 + 8 * v, x); }
};

// The field's values as integers: mantissas at one decimal scale for a value field. False
// when no scale fits every value of the block.
template <typename Rows>
bool field_integers(const Rows& r, std::size_t n, int field, std::int64_t* x, int& scale) {
    scale = 0;
    if (field < kIntegerFields) {
        for (std::size_t i = 0; i < n; ++i) x[i] = r.head(i, field);
        return true;
    }
    const int v = field - kIntegerFields;
    scale = smallest_scale(r.value(0, v), 0);
    if (scale < 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (mantissa_at(r.value(i, v), scale, x[i])) continue;
        scale = smallest_scale(r.value(i, v), scale + 1);
        if (scale < 0) return false;
        i = static_cast<std::size_t>(-1);  // every value again at the larger scale
    }
    return true;
}

// The most a block can take: every field's head, and ten bytes a value.
constexpr std::size_t kMostBlockBytes = kFields * (1 + kBlock * 10);

// Packs n records (at most a block) into out, which has room for kMostBlockBytes; gives the end.
template <typename Rows>
unsigned char* pack_block(const Rows& r, std::size_t n, unsigned char* out) {
    std::int64_t x[kBlock];
    for (int field = 0; field < kFields; ++field) {
        int scale = 0;
        if (!field_integers(r, n, field, x, scale)) {
            *out++ = static_cast<unsigned char>(kRaw);
            for (std::size_t i = 0; i < n; ++i, out += 8)
                record_codec::write_f64_le(out, r.value(i, field - kIntegerFields));
            continue;
        }
        std::size_t one_back = 0, three_back = 0;
        for (std::size_t i = 0; i < n; ++i) {
            one_back += varint_length(zigzag(difference(x[i], i >= 1 ? x[i - 1] : 0)));
            three_back += varint_length(zigzag(difference(x[i], i >= 3 ? x[i - 3] : 0)));
        }
        const std::size_t stride = three_back < one_back ? 3 : 1;
        *out++ = static_cast<unsigned char>(scale | (stride == 3 ? kFromThreeBack : 0));
        for (std::size_t i = 0; i < n; ++i) out = put_varint(out, zigzag(difference(x[i], i >= stride ? x[i - stride] : 0)));
    }
    return out;
}

// The integers of a packed field that is not raw, whose head is read: each a difference from the
// one one or three before it.
void field_mantissas(const unsigned char*& p, unsigned head, std::size_t n, std::int64_t* x) {
    const std::size_t chain = head & kFromThreeBack ? 3 : 1;
    for (std::size_t i = 0; i < n; ++i) x[i] = sum(i >= chain ? x[i - chain] : 0, unzigzag(get_varint(p)));
}

// Passes over one packed field of n values, its head included.
const unsigned char* skip_field(const unsigned char* p, std::size_t n) {
    if ((*p++ & kScaleMask) == kRaw) return p + 8 * n;
    for (std::size_t i = 0; i < n; ++i)
        while (*p++ & 0x80) {
        }
    return p;
}

// Unpacks of n records those at from, from + stride, ... into out; the others keep what they held.
template <typename Out>
void unpack_into(const unsigned char* p, std::size_t n, Out out, std::size_t from = 0, std::size_t stride = 1) {
    std::int64_t x[kBlock];
    for (int field = 0; field < kFields; ++field) {
        const unsigned head = *p++;
        const unsigned scale = head & kScaleMask;
        if (scale == kRaw) {
            for (std::size_t i = from; i < n; i += stride) out.value(i, field - kIntegerFields, record_codec::read_f64_le(p + 8 * i));
            p += 8 * n;
            continue;
        }
        field_mantissas(p, head, n, x);
        if (field == 0) {
            for (std::size_t i = from; i < n; i += stride) out.time(i, x[i]);
        } else if (field == 1) {
            for (std::size_t i = from; i < n; i += stride) out.number(i, x[i]);
        } else if (field == 2) {
            for (std::size_t i = from; i < n; i += stride) out.reserved(i, x[i]);
        } else {
            const double divisor = kPow10[scale];
            const int v = field - kIntegerFields;
            for (std::size_t i = from; i < n; i += stride) out.value(i, v, static_cast<double>(x[i]) / divisor);
        }
    }
}

void unpack_block(const unsigned char* p, std::size_t n, HarmonicSample* r) { unpack_into(p, n, SampleOut{r}); }

// Value v of each of a block's n records into out, the fields before it passed over unread.
void unpack_value(const unsigned char* p, std::size_t n, int v, double* out) {
    for (int field = 0; field < kIntegerFields + v; ++field) p = skip_field(p, n);
    const unsigned head = *p++;
    const unsigned scale = head & kScaleMask;
    if (scale == kRaw) {
        for (std::size_t i = 0; i < n; ++i) out[i] = record_codec::read_f64_le(p + 8 * i);
        return;
    }
    std::int64_t x[kBlock];
    field_mantissas(p, head, n, x);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(x[i]) / kPow10[scale];
}

// Whether a packed block's reserved words are all zero: then each of their differences is a
// single zero byte. The fields before it hold integers, never raw values.
bool packed_reserved_zero(const unsigned char* p, std::size_t n) {
    for (int field = 0; field < 2; ++field) p = skip_field(p, n);
    ++p;
    return std::all_of(p, p + n, [](unsigned char b) { return b == 0; });
}

// Runs work(first, last) over [0, count) on a few threads when there is enough of it.
void in_parallel(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    constexpr std::size_t kLeastPerThread = 64;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({cores, 8, count / kLeastPerThread});
    if (threads <= 1) {
        if (count) work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    const std::size_t per = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t first = std::min(count, t * per), last = std::min(count, first + per);
        if (first < last) helpers.emplace_back(work, first, last);
    }
    work(0, std::min(count, per));
    for (std::thread& helper : helpers) helper.join();
}

// Each reading thread keeps the block it unpacked last: walking the list unpacks each block once.
struct Unpacked {
    std::shared_ptr<const HarmRecordStore::Block> block;
    HarmonicSample records[kBlock];
};

Unpacked& unpacked_here() {
    thread_local std::unique_ptr<Unpacked> unpacked;
    if (!unpacked) unpacked = std::make_unique<Unpacked>();
    return *unpacked;
}

template <typename Rows>
std::shared_ptr<const HarmRecordStore::Block> packed(const Rows& records) {
    thread_local std::vector<unsigned char> scratch(kMostBlockBytes);
    unsigned char* end = pack_block(records, kBlock, scratch.data());
    auto block = std::make_shared<HarmRecordStore::Block>();
    block->bytes.assign(scratch.data(), end);
    return block;
}

} // namespace

HarmRecordStore::HarmRecordStore(const HarmRecordStore& other) : blocks_(other.blocks_) {
    open_.reserve(kBlock);
    open_ = other.open_;
    renew_identity();
}

HarmRecordStore::HarmRecordStore(HarmRecordStore&& other) noexcept
    : blocks_(std::move(other.blocks_)), open_(std::move(other.open_)),
      identity_(other.identity_.load(std::memory_order_relaxed)) {
    other.blocks_.clear();
    other.open_.clear();
    other.renew_identity();
}

HarmRecordStore& HarmRecordStore::operator=(const HarmRecordStore& other) {
    if (this != &other) {
        blocks_ = other.blocks_;
        open_.reserve(kBlock);
        open_ = other.open_;
        renew_identity();
    }
    return *this;
}

HarmRecordStore& HarmRecordStore::operator=(HarmRecordStore&& other) noexcept {
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        open_ = std::move(other.open_);
        identity_.store(other.identity_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.blocks_.clear();
        other.open_.clear();
        other.renew_identity();
    }
    return *this;
}

HarmRecordStore::~HarmRecordStore() = default;

void HarmRecordStore::renew_identity() {
    identity_.store(g_next_identity.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
}

std::uint64_t HarmRecordStore::identity() const {
    std::uint64_t id = identity_.load(std::memory_order_relaxed);
    if (id != 0) return id;
    // Two threads asking at once agree on whichever identity was stored first.
    const std::uint64_t drawn = g_next_identity.fetch_add(1, std::memory_order_relaxed);
    return identity_.compare_exchange_strong(id, drawn, std::memory_order_relaxed) ? drawn : id;
}

HarmonicSample HarmRecordStore::operator[](std::size_t i) const {
    const std::size_t b = i / kBlock;
    if (b >= blocks_.size()) return open_[i - blocks_.size() * kBlock];
    Unpacked& u = unpacked_here();
    if (u.block != blocks_[b]) {
        unpack_block(blocks_[b]->bytes.data(), kBlock, u.records);
        u.block = blocks_[b];
    }
    return u.records[i % kBlock];
}

HarmonicSample HarmRecordStore::at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("harmonics record past the end");
    return (*this)[i];
}

void HarmRecordStore::seal_open() {
    blocks_.push_back(packed(SampleRows{open_.data()}));
    open_.clear();
}

void HarmRecordStore::push_back(const HarmonicSample& record) {
    if (open_.capacity() < kBlock) open_.reserve(kBlock);
    open_.push_back(record);
    if (open_.size() == kBlock) seal_open();
}

namespace {

// Appends count records, fetch(first, n, out) giving n of them from first on: the open block is
// filled first, whole blocks are packed on several threads.
void append_records(std::vector<std::shared_ptr<const HarmRecordStore::Block>>& blocks,
                    std::vector<HarmonicSample>& open, std::size_t count,
                    const std::function<void(std::size_t, std::size_t, HarmonicSample*)>& fetch,
                    const std::function<void()>& seal) {
    std::size_t done = 0;
    if (!open.empty()) {
        const std::size_t n = std::min(count, kBlock - open.size());
        const std::size_t at = open.size();
        open.resize(at + n);
        fetch(0, n, open.data() + at);
        done = n;
        if (open.size() == kBlock) seal();
    }
    const std::size_t whole = (count - done) / kBlock;
    const std::size_t first_block = blocks.size();
    blocks.resize(first_block + whole);
    in_parallel(whole, [&](std::size_t first, std::size_t last) {
        HarmonicSample records[kBlock];
        for (std::size_t b = first; b < last; ++b) {
            fetch(done + b * kBlock, kBlock, records);
            blocks[first_block + b] = packed(SampleRows{records});
        }
    });
    done += whole * kBlock;
    if (done < count) {
        if (open.capacity() < kBlock) open.reserve(kBlock);
        open.resize(count - done);
        fetch(done, count - done, open.data());
    }
}

} // namespace

void HarmRecordStore::append(const HarmonicSample* records, std::size_t count) {
    append_records(
        blocks_, open_, count,
        [records](std::size_t first, std::size_t n, HarmonicSample* out) { std::copy_n(records + first, n, out); },
        [this] { seal_open(); });
}

void HarmRecordStore::append_bytes(const unsigned char* bytes, std::size_t count) {
    append_records(
        blocks_, open_, count,
        [bytes](std::size_t first, std::size_t n, HarmonicSample* out) {
            for (std::size_t i = 0; i < n; ++i) harmonic_sample_from_bytes(bytes + (first + i) * HARMONIC_SAMPLE_SIZE, out[i]);
        },
        [this] { seal_open(); });
}

namespace {

// Unpacks records [first, first + count) a block at a time: give(index, records, n).
void visit_range(const std::vector<std::shared_ptr<const HarmRecordStore::Block>>& blocks,
                 const std::vector<HarmonicSample>& open, std::size_t first, std::size_t count,
                 const std::function<void(std::size_t, const HarmonicSample*, std::size_t)>& give) {
    if (count == 0) return;
    const std::size_t last = first + count;
    const std::size_t sealed = blocks.size() * kBlock;
    if (first < sealed) {
        const std::size_t b0 = first / kBlock, b1 = (std::min(last, sealed) + kBlock - 1) / kBlock;
        in_parallel(b1 - b0, [&](std::size_t from, std::size_t to) {
            HarmonicSample records[kBlock];
            for (std::size_t b = b0 + from; b < b0 + to; ++b) {
                unpack_block(blocks[b]->bytes.data(), kBlock, records);
                const std::size_t start = std::max(first, b * kBlock), end = std::min(last, (b + 1) * kBlock);
                give(start, records + (start - b * kBlock), end - start);
            }
        });
    }
    if (last > sealed) {
        const std::size_t start = std::max(first, sealed);
        give(start, open.data() + (start - sealed), last - start);
    }
}

} // namespace

namespace {

// Visits records first, first + stride, ... (k from 0 while k < count and the list lasts): from
// the open block as `from_open` takes them, else from their sealed block, which unpack(bytes,
// index in the block, items) unpacks once for all the records visited in it.
template <typename Item, typename Unpack, typename FromOpen, typename Visit>
void walk_strided(const std::vector<std::shared_ptr<const HarmRecordStore::Block>>& blocks,
                  const std::vector<HarmonicSample>& open, std::size_t first, std::size_t stride, std::size_t count,
                  const Unpack& unpack, const FromOpen& from_open, const Visit& visit) {
    if (stride == 0) return;
    const std::size_t sealed = blocks.size() * kBlock;
    const std::size_t total = sealed + open.size();
    Item items[kBlock];
    std::size_t unpacked = static_cast<std::size_t>(-1);
    for (std::size_t k = 0, i = first; k < count && i < total; ++k, i += stride) {
        if (i >= sealed) {
            visit(k, from_open(open[i - sealed]));
            continue;
        }
        const std::size_t b = i / kBlock;
        if (b != unpacked) {
            unpack(blocks[b]->bytes.data(), i - b * kBlock, items);
            unpacked = b;
        }
        visit(k, items[i - b * kBlock]);
    }
}

} // namespace

void HarmRecordStore::for_each_strided(std::size_t first, std::size_t stride, std::size_t count,
                                       const std::function<void(std::size_t, const HarmonicSample&)>& visit) const {
    walk_strided<HarmonicSample>(
        blocks_, open_, first, stride, count,
        [stride](const unsigned char* p, std::size_t from, HarmonicSample* out) {
            unpack_into(p, kBlock, SampleOut{out}, from, stride);
        },
        [](const HarmonicSample& r) -> const HarmonicSample& { return r; }, visit);
}

void HarmRecordStore::for_each_value_strided(std::size_t first, std::size_t stride, std::size_t count, int value,
                                             const std::function<void(std::size_t, double)>& visit) const {
    if (value < 0 || value >= HARM_VALUE_COUNT) return;
    walk_strided<double>(
        blocks_, open_, first, stride, count,
        [value](const unsigned char* p, std::size_t, double* out) { unpack_value(p, kBlock, value, out); },
        [value](const HarmonicSample& r) { return r.values[value]; }, visit);
}

void HarmRecordStore::copy(std::size_t first, std::size_t count, HarmonicSample* out) const {
    visit_range(blocks_, open_, first, count, [&](std::size_t at, const HarmonicSample* records, std::size_t n) {
        std::copy_n(records, n, out + (at - first));
    });
}

void HarmRecordStore::copy_bytes(std::size_t first, std::size_t count, unsigned char* out) const {
    visit_range(blocks_, open_, first, count, [&](std::size_t at, const HarmonicSample* records, std::size_t n) {
        unsigned char* to = out + (at - first) * HARMONIC_SAMPLE_SIZE;
        for (std::size_t i = 0; i < n; ++i) harmonic_sample_to_bytes(records[i], to + i * HARMONIC_SAMPLE_SIZE);
    });
}

namespace {

constexpr std::size_t kRingChunkRecords = 32 * kBlock;  // about 800 KB
constexpr std::size_t kRingChunkBytes = kRingChunkRecords * HARMONIC_SAMPLE_SIZE;

std::size_t ring_workers(std::size_t chunks) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>({cores - 1, 7, chunks > 1 ? chunks : 0});
}

// Chunks of a transfer in a ring of buffers, passed between the calling thread, which reads or
// writes them in order, and a few workers that live for the whole transfer.
struct Ring {
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    Ring(std::size_t slots) : buffers(slots), holds(slots, kEmpty) {
        for (auto& buffer : buffers) buffer.resize(kRingChunkBytes);
    }
    std::size_t slot(std::size_t chunk) const { return chunk % buffers.size(); }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<std::size_t> holds;  // the chunk each buffer holds, or kEmpty
    std::size_t taken = 0;           // chunks a worker has taken
    std::size_t passed = 0;          // chunks the calling thread has passed on
    bool over = false;               // the calling thread passes no more
};

void join_all(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) thread.join();
}

// fill(c, buffer) on the workers, then take(c, buffer) on this thread in order, for c in
// [0, chunks); stops at the first chunk take refuses.
bool fill_then_take(std::size_t chunks, const std::function<void(std::size_t, unsigned char*)>& fill,
                    const std::function<bool(std::size_t, const unsigned char*)>& take) {
    const std::size_t workers = ring_workers(chunks);
    if (workers == 0) {
        std::vector<unsigned char> buffer(chunks ? kRingChunkBytes : 0);
        for (std::size_t c = 0; c < chunks; ++c) {
            fill(c, buffer.data());
            if (!take(c, buffer.data())) return false;
        }
        return true;
    }
    Ring ring(2 * workers);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (;;) {
                std::unique_lock<std::mutex> hold(ring.lock);
                if (ring.over || ring.taken >= chunks) return;
                const std::size_t c = ring.taken++;
                ring.changed.wait(hold, [&] { return ring.over || c < ring.passed + ring.buffers.size(); });
                if (ring.over) return;
                hold.unlock();
                fill(c, ring.buffers[ring.slot(c)].data());
                hold.lock();
                ring.holds[ring.slot(c)] = c;
                ring.changed.notify_all();
            }
        });
    bool complete = true;
    for (std::size_t c = 0; c < chunks && complete; ++c) {
        {
            std::unique_lock<std::mutex> hold(ring.lock);
            ring.changed.wait(hold, [&] { return ring.holds[ring.slot(c)] == c; });
        }
        complete = take(c, ring.buffers[ring.slot(c)].data());
        std::lock_guard<std::mutex> hold(ring.lock);
        ring.holds[ring.slot(c)] = Ring::kEmpty;
        ring.passed = c + 1;
        ring.over = !complete;
        ring.changed.notify_all();
    }
    join_all(threads);
    return complete;
}

// give(c, buffer) on this thread in order, then take(c, buffer) on the workers, for c in
// [0, chunks); gives the number of chunks given and taken, fewer when give failed.
std::size_t give_then_take(std::size_t chunks, const std::function<bool(std::size_t, unsigned char*)>& give,
                           const std::function<void(std::size_t, const unsigned char*)>& take) {
    const std::size_t workers = ring_workers(chunks);
    if (workers == 0) {
        std::vector<unsigned char> buffer(chunks ? kRingChunkBytes : 0);
        for (std::size_t c = 0; c < chunks; ++c) {
            if (!give(c, buffer.data())) return c;
            take(c, buffer.data());
        }
        return chunks;
    }
    Ring ring(2 * workers);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (;;) {
                std::unique_lock<std::mutex> hold(ring.lock);
                ring.changed.wait(hold, [&] { return ring.over || ring.taken < ring.passed; });
                if (ring.taken >= ring.passed) return;
                const std::size_t c = ring.taken++;
                hold.unlock();
                take(c, ring.buffers[ring.slot(c)].data());
                hold.lock();
                ring.holds[ring.slot(c)] = Ring::kEmpty;
                ring.changed.notify_all();
            }
        });
    std::size_t given = 0;
    for (; given < chunks; ++given) {
        {
            std::unique_lock<std::mutex> hold(ring.lock);
            ring.changed.wait(hold, [&] { return ring.holds[ring.slot(given)] == Ring::kEmpty; });
        }
        if (!give(given, ring.buffers[ring.slot(given)].data())) break;
        std::lock_guard<std::mutex> hold(ring.lock);
        ring.holds[ring.slot(given)] = given;
        ring.passed = given + 1;
        ring.changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(ring.lock);
        ring.over = true;
        ring.changed.notify_all();
    }
    join_all(threads);
    return given;
}

} // namespace

bool HarmRecordStore::write_bytes(std::size_t count,
                                  const std::function<bool(const unsigned char*, std::size_t)>& sink) const {
    count = std::min(count, size());
    // Whole blocks go through the ring; a block cut by count, and the open block, after them.
    const std::size_t whole = std::min(count / kBlock, blocks_.size());
    const std::size_t chunks = (whole + kRingChunkRecords / kBlock - 1) / (kRingChunkRecords / kBlock);
    const auto blocks_in = [whole](std::size_t c) {
        const std::size_t first = c * (kRingChunkRecords / kBlock);
        return std::pair(first, std::min(whole, first + kRingChunkRecords / kBlock));
    };
    const bool complete = fill_then_take(
        chunks,
        [&](std::size_t c, unsigned char* out) {
            const auto [first, last] = blocks_in(c);
            for (std::size_t b = first; b < last; ++b)
                unpack_into(blocks_[b]->bytes.data(), kBlock, ByteOut{out + (b - first) * kBlock * HARMONIC_SAMPLE_SIZE});
        },
        [&](std::size_t c, const unsigned char* bytes) {
            const auto [first, last] = blocks_in(c);
            return sink(bytes, (last - first) * kBlock * HARMONIC_SAMPLE_SIZE);
        });
    if (!complete) return false;
    const std::size_t rest = count - whole * kBlock;
    if (rest == 0) return true;
    std::vector<unsigned char> tail(rest * HARMONIC_SAMPLE_SIZE);
    copy_bytes(whole * kBlock, rest, tail.data());
    return sink(tail.data(), tail.size());
}

bool HarmRecordStore::read_bytes(std::size_t count, const std::function<bool(unsigned char*, std::size_t)>& source,
                                 const std::function<void(std::size_t, const unsigned char*, std::size_t)>& also) {
    std::vector<unsigned char> small;
    const auto take_small = [&](std::size_t at, std::size_t n) {
        small.resize(n * HARMONIC_SAMPLE_SIZE);
        if (!source(small.data(), small.size())) return false;
        if (also) also(at * HARMONIC_SAMPLE_SIZE, small.data(), small.size());
        append_bytes(small.data(), n);
        return true;
    };
    // The open block is filled first, so the ring starts on a block of its own.
    const std::size_t lead = open_.empty() ? 0 : std::min(count, kBlock - open_.size());
    if (lead && !take_small(0, lead)) return false;
    const std::size_t whole = (count - lead) / kBlock;
    const std::size_t per_chunk = kRingChunkRecords / kBlock;
    const std::size_t chunks = (whole + per_chunk - 1) / per_chunk;
    const std::size_t first_block = blocks_.size();
    blocks_.resize(first_block + whole);
    const auto blocks_in = [&](std::size_t c) { return std::min(whole - c * per_chunk, per_chunk); };
    const std::size_t given = give_then_take(
        chunks,
        [&](std::size_t c, unsigned char* out) { return source(out, blocks_in(c) * kBlock * HARMONIC_SAMPLE_SIZE); },
        [&](std::size_t c, const unsigned char* bytes) {
            for (std::size_t b = 0; b < blocks_in(c); ++b)
                blocks_[first_block + c * per_chunk + b] = packed(ByteRows{bytes + b * kBlock * HARMONIC_SAMPLE_SIZE});
            if (also)
                also((lead + c * per_chunk * kBlock) * HARMONIC_SAMPLE_SIZE, bytes, blocks_in(c) * kBlock * HARMONIC_SAMPLE_SIZE);
        });
    if (given < chunks) {
        blocks_.resize(first_block + given * per_chunk);
        return false;
    }
    const std::size_t rest = count - lead - whole * kBlock;
    return rest == 0 || take_small(count - rest, rest);
}

bool HarmRecordStore::reserved_words_zero() const {
    return std::all_of(open_.begin(), open_.end(), [](const HarmonicSample& r) { return r.reserved == 0; }) &&
           std::all_of(blocks_.begin(), blocks_.end(),
                       [](const auto& block) { return packed_reserved_zero(block->bytes.data(), kBlock); });
}

void HarmRecordStore::clear() {
    std::vector<std::shared_ptr<const Block>>().swap(blocks_);
    open_.clear();
    renew_identity();
}

void HarmRecordStore::reserve(std::size_t count) {
    blocks_.reserve(count / kBlock + 1);
    open_.reserve(kBlock);
}

void HarmRecordStore::resize(std::size_t count) {
    const std::size_t now = size();
    if (count < now) {
        const std::size_t keep_blocks = count / kBlock;
        if (keep_blocks < blocks_.size()) {
            open_.resize(kBlock);
            unpack_block(blocks_[keep_blocks]->bytes.data(), kBlock, open_.data());
            blocks_.resize(keep_blocks);
        }
        open_.resize(count - keep_blocks * kBlock);
    } else {
        const HarmonicSample zero{};
        for (std::size_t i = now; i < count; ++i) push_back(zero);
    }
    renew_identity();
}

void HarmRecordStore::assign(std::size_t count, const HarmonicSample& record) {
    clear();
    for (std::size_t i = 0; i < count; ++i) push_back(record);
    renew_identity();
}

void HarmRecordStore::set(std::size_t i, const HarmonicSample& record) {
    if (i >= size()) throw std::out_of_range("harmonics record past the end");
    const std::size_t b = i / kBlock;
    if (b >= blocks_.size()) {
        open_[i - blocks_.size() * kBlock] = record;
    } else {
        HarmonicSample records[kBlock];
        unpack_block(blocks_[b]->bytes.data(), kBlock, records);
        records[i % kBlock] = record;
        blocks_[b] = packed(SampleRows{records});
    }
    renew_identity();
}

bool HarmRecordStore::holds_same_records(const HarmRecordStore& other) const {
    // Copies share their sealed blocks, so comparing where the blocks are is enough for those.
    return blocks_ == other.blocks_ && open_.size() == other.open_.size() &&
           (open_.empty() || std::memcmp(open_.data(), other.open_.data(), open_.size() * sizeof(HarmonicSample)) == 0);
}

std::size_t HarmRecordStore::memory_bytes() const {
    // Each block is two allocations (the shared block with its count, and its bytes), each with
    // the allocator's own head.
    constexpr std::size_t kAllocationHead = 16;
    constexpr std::size_t kSharedControl = 16;
    std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) + open_.capacity() * sizeof(HarmonicSample);
    for (const auto& block : blocks_)
        bytes += block->bytes.capacity() + sizeof(Block) + kSharedControl + 2 * kAllocationHead;
    return bytes;
}
