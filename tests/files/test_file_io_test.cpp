// Safe saving: what killed saves leave beside a target goes with the next save to it, and
// nothing a live save holds, nor any other file, is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files/test_file_io.h"
#include "file_fixture.h"

namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public FileFixture {
protected:
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder_)) out.insert(entry.path().filename().string());
        return out;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    static std::string contents(const std::string& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary of a save in progress: the one name beside the target that was not there before.
    std::string new_name(const std::set<std::string>& before) const {
        std::string found;
        for (const std::string& name : names())
            if (!before.count(name)) found = name;
        return found;
    }
};

// A killed save leaves its temporary unlocked under the name the writer chose.
TEST_F(SafeSaveTest, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse) {
    struct Leftover {
        const char* name;
        bool removed;
    } const files[] = {
        {"test.dat.~0123abcd", true},
        {"test.dat.~FFFFFFFF", true},
        {"test.dat.~0123abc", false},     // not the writer's name
        {"test.dat.~0123abcg", false},
        {"test.dat.~0123abcd0", false},
        {"other.dat.~0123abcd", false},   // another target's
        {"test.dat", false},              // the target itself is replaced, not swept
    };
    for (const Leftover& f : files) write(f.name, std::string(1 << 16, 'x'));
    SafeFileWriter out(path("test.dat"));
    ASSERT_TRUE(out.is_open());
    out.text("new\n");
    ASSERT_TRUE(out.commit());
    const std::set<std::string> left = names();
    for (const Leftover& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(left.count(f.name), f.removed ? 0u : 1u);
    }
    EXPECT_EQ(contents(path("test.dat")), "new\n");
    EXPECT_EQ(left.size(), 6u) << "no temporary of this save is left";
}

TEST_F(SafeSaveTest, ASaveInProgressKeepsItsFileWhileAnotherSaveToTheSameTargetRuns) {
    const std::set<std::string> before = names();
    SafeFileWriter slow(path("test.dat"));
    ASSERT_TRUE(slow.is_open());
    slow.text("slow\n");
    const std::string slow_temp = new_name(before);
    ASSERT_FALSE(slow_temp.empty());

    SafeFileWriter quick(path("test.dat"));
    quick.text("quick\n");
    ASSERT_TRUE(quick.commit());
    EXPECT_EQ(names().count(slow_temp), 1u);
    EXPECT_EQ(contents(path("test.dat")), "quick\n");

    ASSERT_TRUE(slow.commit());
    EXPECT_EQ(contents(path("test.dat")), "slow\n");
    EXPECT_EQ(names(), (std::set<std::string>{"run", "test.dat"}));
}

TEST_F(SafeSaveTest, AnAbandonedSaveRemovesItsFileAndLeavesTheTargetAlone) {
    write("test.dat", "old\n");
    {
        SafeFileWriter out(path("test.dat"));
        out.text("never kept\n");
    }
    EXPECT_EQ(names(), (std::set<std::string>{"run", "test.dat"}));
    EXPECT_EQ(contents(path("test.dat")), "old\n");
}

// Pieces alike but for their index at both ends, so a piece lost, doubled or moved shows.
class Pieces {
public:
    explicit Pieces(std::size_t size) : piece_(size) {
        std::uint32_t x = 1;
        for (unsigned char& b : piece_) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<unsigned char>(x >> 24);
        }
    }
    const std::vector<unsigned char>& operator()(std::size_t index) {
        for (std::size_t k = 0; k < sizeof index; ++k)
            piece_[k] = piece_[piece_.size() - 1 - k] = static_cast<unsigned char>(index >> (8 * k));
        return piece_;
    }

private:
    std::vector<unsigned char> piece_;
};

// A long file is synced in parts while it is written; what arrives must still be every byte in
// order, and an abandoned long save must wait for its syncing before the file goes.
TEST_F(SafeSaveTest, ALongFileSyncedWhileWrittenArrivesWholeAndAnAbandonedOneGoes) {
    constexpr std::size_t kPiece = 3 << 20;  // not a multiple of any step the writer takes
    constexpr std::size_t kPieces = 50;      // 150 MB: several parts synced before the end
    Pieces pattern_piece(kPiece);
    write("test.dat", "old\n");
    {
        SafeFileWriter abandoned(path("test.dat"));
        for (std::size_t i = 0; i < 25; ++i) abandoned.block(pattern_piece(i).data(), kPiece);
    }
    EXPECT_EQ(names(), (std::set<std::string>{"run", "test.dat"}));
    EXPECT_EQ(contents(path("test.dat")), "old\n");

    SafeFileWriter out(path("test.dat"));
    out.text("head\n");
    for (std::size_t i = 0; i < kPieces; ++i) out.block(pattern_piece(i).data(), kPiece);
    ASSERT_FALSE(out.failed());
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(names(), (std::set<std::string>{"run", "test.dat"}));

    std::ifstream in(path("test.dat"), std::ios::binary);
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head, "head");
    std::vector<unsigned char> read(kPiece);
    for (std::size_t i = 0; i < kPieces; ++i) {
        in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(kPiece));
        ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(kPiece)) << "piece " << i;
        ASSERT_TRUE(read == pattern_piece(i)) << "piece " << i;
    }
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

} // namespace
