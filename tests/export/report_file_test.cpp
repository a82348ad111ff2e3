// Every report file the program writes itself (text, CSV, PDF) replaces an earlier report of that
// name only whole: a write that fails, or a process killed while writing, leaves the earlier report
// as it was, and a failed export leaves no file beside it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_file.h"
#include "export/report_generators.h"
#include "export/text_exports.h"
#include "platform/platform.h"
#include "tests/reports/report_test_folder.h"
#include "tests/support/file_size_limit.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEarlier[] = "the earlier report, kept whole\n";
// Far smaller than any report: the first write past it fails (or, by default, kills the process).
constexpr std::size_t kFileLimit = 8;
constexpr TestDate kDate = {5, 7, 9, 14, 8, 123, 0, 0, 0};

void pdf_with(void (*report)(ExportJob*, TestDate, ExportOptions, HWND), const std::string& path) {
    ExportJob job;
    std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
    report(&job, kDate, ExportOptions{}, nullptr);
}

// How the user hears that a report could not be written: a box, one naming the report's path, or
// the export's outcome, which the progress dialog shows.
enum class Told { box, path_box, outcome };

struct Writer {
    const char* name;
    const char* file;
    void (*write)(const std::string& path);
    Told told;
};

const Writer kWriters[] = {
    {"harmonics text", "harm.txt", [](const std::string& p) { export_harmonics_text(p.c_str(), "results", 0); },
     Told::path_box},
    {"flicker text", "flicker.txt", [](const std::string& p) { export_flicker_text(p.c_str()); }, Told::path_box},
    {"dips CSV", "dips.csv", [](const std::string& p) { export_dips_csv(p.c_str()); }, Told::box},
    {"DC dips CSV", "dcdips.csv", [](const std::string& p) { export_dc_dips_csv(p.c_str()); }, Told::box},
    {"immunity CSV", "ih.csv", [](const std::string& p) { export_ih_csv(p.c_str()); }, Told::box},
    {"frequency variation PDF", "fvar.pdf", [](const std::string& p) { pdf_with(fvar_export_pdf, p); },
     Told::outcome},
    {"DC ripple PDF", "ripple.pdf", [](const std::string& p) { pdf_with(dcripple_export_pdf, p); }, Told::outcome},
};

void with_file_limit(const Writer& w, const std::string& path, void (*on_limit)(int)) {
    file_size_limit::run(kFileLimit, on_limit, [&] { w.write(path); });
}

// A killed export is to die at its own file: the log lines a report writes go nowhere, as a
// captured output file would reach the limit first.
void killed_while_writing(const Writer& w, const std::string& path) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    with_file_limit(w, path, SIG_DFL);
}

class ReportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = report_test::fresh_folder("report_file_");
        saved_kind_ = g_test_kind;
        g_test_kind = 1;
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        g_test_kind = saved_kind_;
        fs::remove_all(dir_);
    }

    // An earlier report of the writer's name, alone in the folder.
    std::string earlier_report(const Writer& w) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string path = (dir_ / w.file).string();
        std::ofstream(path, std::ios::binary) << kEarlier;
        boxes_.clear();
        export_outcome_reset();
        return path;
    }
    static std::string content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }
    // The export writes its report over the earlier one, and nothing else stays in the folder.
    void expect_replaced(const Writer& w, const std::string& path) {
        w.write(path);
        const std::string now = content(path);
        EXPECT_NE(now, kEarlier);
        EXPECT_GT(now.size(), kFileLimit);
        EXPECT_EQ(files(), std::vector<std::string>{w.file});
    }

    void expect_told(const Writer& w, const std::string& path) {
        switch (w.told) {
        case Told::box:
            EXPECT_EQ(boxes_, std::vector<std::string>{"Unable to create CSV file, export cancelled"});
            break;
        case Told::path_box:
            EXPECT_EQ(boxes_, std::vector<std::string>{"Export Failed: the report could not be saved at " + path});
            break;
        case Told::outcome:
            EXPECT_EQ(export_outcome_failure(), "the report could not be saved at " + path);
            break;
        }
    }

    fs::path dir_;
    int saved_kind_ = 0;
    std::vector<std::string> boxes_;
};

TEST_F(ReportFileTest, AReportThatCannotBeWrittenWholeLeavesTheEarlierOneAndNothingBesideIt) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string path = earlier_report(w);
        with_file_limit(w, path, SIG_IGN);
        EXPECT_EQ(content(path), kEarlier);
        EXPECT_EQ(files(), std::vector<std::string>{w.file}) << "no half-written file beside it";
        expect_told(w, path);
        expect_replaced(w, path);
    }
}

// A folder that is no folder (a file of that name): whoever runs the program, nothing can be
// created there, and the export says so as it says a report it could not write.
TEST_F(ReportFileTest, AReportThatCannotBeCreatedIsSaidAndLeavesNothing) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        earlier_report(w);
        const fs::path not_a_folder = dir_ / "not a folder";
        std::ofstream(not_a_folder) << "a file";
        const std::string path = (not_a_folder / w.file).string();
        w.write(path);
        expect_told(w, path);
        EXPECT_EQ(content(not_a_folder.string()), "a file");
        EXPECT_EQ(files().size(), 2u) << "nothing beside the earlier report and the file";
    }
}

TEST_F(ReportFileTest, AnExportKilledWhileWritingLeavesTheEarlierReportWhole) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string path = earlier_report(w);
        EXPECT_EXIT(killed_while_writing(w, path), testing::KilledBySignal(SIGXFSZ), "");
        EXPECT_EQ(content(path), kEarlier);
        // The next export puts its report in place and clears away what the killed one left.
        expect_replaced(w, path);
    }
}

// The stream itself: what is written reaches the file only at the commit, and a report never
// committed leaves nothing.
TEST_F(ReportFileTest, AReportIsInPlaceOnlyOnceCommitted) {
    const std::string path = (dir_ / "plain.txt").string();
    {
        ReportFile out(path);
        ASSERT_TRUE(out.is_open());
        out << std::string(10000, 'x') << 42 << '\n';
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(files().empty()) << "a report given up leaves nothing";
    {
        ReportFile out(path);
        out << std::string(10000, 'x') << 42 << '\n';
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(content(path), std::string(10000, 'x') + "42\n");
    EXPECT_EQ(files(), std::vector<std::string>{"plain.txt"});

    ReportFile nowhere((dir_ / "no such folder" / "plain.txt").string());
    EXPECT_FALSE(nowhere.is_open());
    nowhere << "lost";
    EXPECT_FALSE(nowhere.commit());
}

} // namespace
