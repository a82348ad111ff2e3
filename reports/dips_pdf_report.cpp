// The voltage dips and DC dips PDF reports: one page per reported event on a shared page frame
// (border, header band, title, two columns, the shared blocks, signature and coloured result).
// A failure of the library or the save ends the export as failed, with its reason.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "export/report_generators.h"
#include "immunity/dips_config.h"
#include "immunity/immunity_records.h"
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

enum class DipsPdfRowKind { wrapped, label_wrapped, single, notes };

// Texts typed by the user reach the base fonts as Latin-1; a line ends with one line feed.
std::string pdf_user_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' ? '\n' : text[i];
    }
    return pdf_latin1(out);
}

class DipsPdf {
public:
    explicit DipsPdf(TestDate date) : date_(date) {}

    // Runs `pages` on a new document and saves it at `path`; false, with the export's failure
    // recorded, when the library is missing or anything fails.
    bool run(const char* path, const std::function<void()>& pages);

    void page_begin(int total, bool sequence_band);
    void subtitle(const std::string& text);
    void front_matter(const std::function<void()>& eut_rows);
    void row(DipsPdfRowKind kind, const std::string& label, const std::string& value, bool half = false);
    void test_notes(const std::string& notes) { row(DipsPdfRowKind::notes, "Test Notes", pdf_user_text(notes)); }
    void page_end(int verdict);

private:
    void begin_text();
    void end_text();
    void font(HPDF_Font f, float size, bool read_back);
    void rule(float x1, float y1, float x2, float y2);
    int text_rows(float left, float right, const std::string& text, int limit);
    void heading(const char* text, bool first);
    float value_right(bool half) const { return half ? 185.0f + (W - 230.0f) / 2 - 3 * kPad : W - 48.0f; }

    TestDate date_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr, bold_ = nullptr;
    bool text_open_ = false;
    int page_number_ = 1;
    float W = 0, H = 0, y = 0, h = kBodySize;
    std::string model_, serial_, firmware_;
};

bool DipsPdf::run(const char* path, const std::function<void()>& pages) {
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

void DipsPdf::begin_text() {
    if (text_open_) return;
    g_hpdf.Page_BeginText(page_);
    text_open_ = true;
}

void DipsPdf::end_text() {
    if (!text_open_) return;
    g_hpdf.Page_EndText(page_);
    text_open_ = false;
}

void DipsPdf::font(HPDF_Font f, float size, bool read_back) {
    g_hpdf.Page_SetFontAndSize(page_, f, size);
    if (read_back) h = g_hpdf.Page_GetCurrentFontSize(page_);
}

void DipsPdf::rule(float x1, float y1, float x2, float y2) {
    end_text();
    g_hpdf.Page_MoveTo(page_, x1, y1);
    g_hpdf.Page_LineTo(page_, x2, y2);
    g_hpdf.Page_Stroke(page_);
}

void DipsPdf::page_begin(int total, bool sequence_band) {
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
}

void DipsPdf::subtitle(const std::string& text) {
    font(bold_, kSubtitleSize, true);
    begin_text();
    pdf_text_aligned(page_, text.c_str(), 1, W - 60, 30, static_cast<int>(y));
    y -= kSubtitleSize + kPad + 3 * kGap;
}

int DipsPdf::text_rows(float left, float right, const std::string& text, int limit) {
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

void DipsPdf::row(DipsPdfRowKind kind, const std::string& label, const std::string& value, bool half) {
    const float step = h + kPad;
    auto block_end = [&](int rows) { return y - (static_cast<float>(rows) * step + kGap); };
    switch (kind) {
    case DipsPdfRowKind::wrapped:
    case DipsPdfRowKind::notes: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        const int value_rows =
            text_rows(kValueLeft, value_right(false), value, kind == DipsPdfRowKind::notes ? kNotesRows : 0);
        y = std::min(block_end(label_rows), block_end(value_rows));
        break;
    }
    case DipsPdfRowKind::label_wrapped: {
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(false), y);
        y = block_end(label_rows);
        break;
    }
    case DipsPdfRowKind::single:
        begin_text();
        pdf_text_line(page_, label, kLabelLeft, y + h, kLabelRight, y);
        pdf_text_line(page_, value, kValueLeft, y + h, value_right(half), y);
        y -= h + kPad + kGap;
        break;
    }
}

void DipsPdf::heading(const char* text, bool first) {
    font(bold_, kHeadingSize, first);
    if (!first) y -= kGap;
    begin_text();
    pdf_text_line(page_, text, kValueLeft, y + h, value_right(false), y);
    y -= h + kPad + 2 * kGap;
    font(regular_, kBodySize, first);
}

