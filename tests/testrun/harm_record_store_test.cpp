#include "testrun/harm_record_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

bool same_bits(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A value as the analyser sends it: five significant digits in exponent form, read back as a double.
double analyser_value(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.4E", v);
    return std::strtod(text, nullptr);
}

double any_bits(std::mt19937_64& random) { return std::bit_cast<double>(random()); }

// The doubles no decimal scale can stand for, and the edges of the ones it can.
const double kAwkward[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::bit_cast<double>(0x7ff0000000000001ull),  // a signalling NaN with a payload
    std::bit_cast<double>(0xfff8dead00000000ull),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    -0.0,
    0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min() * 12345,
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1e300,
    9007199254740993.0,
    -9007199254740992.0,
    0.1,
    1e-22,
    1.2345e-23,
    4.9999999999999996e-05,
};

using Generator = double (*)(std::mt19937_64&, int field, std::size_t record);

struct Case {
    const char* what;
    Generator value;
};

const Case kCases[] = {
    {"analyser readings with noise",
     [](std::mt19937_64& r, int field, std::size_t) {
         std::normal_distribution<double> noise(1.0, 0.01);
         return analyser_value((field + 1) * 0.37 * std::pow(10.0, (field % 9) - 5) * noise(r));
     }},
    {"any bit pattern", [](std::mt19937_64& r, int, std::size_t) { return any_bits(r); }},
    {"awkward values among readings",
     [](std::mt19937_64& r, int field, std::size_t record) {
         if (r() % 7 == 0) return kAwkward[r() % std::size(kAwkward)];
         return analyser_value(field * 1.5 + static_cast<double>(record % 13) * 0.01);
     }},
    {"signed zeros, denormals and near-decimals among readings",
     [](std::mt19937_64& r, int field, std::size_t record) {
         const double finite[] = {-0.0, std::numeric_limits<double>::denorm_min(), -1e-310, 1e-22, 1.2345e-23,
                                  4.9999999999999996e-05, 9007199254740993.0, 0.30000000000000004};
         // One kind a field, so the fields that can be packed are packed around it.
         if (r() % 5 == 0) return finite[static_cast<std::size_t>(field) % std::size(finite)];
         return analyser_value(field * 1.5 + static_cast<double>(record % 13) * 0.01);
     }},
    {"one awkward field", [](std::mt19937_64&, int field, std::size_t record) {
         return field == 5 ? kAwkward[record % std::size(kAwkward)] : 230.0;
     }},
    {"huge and tiny decimals",
     [](std::mt19937_64& r, int, std::size_t) {
         std::uniform_int_distribution<int> exponent(-30, 30);
         return analyser_value(1.2345 * std::pow(10.0, exponent(r)));
     }},
};

std::vector<HarmonicSample> records_of(const Case& c, std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<HarmonicSample> list(count);
    for (std::size_t i = 0; i < count; ++i) {
        HarmonicSample& s = list[i];
        s.time_ms = i % 5 == 4 ? random() : 86'400'000ull + 200ull * (i / 3);
        s.test_number = static_cast<std::int32_t>(i % 11 == 3 ? random() : 1 + i / 500);
        s.reserved = static_cast<std::int32_t>(i % 17 == 0 ? random() : 0);
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) s.values[v] = c.value(random, v, i);
    }
    return list;
}

