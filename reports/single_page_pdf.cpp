// The one-page PDF frame.
#include "reports/single_page_pdf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "reports/dips_report_texts.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

constexpr float kMargin = 30.0f;
constexpr float kLabelLeft = 31.5f, kLabelRight = 152.0f;
constexpr float kValueLeft = 186.5f;
constexpr float kPad = 1.5f, kGap = 2.0f;
constexpr float kColumnRule = 155.0f;
constexpr float kResultBand = 40.0f, kSignatureBand = 35.0f;
constexpr float kBodySize = 10.0f, kHeadingSize = 12.0f, kTitleSize = 18.0f, kSubtitleSize = 15.0f;
constexpr float kResultsSize = 15.0f, kVerdictSize = 20.0f;
constexpr int kNotesRows = 3;
constexpr std::size_t kEutNotesShown = 250;

} // namespace




bool SinglePagePdf::run(const char* path, const std::function<void()>& pages) {
    HMODULE module = nullptr;
    if (!pdf_library_check(module)) {
        MessageBoxA(nullptr, g_ui_text[2614], g_ui_text[2615], MB_OK | MB_ICONINFORMATION);
        export_outcome_fail("the PDF library could not be loaded");
        return false;
    }
    pdf_clear_error();
    doc_ = g_hpdf.New(pdf_error_handler, nullptr);
    if (!doc_) {
        std::puts("error: cannot create PdfDoc object");
        pdf_library_release(module);
        export_outcome_fail("the PDF document could not be created");
        return false;
    }
    bool saved = false;
    bool saving = false;
    try {
        g_hpdf.SetCompressionMode(doc_, HPDF_COMP_ALL);
        g_hpdf.SetPageMode(doc_, HPDF_PAGE_MODE_USE_OUTLINE);
        regular_ = g_hpdf.GetFont(doc_, "Helvetica", nullptr);
        bold_ = g_hpdf.GetFont(doc_, "Helvetica-Bold", nullptr);
        g_hpdf.GetFont(doc_, "Helvetica-Oblique", nullptr);
        g_hpdf.GetFont(doc_, "Helvetica-BoldOblique", nullptr);
        pdf_check();
        pages();
        if (page_number_ == 1) {
            // A document without a page is no PDF a reader opens; nothing is written.
            export_outcome_fail("the test has no event to report, so no document was written");
        } else {
            saving = true;
            g_hpdf.SaveToFile(doc_, path);
            pdf_check();
            saved = true;
        }
    } catch (const PdfError& e) {
        char why[200];
        std::snprintf(why, sizeof why, "%s (PDF error %04lX, detail %lu)",
                      saving ? "the report could not be saved" : "the report could not be drawn", e.error_no,
                      e.detail_no);
        export_outcome_fail(saving ? std::string(why) + " at " + path : why);
    } catch (const std::bad_alloc&) {
        export_outcome_fail("out of memory");
    } catch (const std::exception& e) {
        export_outcome_fail(e.what());
    } catch (...) {
        export_outcome_fail("an unexpected error");
    }
    g_hpdf.Free(doc_);
    doc_ = nullptr;
    page_ = nullptr;
    pdf_clear_error();
    pdf_library_release(module);
    return saved;
}

void SinglePagePdf::begin_text() {
    if (text_open_) return;
    g_hpdf.Page_BeginText(page_);
    text_open_ = true;
}

void SinglePagePdf::end_text() {
    if (!text_open_) return;
    g_hpdf.Page_EndText(page_);
    text_open_ = false;
}

void SinglePagePdf::font(HPDF_Font f, float size, bool read_back) {
    g_hpdf.Page_SetFontAndSize(page_, f, size);
    if (read_back) h = g_hpdf.Page_GetCurrentFontSize(page_);
}

void SinglePagePdf::rule(float x1, float y1, float x2, float y2) {
    end_text();
    g_hpdf.Page_MoveTo(page_, x1, y1);
    g_hpdf.Page_LineTo(page_, x2, y2);
    g_hpdf.Page_Stroke(page_);
}

