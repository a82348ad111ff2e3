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
#include <thread>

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

// The field's values as integers: mantissas at one decimal scale for a value field. False
// when no scale fits every value of the block.
bool field_integers(const HarmonicSample* r, std::size_t n, int field, std::int64_t* x, int& scale) {
    scale = 0;
    if (field < kIntegerFields) {
        for (std::size_t i = 0; i < n; ++i)
            x[i] = field == 0 ? static_cast<std::int64_t>(r[i].time_ms)
                   : field == 1 ? r[i].test_number
                                : r[i].reserved;
        return true;
    }
    const int v = field - kIntegerFields;
    scale = smallest_scale(r[0].values[v], 0);
    if (scale < 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (mantissa_at(r[i].values[v], scale, x[i])) continue;
        scale = smallest_scale(r[i].values[v], scale + 1);
        if (scale < 0) return false;
        i = static_cast<std::size_t>(-1);  // every value again at the larger scale
    }
    return true;
}

// The most a block can take: every field's head, and ten bytes a value.
constexpr std::size_t kMostBlockBytes = kFields * (1 + kBlock * 10);

// Packs n records (at most a block) into out, which has room for kMostBlockBytes; gives the end.
unsigned char* pack_block(const HarmonicSample* r, std::size_t n, unsigned char* out) {
    std::int64_t x[kBlock];
    for (int field = 0; field < kFields; ++field) {
        int scale = 0;
        if (!field_integers(r, n, field, x, scale)) {
            *out++ = static_cast<unsigned char>(kRaw);
            for (std::size_t i = 0; i < n; ++i) {
                const auto bits = std::bit_cast<std::uint64_t>(r[i].values[field - kIntegerFields]);
                for (int k = 0; k < 8; ++k) *out++ = static_cast<unsigned char>(bits >> (8 * k));
            }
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

void unpack_block(const unsigned char* p, std::size_t n, HarmonicSample* r) {
    std::int64_t x[kBlock];
    for (int field = 0; field < kFields; ++field) {
        const unsigned head = *p++;
        const unsigned scale = head & kScaleMask;
        if (scale == kRaw) {
            for (std::size_t i = 0; i < n; ++i, p += 8) {
                std::uint64_t bits = 0;
                for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(p[k]) << (8 * k);
                r[i].values[field - kIntegerFields] = std::bit_cast<double>(bits);
            }
            continue;
        }
        const std::size_t stride = head & kFromThreeBack ? 3 : 1;
        for (std::size_t i = 0; i < n; ++i) x[i] = sum(i >= stride ? x[i - stride] : 0, unzigzag(get_varint(p)));
        if (field == 0) {
            for (std::size_t i = 0; i < n; ++i) r[i].time_ms = static_cast<std::uint64_t>(x[i]);
        } else if (field == 1) {
            for (std::size_t i = 0; i < n; ++i) r[i].test_number = static_cast<std::int32_t>(x[i]);
        } else if (field == 2) {
            for (std::size_t i = 0; i < n; ++i) r[i].reserved = static_cast<std::int32_t>(x[i]);
        } else {
            const double divisor = kPow10[scale];
            const int v = field - kIntegerFields;
            for (std::size_t i = 0; i < n; ++i) r[i].values[v] = static_cast<double>(x[i]) / divisor;
        }
    }
}

// Unpacks of n records only those at from, from + stride, ... into r; the others keep what they held.
void unpack_selected(const unsigned char* p, std::size_t n, HarmonicSample* r, std::size_t from, std::size_t stride) {
    std::int64_t x[kBlock];
    for (int field = 0; field < kFields; ++field) {
        const unsigned head = *p++;
        const unsigned scale = head & kScaleMask;
        if (scale == kRaw) {
            for (std::size_t i = from; i < n; i += stride) {
                const unsigned char* at = p + 8 * i;
                std::uint64_t bits = 0;
                for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(at[k]) << (8 * k);
                r[i].values[field - kIntegerFields] = std::bit_cast<double>(bits);
            }
            p += 8 * n;
            continue;
        }
        const std::size_t chain = head & kFromThreeBack ? 3 : 1;
        for (std::size_t i = 0; i < n; ++i) x[i] = sum(i >= chain ? x[i - chain] : 0, unzigzag(get_varint(p)));
        if (field == 0) {
            for (std::size_t i = from; i < n; i += stride) r[i].time_ms = static_cast<std::uint64_t>(x[i]);
        } else if (field == 1) {
            for (std::size_t i = from; i < n; i += stride) r[i].test_number = static_cast<std::int32_t>(x[i]);
        } else if (field == 2) {
            for (std::size_t i = from; i < n; i += stride) r[i].reserved = static_cast<std::int32_t>(x[i]);
        } else {
            const double divisor = kPow10[scale];
            const int v = field - kIntegerFields;
            for (std::size_t i = from; i < n; i += stride) r[i].values[v] = static_cast<double>(x[i]) / divisor;
        }
    }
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

std::shared_ptr<const HarmRecordStore::Block> packed(const HarmonicSample* records) {
    thread_local std::vector<unsigned char> scratch(kMostBlockBytes);
    unsigned char* end = pack_block(records, kBlock, scratch.data());
    auto block = std::make_shared<HarmRecordStore::Block>();
    block->bytes.assign(scratch.data(), end);
    return block;
}

} // namespace

HarmRecordStore::HarmRecordStore() { renew_identity(); }

HarmRecordStore::HarmRecordStore(const HarmRecordStore& other) : blocks_(other.blocks_) {
    open_.reserve(kBlock);
    open_ = other.open_;
    renew_identity();
}

HarmRecordStore::HarmRecordStore(HarmRecordStore&& other) noexcept
    : blocks_(std::move(other.blocks_)), open_(std::move(other.open_)), identity_(other.identity_) {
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
        identity_ = other.identity_;
        other.blocks_.clear();
        other.open_.clear();
        other.renew_identity();
    }
    return *this;
}

HarmRecordStore::~HarmRecordStore() = default;

void HarmRecordStore::renew_identity() { identity_ = g_next_identity.fetch_add(1, std::memory_order_relaxed); }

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
    blocks_.push_back(packed(open_.data()));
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
            blocks[first_block + b] = packed(records);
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

void HarmRecordStore::for_each_strided(std::size_t first, std::size_t stride, std::size_t count,
                                       const std::function<void(std::size_t, const HarmonicSample&)>& visit) const {
    if (stride == 0) return;
    const std::size_t total = size();
    const std::size_t sealed = blocks_.size() * kBlock;
    HarmonicSample records[kBlock];
    std::size_t unpacked = static_cast<std::size_t>(-1);
    for (std::size_t k = 0, i = first; k < count && i < total; ++k, i += stride) {
        if (i >= sealed) {
            visit(k, open_[i - sealed]);
            continue;
        }
        const std::size_t b = i / kBlock;
        if (b != unpacked) {
            unpack_selected(blocks_[b]->bytes.data(), kBlock, records, i - b * kBlock, stride);
            unpacked = b;
        }
        visit(k, records[i - b * kBlock]);
    }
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

bool HarmRecordStore::write_bytes(std::size_t count,
                                  const std::function<bool(const unsigned char*, std::size_t)>& sink) const {
    std::vector<unsigned char> chunks[2];
    std::size_t n = std::min(count, kChunkRecords);
    chunks[0].resize(n * HARMONIC_SAMPLE_SIZE);
    copy_bytes(0, n, chunks[0].data());
    for (std::size_t done = 0, k = 0; done < count; done += n, n = std::min(count - done, kChunkRecords), k ^= 1) {
        const std::size_t next = done + n, next_n = std::min(count - next, kChunkRecords);
        std::thread unpacking;
        if (next_n) {
            chunks[k ^ 1].resize(next_n * HARMONIC_SAMPLE_SIZE);
            unpacking = std::thread([&, k] { copy_bytes(next, next_n, chunks[k ^ 1].data()); });
        }
        const bool taken = sink(chunks[k].data(), n * HARMONIC_SAMPLE_SIZE);
        if (unpacking.joinable()) unpacking.join();
        if (!taken) return false;
    }
    return true;
}

bool HarmRecordStore::read_bytes(std::size_t count, const std::function<bool(unsigned char*, std::size_t)>& source) {
    std::vector<unsigned char> chunks[2];
    std::thread packing;
    bool complete = true;
    for (std::size_t done = 0, k = 0; done < count; k ^= 1) {
        const std::size_t n = std::min(count - done, kChunkRecords);
        chunks[k].resize(n * HARMONIC_SAMPLE_SIZE);
        if (!source(chunks[k].data(), n * HARMONIC_SAMPLE_SIZE)) {
            complete = false;
            break;
        }
        if (packing.joinable()) packing.join();
        packing = std::thread([this, &chunks, k, n] { append_bytes(chunks[k].data(), n); });
        done += n;
    }
    if (packing.joinable()) packing.join();
    return complete;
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
        blocks_[b] = packed(records);
    }
    renew_identity();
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
