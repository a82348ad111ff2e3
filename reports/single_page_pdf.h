// The one-page PDF frame of the immunity and simulation reports: border, header line, title,
// label and value columns, the shared instrumentation and operating-conditions blocks, and the
// signature and results bands at the foot. A failure of the library or the save ends the export
// as failed, with its reason.
#pragma once

#include <hpdf.h>

#include <functional>
#include <string>

#include "app/dates.h"
#include "reports/immunity_pdf.h"

enum class PdfRowKind { wrapped, label_wrapped, single, notes };


class SinglePagePdf {
public:
    explicit SinglePagePdf(TestDate date) : date_(date) {}

    // Runs `pages` on a new document and saves it at `path`; false, with the export's failure
    // recorded, when the library is missing or anything fails.
    bool run(const char* path, const std::function<void()>& pages);

    void page_begin(int total, bool sequence_band);
    void subtitle(const std::string& text);
    // The instrumentation and operating-conditions blocks, then the heading of the test's own
    // rows. `measurement_equipment` (none: no line) comes first; `ac_source` is the source line.
    void front_matter(const std::function<void()>& eut_rows, const std::string* measurement_equipment = nullptr,
                      const std::string* ac_source = nullptr);
    // "Orvanta <model>", then serial and firmware on a second line.
    std::string source_text() const;
    // The analyser's model, option, serial and firmware, then its calibration date.
    std::string analyser_text() const;
    void row(PdfRowKind kind, const std::string& label, const std::string& value, bool half = false);
    void test_notes(const std::string& notes) { row(PdfRowKind::notes, "Test Notes", pdf_user_text(notes)); }
    // The signature and results bands; a verdict below 0 leaves the results empty.
    void page_end(int verdict);

private:
    void begin_text();
    void end_text();
    void font(HPDF_Font f, float size, bool read_back);
    void rule(float x1, float y1, float x2, float y2);
    int text_rows(float left, float right, const std::string& text, int limit);
    void heading(const char* text, bool first);
    float value_right(bool half) const { return half ? 185.0f + (W - 230.0f) / 2 - 3 * 1.5f : W - 48.0f; }

    TestDate date_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr, bold_ = nullptr;
    bool text_open_ = false;
    int page_number_ = 1;
    float W = 0, H = 0, y = 0, h = 10.0f;
    std::string model_, serial_, firmware_;
    std::string analyser_model_, analyser_option_, analyser_serial_, analyser_firmware_, analyser_calibration_;
};
