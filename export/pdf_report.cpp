// The harmonics, flicker and frequency variation PDF frame on the document, and the first page's body.
#include "export/pdf_report.h"

#include <algorithm>
#include <iomanip>
#include <stdexcept>

#include "app/file_utils.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "export/pdf_fitted_text.h"
#include "export/pdf_library.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Draws a report's frame and first-page rows by handing PdfDocument::run a set of steps:
// preparation, pages, file name and what follows. Rows run down two columns split by a rule at x
// 155, labels left and values right. They share y, the baseline of the next row, and U, the line
// height; body_start sets both, and the row methods ask make_room for space, draw, then lower y.
// The bands at the foot change U, so they are drawn after the rows.
constexpr float kLabelLeft = 31.5f, kLabelRight = 152.0f;
// Height of the band above the results band; make_room and the notes both keep the rows out of it.
constexpr float kSignatureBand = 35.0f;
constexpr float kHeadingSize = 12.0f, kResultsSize = 15.0f, kPageTitleSize = 15.0f;


// A user's text from an edit box: a carriage return before a line feed is the platform's line end.
std::string user_text(const char* text, std::size_t size) {
    std::string t = fixed_text(text, size);
    std::string out;
    // Only a carriage return directly before a line feed is dropped: "a\r\nb" becomes "a\nb",
    // while a lone one stays in the text.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
    return out;
}

} // namespace

// The phase goes before the extension and counts from 1: "job.pdf" with index 0 gives
// "job_ph1.pdf". An empty result means no free name was found.
std::string pdf_phase_file_name(const std::string& job_path, int phase_index) {
    const std::size_t dot = job_path.rfind('.');
    const std::string base = dot == std::string::npos ? job_path : job_path.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : job_path.substr(dot);
    const std::string suffix = "_ph" + std::to_string(phase_index + 1);
    std::string name = base + suffix + extension;
    // A taken name is followed by "(2)", then "(3)" and so on; k reaches 99 for "(100)", and one
    // more step gives up.
    for (int k = 0; file_exists(name.c_str());) {
        // Every name up to "(100)" taken: an existing report is never replaced.
        if (++k == 100) return "";
        name = base + suffix + "(" + std::to_string(k + 1) + ")" + extension;
    }
    return name;
}

PdfReport::PdfReport(const PdfReportForm& form, int phase_index, TestDate date) : PdfDocument(date), form(form) {
    // -1 marks a single report for all phases, which the file name step tests for.
    phase = form.per_phase ? phase_index : -1;
}

void PdfReport::log(const char* line) const {
    if (form.log_trail) comms_log_write(line);
}

// The steps hold setup and pages by reference, so they may be used only until this call returns.
bool PdfReport::run(const char* job_path, const std::function<void()>& setup, const std::function<void()>& pages,
                    const std::function<void(bool)>& after) {
    const std::string job = job_path ? job_path : "";
    // Where rows run on, make_room can add pages while drawing, so their number is known only
    // after the last one.
    numbered_at_end = form.run_on;
    PdfRunSteps steps;
    steps.trail = [this](const char* line) { log(line); };
    steps.prepare = [&] { prepare(setup); };
    steps.pages = [&] {
        first_page();
        pages();
    };
    steps.file_name = [&] {
        // A report for all phases takes the job's path as it is, with no search for a free name.
        if (phase < 0) return job;
        const std::string name = pdf_phase_file_name(job, phase);
        if (name.empty()) throw std::runtime_error("every name up to (100) is taken beside " + job);
        return name;
    };
    steps.after = after;
    return PdfDocument::run(steps);
}

// Working values, the number stream and the texts of every page, before the document settings.
void PdfReport::prepare(const std::function<void()>& setup) {
    // An empty function would throw when called, hence the test.
    if (setup) setup();
    log("PDF: Imbue\n");
    imbue_number_format(ns, g_num_format_type.load());
    // Stays set on the stream for later numbers: 1.5 is written with five decimals, its decimal
    // sign coming from the imbued format.
    ns << std::fixed << std::setprecision(5);
    log("PDF: Imbued\n");
    header_texts();
    title_text = test_kind_title(g_standard_set, g_test_kind);
}

void PdfReport::first_page() {
    log("PDF: Report Ttile\n");
    start_page();
    title_block();
    collect_identification();
}

// Runs before the pages step, so the identification is read by the time instrumentation_block
// prints it.
void PdfReport::collect_identification() {
    if (form.analyser_ids) read_analyser_ids("N/A");
    log("PDF: Report Data Collection\n");
    read_source_ids();
}

