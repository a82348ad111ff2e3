// Report workbooks printed as the spreadsheet application prints them, and the check that each
// page its header counts is on a sheet of paper of its own, whole.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/export/pdf_reading.h"
#include "tests/support/support_scripts.h"

namespace printed_pages {

// The PDF of each workbook, printed in one start of the application into `folder`; a test
// failure for a workbook it did not print.
inline std::vector<std::string> print(const std::vector<std::string>& books, const std::string& folder) {
    std::vector<std::string> arguments = {"--pdf", folder};
    arguments.insert(arguments.end(), books.begin(), books.end());
    std::vector<std::string> pdfs(books.size());
    std::string said;
    for (const std::string& line : support_scripts::run("office.py", arguments)) {
        said += line + "\n";
        for (std::size_t i = 0; i < books.size(); ++i)
            if (line.rfind("pdf " + books[i] + " ", 0) == 0) pdfs[i] = line.substr(5 + books[i].size());
    }
    for (std::size_t i = 0; i < books.size(); ++i)
        EXPECT_FALSE(pdfs[i].empty()) << "the spreadsheet application did not print " << books[i] << ":\n" << said;
    return pdfs;
}

// Each of the pages the workbook's header bands count prints on a sheet of `paper` ("A4" or
// "letter") of its own, in order: the k-th of N sheets says "Page k/N" and no other page's head,
// and shows `band_start` (the first word of the header band's left cell) once, so nothing of a
// page beside it runs onto it.
inline void expect_each_page_on_its_own_paper(const std::string& pdf, const std::string& paper,
                                              const std::string& band_start) {
    SCOPED_TRACE(pdf);
    const int papers = pdf_reading::page_count(pdf);
    ASSERT_GT(papers, 0);
    EXPECT_NE(pdf_reading::run("pdfinfo '" + pdf + "'").find("(" + paper + ")"), std::string::npos) << paper;
    const std::vector<std::string> pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(papers));
    static const std::regex head(R"(Page (\d+)/(\d+))");
    const std::regex band(band_start);
    for (int k = 1; k <= papers; ++k) {
        const std::string& page = pages[static_cast<std::size_t>(k - 1)];
        std::vector<std::string> heads;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), head); m != std::sregex_iterator(); ++m)
            heads.push_back((*m)[0]);
        const std::string expected = "Page " + std::to_string(k) + "/" + std::to_string(papers);
        EXPECT_EQ(heads, std::vector<std::string>{expected}) << "sheet of paper " << k << ":\n" << page;
        EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), band), std::sregex_iterator()), 1)
            << "sheet of paper " << k << ":\n" << page;
    }
}

// A workbook and the paper its pages should print on.
struct Book {
    std::string path;
    std::string paper;
};

// Prints the workbooks in one start of the application into `folder` and expects each one's
// pages each on a sheet of its paper of their own; the PDFs in order, empty where none was printed.
inline std::vector<std::string> print_each_page_on_its_own_paper(const std::vector<Book>& books, const std::string& folder,
                                                                 const std::string& band_start) {
    std::vector<std::string> paths;
    for (const Book& b : books) paths.push_back(b.path);
    const std::vector<std::string> pdfs = print(paths, folder);
    for (std::size_t i = 0; i < books.size(); ++i)
        if (!pdfs[i].empty()) expect_each_page_on_its_own_paper(pdfs[i], books[i].paper, band_start);
    return pdfs;
}

} // namespace printed_pages
