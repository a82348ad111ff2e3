// What a report workbook test sets up: a folder of its own as HOME, a fresh spreadsheet server,
// the message boxes caught, a maker logo to insert and no user logo; all put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/main_window.h"
#include "export/export_outcome.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "tests/reports/report_test_folder.h"

namespace report_test {

class WorkbookFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_folder("workbook_");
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
        image.fill(qRgb(200, 10, 10));
        image.save(QString::fromStdString(logo), "BMP");
        std::snprintf(g_logo_path, sizeof g_logo_path, "%s", logo.c_str());
        g_user_logo_path[0] = '\0';
        export_outcome_reset();
    }

    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        platform::reset_spreadsheet_install();
        std::memcpy(g_logo_path, saved_logo_, sizeof saved_logo_);
        setenv("HOME", saved_home_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::string saved_home_;
    char saved_logo_[MAX_PATH] = {};
    std::vector<platform::MessageBoxRequest> boxes_;
};

} // namespace report_test