void expect_holds(const HarmRecordStore& store, const std::vector<HarmonicSample>& expected) {
    ASSERT_EQ(store.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(same_bits(store[i], expected[i])) << "record " << i;
}

// Every double, and every head field, reads back bit for bit, whichever way the records came in.
TEST(HarmRecordStore, RecordsReadBackBitForBit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const std::vector<HarmonicSample> expected = records_of(c, 1000 + 37 * seed, seed);

            HarmRecordStore one_by_one;
            for (const HarmonicSample& s : expected) one_by_one.push_back(s);
            expect_holds(one_by_one, expected);

            HarmRecordStore in_bulk;
            in_bulk.push_back(expected[0]);  // the open block is filled before whole blocks are packed
            in_bulk.append(expected.data() + 1, expected.size() - 1);
            expect_holds(in_bulk, expected);

            // The stored layout, both ways.
            std::vector<unsigned char> bytes(expected.size() * HARMONIC_SAMPLE_SIZE);
            for (std::size_t i = 0; i < expected.size(); ++i)
                harmonic_sample_to_bytes(expected[i], bytes.data() + i * HARMONIC_SAMPLE_SIZE);
            HarmRecordStore from_bytes;
            from_bytes.append_bytes(bytes.data(), expected.size());
            std::vector<unsigned char> back(bytes.size());
            in_bulk.copy_bytes(0, expected.size(), back.data());
            EXPECT_EQ(back, bytes);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                HarmonicSample stored = from_bytes[i];
                HarmonicSample wanted = expected[i];
                wanted.reserved = stored.reserved = 0;  // the stored layout leaves it zero
                ASSERT_TRUE(same_bits(stored, wanted)) << "record " << i;
            }

            std::vector<HarmonicSample> middle(300);
            one_by_one.copy(50, middle.size(), middle.data());
            for (std::size_t i = 0; i < middle.size(); ++i) ASSERT_TRUE(same_bits(middle[i], expected[50 + i]));

            std::size_t i = 0;
            for (const HarmonicSample& s : in_bulk) ASSERT_TRUE(same_bits(s, expected[i++]));
            EXPECT_EQ(i, expected.size());
        }
    }
}

// Whether every reserved word is zero is told from the packed blocks, whatever the fields before
// them hold; one word that is not, in a sealed block or the open one, is seen.
TEST(HarmRecordStore, ToldWhetherEveryReservedWordIsZero) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<HarmonicSample> records = records_of(c, 1000, 7);  // 15 blocks and 40 open
        for (HarmonicSample& s : records) s.reserved = 0;
        HarmRecordStore zero;
        zero.append(records.data(), records.size());
        EXPECT_TRUE(zero.reserved_words_zero());
        for (const auto& [at, word] : {std::pair<std::size_t, std::int32_t>{0, 1}, {63, -1}, {64, 64},
                                       {500, INT32_MIN}, {959, 1}, {960, 1}, {999, -2}}) {
            std::vector<HarmonicSample> changed = records;
            changed[at].reserved = word;
            HarmRecordStore store;
            store.append(changed.data(), changed.size());
            EXPECT_FALSE(store.reserved_words_zero()) << "record " << at;
        }
    }
}