// Ends with the text object closed, because PDF allows no lines or boxes to be drawn inside one.
void PdfReport::start_page() {
    header_page(form.header_size);
    end_text();
    pdf_check();
}

void PdfReport::title_block() {
    PdfDocument::title_block(title_text);
    end_text();
    // Remembered so that section_heading can return to this font after its bold line.
    body_font = regular;
    body_size = form.header_size;
    g_hpdf.Page_SetFontAndSize(page, body_font, body_size);
    pdf_check();
}

// Returns the height of the line drawn under the heading, from which the caller goes on downwards;
// y grows upwards on a PDF page.
float PdfReport::page_heading(const std::string& t) {
    float top = H - 15 - g - p - 30;
    g_hpdf.Page_SetFontAndSize(page, bold, kPageTitleSize);
    g_hpdf.Page_BeginText(page);
    pdf_text_aligned(page, t.c_str(), 1, W - 60, 30, static_cast<int>(top - 7.5f));
    g_hpdf.Page_EndText(page);
    top -= kPageTitleSize + p + 2 * g;
    g_hpdf.Page_MoveTo(page, 30, top);
    g_hpdf.Page_LineTo(page, W - 30, top);
    g_hpdf.Page_Stroke(page);
    pdf_check();
    return top;
}

// The library gets a bare pointer and no size, so rgb must hold 533 x 732 x 3 = 1170468 bytes,
// three to a pixel.
void PdfReport::graph_image(const std::vector<std::uint8_t>& rgb) {
    try {
        HPDF_Image image = g_hpdf.LoadRawImageFromMem(doc, rgb.data(), 533, 732, HPDF_CS_DEVICE_RGB, 8);
        pdf_check();
        g_hpdf.Page_DrawImage(page, image, 31, 31, 533, 732);
        pdf_check();
    } catch (const PdfError&) {
        // The page stays without its picture; the report goes on.
        g_hpdf.ResetError(doc);
        // The document and the thread each hold the error: left in the first, it would fail later
        // library calls; left in the second, the next pdf_check would throw it.
        pdf_clear_error();
    }
}

// The text object is open afterwards only if it was before. body_font is not changed, so the font
// set here lasts until the next section heading at most.
void PdfReport::set_font(HPDF_Font font, float size) {
    const bool was_open = text_open;
    end_text();
    g_hpdf.Page_SetFontAndSize(page, font, size);
    if (was_open) begin_text();
}

// Draws one line only, on baseline b; the result is the bytes it took, and text beyond them is not
// drawn.
std::size_t PdfReport::cell_line(const std::string& t, float left, float right, float b, float unit) {
    return pdf_text_line(page, t, left, b + unit, right, b);
}

// Each further line lies U + p lower. The result is the number of lines set, by which the row
// methods lower y.
int PdfReport::wrapped_cell(const std::string& t, float left, float right, float top_b, int limit) {
    return pdf_text_lines(page, t, left, right, top_b, U, p, limit);
}

void PdfReport::table_cell(const std::string& t, float left, float top, float right, float bottom) {
    cell_line(t, left + p, right, bottom, top - bottom);
}

// Fitting may leave another size on the page, so the size read at the start is set again at the
// end.
void PdfReport::fitted_cell(const std::string& t, float left, float top, float right, float bottom) {
    const float size = g_hpdf.Page_GetCurrentFontSize(page);
    const float from = left + p;
    const PdfFitBox cell{static_cast<int>(from), right - from, (top + bottom) / 2, top - bottom, 0};
    pdf_text_fitted(page, t, size, cell);
    g_hpdf.Page_SetFontAndSize(page, g_hpdf.Page_GetCurrentFont(page), size);
}

// Call it outside a text object, as it draws a box and opens a text object itself. The saved state
// keeps black to the caption, so the fill is the 0.85 grey again on return.
void PdfReport::head_cell(float x, float y0, float w, float h, const char* caption, float text_top, float row) {
    g_hpdf.Page_SetGrayFill(page, 0.85f);
    g_hpdf.Page_Rectangle(page, x, y0, w, h);
    g_hpdf.Page_FillStroke(page);
    g_hpdf.Page_GSave(page);
    g_hpdf.Page_SetGrayFill(page, 0);
    g_hpdf.Page_BeginText(page);
    cell_line(caption, x + p, x + w, text_top - row, row);
    g_hpdf.Page_EndText(page);
    g_hpdf.Page_GRestore(page);
    pdf_check();
}

