// One-page-per-event PDF reports of the source tests (dips, DC dips, DC ripple, voltage
// fluctuation): border, header band, title, two columns placed by a row cursor, the shared blocks,
// signature and coloured result. A failure of the library or the save ends the export as failed,
// with its reason.
#pragma once

#include <hpdf.h>

#include <functional>
#include <string>

#include "app/dates.h"
#include "immunity/immunity_records.h"

enum class ImmunityPdfRow { wrapped, label_wrapped, single, notes };

// Texts typed by the user reach the base fonts as Latin-1; a line ends with one line feed.
std::string pdf_user_text(const std::string& text);

class ImmunityPdf {
public:
    explicit ImmunityPdf(TestDate date) : date_(date) {}

    // Runs `pages` on a new document and saves it at `path`; false, with the export's failure
    // recorded, when the library is missing or anything fails.
    bool run(const char* path, const std::function<void()>& pages);

    void page_begin(int total, bool sequence_band);
    void subtitle(const std::string& text);
    // The instrumentation heading, the AC source, the equipment and its four rated values.
    void instrumentation();
    // The "Operating Conditions" heading, the operator rows and the equipment's notes.
    void operating_conditions();
    // The equipment's notes, three rows at most.
    void equipment_notes();
    // A heading after the first: 12-point text in a box one body line high.
    void section(const char* text) { heading(text, false); }
    // The test's six descriptive texts in half rows, then its setup and general notes.
    void description_rows(const ImmunityDescription& d);
    // The instrumentation block, `eut_rows`, the operating conditions and "Test Configuration".
    void front_matter(const std::function<void()>& eut_rows);
    void row(ImmunityPdfRow kind, const std::string& label, const std::string& value, bool half = false);
    void test_notes(const std::string& notes) { row(ImmunityPdfRow::notes, "Test Notes", pdf_user_text(notes)); }
    void page_end(int verdict);

private:
    void begin_text();
    void end_text();
    void font(HPDF_Font f, float size, bool read_back);
    void rule(float x1, float y1, float x2, float y2);
    int text_rows(float left, float right, const std::string& text, int limit);
    void heading(const char* text, bool first);
    float value_right(bool half) const;

    TestDate date_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr, bold_ = nullptr;
    bool text_open_ = false;
    int page_number_ = 1;
    float W = 0, H = 0, y = 0, h = 10.0f;
    std::string model_, serial_, firmware_;
};