// A walk over every third record (one phase of three) gives the very records, in order, with
// their indices, wherever it starts and however far it is asked to go; the open block included.
TEST(HarmRecordStore, StridedWalksGiveTheRecordsBitForBit) {
    struct Walk {
        std::size_t first, stride, count;
    } walks[] = {
        {0, 1, 10'000}, {0, 3, 10'000}, {1, 3, 10'000}, {2, 3, 10'000}, {2, 3, 100}, {65, 3, 7}, {0, 64, 10'000},
        {5, 7, 10'000}, {1000, 3, 50}, {2000, 3, 10}, {0, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<HarmonicSample> expected = records_of(c, 1037, 5);  // 16 blocks and 13 open
        HarmRecordStore store;
        store.append(expected.data(), expected.size());
        for (const Walk& w : walks) {
            SCOPED_TRACE(::testing::Message() << "first " << w.first << " stride " << w.stride << " count " << w.count);
            std::size_t visited = 0;
            store.for_each_strided(w.first, w.stride, w.count, [&](std::size_t k, const HarmonicSample& r) {
                ASSERT_EQ(k, visited);
                ASSERT_TRUE(same_bits(r, expected[w.first + k * w.stride])) << "record " << w.first + k * w.stride;
                ++visited;
            });
            const std::size_t available = w.first < expected.size() ? (expected.size() - w.first + w.stride - 1) / w.stride : 0;
            EXPECT_EQ(visited, std::min(w.count, available));
            // One value alone, the fields before it passed over: the first, a middle one, the last.
            for (const int v : {0, static_cast<int>(HV_VOLTAGE_RMS), 20, HARM_VALUE_COUNT - 1}) {
                std::size_t values = 0;
                store.for_each_value_strided(w.first, w.stride, w.count, v, [&](std::size_t k, double x) {
                    ASSERT_EQ(k, values);
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(expected[w.first + k * w.stride].values[v]))
                        << "value " << v << " of record " << w.first + k * w.stride;
                    ++values;
                });
                EXPECT_EQ(values, visited) << "value " << v;
            }
        }
    }
}

// A list draws its identity when first asked; until then making one touches nothing.
TEST(HarmRecordStore, IdentitiesAreDrawnOnceAndFollowAMove) {
    HarmRecordStore first;
    HarmRecordStore second;
    const std::uint64_t id = first.identity();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(first.identity(), id) << "asked again";
    EXPECT_NE(second.identity(), id) << "two empty lists are not the same list";

    HarmRecordStore never_asked;
    HarmRecordStore moved_unasked = std::move(never_asked);
    EXPECT_NE(moved_unasked.identity(), 0u);
    EXPECT_NE(never_asked.identity(), moved_unasked.identity());

    HarmRecordStore moved = std::move(first);
    EXPECT_EQ(moved.identity(), id) << "a moved list is the list it was";
    EXPECT_NE(first.identity(), id);
    HarmRecordStore copy = moved;
    EXPECT_NE(copy.identity(), id);

    // Threads asking a new list at once all get the one identity it keeps.
    HarmRecordStore shared;
    std::vector<std::uint64_t> seen(8);
    std::vector<std::thread> askers;
    for (std::uint64_t& s : seen) askers.emplace_back([&shared, &s] { s = shared.identity(); });
    for (std::thread& t : askers) t.join();
    for (const std::uint64_t s : seen) EXPECT_EQ(s, shared.identity());
}

TEST(HarmRecordStore, EditsKeepEveryOtherRecord) {
    std::vector<HarmonicSample> expected = records_of(kCases[2], 200, 9);
    HarmRecordStore store;
    store.append(expected.data(), expected.size());
    const std::uint64_t before = store.identity();

    store.push_back(expected[0]);
    expected.push_back(expected[0]);
    EXPECT_EQ(store.identity(), before) << "appending keeps the list what it was";

    for (const std::size_t at : {std::size_t{0}, std::size_t{70}, std::size_t{200}}) {  // sealed and open blocks
        expected[at].values[3] = -0.0;
        expected[at].time_ms = 7;
        store.set(at, expected[at]);
    }
    expect_holds(store, expected);
    EXPECT_NE(store.identity(), before);

    const HarmRecordStore copy = store;
    for (const std::size_t size : {std::size_t{150}, std::size_t{128}, std::size_t{5}, std::size_t{130}}) {
        SCOPED_TRACE(size);
        HarmRecordStore cut = copy;
        std::vector<HarmonicSample> wanted = expected;
        cut.resize(size);
        wanted.resize(size);
        expect_holds(cut, wanted);
        cut.push_back(expected[1]);
        wanted.push_back(expected[1]);
        expect_holds(cut, wanted);
    }
    expect_holds(copy, expected);

    HarmRecordStore moved = std::move(store);
    expect_holds(moved, expected);
    EXPECT_TRUE(store.empty());
    EXPECT_THROW(moved.at(moved.size()), std::out_of_range);

    moved.assign(3, expected[4]);
    expect_holds(moved, {expected[4], expected[4], expected[4]});
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

std::vector<unsigned char> stored_layout(const std::vector<HarmonicSample>& records) {
    std::vector<unsigned char> bytes(records.size() * HARMONIC_SAMPLE_SIZE);
    for (std::size_t i = 0; i < records.size(); ++i)
        harmonic_sample_to_bytes(records[i], bytes.data() + i * HARMONIC_SAMPLE_SIZE);
    return bytes;
}

// Bulk transfers in the stored layout: many chunks on several threads, starts and ends off any
// block, and a sink or a source that gives up part way.
TEST(HarmRecordStore, BulkTransfersKeepTheStoredLayoutAndStopWhereTheOtherSideDoes) {
    constexpr std::size_t kCount = 25'037;  // a good many transfer chunks and an open block
    for (const Case& c : {kCases[0], kCases[2]}) {
        SCOPED_TRACE(c.what);
        const std::vector<HarmonicSample> expected = records_of(c, kCount, 11);
        const std::vector<unsigned char> bytes = stored_layout(expected);
        HarmRecordStore store;
        store.append(expected.data(), expected.size());

        for (const std::size_t count : {kCount, std::size_t{8'192}, std::size_t{8'193}, std::size_t{100}, std::size_t{0}}) {
            SCOPED_TRACE(count);
            std::vector<unsigned char> out;
            EXPECT_TRUE(store.write_bytes(count, [&](const unsigned char* data, std::size_t size) {
                out.insert(out.end(), data, data + size);
                return true;
            }));
            ASSERT_EQ(out.size(), count * HARMONIC_SAMPLE_SIZE);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
        }

        for (const std::size_t already : {std::size_t{0}, std::size_t{5}}) {
            SCOPED_TRACE(already);
            HarmRecordStore read;
            read.append_bytes(bytes.data(), already);
            std::size_t at = already * HARMONIC_SAMPLE_SIZE;
            // Whatever sees the pieces as they are taken puts the transfer together again.
            std::mutex seen_lock;
            std::vector<unsigned char> seen(bytes.size() - at);
            std::size_t seen_bytes = 0;
            EXPECT_TRUE(read.read_bytes(
                kCount - already,
                [&](unsigned char* to, std::size_t size) {
                    std::memcpy(to, bytes.data() + at, size);
                    at += size;
                    return true;
                },
                [&](std::size_t offset, const unsigned char* data, std::size_t size) {
                    std::lock_guard<std::mutex> hold(seen_lock);
                    ASSERT_LE(offset + size, seen.size());
                    std::memcpy(seen.data() + offset, data, size);
                    seen_bytes += size;
                }));
            EXPECT_EQ(at, bytes.size());
            EXPECT_EQ(seen_bytes, seen.size());
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), bytes.begin() + static_cast<long>(already * HARMONIC_SAMPLE_SIZE)));
            ASSERT_EQ(read.size(), kCount);
            std::vector<unsigned char> back(bytes.size());
            read.copy_bytes(0, kCount, back.data());
            EXPECT_TRUE(back == bytes);
        }

        // A sink that refuses its third piece is never called again, and had the file's start.
        std::vector<unsigned char> taken;
        int calls = 0;
        EXPECT_FALSE(store.write_bytes(kCount, [&](const unsigned char* data, std::size_t size) {
            if (++calls == 3) return false;
            taken.insert(taken.end(), data, data + size);
            return true;
        }));
        EXPECT_EQ(calls, 3);
        ASSERT_GT(taken.size(), 0u);
        EXPECT_TRUE(std::equal(taken.begin(), taken.end(), bytes.begin()));

        // A source that runs dry keeps the records it gave, and no others.
        HarmRecordStore cut;
        std::size_t given = 0;
        calls = 0;
        EXPECT_FALSE(cut.read_bytes(kCount, [&](unsigned char* to, std::size_t size) {
            if (++calls == 4) return false;
            std::memcpy(to, bytes.data() + given, size);
            given += size;
            return true;
        }));
        EXPECT_GT(cut.size(), 0u);
        EXPECT_LE(cut.size() * HARMONIC_SAMPLE_SIZE, given);
        std::vector<unsigned char> kept(cut.size() * HARMONIC_SAMPLE_SIZE);
        cut.copy_bytes(0, cut.size(), kept.data());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin()));
    }
}