// Needs the body font already set, since U is read from the page. With W 595, w2 comes to 365.
// body_top_ keeps the first baseline, by which make_room knows a page without rows.
void PdfReport::body_start() {
    U = g_hpdf.Page_GetCurrentFontSize(page);
    w2 = static_cast<float>((W - 185) - 45.0);
    y = (H - 90) - (form.first_heading > 0 ? 3 : 2) * p - U;
    headings = 0;
    rule(30, H - 90, W - 30, H - 90);
    rule(155, 30, 155, H - 90);
    body_top_ = y;
    pdf_check();
}

// `below` is the space needed under the current baseline. A page without rows is kept even if the
// row is too tall, or each new page would ask for another. With a results band of 40, rows must
// end above 30 + 40 + 35 = 105.
void PdfReport::make_room(float below) {
    if (!form.run_on || y == body_top_ || pdf_rows_end_above(y, below, U, 30 + form.results_band + kSignatureBand))
        return;
    end_text();
    start_page();
    title_block();
    // body_start sets the count to 0; without restoring it, the next heading would be laid out as
    // the report's first.
    const int kept = headings;
    body_start();
    headings = kept;
}

// Measures in the page's current font, so the font, edges and limit must be those of the drawing
// that follows.
int PdfReport::lines_of(const std::string& t, float left, float right, int limit) {
    return pdf_text_line_count(page, t, left, right, limit);
}

void PdfReport::section_heading(const std::string& t) {
    // A heading goes on with the line under it.
    make_room(g + (headings == 0 && form.first_heading > 0 ? form.first_heading : U) + p + 2 * g);
    end_text();
    g_hpdf.Page_SetFontAndSize(page, bold, kHeadingSize);
    begin_text();
    // Worked out again after make_room, which may have begun a new page and set U anew.
    const float unit = headings == 0 && form.first_heading > 0 ? form.first_heading : U;
    if (headings++ > 0) y -= g;
    cell_line(t, value_left(), value_right(), y, unit);
    // With U 10, p 2 and g 3, a later heading lowers y by 3 + 10 + 2 + 6 = 21, just what make_room
    // was asked for, so the next row's first line fits too.
    y -= unit + p + 2 * g;
    end_text();
    g_hpdf.Page_SetFontAndSize(page, body_font, body_size);
    begin_text();
}

// Only the label wraps; the value gets one line. The first line stands on y itself, so room is
// asked for one line fewer: three lines with U 10 and p 2 need 24.
void PdfReport::label_value(const std::string& label, const std::string& value, std::optional<PdfColour> colour) {
    make_room(static_cast<float>(lines_of(label, kLabelLeft, kLabelRight) - 1) * (U + p));
    begin_text();
    const int lines = wrapped_cell(label, kLabelLeft, kLabelRight, y);
    if (colour) g_hpdf.Page_SetRGBFill(page, colour->r / 255.0f, colour->g / 255.0f, colour->b / 255.0f);
    cell_line(value, value_left(), value_right(), y);
    // The fill colour outlasts the text, so without this the following rows would be coloured too.
    if (colour) g_hpdf.Page_SetRGBFill(page, 0, 0, 0);
    y -= static_cast<float>(lines) * (U + p) + g;
}

// The taller column decides both the room and the step down; `limit` holds for the value alone, 0
// meaning none.
void PdfReport::label_text(const std::string& label, const std::string& value, int limit) {
    const int lines =
        std::max(lines_of(label, kLabelLeft, kLabelRight), lines_of(value, value_left(), value_right(), limit));
    make_room(static_cast<float>(lines - 1) * (U + p));
    begin_text();
    const int label_lines = wrapped_cell(label, kLabelLeft, kLabelRight, y);
    const int value_lines = wrapped_cell(value, value_left(), value_right(), y, limit);
    y -= static_cast<float>(std::max(label_lines, value_lines)) * (U + p) + g;
}

