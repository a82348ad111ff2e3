// The immunity PDF reports' shared page frame.
#include "reports/immunity_pdf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/text_utils.h"
#include "app/typed_rating.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/pdf_fitted_text.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "reports/dips_report_texts.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"

namespace {


constexpr float kMargin = 30.0f;
// Labels and values each have their own column, with the vertical rule at 155 standing between
// them.
constexpr float kLabelLeft = 31.5f, kLabelRight = 152.0f;
constexpr float kValueLeft = 186.5f;
constexpr float kPad = 1.5f, kGap = 2.0f;
constexpr float kColumnRule = 155.0f;
// The bands are stacked up from the bottom margin: results from 30 to 70, signature from 70 to
// 105.
constexpr float kResultBand = 40.0f, kSignatureBand = 35.0f;
// The signature band's top rule: every row of the body ends above it.
constexpr float kFootTop = kMargin + kResultBand + kSignatureBand;
constexpr float kBodySize = 10.0f, kHeadingSize = 12.0f, kTitleSize = 18.0f, kSubtitleSize = 15.0f;
constexpr float kResultsSize = 15.0f, kVerdictSize = 20.0f;
constexpr int kVerdictLeft = 185;
// Notes rows are cut to this many lines; other wrapped rows pass 0, which sets no limit.
constexpr int kNotesRows = 3;
constexpr std::size_t kEutNotesShown = 250;

} // namespace

// Brings line ends down to a single '\n': a '\r' before '\n' is dropped and a lone '\r' becomes
// '\n', so "a\r\nb\rc" gives "a\nb\nc".
std::string pdf_user_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' ? '\n' : text[i];
    }
    return out;
}


// Hands the document its steps: the header texts are prepared, the caller's pages are drawn and
// the file is named. A null path becomes an empty name.
bool ImmunityPdf::run(const char* path, const std::function<void()>& pages) {
    numbered_at_end = true;
    PdfRunSteps steps;
    steps.prepare = [this] { header_texts(); };
    steps.pages = pages;
    steps.file_name = [path] { return std::string(path ? path : ""); };
    return PdfDocument::run(steps);
}

// Sets the font and, if asked, takes its size into h, the line height that rows are laid out with.
// Without read_back, h keeps the height of the font before.
void ImmunityPdf::font(HPDF_Font f, float size, bool read_back) {
    g_hpdf.Page_SetFontAndSize(page, f, size);
    if (read_back) h = g_hpdf.Page_GetCurrentFontSize(page);
}

// Title, style and band are stored so that run_on can draw the same frame again. Subtitle and
// table label are cleared so that nothing from the previous page is carried over.
void ImmunityPdf::page_begin(const std::string& title, ImmunityPdfTitle how, bool title_band) {
    title_ = title;
    how_ = how;
    title_band_ = title_band;
    subtitle_.clear();
    table_label_.clear();
    frame();
}

void ImmunityPdf::frame() {
    header_page(kBodySize);
    if (how_ == ImmunityPdfTitle::block) {
        title_block(title_);
    } else {
        font(bold, kTitleSize, false);
        const std::size_t cr = title_.find('\r');
        // Exactly one '\r' splits the title into two lines. With none, or with two or more, the
        // whole title is printed at the single height.
        if (cr != std::string::npos && title_.find('\r', cr + 1) == std::string::npos) {
            pdf_text_aligned(page, title_.substr(0, cr).c_str(), 1, W - 60, 30, static_cast<int>(H - 52.5));
            pdf_text_aligned(page, title_.substr(cr + 1).c_str(), 1, W - 60, 30, static_cast<int>(H - 75.0));
        } else {
            pdf_text_aligned(page, title_.c_str(), 1, W - 60, 30, static_cast<int>(H - 67.5));
        }
    }
    // The height must be read back here, because the starting y below is worked out from h.
    font(regular, kBodySize, true);

    rule(kMargin, H - 90, W - kMargin, H - 90);
    const float column_top = title_band_ ? H - 115 : H - 90;
    if (title_band_) rule(kMargin, H - 115, W - kMargin, H - 115);
    rule(kColumnRule, kMargin, kColumnRule, column_top);
    // Three pads and one line under the title rule: with h at 10 that is 14.5 below it.
    y = (H - 90) - 3 * kPad - h;
    // Marks the position at which nothing has been written yet; make_room compares y with it.
    body_top_ = y;
    pdf_check();
    read_source_ids();
}