// Readers on other threads each unpack on their own: none sees another's block.
TEST(HarmRecordStore, ThreadsReadAtOnce) {
    const std::vector<HarmonicSample> expected = records_of(kCases[0], 5000, 4);
    HarmRecordStore store;
    store.append(expected.data(), expected.size());
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = static_cast<std::size_t>(t); i < expected.size(); i += 1 + (i % 97))
                    if (!same_bits(store[i], expected[i])) ++wrong[static_cast<std::size_t>(t)];
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The analyser's readings take a fraction of their stored size; bit patterns no decimal fits
// still take no more than their 8 bytes and a little.
TEST(HarmRecordStore, AnalyserReadingsPackSmall) {
    const std::size_t count = 64 * 100;
    const HarmRecordStore readings = [&] {
        HarmRecordStore s;
        const std::vector<HarmonicSample> list = records_of(kCases[0], count, 5);
        s.append(list.data(), list.size());
        return s;
    }();
    const HarmRecordStore noise = [&] {
        HarmRecordStore s;
        const std::vector<HarmonicSample> list = records_of(kCases[1], count, 5);
        s.append(list.data(), list.size());
        return s;
    }();
    EXPECT_LT(readings.memory_bytes(), count * HARMONIC_SAMPLE_SIZE / 2);
    EXPECT_LT(noise.memory_bytes(), count * (HARMONIC_SAMPLE_SIZE + 32));
}

} // namespace
