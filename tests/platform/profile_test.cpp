// Private-profile functions: reading rules, cut buffers and return values, and safe rewrites.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "platform/winapi.h"
#include "tests/support/processes_at_once.h"

namespace {

namespace fs = std::filesystem;

// Runs the private-profile reads and writes against a real file in a directory of the test's own.
// A test usually lays down exact bytes with write_file, calls the functions directly or through
// get, and compares either the returned buffer and count or the raw bytes from read_file. Both
// file helpers work in binary, so line ends are compared as they stand. SetUp makes the directory
// but not the file, which lets tests start from a missing one.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() /
               ("profile_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a directory under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "test.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_file(const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next call reads it.
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string read_file() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads one value as text up to its first NUL, which makes it unfit for lists. The buffer
    // starts full of 0x7F, so a call that writes nothing shows up as odd characters rather than as
    // an empty value.
    std::string get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256,
                    DWORD* result = nullptr) {
        std::string buf(size ? size : 1, '\x7f');
        const DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, path_.c_str());
        if (result) *result = n;
        return std::string(buf.c_str());
    }
    // Keeps the NULs between list entries by going by the count; n + 1 also takes in the closing
    // NUL, which the functions leave out of their count.
    static std::string list(const char* buf, DWORD n) { return std::string(buf, n); }

    fs::path dir_;
    std::string path_;
};

// One file with the awkward cases together: text before any section, a second [Connect], one CRLF
// among plain line ends, and a last line without a line end.
const char* const k_sample =
    "; a comment\n"
    "garbage before any section\n"
    "[Connect]\n"
    "  Interface =  2  \n"
    "Comport=COM1234567\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "not a key line\n"
    "[ Export Settings ]\r\n"
    "NumFormatType=-1\n"
    "Decimal=12x\n"
    "Word=abc\n"
    "[Connect]\n"
    "Interface=9\n"
    "[Last]\n"
    "NoNewline=end";

