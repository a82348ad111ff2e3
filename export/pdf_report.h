// The frame of the harmonics, flicker and frequency variation PDF reports, on the document's run:
// the page label and name of a phase's document, the title block, the number stream, the graph
// image, and the page body of the first page (columns, running position, row shapes, bottom bands,
// the blocks every report repeats) with the grid tables of the later pages.
#pragma once

#include <hpdf.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/dates.h"
#include "export/pdf_document.h"

// What differs between the reports that use the frame.
struct PdfReportForm {
    bool per_phase = true;       // one document per phase: "Ph:%d Page %d/%d" and "_ph%d" names
    float header_size = 10.0f;   // header band, and the body font after the title
    float results_band = 60.0f;  // height R of the results band
    bool log_trail = false;      // the harmonics report traces its steps in the communications log
    bool analyser_ids = true;    // the analyser's identification is collected (the source's always)
    float first_heading = 0.0f;  // line unit of the first heading; 0: the body's
    int notes_lines = 0;         // line limit of the equipment's notes; 0: none
    bool run_on = false;         // rows that do not fit above the bands go on to a further page
};

inline constexpr PdfReportForm PDF_FORM_HARMONICS = {true, 10.0f, 60.0f, true, true};
inline constexpr PdfReportForm PDF_FORM_FLICKER = {true, 9.0f, 60.0f, false, true};
// One document; no analyser, so no measurement row and the AC source always named.
inline constexpr PdfReportForm PDF_FORM_FVAR = {false, 10.0f, 40.0f, false, false, 12.0f, 3, true};

// Colour words of the verdicts.
struct PdfColour {
    std::uint8_t r, g, b;
};
inline constexpr PdfColour PDF_PASS = {146, 208, 80};
inline constexpr PdfColour PDF_FAIL = {215, 83, 73};
inline constexpr PdfColour PDF_UNDECIDED = {112, 48, 160};

// The name a per-phase document is saved under: "_ph<n>" before the extension, "(2)" to "(100)"
// on clashes; empty when every one of those names is taken (nothing is overwritten).
std::string pdf_phase_file_name(const std::string& job_path, int phase_index);

class PdfReport : public PdfDocument {
public:
    PdfReport(const PdfReportForm& form, int phase_index, TestDate date);
    PdfReport(const PdfReport&) = delete;
    PdfReport& operator=(const PdfReport&) = delete;

    // The document's run with this frame's steps: `setup` runs before the first page (working
    // values, page total), `pages` draws the first page's body and every later page; the document
    // is saved under `job_path` (a phase's document under its own free name). `after` runs on
    // every way out once the document existed.
    bool run(const char* job_path, const std::function<void()>& setup, const std::function<void()>& pages,
             const std::function<void(bool failed)>& after = {});

    void log(const char* line) const;

    // Frame.
    void start_page();
    void graph_image(const std::vector<std::uint8_t>& rgb);
    // A later page's heading: bold 15 centred, the rule under it at H - 69; returns that y.
    float page_heading(const std::string& text);

    // Fonts, the text object kept open or closed as it was.
    void set_font(HPDF_Font font, float size);

    // The number stream, emptied for a new text.
    std::ostringstream& s() {
        ns.str("");
        return ns;
    }
    std::string text() const { return ns.str(); }

    // Cells: one line of text in a box one line unit high, bottom b; returns the bytes consumed.
    std::size_t cell_line(const std::string& t, float left, float right, float b, float unit);
    std::size_t cell_line(const std::string& t, float left, float right, float b) { return cell_line(t, left, right, b, U); }
    int wrapped_cell(const std::string& t, float left, float right, float top_b, int limit = 0);
    // A table cell: one line from (left + 1.5, top) to (right, bottom).
    void table_cell(const std::string& t, float left, float top, float right, float bottom);
    // A table cell whose text is shown whole: set smaller, or on more lines where the row is high
    // enough, when it would not fit at the page's size. The size is the page's again afterwards.
    void fitted_cell(const std::string& t, float left, float top, float right, float bottom);
    // A filled and stroked head cell with its caption in a box from `text_top` down one row.
    void head_cell(float x, float y, float w, float h, const char* caption, float text_top, float row);

    // Page body of the first page.
    void body_start();
    void section_heading(const std::string& t);
    // A coloured value (a verdict's) is followed by black text again.
    void label_value(const std::string& label, const std::string& value,
                     std::optional<PdfColour> colour = std::nullopt);
    // A label and its value on as many lines as each needs (the value's `limit` at most, 0: no limit).
    void label_text(const std::string& label, const std::string& value, int limit = 0);
    // A label and two values side by side in the value column's halves, each on as many lines as it needs.
    void split_value(const std::string& label, const std::string& left, const std::string& right);
    // One line of label and one of value across the value column.
    void single_line(const std::string& label, const std::string& value);
    void instrumentation_block();
    void operating_conditions_block();
    void bottom_bands();
    void verdict_text(const std::string& t, float size, PdfColour colour, bool back_to_black);

    // Value column geometry.
    float value_left() const { return x1 + p; }
    float value_right() const { return x1 + w2 - 2 * p; }

    PdfReportForm form;
    std::ostringstream ns;
    std::string title_text;

    // Body state.
    static constexpr float p = 1.5f, g = 2.0f;
    static constexpr float x1 = 185.0f;
    float w2 = 0;
    float U = 10;
    float y = 0;
    int headings = 0;
    HPDF_Font body_font = nullptr;
    float body_size = 10;

private:
    void prepare(const std::function<void()>& setup);
    // With the form's `run_on`: goes on to a further page unless a block whose lowest line lies
    // `below` under the cursor's line ends above the bands; a fresh page takes whatever comes.
    void make_room(float below);
    int lines_of(const std::string& t, float left, float right, int limit = 0);
    float body_top_ = 0;
    void first_page();
    void title_block();
    void collect_identification();
};
