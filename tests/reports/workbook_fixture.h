// What every Excel report test sets up: a private folder (and home, where the spreadsheet keeps
// its state), a fresh spreadsheet install, message boxes collected and answered OK, and a maker
// logo to place; and reading cells of a saved workbook back.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "tests/platform/automation_test_support.h"

namespace workbook_fixture {

class WorkbookReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("workbook_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        setenv("HOME", dir_.c_str(), 1);
        platform::reset_spreadsheet_install();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return IDOK;
        });
        std::memcpy(saved_logo_, g_logo_path, sizeof saved_logo_);
        const std::string logo = (dir_ / "zor_logo.bmp").string();
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(qRgb(10, 10, 200));
        image.save(QString::fromStdString(logo), "BMP");
        std::snprintf(g_logo_path, sizeof g_logo_path, "%s", logo.c_str());
        g_user_logo_path[0] = '\0';
    }

    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        platform::reset_spreadsheet_install();
        std::memcpy(g_logo_path, saved_logo_, sizeof saved_logo_);
        setenv("HOME", saved_home_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }

    static std::string value(const std::vector<std::string>& lines, const std::string& cell) {
        return automation_test::cell_value(lines, cell);
    }
    // Its look, from " fmt=" on.
    static std::string look(const std::vector<std::string>& lines, const std::string& cell) {
        const std::string l = automation_test::line_of(lines, "cell " + cell + " ");
        return l.empty() ? l : l.substr(l.find(" fmt="));
    }

    std::filesystem::path dir_;
    std::string saved_home_;
    char saved_logo_[MAX_PATH] = {};
    std::vector<platform::MessageBoxRequest> boxes_;
};

} // namespace workbook_fixture
