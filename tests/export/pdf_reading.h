// Reading a report's PDF as a reader does: poppler's pdfinfo, pdftotext and pdftoppm.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support_scripts.h"

namespace pdf_reading {

// What a command prints, its errors and warnings with it unless `with_errors` is false.
inline std::string run(const std::string& command, bool with_errors = true) {
    std::string out;
    FILE* pipe = popen((command + (with_errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    return out;
}

// The page count pdfinfo reports; -1 when it reads no document.
inline int page_count(const std::string& path) {
    const std::string info = run("pdfinfo '" + path + "'");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// What readers say against a document: poppler's warnings and errors while it reads every page's
// text, and qpdf's structure check when it finds anything amiss. Empty for a sound document.
inline std::string complaints(const std::string& path) {
    std::string said = run("pdftotext '" + path + "' /dev/null");
    const std::string checked = run("qpdf --check '" + path + "'; echo \"exit $?\"");
    if (checked.find("\nexit 0\n") == std::string::npos || checked.find("WARNING") != std::string::npos)
        said += checked;
    return said;
}

// A word as poppler places it on its page, its box from the page's top left corner.
struct WordBox {
    std::string text;
    double x0, y0, x1, y1;
};

struct PageWords {
    double width = 0, height = 0;
    std::vector<WordBox> words;
};

// Every page's words with their boxes, page 1 first.
inline std::vector<PageWords> page_words(const std::string& path) {
    const std::string html = run("pdftotext -bbox '" + path + "' -", false);
    std::vector<PageWords> pages;
    const std::regex page_re(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    const std::regex word_re(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::size_t start = 0; start < html.size();) {
        std::size_t end = html.find('\n', start);
        if (end == std::string::npos) end = html.size();
        const std::string line = html.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_search(line, m, page_re)) {
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        } else if (std::regex_search(line, m, word_re) && !pages.empty()) {
            std::string word = m[5];
            // The page's text as written: poppler escapes it as XML, the ampersand's own escape last.
            for (const auto& [escaped, letter] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                                  std::pair{"&quot;", "\""}, std::pair{"&apos;", "'"},
                                                  std::pair{"&amp;", "&"}})
                for (std::size_t at = 0; (at = word.find(escaped, at)) != std::string::npos; at += std::strlen(letter))
                    word.replace(at, std::strlen(escaped), letter);
            pages.back().words.push_back({word, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
        }
    }
    return pages;
}

// The verdict in a report's results band, the `band` points above the page's border at its foot:
// its words in reading order, line after line, the "Results" label left out. A verdict fitted on two
// lines reads as one text.
inline std::string results_band_text(const PageWords& page, double band = 60.0) {
    constexpr double kBorder = 30.0, kLine = 3.0;
    std::vector<WordBox> words;
    for (const WordBox& w : page.words)
        if (w.y0 >= page.height - kBorder - band && w.y1 <= page.height - kBorder + kLine && w.text != "Results")
            words.push_back(w);
    // The words of a line share their top.
    std::sort(words.begin(), words.end(), [](const WordBox& a, const WordBox& b) {
        return std::lround(a.y0) != std::lround(b.y0) ? a.y0 < b.y0 : a.x0 < b.x0;
    });
    std::string text;
    for (const WordBox& w : words) text += (text.empty() ? "" : " ") + w.text;
    return text;
}

// Each page's text in reading layout, page 1 first. Poppler's warnings about a document are no
// page's text.
inline std::vector<std::string> pages(const std::string& path) {
    const std::string all = run("pdftotext -layout '" + path + "' -", false);
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1)
        out.push_back(all.substr(start, ff - start));
    return out;
}

// The line of a page that holds `part`, empty when none does.
inline std::string line_with(const std::string& page, const std::string& part) {
    const std::size_t at = page.find(part);
    if (at == std::string::npos) return {};
    const std::size_t from = page.rfind('\n', at);
    const std::size_t to = page.find('\n', at);
    return page.substr(from == std::string::npos ? 0 : from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}

// Renders page `n` (from 1) to `png_base`.png at 72 dpi; true when the file was written.
inline bool render_page(const std::string& path, int n, const std::string& png_base) {
    run("pdftoppm -png -r 72 -singlefile -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + path + "' '" +
        png_base + "'");
    std::FILE* f = std::fopen((png_base + ".png").c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Where a test leaves a picture to be looked at: CALDRIX_TEST_PNG_DIR, else the working folder.
inline std::string png_path(const std::string& name) {
    const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
    return ((dir ? std::filesystem::path(dir) : std::filesystem::current_path()) / (name + ".png")).string();
}

// Renders page `n` to the picture `name` where pictures are looked at, replacing an older one.
inline bool render_page_to_look_at(const std::string& path, int n, const std::string& name) {
    const std::string png = png_path(name);
    std::filesystem::remove(png);
    return render_page(path, n, png.substr(0, png.size() - 4));
}

// The table row of a page whose first cell is the number n, and a number cell after it.
inline std::string numbered_row(const std::string& page, int n) {
    std::smatch m;
    const std::regex row("\n *" + std::to_string(n) + " +[0-9][^\n]*");
    return std::regex_search(page, m, row) ? m.str().substr(1) : "";
}

// A workbook printed to PDF by the spreadsheet application, in `folder`, one or more pages per
// sheet in tab order; empty when no application is installed, and a test failure when it failed.
inline std::string workbook_as_pdf(const std::string& xlsx, const std::string& folder) {
    std::string said;
    for (const std::string& line : support_scripts::run("office.py", {"--pdf", folder, xlsx})) {
        if (line == "office absent") return {};
        if (line.rfind("pdf ", 0) == 0 && line.size() > 5 + xlsx.size()) return line.substr(5 + xlsx.size());
        said += line + "\n";
    }
    ADD_FAILURE() << "the spreadsheet application did not print " << xlsx << ":\n" << said;
    return {};
}

} // namespace pdf_reading
