// The immunity PDF reports' shared page frame.
#include "reports/immunity_pdf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "reports/dips_report_texts.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"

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

std::string pdf_user_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' ? '\n' : text[i];
    }
    return pdf_latin1(out);
}


bool ImmunityPdf::run(const char* path, const std::function<void()>& pages) {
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

void ImmunityPdf::begin_text() {
    if (text_open_) return;
    g_hpdf.Page_BeginText(page_);
    text_open_ = true;
}

void ImmunityPdf::end_text() {
    if (!text_open_) return;
    g_hpdf.Page_EndText(page_);
    text_open_ = false;
}

void ImmunityPdf::font(HPDF_Font f, float size, bool read_back) {
    g_hpdf.Page_SetFontAndSize(page_, f, size);
    if (read_back) h = g_hpdf.Page_GetCurrentFontSize(page_);
}

void ImmunityPdf::rule(float x1, float y1, float x2, float y2) {
    end_text();
    g_hpdf.Page_MoveTo(page_, x1, y1);
    g_hpdf.Page_LineTo(page_, x2, y2);
    g_hpdf.Page_Stroke(page_);
}

void ImmunityPdf::page_begin(int total, const std::string& title_text, ImmunityPdfTitle how, bool title_band) {
    page_ = pdf_add_a4_page(doc_);
    text_open_ = false;
    W = g_hpdf.Page_GetWidth(page_);
    H = g_hpdf.Page_GetHeight(page_);
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date_, true);
    const std::string left = report_text(day, " - ", time);
    const std::string centre = report_text("Page ", page_number_++, "/", total);
    const std::string right = report_text(g_ui_text[0], " ", std::string(g_ui_text[1]).substr(0, 4));
    const std::string title = pdf_latin1(title_text);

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
    if (how == ImmunityPdfTitle::block) {
        pdf_text_block(page_, title.c_str(), 1, 30, static_cast<int>(H - 37.5f), W - 60, 37.5f);
    } else {
        const std::size_t cr = title.find('\r');
        if (cr != std::string::npos && title.find('\r', cr + 1) == std::string::npos) {
            pdf_text_aligned(page_, title.substr(0, cr).c_str(), 1, W - 60, 30, static_cast<int>(H - 52.5));
            pdf_text_aligned(page_, title.substr(cr + 1).c_str(), 1, W - 60, 30, static_cast<int>(H - 75.0));
        } else {
            pdf_text_aligned(page_, title.c_str(), 1, W - 60, 30, static_cast<int>(H - 67.5));
        }
    }
    font(regular_, kBodySize, true);

    rule(kMargin, H - 90, W - kMargin, H - 90);
    const float column_top = title_band ? H - 115 : H - 90;
    if (title_band) rule(kMargin, H - 115, W - kMargin, H - 115);
    rule(kColumnRule, kMargin, kColumnRule, column_top);
    y = (H - 90) - 3 * kPad - h;
    pdf_check();

    // Without a stored identification the three stay empty.
    model_ = pdf_latin1(conn_item(1, g_source_link));
    serial_ = pdf_latin1(conn_item(2, g_source_link));
    firmware_ = pdf_latin1(conn_item(3, g_source_link));
}

void ImmunityPdf::subtitle(const std::string& text) {
    font(bold_, kSubtitleSize, true);
    begin_text();
    pdf_text_aligned(page_, text.c_str(), 1, W - 60, 30, static_cast<int>(y));
    y -= kSubtitleSize + kPad + 3 * kGap;
}