// Continues the body on a new page. The open text is ended first, since PDF does not allow lines
// to be drawn inside a text object. The subtitle is repeated and leaves its bold font set, so the
// body font is chosen again for the row that caused the break.
void ImmunityPdf::run_on() {
    end_text();
    frame();
    if (!subtitle_.empty()) subtitle(subtitle_);
    font(regular, kBodySize, true);
}

// below is how far the block reaches under its first line. On a page with nothing in the body yet
// no break is made, as a block too tall for a page would gain nothing and leave an empty page
// behind.
void ImmunityPdf::make_room(float below) {
    if (y == body_top_ || pdf_rows_end_above(y, below, h, kFootTop)) return;
    run_on();
}

int ImmunityPdf::rows_of(float left, float right, const std::string& text, int limit) {
    return pdf_text_line_count(page, text, left, right, limit);
}

std::string ImmunityPdf::measurement_equipment() {
    // A NoConStrException does not stop the report; the line is then made from what ids holds.
    try {
        read_analyser_ids("");
    } catch (const NoConStrException&) {
    }
    return pdf_analyser_line(ids);
}

void ImmunityPdf::subtitle(const std::string& text) {
    subtitle_ = text;
    font(bold, kSubtitleSize, true);
    begin_text();
    pdf_text_aligned(page, text.c_str(), 1, W - 60, 30, static_cast<int>(y));
    // Moves down by 15 + 1.5 + 6 = 22.5. The body top moves along, so a page with only its
    // subtitle still counts as empty.
    y -= kSubtitleSize + kPad + 3 * kGap;
    body_top_ = y;
}

int ImmunityPdf::text_rows(float left, float right, const std::string& text, int limit) {
    begin_text();
    return pdf_text_lines(page, text, left, right, y, h, kPad, limit);
}

void ImmunityPdf::row(ImmunityPdfRow kind, const std::string& label, const std::string& value, bool half) {
    const float step = h + kPad;
    // Works from y at the time of the call, which matters because make_room may have moved to a
    // new page. Two lines with h at 10 take 2 x 11.5 + 2 = 25.
    auto block_end = [&](int rows) { return y - (static_cast<float>(rows) * step + kGap); };
    switch (kind) {
    case ImmunityPdfRow::wrapped:
    case ImmunityPdfRow::notes: {
        const int limit = kind == ImmunityPdfRow::notes ? kNotesRows : 0;
        // Label and value may wrap to different depths, so the longer one decides how much room is
        // needed. One line is taken off because make_room counts from the first line down.
        const int rows = std::max(rows_of(kLabelLeft, kLabelRight, label, 0),
                                  rows_of(kValueLeft, value_right(false), value, limit));
        make_room(static_cast<float>(rows - 1) * step);
        const int label_rows = text_rows(kLabelLeft, kLabelRight, label, 0);
        const int value_rows = text_rows(kValueLeft, value_right(false), value, limit);
        // y grows upwards on a PDF page, so the smaller value is the lower end and the next row
        // clears both columns.
        y = std::min(block_end(label_rows), block_end(value_rows));
        break;
    }
    case ImmunityPdfRow::single:
        make_room(0);
        begin_text();
        pdf_text_line(page, label, kLabelLeft, y + h, kLabelRight, y);
        pdf_text_line(page, value, kValueLeft, y + h, value_right(half), y);
        y -= h + kPad + kGap;
        break;
    }
}

void ImmunityPdf::detail(const std::string& label, const std::string& typed) {
    // Typed text is printed whole: across the value column, on further lines where it must.
    row(ImmunityPdfRow::wrapped, label, pdf_user_text(typed));
}

// Either way the heading moves y by 17.5. The first one reads its height back: 12 + 1.5 + 4. A
// later one keeps the body's h of 10 and adds a gap in front: 2 + 10 + 1.5 + 4, the same sum that
// is passed to make_room.
void ImmunityPdf::heading(const char* text, bool first) {
    // A heading goes on with the row under it.
    if (!first) make_room(kGap + h + kPad + 2 * kGap);
    font(bold, kHeadingSize, first);
    if (!first) y -= kGap;
    begin_text();
    pdf_text_line(page, text, kValueLeft, y + h, value_right(false), y);
    y -= h + kPad + 2 * kGap;
    font(regular, kBodySize, first);
}