TEST_F(ProfileTest, StringReadsFollowTheProfileRules) {
    write_file(k_sample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"connect", "INTERFACE", "d", "2"},          // names without case, blanks dropped, first section wins
        {"Connect", "Quoted", "d", "  spaced  "},    // matching quotes go, inner blanks stay
        {"Connect", "Single", "d", "x"},
        {"Connect", "Half", "d", "\"open"},          // unmatched quote stays
        {"Connect", "Empty", "d", ""},               // present but empty: not the default
        {"Connect", "not a key line", "d", ""},      // a line without "=" is a key without a value
        {"Connect", "Missing", "def  ", "def"},      // default loses trailing blanks
        {"Connect", "Missing", nullptr, ""},
        {"Nowhere", "Interface", "d", "d"},
        {"Export Settings", "NumFormatType", "d", "-1"}, // blanks inside brackets dropped, CRLF read
        {"Last", "NoNewline", "d", "end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, StringReadCutsToTheBufferAndCountsWhatItCopied) {
    write_file(k_sample);
    // The value has ten characters and the count leaves out the NUL. Size 7 keeps six of them,
    // size 11 fits exactly, and size 1 has room for the NUL alone.
    struct Case {
        DWORD size;
        const char* expected;
        DWORD result;
    } cases[] = {{7, "COM123", 6}, {11, "COM1234567", 10}, {12, "COM1234567", 10}, {1, "", 0}};
    for (const Case& c : cases) {
        DWORD n = 99;
        EXPECT_EQ(get("Connect", "Comport", "", c.size, &n), c.expected) << c.size;
        EXPECT_EQ(n, c.result) << c.size;
    }
    DWORD n = 99;
    // The default is cut by the same rule: size 4 leaves three characters.
    EXPECT_EQ(get("Connect", "Missing", "abcdef", 4, &n), "abc");
    EXPECT_EQ(n, 3u);
}

// A file an older version wrote keeps its texts in the Western Windows encoding: names and values
// read as the letters they were typed as, a name is found as it is shown, a value that grew is
// cut between letters, and the next save stores the whole file as UTF-8.
TEST_F(ProfileTest, AnOlderFilesWindowsLettersReadAsTypedAndAreSavedAsUtf8) {
    // The first section has one byte per letter, the second is UTF-8 already, so a single verdict
    // on the whole file would spoil one of them. The literals are split where a hex digit follows,
    // since "\xFC" and "f" joined would read as one longer escape.
    write_file("[Pr\xFC" "fung M\xFCller]\r\nLab=Labor Z\xFCrich \x80 5\r\nNote=caf\xE9\r\n"
               "[Neu]\r\nName=Gr\xC3\xB6\xC3\x9F" "e\r\n");
    const std::string section = "Pr\xC3\xBC" "fung M\xC3\xBCller";
    char names[64] = {};
    const DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, path_.c_str());
    EXPECT_EQ(list(names, n), section + '\0' + "Neu" + '\0');
    EXPECT_EQ(get(section.c_str(), "Lab"), "Labor Z\xC3\xBCrich \xE2\x82\xAC 5");
    EXPECT_EQ(get("Neu", "Name"), "Gr\xC3\xB6\xC3\x9F" "e");  // a line this program wrote stays
    char lines[64] = {};
    const DWORD m = GetPrivateProfileSectionA(section.c_str(), lines, sizeof lines, path_.c_str());
    // The NUL is added as a std::string because a character added to a bare literal would move the
    // pointer instead.
    EXPECT_EQ(list(lines, m), "Lab=Labor Z\xC3\xBCrich \xE2\x82\xAC 5" + std::string(1, '\0') + "Note=caf\xC3\xA9" + '\0');
    DWORD copied = 0;
    // Size 5 has room for four bytes, but the fourth would be the first half of the two-byte
    // letter, so it is dropped and three are counted.
    EXPECT_EQ(get(section.c_str(), "Note", "", 5, &copied), "caf");  // "café" is five bytes now
    EXPECT_EQ(copied, 3u);

    ASSERT_TRUE(WritePrivateProfileStringA("Neu", "Name", "Zo\xC3\xAB", path_.c_str()));
    EXPECT_EQ(read_file(), "[" + section + "]\r\nLab=Labor Z\xC3\xBCrich \xE2\x82\xAC 5\r\nNote=caf\xC3\xA9\r\n"
                           "[Neu]\r\nName=Zo\xC3\xAB\r\n");
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(get("Init", "TestComplete", "2"), "2");
    EXPECT_EQ(GetPrivateProfileIntA("Init", "TestComplete", 2, path_.c_str()), 2u);
    // Filled beforehand, so the checks below prove that an empty list still gets both its NULs
    // written.
    char buf[8] = {'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, path_.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '\0');
}

TEST_F(ProfileTest, IntReadsTakeTheLeadingIntegerAsUnsigned) {
    write_file(k_sample);
    // The default stands in for a missing or empty value only: Comport begins with a letter and
    // gives 0, not 5. Reading stops at the first character that is no digit, so 12x gives 12, and
    // negative numbers wrap, -1 to 0xFFFFFFFF.
    struct Case {
        const char* section;
        const char* key;
        int def;
        UINT expected;
    } cases[] = {
        {"Connect", "Interface", 0, 2u},
        {"Connect", "Empty", 7, 7u},          // empty value gives the default
        {"Connect", "Missing", -3, static_cast<UINT>(-3)},
        {"Connect", "Comport", 5, 0u},        // no leading digits
        {"Export Settings", "NumFormatType", 0, 0xFFFFFFFFu},
        {"Export Settings", "Decimal", 0, 12u},
        {"Export Settings", "Word", 4, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.def, path_.c_str()), c.expected) << c.key;
}

TEST_F(ProfileTest, ListsAreNulSeparatedAndCutWithTwoTerminators) {
    write_file("[Alpha]\na=1\n[Beta]\n[Gamma]\nk=v\nother\n");
    char buf[64];
    DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, path_.c_str());
    // The length is given because the literal has NULs inside. Each name counts with its own NUL,
    // 6 + 5 + 6 = 17, and the closing NUL is the eighteenth byte.
    EXPECT_EQ(list(buf, n + 1), std::string("Alpha\0Beta\0Gamma\0\0", 18));
    EXPECT_EQ(n, 17u);

    // Two bytes are held back for the terminators, so size 9 leaves seven: "Alpha", its NUL and
    // "B".
    n = GetPrivateProfileSectionNamesA(buf, 9, path_.c_str());
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::string(buf, 9), std::string("Alpha\0B\0\0", 9)); // last name cut, double NUL

    // The first name and its NUL fill all but the last byte: nothing of the next one fits.
    std::memset(buf, 'x', sizeof buf);
    n = GetPrivateProfileSectionNamesA(buf, 7, path_.c_str());
    EXPECT_EQ(n, 5u);
    // Looks one byte past the size that was passed: the x there must be untouched.
    EXPECT_EQ(std::string(buf, 8), std::string("Alpha\0\0x", 8));

    // A null section asks for the section names, the same 17 bytes as above.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path_.c_str());
    EXPECT_EQ(n, 17u);
    // A null key asks for the section's key names; "other" is listed although it has no "=".
    n = GetPrivateProfileStringA("gamma", nullptr, "", buf, sizeof buf, path_.c_str());
    EXPECT_EQ(list(buf, n + 1), std::string("k\0other\0\0", 9));
    n = GetPrivateProfileSectionA("Gamma", buf, sizeof buf, path_.c_str());
    EXPECT_EQ(list(buf, n + 1), std::string("k=v\0other\0\0", 11));
    n = GetPrivateProfileSectionA("Beta", buf, sizeof buf, path_.c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileTest, WritesCreateReplaceAppendAndDelete) {
    ASSERT_TRUE(WritePrivateProfileStringA("Init", "Created", "09:05:03 7/3/2024", path_.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // A new file may be read and written by its owner alone; the mask strips the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(), "[Init]\nCreated=09:05:03 7/3/2024\n");

    EXPECT_TRUE(WritePrivateProfileStringA("Connect", "Interface", "1", path_.c_str()));
    // Finds [Init] in spite of the case and adds the key at the end of that section, ahead of
    // [Connect]; the header keeps its spelling.
    EXPECT_TRUE(WritePrivateProfileStringA("init", "TestComplete", "1", path_.c_str()));
    // Replacing a value also takes over the caller's spelling of the key.
    EXPECT_TRUE(WritePrivateProfileStringA("Connect", "INTERFACE", "2", path_.c_str()));
    EXPECT_EQ(read_file(), "[Init]\nCreated=09:05:03 7/3/2024\nTestComplete=1\n\n[Connect]\nINTERFACE=2\n");

    EXPECT_TRUE(WritePrivateProfileStringA("Init", "Created", nullptr, path_.c_str()));
    // Deleting a key that is not there succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Init", "Never", nullptr, path_.c_str()));
    // A null key removes the whole section with its header; the blank line before it stays.
    EXPECT_TRUE(WritePrivateProfileStringA("Connect", nullptr, nullptr, path_.c_str()));
    EXPECT_EQ(read_file(), "[Init]\nTestComplete=1\n\n");

    // A line break in a value cannot plant lines of its own.
    EXPECT_TRUE(WritePrivateProfileStringA("Init", "Evil", "x\n[Connect]\nInterface=3", path_.c_str()));
    EXPECT_EQ(get("Init", "Evil"), "x");
    // [Connect] was deleted above, so a value found here could only have come out of the text just
    // written.
    EXPECT_EQ(get("Connect", "Interface"), "dflt");
}

TEST_F(ProfileTest, WritesKeepUntouchedLinesAndLineEnds) {
    write_file("; keep me\r\n[A]\r\nx = 1\r\n\r\n; note\r\n[B]\r\ny=2");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "z", "3", path_.c_str()));
    // The new key goes right after the section's last entry, before the blank line, and takes the
    // file's CRLF; the last line, which had no line end, gains one.
    EXPECT_EQ(read_file(), "; keep me\r\n[A]\r\nx = 1\r\nz=3\r\n\r\n; note\r\n[B]\r\ny=2\r\n");
}