void SinglePagePdf::page_begin(int total, bool sequence_band) {
    page_ = pdf_add_a4_page(doc_);
    text_open_ = false;
    W = g_hpdf.Page_GetWidth(page_);
    H = g_hpdf.Page_GetHeight(page_);
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date_, true);
    const std::string left = report_text(day, " - ", time);
    const std::string centre = report_text("Page ", page_number_++, "/", total);
    const std::string right = report_text(g_ui_text[0], " ", std::string(g_ui_text[1]).substr(0, 4));
    const std::string title = pdf_latin1(test_kind_title(g_standard_set, g_test_kind));

    g_hpdf.Page_SetLineWidth(page_, 1);
    g_hpdf.Page_Rectangle(page_, kMargin, kMargin, W - 2 * kMargin, H - 2 * kMargin);
    g_hpdf.Page_Stroke(page_);
    font(regular_, kBodySize, false);
    begin_text();
    const int baseline = static_cast<int>(H - 25);
    pdf_text_aligned(page_, left.c_str(), 0, W, 30, baseline);
    pdf_text_aligned(page_, centre.c_str(), 1, W, 0, baseline);
    pdf_text_aligned(page_, right.c_str(), 2, W, 30, baseline);
    font(bold_, kTitleSize, false);
    pdf_text_block(page_, title.c_str(), 1, 30, static_cast<int>(H - 37.5f), W - 60, 37.5f);
    font(regular_, kBodySize, true);

    rule(kMargin, H - 90, W - kMargin, H - 90);
    const float column_top = sequence_band ? H - 115 : H - 90;
    if (sequence_band) rule(kMargin, H - 115, W - kMargin, H - 115);
    rule(kColumnRule, kMargin, kColumnRule, column_top);
    y = (H - 90) - 3 * kPad - h;
    pdf_check();

    // Without a stored identification the three stay empty.
    model_ = pdf_latin1(conn_item(1, g_source_link));
    serial_ = pdf_latin1(conn_item(2, g_source_link));
    firmware_ = pdf_latin1(conn_item(3, g_source_link));
    analyser_model_ = pdf_latin1(conn_item(1, g_analyser_link));
    analyser_option_ = pdf_latin1(conn_item(7, g_analyser_link));
    analyser_serial_ = pdf_latin1(conn_item(2, g_analyser_link));
    analyser_firmware_ = pdf_latin1(conn_item(3, g_analyser_link));
    // Like the others, the calibration date stays empty when the analyser was never identified.
    analyser_calibration_.clear();
    if (g_analyser_link.id_reply[0] != '\0') {
        const std::string cal = fixed_text(g_analyser_link.cal_text);
        if (!cal.empty() && cal[0] == '\x01') {
            analyser_calibration_ = cal.substr(1);
            std::replace(analyser_calibration_.begin(), analyser_calibration_.end(), '_', ' ');
        } else {
            char out[256] = {};
            format_date_code(cal.c_str(), out);
            analyser_calibration_ = out;
        }
        analyser_calibration_ = pdf_latin1(device_text_line(analyser_calibration_));
    }
}

std::string SinglePagePdf::source_text() const {
    return report_text("Orvanta ", model_, "\n     SN: ", serial_, "     Firmware: v", firmware_);
}

std::string SinglePagePdf::analyser_text() const {
    return report_text("Orvanta ", analyser_model_, " ", analyser_option_, "     SN: ", analyser_serial_,
                       "     Firmware: v", analyser_firmware_, "\nLast calibration date: ", analyser_calibration_);
}

void SinglePagePdf::subtitle(const std::string& text) {
    font(bold_, kSubtitleSize, true);
    begin_text();
    pdf_text_aligned(page_, text.c_str(), 1, W - 60, 30, static_cast<int>(y));
    y -= kSubtitleSize + kPad + 3 * kGap;
}

int SinglePagePdf::text_rows(float left, float right, const std::string& text, int limit) {
    begin_text();
    std::size_t offset = 0;
    int rows = 0;
    float yk = y;
    for (;;) {
        const std::size_t n = pdf_text_line(page_, text.substr(offset), left, yk + h, right, yk);
        offset += n;
        ++rows;
        yk -= h + kPad;
        if (n == 0 || offset >= text.size() || (limit > 0 && rows >= limit)) break;
    }
    return rows;
}