// Opens the body, so its heading is written as the first. A null measurement_equipment leaves that
// row out.
void ImmunityPdf::instrumentation(bool manual_source, const std::string* measurement_equipment) {
    const EutDetails& e = g_eut_details;
    heading("Instrumentation Details", true);
    if (measurement_equipment) row(ImmunityPdfRow::wrapped, "Measurement Equipment", *measurement_equipment);
    // A connected source is named even when manual control was asked for.
    row(ImmunityPdfRow::wrapped, "AC Source",
        manual_source && !g_source_link.connected
            ? std::string("Controlled manually")
            : pdf_source_line(ids));
    detail("Impedance Network ID", fixed_text(e.impedance_id));
    detail("EUT Details", report_text("Brand: ", fixed_text(e.brand), "\nModel: ", fixed_text(e.model), "\nSerial: ",
                                      fixed_text(e.serial)));
    detail("User Rated Voltage", rating_text(fixed_text(e.rated_voltage), "V"));
    detail("User Rated Current", rating_text(fixed_text(e.rated_current), "A"));
    detail("User Rated Frequency", rating_text(fixed_text(e.rated_frequency), "Hz"));
    detail("User Rated Power", rating_text(fixed_text(e.rated_power), "W"));
}

void ImmunityPdf::operating_conditions() {
    const EutDetails& e = g_eut_details;
    heading("Operating Conditions", false);
    detail("Operator", fixed_text(e.operator_name));
    detail("Lab Name", fixed_text(e.lab_name));
    detail("Location", fixed_text(e.location));
    equipment_notes();
}

void ImmunityPdf::equipment_notes() {
    row(ImmunityPdfRow::notes, "Notes", pdf_user_text(fixed_text(g_eut_details.notes, kEutNotesShown)));
}

// Fixes the order of the blocks before the test's own rows. An empty eut_rows is skipped, and the
// last heading is left for the caller to write under.
void ImmunityPdf::front_matter(const std::function<void()>& eut_rows, bool manual_source,
                               const std::string* measurement_equipment) {
    instrumentation(manual_source, measurement_equipment);
    if (eut_rows) eut_rows();
    operating_conditions();
    heading("Test Configuration", false);
}

void ImmunityPdf::description_rows(const ImmunityDescription& d) {
    // A field passed to this lambda becomes a plain pointer and loses its array size, so the size
    // is given here.
    auto text = [](const char* field) { return fixed_text(field, IMMUNITY_TEXT_SIZE); };
    detail("EUT Type", text(d.eut_type));
    detail("Operation Mode", text(d.operation_mode));
    detail("Input Port", text(d.input_port));
    detail("Connections", text(d.connection));
    detail("Cables", text(d.cables));
    detail("Peripherals", text(d.peripherals));
    row(ImmunityPdfRow::notes, "Setup Notes", pdf_user_text(fixed_text(d.setup_notes)));
    row(ImmunityPdfRow::notes, "General Notes", pdf_user_text(fixed_text(d.general_notes)));
}

// Only stored: table prints it after making room, so label and table stay on the same page.
void ImmunityPdf::table_label(const std::string& label) { table_label_ = label; }

