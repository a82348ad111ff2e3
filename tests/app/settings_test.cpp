// Start-up reading of the settings file, in a home and temporary folder of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "platform/winapi.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("settings_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "run");
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home" / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        ini_ = root_ / "home" / "data" / "Orvanta" / "Caldrix" / "Caldrix.ini";
        // This instance's own folder inside the user's private temporary folder.
        char temp[4096] = "";
        GetTempPathA(sizeof temp, temp);
        temp_ = std::string(temp);
        temp_ = temp_.parent_path();
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_ini(const std::string& text) {
        fs::create_directories(ini_.parent_path());
        std::ofstream(ini_) << text;
    }
    static void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    fs::path root_, ini_, temp_;
};

TEST_F(SettingsTest, FirstStartCreatesFoldersAndOnlyTheCreationStamp) {
    settings_load();
    EXPECT_EQ(std::string(g_settings_ini_path), ini_.string());
    EXPECT_EQ(std::string(g_app_data_dir), ini_.parent_path().string());
    ASSERT_TRUE(fs::exists(ini_));
    struct stat st {};
    ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(ini_);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    EXPECT_TRUE(text.rfind("[Init]\nCreated=", 0) == 0) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

    EXPECT_TRUE(g_show_test_complete);
    EXPECT_EQ(g_analyser_link.interface, LINK_NONE);
    EXPECT_STREQ(g_source_link.com_port, "");
    EXPECT_EQ(g_source_settings.using_source, 0);
    EXPECT_EQ(std::string(g_flicker_results_path), temp_.string() + "/FlickerResults.DAT");
    EXPECT_EQ(std::string(g_harm_results_path), temp_.string() + "/HarmonicResults.DAT");
    EXPECT_EQ(g_num_format_type.load(), 0);
    EXPECT_EQ(g_decimal_char.load(), '.');
    EXPECT_EQ(g_thousands_char.load(), ',');
    EXPECT_EQ(g_page_format, 0);
}

TEST_F(SettingsTest, StoredValuesFillTheGlobals) {
    write_ini("[Init]\nTestComplete=1\n"
              "[Connect]\nInterface=2\nComport=COM1234567\nBaudrate=19200\nIP Address=192.168.100.200.extra\n"
              "[SourceConnect]\nUsingSource=5\nInterface=3\nComport=COM7\nBaudrate=9600\n"
              "[FlickerResults]\nResultsPath=/data\n"
              "[ExportSettings]\nNumFormatType=999\nNumFormatDecimal=;\nNumFormatThousand=ab\nPageFormat=3\n");
    settings_load();
    EXPECT_FALSE(g_show_test_complete);
    EXPECT_EQ(g_analyser_link.interface, LINK_LAN);
    EXPECT_STREQ(g_analyser_link.com_port, "COM123");
    EXPECT_EQ(g_analyser_link.baud_rate, 19200);
    EXPECT_STREQ(g_analyser_link.ip_address, "192.168.100.200");
    EXPECT_EQ(g_source_settings.using_source, 1);  // any value but 0 counts
    EXPECT_EQ(g_source_link.interface, LINK_SERIAL);
    EXPECT_STREQ(g_source_link.com_port, "COM7");
    EXPECT_EQ(g_source_link.baud_rate, 9600);
    EXPECT_STREQ(g_flicker_results_path, "/dataFlickerResults.DAT");
    EXPECT_EQ(g_num_format_type.load(), 999);
    EXPECT_EQ(g_decimal_char.load(), ';');
    EXPECT_EQ(g_thousands_char.load(), 'a');
    EXPECT_EQ(g_page_format, 3);
}

TEST_F(SettingsTest, OnlyTestCompleteOfOneHidesTheDialog) {
    for (const char* value : {"2", "0", "x"}) {
        write_ini(std::string("[Init]\nTestComplete=") + value + "\n");
        settings_load();
        EXPECT_TRUE(g_show_test_complete) << value;
    }
}

TEST_F(SettingsTest, ResultsFilesAreDeletedOnlyInsideTheProgramsFolders) {
    const fs::path outside = root_ / "elsewhere" / "precious.DAT";
    touch(outside);
    touch(temp_ / "FlickerResults.DAT");
    touch(ini_.parent_path() / "HarmonicResults.DAT");
    write_ini("[HarmonicsResults]\nHarmResultsPath=" + ini_.parent_path().string() + "/\n");
    settings_load();
    EXPECT_FALSE(fs::exists(temp_ / "FlickerResults.DAT"));
    EXPECT_FALSE(fs::exists(ini_.parent_path() / "HarmonicResults.DAT"));

    const std::string sneaky = temp_.string() + "/../../../elsewhere/";
    write_ini("[FlickerResults]\nResultsPath=" + sneaky + "\nResultsFilename=precious.DAT\n"
              "[HarmonicsResults]\nHarmResultsPath=" + (root_ / "elsewhere").string() +
              "/\nHarmResultsFilename=precious.DAT\n");
    settings_load();
    EXPECT_EQ(std::string(g_flicker_results_path), sneaky + "precious.DAT");
    EXPECT_TRUE(fs::exists(outside));
}

} // namespace