void DipsPdf::front_matter(const std::function<void()>& eut_rows) {
    const EutDetails& e = g_eut_details;
    heading("Instrumentation Details", true);
    row(DipsPdfRowKind::wrapped, "AC Source",
        report_text("Orvanta ", model_, "\n     SN: ", serial_, "     Firmware: v", firmware_));
    row(DipsPdfRowKind::label_wrapped, "Impedance Network ID", pdf_user_text(fixed_text(e.impedance_id)));
    row(DipsPdfRowKind::wrapped, "EUT Details",
        pdf_user_text(report_text("Brand: ", fixed_text(e.brand), "\nModel: ", fixed_text(e.model),
                                  "\nSerial: ", fixed_text(e.serial))));
    row(DipsPdfRowKind::single, "User Rated Voltage", pdf_user_text(dips_rated_text(fixed_text(e.rated_voltage), "V")), true);
    row(DipsPdfRowKind::single, "User Rated Current", pdf_user_text(dips_rated_text(fixed_text(e.rated_current), "A")), true);
    row(DipsPdfRowKind::single, "User Rated Frequency",
        pdf_user_text(dips_rated_text(fixed_text(e.rated_frequency), "Hz")), true);
    row(DipsPdfRowKind::single, "User Rated Power", pdf_user_text(dips_rated_text(fixed_text(e.rated_power), "W")), true);
    if (eut_rows) eut_rows();
    heading("Operating Conditions", false);
    row(DipsPdfRowKind::label_wrapped, "Operator", pdf_user_text(fixed_text(e.operator_name)));
    row(DipsPdfRowKind::label_wrapped, "Lab Name", pdf_user_text(fixed_text(e.lab_name)));
    row(DipsPdfRowKind::label_wrapped, "Location", pdf_user_text(fixed_text(e.location)));
    row(DipsPdfRowKind::notes, "Notes", pdf_user_text(fixed_text(e.notes, kEutNotesShown)));
    heading("Test Configuration", false);
}

void DipsPdf::page_end(int verdict) {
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

std::string cycles_text(double cycles) { return report_text(cycles, cycles == 1.0 ? " cycle" : " cycles"); }

std::string duration_text(std::uint64_t ms) {
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string out;
    fmt_time_record(out, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_SECONDS | TIME_FMT_MILLISECONDS);
    return out;
}

void voltage_dips_page(DipsPdf& pdf, int total, std::size_t i, int j) {
    const DipsConfig& c = g_dips_configs[i];
    const DipsEvent& event = c.events[j];
    const ImmunityDescription& d = c.description;
    pdf.page_begin(total, true);
    pdf.subtitle(report_text("Config ", i + 1, " Sequence ", j + 1));
    pdf.front_matter([&] {
        auto half = [&](const char* label, const char* text) {
            pdf.row(DipsPdfRowKind::single, label, pdf_user_text(fixed_text(text, IMMUNITY_TEXT_SIZE)), true);
        };
        half("EUT Type", d.eut_type);
        half("Operation Mode", d.operation_mode);
        half("Input Port", d.input_port);
        half("Connections", d.connection);
        half("Cables", d.cables);
        half("Peripherals", d.peripherals);
        pdf.row(DipsPdfRowKind::notes, "Setup Notes", pdf_user_text(fixed_text(d.setup_notes)));
        pdf.row(DipsPdfRowKind::notes, "General Notes", pdf_user_text(fixed_text(d.general_notes)));
    });
    auto half = [&](const char* label, const std::string& value) {
        pdf.row(DipsPdfRowKind::single, label, value, true);
    };
    half("Class", pdf_user_text(dips_class_text(c, g_test_kind, true)));
    half("Nominal Voltage (UT)", report_text(EngValue(c.nominal_voltage), "V"));
    half("Frequency", report_text(EngValue(c.frequency), "Hz"));
    half("Testing Series", dips_testing_series_text(c.testing_series));
    half("Test Type", dips_event_type_text(event.type));
    half("Test Level", dips_level_text(event));
    half("Test Duration", cycles_text(dips_cycles(c, event)));
    half("Phase Angle Offset", report_text(dips_shown_angle(event), " degrees"));
    pdf.test_notes(fixed_text(c.event_notes[j]));
    pdf.page_end(c.verdict[j]);
}

void dc_dips_page(DipsPdf& pdf, int total, const DcDipsSetup& setup, std::size_t i) {
    const DcDipEntry entry = dcdips_entry(setup, i);
    pdf.page_begin(total, false);
    pdf.front_matter({});
    auto full = [&](const char* label, const std::string& value) { pdf.row(DipsPdfRowKind::single, label, value); };
    full("DC Voltage", report_text(EngValue(setup.dc_voltage), "V"));
    full("Test Type", dcdips_type_text(entry.type));
    const bool variation = dcdips_is_variation(entry.type);
    full("Test Level", variation ? report_text(entry.level * 100, "% to ", entry.second_level * 100, "%")
                                 : report_text(entry.level * 100, "%"));
    full("Duration", duration_text(entry.duration_ms));
    pdf.test_notes(entry.notes);
    pdf.page_end(entry.result);
}

} // namespace

void dips_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    const std::string path = job ? fixed_text(job->path) : "";
    DipsPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        const int total = dips_reported_total(g_dips_configs);
        for (std::size_t i = 0; i < g_dips_configs.size(); ++i)
            for (int j : dips_reported_rows(g_dips_configs[i])) voltage_dips_page(pdf, total, i, j);
    });
}

void dcdips_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    const std::string path = job ? fixed_text(job->path) : "";
    DipsPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        const DcDipsSetup& setup = g_dcdips_setup;
        const int total = static_cast<int>(setup.rows.size());
        for (std::size_t i = 0; i < setup.rows.size(); ++i) dc_dips_page(pdf, total, setup, i);
    });
}
