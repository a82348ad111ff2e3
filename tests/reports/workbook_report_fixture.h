// What every workbook report test sets up: its own folder (and HOME, for the pictures folder),
// a fresh spreadsheet application, message boxes caught, and a maker logo of its own; and the
// readers of one cell's value and look in the workbook dump.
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
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/report_test_folder.h"

namespace workbook_cell {

// "s 'text'", "n 0.5" or "b -" (a blank cell with a look); empty when the dump lists no cell.
inline std::string value(const std::vector<std::string>& lines, const std::string& cell) {
    const std::string l = automation_test::line_of(lines, "cell " + cell + " ");
    if (l.empty()) return {};
    const std::size_t from = l.find(' ', 5 + cell.size()) + 1;
    return l.substr(from, l.find(" fmt=") - from);
}

// The cell's number format, font, fill, alignment and borders.
inline std::string look(const std::vector<std::string>& lines, const std::string& cell) {
    const std::string l = automation_test::line_of(lines, "cell " + cell + " ");
    return l.empty() ? l : l.substr(l.find(" fmt="));
}

} // namespace workbook_cell

class WorkbookReportTest : public ::testing::Test {
protected:
    explicit WorkbookReportTest(const char* folder_prefix) : prefix_(folder_prefix) {}

    void SetUp() override {
        dir_ = report_test::fresh_folder(prefix_);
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
        return workbook_cell::value(lines, cell);
    }
    static std::string look(const std::vector<std::string>& lines, const std::string& cell) {
        return workbook_cell::look(lines, cell);
    }

    std::filesystem::path dir_;
    std::string saved_home_;
    char saved_logo_[MAX_PATH] = {};
    std::vector<platform::MessageBoxRequest> boxes_;

private:
    std::string prefix_;
};