void SinglePagePdf::row(PdfRowKind kind, const std::string& label, const std::string& value, bool half) {
    const float step = h + kPad;
    auto block_end = [&](int rows) { return y - (static_cast<float>(rows) * step + kGap); };
    switch (kind) {
    case PdfRowKind::wrapped:
    case PdfRowKind::notes: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        const int value_rows =
            text_rows(kValueLeft, value_right(false), value, kind == PdfRowKind::notes ? kNotesRows : 0);
        y = std::min(block_end(label_rows), block_end(value_rows));
        break;
    }
    case PdfRowKind::label_wrapped: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(false), y);
        y = block_end(label_rows);
        break;
    }
    case PdfRowKind::single:
        begin_text();
        pdf_text_line(page_, label, kLabelLeft, y + h, kLabelRight, y);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(half), y);
        y -= h + kPad + kGap;
        break;
    }
}

void SinglePagePdf::heading(const char* text, bool first) {
    font(bold_, kHeadingSize, first);
    if (!first) y -= kGap;
    begin_text();
    pdf_text_line(page_, text, kValueLeft, y + h, value_right(false), y);
    y -= h + kPad + 2 * kGap;
    font(regular_, kBodySize, first);
}

void SinglePagePdf::front_matter(const std::function<void()>& eut_rows, const std::string* measurement_equipment,
                                 const std::string* ac_source) {
    const EutDetails& e = g_eut_details;
    heading("Instrumentation Details", true);
    if (measurement_equipment) row(PdfRowKind::wrapped, "Measurement Equipment", *measurement_equipment);
    row(PdfRowKind::wrapped, "AC Source", ac_source ? *ac_source : source_text());
    row(PdfRowKind::label_wrapped, "Impedance Network ID", pdf_user_text(fixed_text(e.impedance_id)));
    row(PdfRowKind::wrapped, "EUT Details",
        pdf_user_text(report_text("Brand: ", fixed_text(e.brand), "\nModel: ", fixed_text(e.model),
                                  "\nSerial: ", fixed_text(e.serial))));
    row(PdfRowKind::single, "User Rated Voltage", pdf_user_text(dips_rated_text(fixed_text(e.rated_voltage), "V")), true);
    row(PdfRowKind::single, "User Rated Current", pdf_user_text(dips_rated_text(fixed_text(e.rated_current), "A")), true);
    row(PdfRowKind::single, "User Rated Frequency",
        pdf_user_text(dips_rated_text(fixed_text(e.rated_frequency), "Hz")), true);
    row(PdfRowKind::single, "User Rated Power", pdf_user_text(dips_rated_text(fixed_text(e.rated_power), "W")), true);
    if (eut_rows) eut_rows();
    heading("Operating Conditions", false);
    row(PdfRowKind::label_wrapped, "Operator", pdf_user_text(fixed_text(e.operator_name)));
    row(PdfRowKind::label_wrapped, "Lab Name", pdf_user_text(fixed_text(e.lab_name)));
    row(PdfRowKind::label_wrapped, "Location", pdf_user_text(fixed_text(e.location)));
    row(PdfRowKind::notes, "Notes", pdf_user_text(fixed_text(e.notes, kEutNotesShown)));
    heading("Test Configuration", false);
}

void SinglePagePdf::page_end(int verdict) {
    rule(kMargin, kMargin + kResultBand, W - kMargin, kMargin + kResultBand);
    rule(kMargin, kMargin + kResultBand + kSignatureBand, W - kMargin, kMargin + kResultBand + kSignatureBand);
    font(regular_, kBodySize, true);
    begin_text();
    const float signature = kMargin + kResultBand + kSignatureBand / 2 - h / 2;
    pdf_text_line(page_, "Signature", kLabelLeft, signature + h, kLabelRight, signature);
    font(bold_, kResultsSize, true);
    const float results = kMargin + kResultBand / 2 - h / 2;
    pdf_text_line(page_, "Results", kLabelLeft, results + h, kLabelRight, results);
    if (verdict < 0) {
        end_text();
        pdf_check();
        return;
    }
    font(bold_, kVerdictSize, false);
    const PdfColour colour = verdict == 2 ? PDF_PASS : verdict == 3 ? PDF_FAIL : PDF_UNDECIDED;
    g_hpdf.Page_SetRGBFill(page_, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    h = g_hpdf.Page_GetCurrentFontSize(page_);
    pdf_text_aligned(page_, dips_verdict_text(verdict), 1, W - 230, 185,
                     static_cast<int>(kMargin + kResultBand / 2 - h / 2 + kPad));
    end_text();
    pdf_check();
}

