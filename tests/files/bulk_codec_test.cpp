// Records moved in bulk: runs longer than one staging chunk arrive whole and in order, and a
// source that runs dry stops the decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/record_codec.h"

namespace {

using namespace record_codec;

// Large enough that a staging chunk holds only a few of them.
constexpr std::size_t kRecordSize = 1u << 20;
// The first test needs its ten records to spill into a second chunk. If ten fitted in one, a
// single call would carry them all and the check for more than one call would fail.
static_assert(kBulkChunkBytes / kRecordSize < 10);

// Only the first and last four bytes of the record are written, the tail as the complement of the
// head. A record cut short or placed at a wrong stride then fails the comparison in decode.
void encode(const std::uint32_t& value, unsigned char* out) {
    write_u32_le(out, value);
    write_u32_le(out + kRecordSize - 4, ~value);
}

// A mismatch decodes as 0, which no expected item equals, since they run from 1000 to 1009.
void decode(const unsigned char* in, std::uint32_t& value) {
    value = read_u32_le(in) == ~read_u32_le(in + kRecordSize - 4) ? read_u32_le(in) : 0;
}

TEST(BulkCodec, RunsOfSeveralChunksRoundTripInOrder) {
    std::vector<std::uint32_t> items(10);
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::uint32_t>(1000 + i);
    std::vector<unsigned char> bytes;
    int calls = 0;
    ASSERT_TRUE(encode_in_bulk(items.data(), items.size(), kRecordSize, encode,
                               [&](const unsigned char* data, std::size_t size) {
                                   bytes.insert(bytes.end(), data, data + size);
                                   ++calls;
                                   return true;
                               }));
    EXPECT_EQ(bytes.size(), items.size() * kRecordSize);
    EXPECT_GT(calls, 1);
    EXPECT_LT(calls, 10) << "one call per chunk, not per record";

    std::size_t at = 0;
    const auto source = [&](unsigned char* out, std::size_t size) {
        // The position moves only after this check passes, so it never exceeds the size and the
        // unsigned subtraction cannot wrap.
        if (bytes.size() - at < size) return false;
        std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size), out);
        at += size;
        return true;
    };
    std::vector<std::uint32_t> into(items.size());
    ASSERT_TRUE(decode_in_bulk(into.data(), into.size(), kRecordSize, decode, source));
    EXPECT_EQ(into, items);

    // The source captures the position by reference, so resetting it replays the same bytes for
    // the appending variant.
    at = 0;
    std::vector<std::uint32_t> appended{7};
    ASSERT_TRUE(decode_appended_in_bulk(appended, items.size(), kRecordSize, decode, source));
    ASSERT_EQ(appended.size(), items.size() + 1);
    EXPECT_EQ(appended.front(), 7u);
    EXPECT_EQ(std::vector<std::uint32_t>(appended.begin() + 1, appended.end()), items);
}

TEST(BulkCodec, ASourceThatRunsDryStopsTheDecodingAndARefusedChunkTheEncoding) {
    std::size_t left = 5 * kRecordSize;  // half of what is asked for
    std::vector<std::uint32_t> appended;
    EXPECT_FALSE(decode_appended_in_bulk(appended, 10, kRecordSize, decode, [&](unsigned char*, std::size_t size) {
        // The buffer is left unfilled because only the resulting count matters here. Checking
        // before subtracting keeps the unsigned remainder from wrapping.
        if (size > left) return false;
        left -= size;
        return true;
    }));
    EXPECT_LT(appended.size(), 10u);

    const std::vector<std::uint32_t> items(10, 1);
    int calls = 0;
    EXPECT_FALSE(encode_in_bulk(items.data(), items.size(), kRecordSize, encode, [&](const unsigned char*, std::size_t) {
        ++calls;
        return false;
    }));
    // Ten records need several chunks, so a count of one shows that the first refusal ends the
    // run.
    EXPECT_EQ(calls, 1);
}

} // namespace