int ImmunityPdf::text_rows(float left, float right, const std::string& text, int limit) {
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

void ImmunityPdf::row(ImmunityPdfRow kind, const std::string& label, const std::string& value, bool half) {
    const float step = h + kPad;
    auto block_end = [&](int rows) { return y - (static_cast<float>(rows) * step + kGap); };
    switch (kind) {
    case ImmunityPdfRow::wrapped:
    case ImmunityPdfRow::notes: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        const int value_rows =
            text_rows(kValueLeft, value_right(false), value, kind == ImmunityPdfRow::notes ? kNotesRows : 0);
        y = std::min(block_end(label_rows), block_end(value_rows));
        break;
    }
    case ImmunityPdfRow::label_wrapped: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(false), y);
        y = block_end(label_rows);
        break;
    }
    case ImmunityPdfRow::single:
        begin_text();
        pdf_text_line(page_, label, kLabelLeft, y + h, kLabelRight, y);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(half), y);
        y -= h + kPad + kGap;
        break;
    }
}

void ImmunityPdf::heading(const char* text, bool first) {
    font(bold_, kHeadingSize, first);
    if (!first) y -= kGap;
    begin_text();
    pdf_text_line(page_, text, kValueLeft, y + h, value_right(false), y);
    y -= h + kPad + 2 * kGap;
    font(regular_, kBodySize, first);
}

void ImmunityPdf::instrumentation(bool manual_source) {
    const EutDetails& e = g_eut_details;
    heading("Instrumentation Details", true);
    row(ImmunityPdfRow::wrapped, "AC Source",
        manual_source && !g_source_link.connected
            ? std::string("Controlled manually")
            : report_text("Orvanta ", model_, "\n     SN: ", serial_, "     Firmware: v", firmware_));
    row(ImmunityPdfRow::label_wrapped, "Impedance Network ID", pdf_user_text(fixed_text(e.impedance_id)));
    row(ImmunityPdfRow::wrapped, "EUT Details",
        pdf_user_text(report_text("Brand: ", fixed_text(e.brand), "\nModel: ", fixed_text(e.model),
                                  "\nSerial: ", fixed_text(e.serial))));
    row(ImmunityPdfRow::single, "User Rated Voltage", pdf_user_text(dips_rated_text(fixed_text(e.rated_voltage), "V")), true);
    row(ImmunityPdfRow::single, "User Rated Current", pdf_user_text(dips_rated_text(fixed_text(e.rated_current), "A")), true);
    row(ImmunityPdfRow::single, "User Rated Frequency",
        pdf_user_text(dips_rated_text(fixed_text(e.rated_frequency), "Hz")), true);
    row(ImmunityPdfRow::single, "User Rated Power", pdf_user_text(dips_rated_text(fixed_text(e.rated_power), "W")), true);
}

void ImmunityPdf::operating_conditions() {
    const EutDetails& e = g_eut_details;
    heading("Operating Conditions", false);
    row(ImmunityPdfRow::label_wrapped, "Operator", pdf_user_text(fixed_text(e.operator_name)));
    row(ImmunityPdfRow::label_wrapped, "Lab Name", pdf_user_text(fixed_text(e.lab_name)));
    row(ImmunityPdfRow::label_wrapped, "Location", pdf_user_text(fixed_text(e.location)));
    equipment_notes();
}

void ImmunityPdf::equipment_notes() {
    row(ImmunityPdfRow::notes, "Notes", pdf_user_text(fixed_text(g_eut_details.notes, kEutNotesShown)));
}

void ImmunityPdf::front_matter(const std::function<void()>& eut_rows, bool manual_source) {
    instrumentation(manual_source);
    if (eut_rows) eut_rows();
    operating_conditions();
    heading("Test Configuration", false);
}

void ImmunityPdf::description_rows(const ImmunityDescription& d) {
    auto half = [&](const char* label, const char* text) {
        row(ImmunityPdfRow::single, label, pdf_user_text(fixed_text(text, IMMUNITY_TEXT_SIZE)), true);
    };
    half("EUT Type", d.eut_type);
    half("Operation Mode", d.operation_mode);
    half("Input Port", d.input_port);
    half("Connections", d.connection);
    half("Cables", d.cables);
    half("Peripherals", d.peripherals);
    row(ImmunityPdfRow::notes, "Setup Notes", pdf_user_text(fixed_text(d.setup_notes)));
    row(ImmunityPdfRow::notes, "General Notes", pdf_user_text(fixed_text(d.general_notes)));
}

