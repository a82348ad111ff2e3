// What the file tests share: a private folder, answered message boxes and file dialogs, and
// the raw bytes of a file.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this test's own, also as the program's temporary folder, so the cache files
        // of tests running at the same time never meet.
        std::string pattern = (std::filesystem::temp_directory_path() / "caldrix_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "run");
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        saved_runtime_ = runtime ? runtime : "";
        had_runtime_ = runtime != nullptr;
        setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes_.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler({});
        platform::set_file_dialog_handler({});
        if (had_runtime_)
            setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Read in one piece: a test file of a long test runs to tens of megabytes.
    static std::vector<unsigned char> bytes_of(const std::string& file) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    static void write_bytes(const std::string& file, const std::vector<unsigned char>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void write_text(const std::string& file, const std::string& text) {
        write_bytes(file, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // A text as this program stores it (UTF-8) and as an older version stored it (the Western
    // Windows encoding); in a record's fixed field the shorter older text is followed by NULs, so
    // every field stays where it was.
    struct OlderText {
        std::string utf8, windows;
        bool in_field;
    };
    // A file's bytes as that older version wrote them.
    static std::vector<unsigned char> as_older_version(const std::vector<unsigned char>& bytes,
                                                       const std::vector<OlderText>& texts) {
        std::string all(bytes.begin(), bytes.end());
        for (const OlderText& t : texts) {
            std::string older = t.windows;
            if (t.in_field) older.resize(t.utf8.size(), '\0');
            std::size_t found = 0;
            for (std::size_t at = all.find(t.utf8); at != std::string::npos; at = all.find(t.utf8, at + older.size()))
                all.replace(at, t.utf8.size(), older), ++found;
            EXPECT_GT(found, 0u) << t.utf8;
        }
        return {all.begin(), all.end()};
    }
    // Whether a file saved again holds each text as UTF-8 and none in the older encoding.
    static void expect_saved_as_utf8(const std::string& file, const std::vector<OlderText>& texts) {
        const auto bytes = bytes_of(file);
        const std::string all(bytes.begin(), bytes.end());
        for (const OlderText& t : texts) {
            EXPECT_NE(all.find(t.utf8), std::string::npos) << t.utf8;
            EXPECT_EQ(all.find(t.windows), std::string::npos) << t.utf8;
        }
    }

    std::filesystem::path folder_;
    std::string saved_runtime_;
    bool had_runtime_ = false;
    std::vector<platform::MessageBoxRequest> boxes_;
};
