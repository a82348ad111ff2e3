// A fresh settings folder for each test of the immunity windows' INI files, and the text of a
// file in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "tests/support/isolation.h"

namespace immunity_test {

class SettingsFolderFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = test_isolation::temp_pattern("caldrix-immunity-ini");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::snprintf(saved_, sizeof saved_, "%s", g_app_data_dir);
        std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", folder_.c_str());
    }
    void TearDown() override {
        std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", saved_);
        std::filesystem::remove_all(folder_);
    }
    static std::string text_of(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder_;
    char saved_[SETTINGS_PATH_SIZE] = {};
};

}  // namespace immunity_test