void ImmunityPdf::table_label(const std::string& label) {
    // Under a heading the body font is not yet set.
    end_text();
    font(regular_, kBodySize, true);
    begin_text();
    pdf_text_line(page_, label, kLabelLeft, y + h, kLabelRight, y);
    end_text();
}

void ImmunityPdf::table(const std::vector<ImmunityPdfColumn>& columns, const std::vector<std::string>& head,
                        const std::vector<std::vector<std::string>>& body) {
    end_text();
    font(regular_, kBodySize, true);
    g_hpdf.Page_SetGrayStroke(page_, 0.5f);
    g_hpdf.Page_SetLineWidth(page_, 1);
    // From one point right of the column rule to one point inside the right border.
    const float width = W - 187.0f;
    const float x0 = 156.0f;
    const float rh = h + kGap;
    const float top = y - rh + 3;
    const int rows = static_cast<int>(body.size()) + 1;
    std::vector<float> left{x0};
    for (const ImmunityPdfColumn& c : columns) left.push_back(left.back() + c.part * width + c.offset);
    for (float x : left) rule(x, top - 0.5f, x, top + 0.5f - static_cast<float>(rows) * rh);
    for (int k = 0; k <= rows; ++k) rule(x0, top - static_cast<float>(k) * rh, x0 + width, top - static_cast<float>(k) * rh);
    auto cell = [&](std::size_t column, int row, const std::string& text) {
        const float bottom = top - static_cast<float>(row + 1) * rh;
        pdf_text_line(page_, text, left[column] + kPad, bottom + rh, left[column + 1], bottom);
    };
    g_hpdf.Page_SetGrayFill(page_, 0.85f);
    for (std::size_t c = 0; c < head.size(); ++c) {
        g_hpdf.Page_Rectangle(page_, left[c], top - rh, left[c + 1] - left[c], rh);
        g_hpdf.Page_FillStroke(page_);
        g_hpdf.Page_GSave(page_);
        g_hpdf.Page_SetGrayFill(page_, 0);
        begin_text();
        cell(c, 0, head[c]);
        end_text();
        g_hpdf.Page_GRestore(page_);
    }
    g_hpdf.Page_SetGrayFill(page_, 0);
    begin_text();
    for (std::size_t r = 0; r < body.size(); ++r)
        for (std::size_t c = 0; c < body[r].size(); ++c) cell(c, static_cast<int>(r) + 1, body[r][c]);
    end_text();
    y -= static_cast<float>(rows + 2) * rh;
    font(regular_, kBodySize, true);
    pdf_check();
}

void ImmunityPdf::page_end(int verdict) {
    rule(kMargin, kMargin + kResultBand, W - kMargin, kMargin + kResultBand);
    rule(kMargin, kMargin + kResultBand + kSignatureBand, W - kMargin, kMargin + kResultBand + kSignatureBand);
    font(regular_, kBodySize, true);
    begin_text();
    const float signature = kMargin + kResultBand + kSignatureBand / 2 - h / 2;
    pdf_text_line(page_, "Signature", kLabelLeft, signature + h, kLabelRight, signature);
    font(bold_, kResultsSize, true);
    const float results = kMargin + kResultBand / 2 - h / 2;
    pdf_text_line(page_, "Results", kLabelLeft, results + h, kLabelRight, results);
    font(bold_, kVerdictSize, false);
    const PdfColour colour = verdict == 2 ? PDF_PASS : verdict == 3 ? PDF_FAIL : PDF_UNDECIDED;
    g_hpdf.Page_SetRGBFill(page_, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    h = g_hpdf.Page_GetCurrentFontSize(page_);
    pdf_text_aligned(page_, dips_verdict_text(verdict), 1, W - 230, 185,
                     static_cast<int>(kMargin + kResultBand / 2 - h / 2 + kPad));
    end_text();
    pdf_check();
}
