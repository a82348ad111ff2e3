// The page frame the immunity and simulation PDF reports share: border, header band, title, the
// ruled title band with its heading, the two columns, the front matter (instrumentation,
// equipment, operating conditions), label and value rows, the ruled level tables, and the
// signature and coloured verdict at the foot. Rows that do not fit above the foot go on to a
// further page of the same frame, and the pages are numbered once all are drawn. A failure of
// the library or the save ends the export as failed.
#pragma once

#include <hpdf.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dates.h"
#include "export/pdf_document.h"
#include "immunity/immunity_records.h"

enum class ImmunityPdfRow { wrapped, single, notes };

// A table column: a part of the table's width and points more or less.
struct ImmunityPdfColumn {
    float part;
    float offset;
};

// How a page's report title is set.
enum class ImmunityPdfTitle {
    block,  // in the 37.5-point block under the header band, a line per carriage return
    lines,  // two lines at fixed heights, or one line between them
};

// A text typed by the user as the page draws it: a line ends with one line feed.
std::string pdf_user_text(const std::string& text);

class ImmunityPdf : private PdfDocument {
public:
    explicit ImmunityPdf(TestDate date) : PdfDocument(date) {}

    // The document's run: `pages` draws every page, the document is saved at `path`; false, with
    // the export's failure recorded, when the library is missing, no page was drawn or anything fails.
    bool run(const char* path, const std::function<void()>& pages);

    // A new page: border, header band with "Page n/N", the title, and the rules under it (the
    // title band's second rule when `title_band`); the AC source's identification is read.
    void page_begin(const std::string& title, ImmunityPdfTitle how, bool title_band);
    // The analyser's identification for the measurement equipment row; its items are empty when it
    // holds no identification.
    std::string measurement_equipment();
    // The bold heading centred in the title band, again on each page the rows run on to.
    void subtitle(const std::string& text);
    // The instrumentation heading, the measurement equipment when given, the AC source, the
    // equipment and its four rated values. The AC source reads "Controlled manually" when
    // `manual_source` and the source is not connected.
    void instrumentation(bool manual_source = false, const std::string* measurement_equipment = nullptr);
    // The "Operating Conditions" heading, the operator rows and the equipment's notes.
    void operating_conditions();
    // The equipment's notes, three rows at most.
    void equipment_notes();
    // A heading after the first: 12-point text in a box one body line high.
    void section(const char* text) { heading(text, false); }
    // Instrumentation, equipment (with `eut_rows` after the ratings), operating conditions and the
    // "Test Configuration" heading.
    void front_matter(const std::function<void()>& eut_rows, bool manual_source = false,
                      const std::string* measurement_equipment = nullptr);
    // The six one-line texts and the two notes that describe the equipment and its set-up.
    void description_rows(const ImmunityDescription& d);
    void row(ImmunityPdfRow kind, const std::string& label, const std::string& value, bool half = false);
    // A text the engineer typed about the equipment or the lab, beside its label.
    void detail(const std::string& label, const std::string& typed);
    void test_notes(const std::string& notes) { row(ImmunityPdfRow::notes, "Test Notes", pdf_user_text(notes)); }
    // A label in the label column beside the next table, on the page the table goes on.
    void table_label(const std::string& label);
    // A ruled table under the row: grey head cells, then the body rows; the row moves below it
    // with two rows to spare.
    void table(const std::vector<ImmunityPdfColumn>& columns, const std::vector<std::string>& head,
               const std::vector<std::vector<std::string>>& body);
    void page_end(int verdict);
    // The signature and results bands with `text` in the colour of `verdict`.
    void page_end(const std::string& text, int verdict);

private:
    // The signature and results bands and their labels; the text object stays open.
    void foot();
    void font(HPDF_Font f, float size, bool read_back);
    int text_rows(float left, float right, const std::string& text, int limit);
    void heading(const char* text, bool first);
    float value_right(bool half) const { return half ? 185.0f + (W - 230.0f) / 2 - 4.5f : W - 48.0f; }
    // The rows a text takes in a box of the body's font.
    int rows_of(float left, float right, const std::string& text, int limit);
    // Goes on to a further page unless a block as high as `height` from the cursor ends above the
    // foot; a fresh page takes whatever comes, so a block higher than a page is not put off forever.
    void make_room(float height);
    // The frame of a page: border, header band, title and rules; the cursor at the body's top.
    void frame();
    // The further page: the frame of the page begun last, and its heading in the title band.
    void run_on();

    float y = 0, h = 10;
    // The page begun last, as a further page repeats it.
    std::string title_, subtitle_;
    ImmunityPdfTitle how_ = ImmunityPdfTitle::block;
    bool title_band_ = false;
    float body_top_ = 0;
    // A label set with table_label, drawn beside the table that follows.
    std::string table_label_;
};