TEST_F(ProfileTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    const std::string nested = (dir_ / "none" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", nested.c_str()));
    // The folder is checked rather than the file, so creating the parent on the way would be
    // noticed too.
    EXPECT_FALSE(fs::exists(dir_ / "none"));
}

TEST_F(ProfileTest, SectionWriteReplacesItsLines) {
    write_file("[A]\nold=1\nold2=2\n[B]\nb=1\n");
    // The literal's own hidden NUL is the second one that ends the list.
    const char lines[] = "n1=x\0n2=y\0";
    // Both old lines go, while the header keeps its capital; [C] below does not exist yet and is
    // appended after a blank line.
    EXPECT_TRUE(WritePrivateProfileSectionA("a", lines, path_.c_str()));
    EXPECT_TRUE(WritePrivateProfileSectionA("C", lines, path_.c_str()));
    EXPECT_EQ(read_file(), "[A]\nn1=x\nn2=y\n[B]\nb=1\n\n[C]\nn1=x\nn2=y\n");
    EXPECT_TRUE(WritePrivateProfileSectionA("A", nullptr, path_.c_str()));
    EXPECT_EQ(get("A", "n1"), "dflt");
}

TEST_F(ProfileTest, LongValuesAndLinesSurviveAWrite) {
    const std::string long_value(5000, 'v');
    write_file("[A]\nlong=" + long_value + "\n\x01\x02 binary junk\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "1", path_.c_str()));
    // The usual 256 bytes would cut the value, so the buffer is made larger than its 5000
    // characters.
    EXPECT_EQ(get("A", "long", "", 6000), long_value);
    EXPECT_NE(read_file().find("\x01\x02 binary junk\n"), std::string::npos);
}

TEST_F(ProfileTest, OddLineEndsKeepTheirValuesAcrossAWrite) {
    for (const char* last : {"last=2\r", "last=2\r\r"}) {
        write_file(std::string("first line\n[A]\r\nk=v \r\r\n[B]\rx=1\n") + last);
        // What a stray carriage return reads as is left open; a write to another key must just not
        // change it. A bare "\n" put after "last=2\r", for instance, would make the value's
        // carriage return part of the line end.
        const std::string k = get("A", "k"), kept_last = get("B", "last");
        EXPECT_TRUE(WritePrivateProfileStringA("B", "y", "3", path_.c_str()));
        EXPECT_EQ(get("A", "k"), k);
        EXPECT_EQ(get("B", "last"), kept_last) << "a carriage return of the value stays";
        EXPECT_EQ(get("B", "y"), "3");
    }
}

// A large settings file: every section found by name through the kept index, the first of two
// like-named sections winning, and a write changing only its own line.
TEST_F(ProfileTest, LargeFileReadsEverySectionAndAWriteKeepsTheRest) {
    std::string text = "; stored configurations\r\n";
    for (int s = 0; s < 3000; ++s) {
        text += "[Config" + std::to_string(s) + "]\r\n";
        // Section s holds the values s * 8 to s * 8 + 7, so each value occurs once in the file:
        // Key1 of Config7 is v57.
        for (int k = 0; k < 8; ++k) text += "Key" + std::to_string(k) + " = v" + std::to_string(s * 8 + k) + "\r\n";
        text += "\r\n";
    }
    // The same name in other case at the very end, which must not hide the first Config7.
    text += "[config7]\r\nKey1=shadowed\r\n";
    write_file(text);
    for (int s = 0; s < 3000; s += 97) {
        const std::string section = "CONFIG" + std::to_string(s);
        EXPECT_EQ(get(section.c_str(), "key7"), "v" + std::to_string(s * 8 + 7)) << section;
    }
    EXPECT_EQ(get("Config7", "Key1"), "v57");
    EXPECT_EQ(get("Config7", "Key8"), "dflt");

    ASSERT_TRUE(WritePrivateProfileStringA("Config1500", "key3", "changed", path_.c_str()));
    // 1500 * 8 + 3 = 12003. As the value is unique, find hits exactly the line that the write
    // should replace.
    const std::string old_line = "Key3 = v12003\r\n";
    std::string expected = text;
    expected.replace(expected.find(old_line), old_line.size(), "key3=changed\r\n");
    EXPECT_EQ(read_file(), expected);
    EXPECT_EQ(get("Config1500", "Key3"), "changed");
    // The changed line is one byte shorter than the old one, so all later sections have moved;
    // positions remembered from before the write would be off by one here.
    EXPECT_EQ(get("Config2999", "Key0"), "v23992");
}

// A read file is kept for the next reads, but a file replaced or rewritten since is read again,
// and writes go to the file at once.
TEST_F(ProfileTest, ReadsSeeTheFileAsItIsNowAfterAnyChange) {
    write_file("[A]\nk=1\nother=x\n");
    EXPECT_EQ(get("A", "k"), "1");
    EXPECT_EQ(get("A", "other"), "x");
    const std::string replacement = path_ + ".new";
    // With equal sizes, comparing the length alone would not notice the exchange.
    std::ofstream(replacement, std::ios::binary) << "[A]\nk=2\nother=y\n";  // same size, new file
    fs::rename(replacement, path_);
    EXPECT_EQ(get("A", "k"), "2");
    write_file("[A]\nk=three\n");  // rewritten in place
    EXPECT_EQ(get("A", "k"), "three");
    EXPECT_EQ(get("A", "other"), "dflt");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "4", path_.c_str()));
    EXPECT_EQ(get("A", "k"), "4");
    EXPECT_EQ(read_file(), "[A]\nk=4\n");
    EXPECT_TRUE(WritePrivateProfileStringA("a", "K", nullptr, path_.c_str()));
    EXPECT_EQ(get("A", "k"), "dflt") << "names match without regard to case";
    // With the file gone, a kept copy must not answer in its place.
    fs::remove(path_);
    EXPECT_EQ(get("A", "k"), "dflt");
}

