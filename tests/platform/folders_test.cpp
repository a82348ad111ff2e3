// Shell folders from the XDG settings, and the private temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/instance_folder.h"
#include "platform/winapi.h"
#include "tests/support/isolation.h"

namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path("/tmp") / ("folders_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home" / ".config");
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", root_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::string folder(int id, DWORD kind) {
        char path[MAX_PATH] = "";
        return SUCCEEDED(SHGetFolderPathA(nullptr, id, nullptr, kind, path)) ? path : "<failed>";
    }
    static std::string temp_path() {
        char path[MAX_PATH] = "";
        return GetTempPathA(sizeof path, path) ? path : "<failed>";
    }

    // The tests after these live in the folders the process was given.
    test_isolation::FolderSettingsKept folder_settings_;
    fs::path root_;
};

TEST_F(FoldersTest, ShellFoldersFollowXdgSettingsOnlyForTheCurrentPath) {
    const std::string home = (root_ / "home").string();
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA, SHGFP_TYPE_CURRENT), home + "/.local/share");
    EXPECT_EQ(folder(CSIDL_PERSONAL, SHGFP_TYPE_CURRENT), home + "/Documents");
    setenv("XDG_DATA_HOME", "/data/here/", 1);
    std::ofstream(root_ / "home" / ".config" / "user-dirs.dirs")
        << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA, SHGFP_TYPE_CURRENT), "/data/here");
    EXPECT_EQ(folder(CSIDL_MYPICTURES, SHGFP_TYPE_CURRENT), home + "/Bilder");
    EXPECT_EQ(folder(CSIDL_PERSONAL, SHGFP_TYPE_CURRENT), "/srv/docs");
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA, SHGFP_TYPE_DEFAULT), home + "/.local/share");
    EXPECT_EQ(folder(CSIDL_MYPICTURES, SHGFP_TYPE_DEFAULT), home + "/Pictures");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA, SHGFP_TYPE_CURRENT), home + "/.local/share");
    EXPECT_EQ(folder(0x7777, SHGFP_TYPE_CURRENT), "<failed>");
}

// The user's private folder holds one folder for each running instance.
TEST_F(FoldersTest, TempFolderIsPrivateAndEndsWithASlash) {
    const std::string user = root_.string() + "/caldrix-" + std::to_string(::getuid()) + "/";
    const std::string temp = temp_path();
    EXPECT_EQ(temp.rfind(user + "run-", 0), 0u) << temp;
    EXPECT_EQ(temp.back(), '/');
    EXPECT_EQ(temp_path(), temp) << "the same folder for the whole run";
    for (const std::string& folder : {user, temp}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    char tiny[4];
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), temp.size() + 1);

    fs::create_directories(root_ / "run");
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    EXPECT_EQ(temp_path().rfind((root_ / "run" / "caldrix" / "run-").string(), 0), 0u) << temp_path();
}

// An instance that has ended leaves a folder whose lock nobody holds: an instance that ends
// removes it (not one that starts, which would delay its window); a running instance's folder,
// and anything else, stays.
TEST_F(FoldersTest, EndingRemovesTheFoldersOfEndedInstancesOnly) {
    const fs::path user = root_ / "run" / "caldrix";
    fs::create_directories(user);
    fs::permissions(user, fs::perms::owner_all, fs::perm_options::replace);
    for (const char* name : {"run-1-dead", "run-2-live", "ended-3", "run-4-nolock", "kept"}) {
        fs::create_directories(user / name);
        std::ofstream(user / name / "HarmonicResults.DAT") << "results";
        if (std::string(name) != "run-4-nolock") std::ofstream(user / name / "instance.lock");
    }
    const int live = ::open((user / "run-2-live" / "instance.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    const std::string temp = temp_path();
    EXPECT_EQ(temp.rfind((user / "run-").string(), 0), 0u) << temp;
    EXPECT_TRUE(fs::exists(user / "run-1-dead")) << "starting leaves them";
    EXPECT_TRUE(fs::exists(user / "ended-3"));

    platform::detail::remove_ended_instance_folders();
    ::close(live);
    EXPECT_FALSE(fs::exists(user / "run-1-dead"));
    EXPECT_FALSE(fs::exists(user / "ended-3"));
    EXPECT_TRUE(fs::exists(temp)) << "its own folder stays while it runs";
    EXPECT_TRUE(fs::exists(user / "run-2-live" / "HarmonicResults.DAT"));
    EXPECT_TRUE(fs::exists(user / "run-4-nolock" / "HarmonicResults.DAT"));
    EXPECT_TRUE(fs::exists(user / "kept" / "HarmonicResults.DAT"));
}

TEST_F(FoldersTest, ALinkPlantedAsTheTempFolderIsRefused) {
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / ("caldrix-" + std::to_string(::getuid())));
    EXPECT_EQ(temp_path(), "<failed>");
}

} // namespace
