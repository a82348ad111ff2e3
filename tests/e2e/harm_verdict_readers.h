// What a harmonics test's verdict of phase 1 reads as to each of its readers: the test window's
// Results graph and Data view tile, the PDF, the workbook (with its colour and as printed) and the
// reports' graphs, as run and as opened again from its file. Mixed into a test-window fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QImage>

#include "app/settings.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "tests/e2e/export_watch.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/texts_drawn.h"
#include "wizard/test_settings.h"

namespace harm_verdict_readers {

struct ReadVerdicts {
    std::string window, pdf, workbook, workbook_look, reopened_window, reopened_pdf;
};

// The Data view's Harmonics tile: what the view drew, and the tile's fill and hint.
struct TileRead {
    std::vector<std::string> drawn;
    COLORREF fill = 0;
    std::string hint;
    bool shows(const std::string& words) const { return std::find(drawn.begin(), drawn.end(), words) != drawn.end(); }
};

constexpr char kPurpleFont[] = "font=7030A0";
constexpr char kRedFont[] = "font=D75349";
constexpr char kGreenFont[] = "font=92D050";

template <typename Base>
class Readers : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        out_ = std::filesystem::temp_directory_path() / ("harm_verdicts_" + std::to_string(::getpid()));
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
    }
    void TearDown() override {
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        g_test_from_file = false;
        Base::TearDown();
        std::filesystem::remove_all(out_);
    }

    static HWND window() { return ui_wizard_test_window(); }

    // The verdict the Results graph's box draws.
    std::string window_verdict(const std::string& png) const {
        SendMessageA(window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
        this_deliver();
        Base::choose_view_mode(HGM_RESULTS);
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path(png)));
        const std::vector<std::string> drawn = heard.starting(head_);
        return drawn.empty() ? "" : drawn.back();
    }

    // The Data view's Harmonics tile as the window paints it.
    static TileRead harmonics_tile(const std::string& png) {
        constexpr int kValueKey = 56;
        constexpr int kHarmonicsRow = 52;
        SendMessageA(window(), WM_COMMAND, ID_VIEW_DATA, 0);
        this_deliver();
        const texts_drawn::Listener heard;
        const std::string path = pdf_reading::png_path(png);
        EXPECT_TRUE(platform::render_window_png(window(), path));
        TileRead tile;
        tile.drawn = heard.texts();
        const TextCell& cell = g_harm_cells[kValueKey + kHarmonicsRow];
        tile.hint = cell.text;
        // The cell lies in the pane's client area; the picture holds the window's frame too.
        HWND pane = harmonics_pane(window());
        POINT client{0, 0};
        ClientToScreen(pane ? pane : window(), &client);
        RECT frame{};
        GetWindowRect(window(), &frame);
        tile.fill = pixel_of(path, client.x - frame.left + cell.rect.left + 3, client.y - frame.top + cell.rect.top + 3);
        return tile;
    }

    // The Status column of the Table view's Results table, one per order 2 to 40.
    static std::vector<std::string> results_table_statuses(const std::string& png) {
        constexpr int kResultColumns = 6;
        SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
        this_deliver();
        Base::choose_view_mode(HTM_RESULTS);
        EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path(png)));
        std::vector<std::string> statuses;
        for (const std::string& row : Base::list_text(ID_HARM_TABLE, kResultColumns)) {
            const std::size_t first = row.find('\t'), second = row.find('\t', first + 1);
            statuses.push_back(row.substr(second + 1, row.find('\t', second + 1) - second - 1));
        }
        return statuses;
    }

    // The text export's statuses of the results and the source results, one per order of each
    // test in turn.
    std::vector<std::string> text_export_statuses() const {
        const std::string path = (out_ / "export.txt").string();
        EXPECT_TRUE(export_harmonics_text(path.c_str(), g_harm_results_path, 1));
        std::ifstream in(path);
        std::vector<std::string> statuses;
        bool results = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "\"RESULTS\"") results = true;
            if (!results || line.empty() || line[0] < '1' || line[0] > '9') continue;
            std::vector<std::string> cells;
            for (std::size_t at = 0, tab; at != std::string::npos; at = tab == std::string::npos ? tab : tab + 1) {
                tab = line.find('\t', at);
                cells.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
            }
            if (cells.size() > 3) statuses.push_back(cells[3].substr(0, cells[3].find_last_not_of(' ') + 1));
        }
        return statuses;
    }

    // The window's Data view tile, not judged and saying `tile_words` with `hint` in its hint,
    // and its Results table whose orders' statuses begin `status`.
    void expect_window_unjudged(const std::string& tile_words, const std::string& hint, const std::string& status,
                                const std::string& name) {
        constexpr COLORREF kUndecidedPurple = RGB(112, 48, 160);  // the reports' colour of a verdict not judged
        const TileRead tile = harmonics_tile(name + "_data");
        EXPECT_TRUE(tile.shows(tile_words)) << "the Data view's Harmonics tile";
        EXPECT_FALSE(tile.shows("PASS")) << "no tile of the Data view passes the test";
        EXPECT_EQ(tile.fill, kUndecidedPurple);
        EXPECT_NE(tile.hint.find(hint), std::string::npos) << tile.hint;
        const std::vector<std::string> statuses = results_table_statuses(name + "_table");
        ASSERT_EQ(statuses.size(), static_cast<std::size_t>(HARM_ORDERS - 1)) << "orders 2 to 40";
        for (const std::string& s : statuses) EXPECT_EQ(s.rfind(status, 0), 0u) << s;
    }

    // The window's export to `target` as the Export dialog's OK starts it, keeping the verdicts
    // its graphs draw.
    void export_keeping_graph_verdicts(int target) {
        const texts_drawn::Listener heard;
        const export_watch::Watch watch =
            export_watch::run([target] { test_export_harmonics(window(), target); }, [] { return true; });
        this_deliver();
        EXPECT_EQ(watch.status, "Export Completed");
        const std::vector<std::string> drawn = heard.starting(head_);
        graph_verdicts_.insert(graph_verdicts_.end(), drawn.begin(), drawn.end());
    }

    std::string pdf_verdict(const std::string& name) {
        const std::filesystem::path base = out_ / (name + ".pdf");
        std::snprintf(g_export_path, sizeof g_export_path, "%s", base.c_str());
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        export_keeping_graph_verdicts(EXPORT_PDF);  // its graph pages
        const std::string pdf = (out_ / (name + "_ph1.pdf")).string();
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, name + "_pdf"));
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, name + "_pdf_data"));   // the test's orders
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 3, name + "_pdf_graph"));  // the test's graph
        pdf_pages_ = pdf_reading::pages(pdf);
        const std::vector<pdf_reading::PageWords> pages = pdf_reading::page_words(pdf);
        return pages.empty() ? "" : pdf_reading::results_band_text(pages[0]);
    }

    // The workbook's verdict cell: its text and its look.
    std::pair<std::string, std::string> workbook_verdict(const std::string& name) {
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        const std::u16string path = (out_ / (name + ".xlsx")).u16string();
        std::copy(path.begin(), path.end(), g_export_options.excel_save_path);
        export_keeping_graph_verdicts(EXPORT_EXCEL);  // its graph pictures
        const std::string book = (out_ / (name + "_ph1.xlsx")).string();
        // As the spreadsheet application prints it: the verdict whole on the page.
        const std::string printed = pdf_reading::workbook_as_pdf(book, out_.string());
        if (!printed.empty()) {
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(printed, 1, name + "_workbook_printed"));
            workbook_printed_ = pdf_reading::pages(printed).at(0);
        }
        workbook_lines_ = automation_test::read_back(book);
        for (const std::string& l : workbook_lines_) {
            const std::size_t at = l.find(" s '" + head_);
            if (l.rfind("cell Caldrix Report!", 0) != 0 || at == std::string::npos) continue;
            const std::size_t end = l.find("' fmt=", at);
            return {l.substr(at + 4, end - at - 4), l.substr(end + 1)};
        }
        return {};
    }

    // Every reader, then the test saved, cleared and opened again from its file.
    ReadVerdicts read_verdicts(const std::string& name) {
        ReadVerdicts r;
        r.window = window_verdict(name + "_window");
        r.pdf = pdf_verdict(name);
        std::tie(r.workbook, r.workbook_look) = workbook_verdict(name);
        const std::string file = (out_ / (name + ".vavozo")).string();
        std::snprintf(g_export_path, sizeof g_export_path, "%s", file.c_str());
        test_export_harmonics(window(), EXPORT_TEST_FILE);
        EXPECT_TRUE(std::filesystem::exists(file));
        // Opened as the program opens a test after the window closed, without the instrument.
        g_test_exported = true;
        SendMessageA(window(), WM_CLOSE, 0, 0);
        this_deliver();
        this->load_test_data(file);
        EXPECT_TRUE(IsWindowVisible(window()));
        r.reopened_window = window_verdict(name + "_reopened_window");
        r.reopened_pdf = pdf_verdict(name + "_reopened");
        return r;
    }

    void expect_everywhere(const ReadVerdicts& r, const std::string& verdict, const char* font) const {
        for (const std::string& read : {r.window, r.pdf, r.workbook, r.reopened_window, r.reopened_pdf})
            EXPECT_EQ(read, verdict);
        EXPECT_NE(r.workbook_look.find(font), std::string::npos) << r.workbook_look;
        if (!workbook_printed_.empty()) {
            EXPECT_NE(workbook_printed_.find(verdict), std::string::npos) << workbook_printed_;
        }
        EXPECT_FALSE(graph_verdicts_.empty());
        for (const std::string& drawn : graph_verdicts_) EXPECT_EQ(drawn, verdict) << "a report's graph";
    }

    static void this_deliver() { Base::deliver_posted(); }

    // The child window that paints the harmonics graph and the Data view's tiles.
    static HWND harmonics_pane(HWND parent) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[64] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::string(name) == "REDIZWizardHarmonicsWClass") return child;
            if (HWND inner = harmonics_pane(child)) return inner;
        }
        return nullptr;
    }

    static COLORREF pixel_of(const std::string& png, int x, int y) {
        const QImage image(QString::fromStdString(png));
        if (image.isNull() || !image.valid(x, y)) return CLR_INVALID;
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

    std::filesystem::path out_;
    std::string head_ = "Phase 1: ";               // how the verdict looked for begins
    std::string workbook_printed_;             // the report page of the last workbook, as printed
    std::vector<std::string> workbook_lines_;  // the last workbook, read back
    std::vector<std::string> pdf_pages_;       // the last PDF's pages as text
    std::vector<std::string> graph_verdicts_;  // what the reports' graphs drew as phase 1's verdict
};

}  // namespace harm_verdict_readers