// Two programs changing one file at once, each writing its own sections key by key or whole and
// deleting every fifth again: every change of both is there afterwards, whole, and no temporary
// file is left behind.
TEST_F(ProfileTest, TwoProcessesChangingOneFileKeepEveryChange) {
    constexpr int kSections = 150;
    auto name_of = [](int process, int s) { return "P" + std::to_string(process) + "_" + std::to_string(s); };
    // Picks 3, 8, 13 and so on up to 148, which is 30 of the 150 sections.
    auto deleted = [](int s) { return s % 5 == 3; };
    ASSERT_TRUE(test_processes::run_at_once(2, [&](int process) {
        bool ok = true;
        for (int s = 0; s < kSections; ++s) {
            const std::string name = name_of(process, s);
            const std::string a = "a=" + name, b = "b=" + name;
            if (s % 2 == 0) {
                const std::string lines = a + '\0' + b + '\0';
                // c_str() supplies the second NUL that closes the list.
                ok = ok && WritePrivateProfileSectionA(name.c_str(), lines.c_str(), path_.c_str());
            } else {
                ok = ok && WritePrivateProfileStringA(name.c_str(), "a", name.c_str(), path_.c_str()) &&
                     WritePrivateProfileStringA(name.c_str(), "b", name.c_str(), path_.c_str());
            }
            // A section is deleted one step after it was written, so deletions fall between the
            // other process's writes as well. The last section has no step after it and would
            // stay, which the expected names below allow for.
            if (s > 0 && deleted(s - 1))
                ok = ok && WritePrivateProfileStringA(name_of(process, s - 1).c_str(), nullptr, nullptr, path_.c_str());
        }
        return ok;
    }));

    std::string names(64 * 1024, '\0');
    const DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path_.c_str());
    // A multiset, so a section that ended up in the file twice fails the comparison as well.
    std::multiset<std::string> listed;
    // Steps over each name and its NUL, and stops at n, before the closing NUL.
    for (std::size_t at = 0; at < n; at += std::strlen(names.c_str() + at) + 1) listed.insert(names.c_str() + at);
    std::multiset<std::string> expected;
    for (int process = 0; process < 2; ++process)
        for (int s = 0; s < kSections; ++s)
            if (!deleted(s) || s == kSections - 1) expected.insert(name_of(process, s));
    EXPECT_EQ(listed, expected);
    for (const std::string& name : expected) {
        char body[128];
        const DWORD k = GetPrivateProfileSectionA(name.c_str(), body, sizeof body, path_.c_str());
        // Both lines in this order, whether the section was written whole or key by key.
        EXPECT_EQ(std::string(body, k), "a=" + name + '\0' + "b=" + name + '\0') << name;
    }
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.insert(entry.path().filename().string());
    // The lock file is expected to remain beside the settings file; any further name would be a
    // leftover.
    EXPECT_EQ(files, (std::set<std::string>{"test.ini", "test.ini.lock"}));
}

} // namespace
