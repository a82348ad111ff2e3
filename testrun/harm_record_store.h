// The measurement records of one harmonics test, held compactly. A day-long three-phase test is
// over a million records of 392 bytes; held as they are that is about 20 MB an hour. The
// analyser sends its values as decimal text with five significant digits, so each value is an
// integer mantissa over a power of ten, and neighbouring windows differ little: records are
// packed in blocks of 64, each field as the varint differences of its mantissas. Packing is
// lossless: a value that is not such a decimal (NaN, -0.0, a denormal, any other double) is
// kept as its 8 bytes, and every record reads back bit for bit as it was put in.
//
// Reads return records by value. Sealed blocks never change; the newest records wait unpacked
// in an open block until it is full. Readers on several threads may read at once (each thread
// keeps its own last unpacked block); appending is for one thread, with no reader meanwhile,
// as with any list.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "testrun/harmonic_sample.h"

class HarmRecordStore {
public:
    static constexpr std::size_t kBlockRecords = 64;
    // Bulk reads and writes go through chunks of this many records (about 12 MB).
    static constexpr std::size_t kChunkRecords = 512 * kBlockRecords;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = HarmonicSample;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = HarmonicSample;

        const_iterator() = default;
        const_iterator(const HarmRecordStore* store, std::size_t index) : store_(store), index_(index) {}
        HarmonicSample operator*() const { return (*store_)[index_]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++index_; return was; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
        const_iterator operator+(difference_type n) const { return const_iterator(store_, index_ + static_cast<std::size_t>(n)); }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

    private:
        const HarmRecordStore* store_ = nullptr;
        std::size_t index_ = 0;
    };

    // Makes nothing and draws no identity, so the program's own tests cost nothing to make.
    constexpr HarmRecordStore() noexcept = default;
    HarmRecordStore(const HarmRecordStore& other);
    HarmRecordStore(HarmRecordStore&& other) noexcept;
    HarmRecordStore& operator=(const HarmRecordStore& other);
    HarmRecordStore& operator=(HarmRecordStore&& other) noexcept;
    ~HarmRecordStore();

    std::size_t size() const { return blocks_.size() * kBlockRecords + open_.size(); }
    bool empty() const { return size() == 0; }
    HarmonicSample operator[](std::size_t i) const;
    HarmonicSample at(std::size_t i) const;  // throws std::out_of_range past the end
    HarmonicSample front() const { return (*this)[0]; }
    HarmonicSample back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void push_back(const HarmonicSample& record);
    void append(const HarmonicSample* records, std::size_t count);
    // count records of HARMONIC_SAMPLE_SIZE bytes each, in the stored layout.
    void append_bytes(const unsigned char* bytes, std::size_t count);
    // Records [first, first + count) in the stored layout into out (count * HARMONIC_SAMPLE_SIZE bytes).
    void copy_bytes(std::size_t first, std::size_t count, unsigned char* out) const;
    // Records [first, first + count) into out.
    void copy(std::size_t first, std::size_t count, HarmonicSample* out) const;

    // visit(k, record) for the records first + k * stride, k from 0 while k < count and the list
    // lasts, in order, on this thread. Each block is unpacked once, and of it only the records
    // visited: a walk over one phase of a three-phase test makes a third of the values.
    void for_each_strided(std::size_t first, std::size_t stride, std::size_t count,
                          const std::function<void(std::size_t, const HarmonicSample&)>& visit) const;

    // The same for one value (HarmValue) of those records alone: visit(k, value). Only that field
    // of each block is unpacked, so a walk over one value of a day-long test stays quick.
    void for_each_value_strided(std::size_t first, std::size_t stride, std::size_t count, int value,
                                const std::function<void(std::size_t, double)>& visit) const;

    // The first count records in the stored layout, handed to sink(data, size) in order a chunk
    // at a time (the next ones are unpacked meanwhile); stops at the first chunk it refuses.
    bool write_bytes(std::size_t count, const std::function<bool(const unsigned char*, std::size_t)>& sink) const;
    // Appends count records in the stored layout taken from source(out, size) a chunk at a time
    // (earlier chunks are packed meanwhile); false when the source runs dry, keeping the records
    // taken before. also(at, data, size), when given, sees every piece taken, at its byte offset
    // in the transfer: on any thread, in any order, several at once.
    bool read_bytes(std::size_t count, const std::function<bool(unsigned char*, std::size_t)>& source,
                    const std::function<void(std::size_t, const unsigned char*, std::size_t)>& also = {});

    void clear();
    void reserve(std::size_t count);
    void resize(std::size_t count);  // new records are all zero
    void assign(std::size_t count, const HarmonicSample& record);
    void set(std::size_t i, const HarmonicSample& record);

    // Whether every record's reserved word is zero, so the stored layout (which keeps none) gives
    // the records back as they are.
    bool reserved_words_zero() const;

    // Changes whenever the list is replaced or a stored record changed; appending keeps it.
    std::uint64_t identity() const;
    // True when other holds these very records: a copy of this list, or this list, unchanged since.
    bool holds_same_records(const HarmRecordStore& other) const;
    // Bytes the list holds on the heap, its own bookkeeping included.
    std::size_t memory_bytes() const;

    struct Block;

private:
    void seal_open();
    void renew_identity();

    std::vector<std::shared_ptr<const Block>> blocks_;  // full blocks, shared between copies
    std::vector<HarmonicSample> open_;                  // the newest records, fewer than a block
    mutable std::atomic<std::uint64_t> identity_{0};  // 0 until first asked for
};
