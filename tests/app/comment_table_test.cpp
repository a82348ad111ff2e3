// The comment table: lookups, growth, and its text form written and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/comment_table.h"

namespace {

// Returns the exact text that save writes, using an anonymous temporary file that disappears on
// fclose. The rewind is required between writing and reading the same stream.
std::string saved(const CommentTable& t) {
    std::FILE* f = std::tmpfile();
    t.save(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

void load_text(CommentTable& t, const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    t.load(f);
    std::fclose(f);
}

TEST(CommentTableTest, FreshTablesAnswerFalseAndHaveStorage) {
    EXPECT_FALSE(g_test_comments.lookup(0, nullptr));
    // 2147483647 is also the lowest id an empty table starts with, so this lookup sits right on
    // the edge of the range check.
    EXPECT_FALSE(g_harmonics_comments.lookup(2147483647, nullptr));
    EXPECT_TRUE(g_test_comments.has_storage());
    EXPECT_EQ(g_harmonics_comments.capacity(), 100);
    CommentTable t;
    // The header lines are count, highest id, lowest id and capacity. The lowest starts at the
    // largest int so that the first id set can lower it.
    EXPECT_EQ(saved(t), "0\n0\n2147483647\n100\n");
}

TEST(CommentTableTest, SetLookupReplaceAndRange) {
    CommentTable t;
    t.set(10, "ten");
    t.set(5, "five");
    char out[128];
    EXPECT_TRUE(t.lookup(10, out));
    EXPECT_STREQ(out, "ten");
    // 4 and 11 lie just outside the stored range 5 to 10, while 7 lies inside it but has no entry.
    EXPECT_FALSE(t.lookup(4, out));
    EXPECT_FALSE(t.lookup(11, out));
    EXPECT_FALSE(t.lookup(7, nullptr));
    t.set(10, "replaced");
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.min_id(), 5);
    EXPECT_EQ(t.max_id(), 10);
    EXPECT_TRUE(t.lookup(10, out));
    EXPECT_STREQ(out, "replaced");
}

TEST(CommentTableTest, GrowsByAHundredAndCutsLongTexts) {
    CommentTable t;
    // The first 100 entries fill the initial storage; the 101st forces growth to 200, and the
    // earlier texts must survive it.
    for (int i = 1; i <= 101; ++i) t.set(i, std::to_string(i).c_str());
    EXPECT_EQ(t.capacity(), 200);
    char out[128];
    for (int i = 1; i <= 101; ++i) {
        ASSERT_TRUE(t.lookup(i, out));
        EXPECT_EQ(out, std::to_string(i));
    }
    const std::string long_text(200, 'c');
    t.set(500, long_text.c_str());
    CommentTable back;
    load_text(back, saved(t));
    ASSERT_TRUE(back.lookup(500, out));
    // 127 characters plus the terminator fill the 128-byte buffer.
    EXPECT_EQ(std::string(out), long_text.substr(0, 127));
}

TEST(CommentTableTest, SaveLoadRoundTripKeepsOrderIdsAndRawTexts) {
    CommentTable t;
    // The percent sign and the backslash must come through as plain text, not as a format or an
    // escape.
    t.set(30, "100% load \\ note");
    t.set(-2, "negative id");
    // An empty comment is still an entry and is saved as an empty line.
    t.set(7, "");
    const std::string text = saved(t);
    EXPECT_EQ(text, "3\n30\n-2\n100\n30\n100% load \\ note\n-2\nnegative id\n7\n\n");
    CommentTable back;
    back.set(99, "dropped by the load");
    load_text(back, text);
    EXPECT_EQ(saved(back), text);
    EXPECT_FALSE(back.lookup(99, nullptr));
}

TEST(CommentTableTest, LoadUsesTheStoredCapacityAndRejectsBadHeaders) {
    std::string text = "250\n250\n1\n300\n";
    for (int i = 1; i <= 250; ++i) text += std::to_string(i) + "\ncomment " + std::to_string(i) + "\n";
    CommentTable t;
    // Leaves the table with capacity 0, so load has to provide the storage itself.
    t.clear();
    load_text(t, text);
    EXPECT_EQ(t.count(), 250);
    EXPECT_EQ(t.capacity(), 300);

    struct Case {
        const char* text;
        int capacity;
    } bad[] = {
        {"5\n9\n1\n4\n1\nx\n", 4},       // capacity below count: empty, header kept
        {"1\n1\n1\n999999999\n1\nx\n", 0}, // absurd capacity from a damaged file is not allocated
        {"abc\n\n\n\n", 0},
    };
    for (const Case& c : bad) {
        CommentTable b;
        load_text(b, c.text);
        EXPECT_EQ(b.count(), 0) << c.text;
        EXPECT_EQ(b.capacity(), c.capacity) << c.text;
    }
    CommentTable cleared;
    cleared.clear();
    EXPECT_EQ(saved(cleared), "0\n0\n2147483647\n0\n");
    // A cleared table is still usable: the first set takes the capacity from 0 to 100.
    cleared.set(1, "again");
    EXPECT_EQ(cleared.capacity(), 100);
}

} // namespace