void ImmunityPdf::table(const std::vector<ImmunityPdfColumn>& columns, const std::vector<std::string>& head,
                        const std::vector<std::vector<std::string>>& body) {
    // Under a heading the body font is not yet set.
    end_text();
    font(regular, kBodySize, true);
    // Counts the body rows, the head and the label line. Five rows with h at 10 need 7 x 12 = 84.
    const float rows_high = static_cast<float>(body.size() + 2) * (h + kGap);
    make_room(rows_high - 3 - h / 4);  // the table's rule is its lowest mark, no letter hangs under it
    if (!table_label_.empty()) {
        begin_text();
        pdf_text_line(page, table_label_, kLabelLeft, y + h, kLabelRight, y);
        end_text();
        // Cleared once printed, so that a following table without a label does not repeat it.
        table_label_.clear();
    }
    g_hpdf.Page_SetGrayStroke(page, 0.5f);
    g_hpdf.Page_SetLineWidth(page, 1);
    // From one point right of the column rule to one point inside the right border.
    const float width = W - 187.0f;
    const float x0 = 156.0f;
    const float rh = h + kGap;
    const float top = y - rh + 3;
    const int rows = static_cast<int>(body.size()) + 1;
    // One more edge than columns, each from the one before plus its share and offset. The shares
    // must add up to 1 and the offsets to 0 for the last edge to meet the ends of the horizontal
    // rules at x0 + width.
    std::vector<float> left{x0};
    for (const ImmunityPdfColumn& c : columns) left.push_back(left.back() + c.part * width + c.offset);
    // Half a point longer at both ends, half the line width, so the corners with the horizontal
    // rules close.
    for (float x : left) rule(x, top - 0.5f, x, top + 0.5f - static_cast<float>(rows) * rh);
    for (int k = 0; k <= rows; ++k) rule(x0, top - static_cast<float>(k) * rh, x0 + width, top - static_cast<float>(k) * rh);
    // Row 0 is the head and body rows start at 1. The right limit is the next edge, so a row must
    // not have more texts than there are columns.
    auto cell = [&](std::size_t column, int row, const std::string& text) {
        const float bottom = top - static_cast<float>(row + 1) * rh;
        pdf_text_line(page, text, left[column] + kPad, bottom + rh, left[column + 1], bottom);
    };
    g_hpdf.Page_SetGrayFill(page, 0.85f);
    for (std::size_t c = 0; c < head.size(); ++c) {
        g_hpdf.Page_Rectangle(page, left[c], top - rh, left[c + 1] - left[c], rh);
        g_hpdf.Page_FillStroke(page);
        // Saves the grey fill while the head text is printed in black; without it the next head
        // cell would be filled black. The text is ended before the restore so that the next
        // rectangle is drawn outside it.
        g_hpdf.Page_GSave(page);
        g_hpdf.Page_SetGrayFill(page, 0);
        begin_text();
        cell(c, 0, head[c]);
        end_text();
        g_hpdf.Page_GRestore(page);
    }
    g_hpdf.Page_SetGrayFill(page, 0);
    begin_text();
    for (std::size_t r = 0; r < body.size(); ++r)
        for (std::size_t c = 0; c < body[r].size(); ++c) cell(c, static_cast<int>(r) + 1, body[r][c]);
    end_text();
    // Leaves two line heights beyond head and body, one of them for the label line, whether or not
    // a label was printed.
    y -= static_cast<float>(rows + 2) * rh;
    font(regular, kBodySize, true);
    pdf_check();
}

// Draws the two bands and their labels and leaves the text open for page_end to add the verdict.
void ImmunityPdf::foot() {
    rule(kMargin, kMargin + kResultBand, W - kMargin, kMargin + kResultBand);
    rule(kMargin, kMargin + kResultBand + kSignatureBand, W - kMargin, kMargin + kResultBand + kSignatureBand);
    font(regular, kBodySize, true);
    begin_text();
    // Centres the line in its band, whose middle is at 87.5: with h at 10 it stands on 82.5. The
    // font is set just before, because h has to be its height.
    const float signature = kMargin + kResultBand + kSignatureBand / 2 - h / 2;
    pdf_text_line(page, "Signature", kLabelLeft, signature + h, kLabelRight, signature);
    font(bold, kResultsSize, true);
    const float results = kMargin + kResultBand / 2 - h / 2;
    pdf_text_line(page, "Results", kLabelLeft, results + h, kLabelRight, results);
}

void ImmunityPdf::page_end(int verdict) { page_end(dips_verdict_text(verdict), verdict); }

void ImmunityPdf::page_end(const std::string& text, int verdict) {
    foot();
    font(bold, kVerdictSize, false);
    // Code 2 prints in the pass colour and 3 in the fail colour; any other code gets the undecided
    // one.
    const PdfColour colour = verdict == 2 ? PDF_PASS : verdict == 3 ? PDF_FAIL : PDF_UNDECIDED;
    // The library takes each colour part from 0 to 1, so the 0 to 255 values are divided.
    g_hpdf.Page_SetRGBFill(page, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    // The text is fitted to a box centred on the results band, 37 high: the band's 40 less a pad
    // above and below.
    h = pdf_text_fitted(page, text, kVerdictSize,
                        PdfFitBox{kVerdictLeft, W - 230, kMargin + kResultBand / 2, kResultBand - 2 * kPad});
    end_text();
    pdf_check();
}