void PdfReport::split_value(const std::string& label, const std::string& left, const std::string& right) {
    // The halves leave 5 * p between them: with x1 160, w2 365 and p 2, they span 162 to 336.5 and
    // 346.5 to 521. The edges must match those drawn below.
    const int needed = std::max({lines_of(label, kLabelLeft, kLabelRight), lines_of(left, x1 + p, x1 + w2 / 2 - 3 * p),
                                 lines_of(right, x1 + w2 / 2 + 2 * p, x1 + w2 - 2 * p)});
    make_room(static_cast<float>(needed - 1) * (U + p));
    begin_text();
    // A typed value is printed whole, on further lines of its half where it must.
    const int lines = std::max({wrapped_cell(label, kLabelLeft, kLabelRight, y),
                                wrapped_cell(left, x1 + p, x1 + w2 / 2 - 3 * p, y),
                                wrapped_cell(right, x1 + w2 / 2 + 2 * p, x1 + w2 - 2 * p, y)});
    y -= static_cast<float>(lines) * (U + p) + g;
}

void PdfReport::single_line(const std::string& label, const std::string& value) {
    make_room(0);
    begin_text();
    cell_line(label, kLabelLeft, kLabelRight, y);
    cell_line(value, value_left(), value_right(), y);
    y -= U + p + g;
}

void PdfReport::instrumentation_block() {
    section_heading("Instrumentation Details");
    if (form.analyser_ids) {
        label_text("Measurement Equipment", pdf_analyser_line(ids));
    }
    // "Controlled manually" appears only when the form has analyser ids and no source is in use.
    if (!form.analyser_ids || g_source_settings.using_source) {
        label_text("AC Source", pdf_source_line(ids));
    } else {
        label_text("AC Source", "Controlled manually");
    }
    const EutDetails& e = g_eut_details;
    label_text("Impedance Network ID", user_text(e.impedance_id, EUT_FIELD_SIZE));
    s() << "Brand: " << user_text(e.brand, EUT_FIELD_SIZE) << "\nModel: " << user_text(e.model, EUT_FIELD_SIZE)
        << "\nSerial: " << user_text(e.serial, EUT_FIELD_SIZE);
    label_text("EUT Details", text());
}

void PdfReport::operating_conditions_block() {
    const EutDetails& e = g_eut_details;
    section_heading("Operating Conditions");
    label_text("Operator", user_text(e.operator_name, EUT_FIELD_SIZE));
    label_text("Lab Name", user_text(e.lab_name, EUT_FIELD_SIZE));
    label_text("Location", user_text(e.location, EUT_FIELD_SIZE));
    std::string notes = user_text(e.notes, EUT_NOTES_SIZE);
    if (form.notes_lines > 0) std::replace(notes.begin(), notes.end(), '\r', '\n');
    // The notes end above the signature band however long the details before them ran: on this
    // page, or on the next one where the rows run on.
    const float above_bands = y - (30 + form.results_band + kSignatureBand + p);
    // The first line stands on y, hence the + 1: 50 above the bands with U 10 and p 2 gives 4 + 1
    // = 5 lines, and never fewer than one. Where rows run on, label_text moves the notes to a new
    // page instead, and 0 leaves them unlimited.
    const int room = form.run_on ? form.notes_lines : std::max(1, static_cast<int>(above_bands / (U + p)) + 1);
    label_text("Notes", notes, form.notes_lines > 0 ? std::min(form.notes_lines, room) : room);
}

void PdfReport::bottom_bands() {
    const float R = form.results_band;
    for (float at : {30 + R, 30 + R + kSignatureBand}) rule(30, at, W - 30, at);
    begin_text();
    // Half of U under the band's middle centres the line: a results band of 40 and U 10 give 82.5.
    cell_line("Signature", kLabelLeft, kLabelRight, 30 + R + kSignatureBand / 2 - U / 2);
    end_text();
    g_hpdf.Page_SetFontAndSize(page, bold, kResultsSize);
    // U now follows the larger results font, so no body rows may be drawn until body_start sets it
    // again.
    U = g_hpdf.Page_GetCurrentFontSize(page);
    begin_text();
    cell_line("Results", kLabelLeft, kLabelRight, 30 + R / 2 - U / 2);
    end_text();
}

// Sets the verdict beside the "Results" label, shrunk to the band where needed, and leaves the
// fitted size in U. Without back_to_black, its colour stays for what is drawn next.
void PdfReport::verdict_text(const std::string& t, float size, PdfColour colour, bool back_to_black) {
    const float R = form.results_band;
    end_text();
    g_hpdf.Page_SetFontAndSize(page, bold, size);
    g_hpdf.Page_SetRGBFill(page, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    begin_text();
    U = pdf_text_fitted(page, t, size, PdfFitBox{static_cast<int>(x1), w2, 30 + R / 2, R - 2 * p});
    if (back_to_black) g_hpdf.Page_SetRGBFill(page, 0, 0, 0);
    end_text();
    pdf_check();
}
