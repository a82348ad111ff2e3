// The document every PDF report is written in, and the one run every report takes: the library
// loaded for the report, the document with its base fonts, the pages drawn under one guard, the
// save that never leaves a half-written file, the failures told as the export's outcome, and the
// release on every way out. Also the page start (border, header band, title block) and the
// instruments' identification texts. The report frames build their pages on it.
#pragma once

#include <hpdf.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dates.h"
#include "export/pdf_fonts.h"
#include "platform/winapi.h"

// What a report adds to the document's run, in the order the run calls it.
struct PdfRunSteps {
    std::function<void(const char*)> trail;   // hears each step, for a report that keeps a trail
    std::function<void()> prepare;            // under the guard, before the document settings
    std::function<void()> pages;              // draws every page
    std::function<std::string()> file_name;   // the name the document is saved under; may throw to refuse
    std::function<void(bool failed)> after;   // once the document is freed
};

// The identification texts of the instrument blocks.
struct PdfIdentification {
    std::string analyser_model, analyser_option, analyser_serial, analyser_firmware, analyser_calibration;
    std::string source_model, source_option, source_serial, source_firmware;
};

// The calibration date as the instrument block prints it: `none` for an empty text, a reply form
// (first byte 1) with blanks for underscores, else the date code spelled out.
std::string pdf_calibration_text(const char* cal_text, const char* none = "N/A");

// The instrument lines of the identification: the analyser with its calibration date, the source.
std::string pdf_analyser_line(const PdfIdentification& ids);
std::string pdf_source_line(const PdfIdentification& ids);

// True when rows whose lowest box lies `below` under the box whose bottom is at `cursor` end
// above `floor`: the lowest row's letters hang a quarter row under its box, and a pad of 1.5
// points keeps them off a rule at `floor`.
bool pdf_rows_end_above(float cursor, float below, float row, float floor);

class PdfDocument {
public:
    explicit PdfDocument(TestDate date) : date(date) {}
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Loads the library, creates the document and draws it under the guard, then saves it and
    // frees it and the library on every way out. A missing library is shown to the user; every
    // failure is recorded as the export's outcome, and a document without a page is not written.
    bool run(const PdfRunSteps& steps);

    // The header band's date and time and product texts, from `date`.
    void header_texts();
    // A new A4 page: the border 30 points in, and the header band in `regular` at `size`: date and
    // time left, the page label centred ("Ph:%d " before it for a phase's document), the product
    // right (the label later, when `numbered_at_end`). The page number moves on. The text object
    // stays open.
    void header_page(float size);
    // The report title in bold 18, centred in the block under the header band, a line per
    // carriage return. The text object stays open.
    void title_block(const std::string& title);

    // The analyser's items; conn_info's NoConStrException when it holds no identification, the
    // analyser's texts then empty. `no_date` stands for an empty calibration text.
    void read_analyser_ids(const char* no_date);
    // The AC source's items; they stay empty when it holds no identification.
    void read_source_ids();

    void begin_text();
    void end_text();
    // A stroked line; a text object open is closed first.
    void rule(float x1, float y1, float x2, float y2);

    TestDate date;
    int phase = -1;  // the phase of a phase's document, or -1 for the one document of an export
    int page_number = 1, page_total = 0;
    // The page labels wait until every page is drawn: for a report whose pages run on where their
    // content does, so no count is known when a page begins.
    bool numbered_at_end = false;
    std::string date_time_text, product_text;
    PdfIdentification ids;

    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    float W = 0, H = 0;
    HPDF_Font regular = nullptr, bold = nullptr, oblique = nullptr, bold_oblique = nullptr;
    bool text_open = false;

private:
    struct UnnumberedPage {
        HPDF_Page page;
        float size;
    };

    std::string page_label(int number, int total) const;
    // "Page n/N" in the header band of each page drawn while `numbered_at_end` held, N the pages drawn.
    void number_pages();
    bool open(const std::function<void(const char*)>& trail);
    void close();
    // Compression, the outline page mode and the document's faces.
    void set_up();
    bool draw_and_save(const PdfRunSteps& steps);

    HMODULE module_ = nullptr;
    std::unique_ptr<PdfFonts> fonts_;
    std::vector<UnnumberedPage> unnumbered_;
};
