// The document every PDF report is written in and the run every report takes.
#include "export/pdf_document.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"

namespace {

// Points in from each page edge; header_page takes it off twice across and down, so a page 595
// wide gets a border 535 wide.
constexpr float kBorder = 30.0f;
constexpr float kTitleSize = 18.0f;
constexpr double kTitleBlock = 37.5;
constexpr float kHeaderBaselineDrop = 25.0f;  // the header band's baseline under the page's top

// The buffer starts zeroed and is read as a C string, so an item conn_info leaves unwritten comes
// back as an empty text.
std::string conn_text(int item, const ConnectionRecord& link) {
    char out[512] = {};
    conn_info(out, item, &link);
    return out;
}

// A device's items in the order the instrument blocks read them; conn_info's exception passes on,
// leaving the items not yet read as they were.
void read_items(const ConnectionRecord& link, std::string& model, std::string& option, std::string& serial,
                std::string& firmware) {
    model = conn_text(CONN_INFO_MODEL, link);
    option = conn_text(CONN_INFO_OPTION_SHORT, link);
    serial = conn_text(CONN_INFO_SERIAL, link);
    firmware = conn_text(CONN_INFO_FIRMWARE, link);
}

// An empty saving_name means the error came before the name was known, while the pages were drawn;
// draw_and_save fills it just before saving. The path is joined on outside the 160-byte buffer, so
// a long one is not cut.
void fail_for_library_error(const PdfError& e, const std::string& saving_name) {
    char why[160];
    std::snprintf(why, sizeof why, "the report could not be %s (PDF error %04lX, detail %lu)",
                  saving_name.empty() ? "drawn" : "saved", e.error_no, e.detail_no);
    export_outcome_fail(saving_name.empty() ? std::string(why) : why + std::string(" at ") + saving_name);
}

// The firmware as the instrument named it, behind the line's "v" unless its name starts with one:
// an instrument that answers "v3.10" is not printed as "vv3.10".
std::string pdf_firmware_text(const std::string& firmware) {
    // The emptiness test comes first, before the first letter is looked at; an empty firmware
    // prints as a lone "v".
    const bool named_with_v = !firmware.empty() && (firmware[0] == 'v' || firmware[0] == 'V');
    return "     Firmware: " + (named_with_v ? firmware : "v" + firmware);
}

} // namespace

// A line end a link left on the stored text shows in no cell.
std::string pdf_calibration_text(const char* stored, const char* none) {
    const std::string cal_text = device_text_line(stored);
    if (cal_text.empty()) return none;
    // A leading byte 1 marks words rather than a date code: "\x01not_set" prints as "not set" and
    // never reaches format_date_code.
    if (cal_text[0] == '\x01') {
        std::string rest = cal_text.substr(1);
        std::replace(rest.begin(), rest.end(), '_', ' ');
        return rest;
    }
    char out[256] = {};
    format_date_code(cal_text.c_str(), out);
    return out;
}

std::string pdf_analyser_line(const PdfIdentification& ids) {
    return "Orvanta " + ids.analyser_model + " " + ids.analyser_option + "     SN: " + ids.analyser_serial +
           pdf_firmware_text(ids.analyser_firmware) + "\nLast calibration date: " + ids.analyser_calibration;
}

std::string pdf_source_line(const PdfIdentification& ids) {
    return "Orvanta " + ids.source_model + "\n     SN: " + ids.source_serial + pdf_firmware_text(ids.source_firmware);
}

// With cursor 100, below 60 and row 12 the letters end at 37: a floor of 35 needs 36.5 and passes,
// a floor of 36 needs 37.5 and does not.
bool pdf_rows_end_above(float cursor, float below, float row, float floor) {
    constexpr float kPad = 1.5f;
    return cursor - below - row / 4 >= floor + kPad;
}

// A false from open returns at once, without close or the after step, because open has already
// given back what it took. Past that point draw_and_save answers exceptions with false, so close
// is reached whether or not the report succeeded.
bool PdfDocument::run(const PdfRunSteps& steps) {
    auto trail = [&](const char* line) {
        if (steps.trail) steps.trail(line);
    };
    trail("PDF: Start\n");
    if (!open(steps.trail)) return false;
    const bool saved = draw_and_save(steps);
    if (!saved) trail("PDF: Report Error\n");
    trail("PDF: Report Ending\n");
    close();
    // Called after close, so the step must not use doc, page or the fonts; it hears true for a
    // failure, the reverse of what run returns.
    if (steps.after) steps.after(!saved);
    trail("PDF: Report Ended\n");
    return saved;
}

// The name is declared outside the try block so that the handlers can tell a drawing error from a
// saving one.
bool PdfDocument::draw_and_save(const PdfRunSteps& steps) {
    std::string name;
    try {
        if (steps.prepare) steps.prepare();
        if (steps.trail) steps.trail("PDF: Report Setup\n");
        set_up();
        // pages and file_name are called without a test, unlike the other steps: an empty one
        // throws std::bad_function_call, which ends below as a failed export.
        steps.pages();
        // The labels need the final page count and must be in the document before it is saved, so
        // this is their one place.
        if (numbered_at_end) number_pages();
        if (!page) {
            // A document without a page is no PDF a reader opens; nothing is written.
            export_outcome_fail("the test has no event to report, so no document was written");
            return false;
        }
        if (steps.trail) steps.trail("PDF: Report Save and Lock\n");
        name = steps.file_name();
        if (name.empty()) {
            export_outcome_fail("the report has no file name to be saved under");
            return false;
        }
        if (pdf_save_document(doc, name)) return true;
        export_outcome_fail("the report could not be saved at " + name);
    } catch (const PdfError& e) {
        fail_for_library_error(e, name);
    } catch (const NoConStrException&) {
        export_outcome_fail("the analyser has no stored identification");
    } catch (const std::bad_alloc&) {
        // Ahead of the std::exception handler, which would otherwise catch it too and report its
        // what() text.
        export_outcome_fail("out of memory");
    } catch (const std::exception& e) {
        export_outcome_fail(e.what());
    } catch (...) {
        export_outcome_fail("an unexpected error");
    }
    return false;
}

// On false nothing is left for close to do: when the document cannot be created, the library is
// released and module_ reset here.
bool PdfDocument::open(const std::function<void(const char*)>& trail) {
    auto step = [&](const char* line) {
        if (trail) trail(line);
    };
    if (!pdf_library_check(module_)) {
        step("PDF: Invalid Load\n");
        MessageBoxA(nullptr, g_ui_text[2614], g_ui_text[2615], MB_OK | MB_ICONINFORMATION);
        step("PDF: Invalid Load End\n");
        export_outcome_fail("the PDF library could not be loaded");
        return false;
    }
    step("PDF: Create Document\n");
    // An error left over from an earlier document must not be taken for one of this document.
    pdf_clear_error();
    doc = g_hpdf.New(pdf_error_handler, nullptr);
    if (!doc) {
        std::puts("error: cannot create PdfDoc object");
        comms_log_write("PDF: error: cannot create PdfDoc object\n");
        pdf_library_release(module_);
        module_ = nullptr;
        export_outcome_fail("the PDF document could not be created");
        return false;
    }
    step("PDF: Document Created\n");
    return true;
}

void PdfDocument::close() {
    // The fonts go before the document: their destructor takes them off the thread's list, so
    // PdfFonts::owning no longer matches faces of a freed document. The library is released last,
    // after the final call through g_hpdf.
    fonts_.reset();
    g_hpdf.Free(doc);
    doc = nullptr;
    page = nullptr;
    pdf_clear_error();
    pdf_library_release(module_);
    module_ = nullptr;
}

void PdfDocument::set_up() {
    g_hpdf.SetCompressionMode(doc, HPDF_COMP_ALL);
    g_hpdf.SetPageMode(doc, HPDF_PAGE_MODE_USE_OUTLINE);
    fonts_ = std::make_unique<PdfFonts>(doc);
    regular = fonts_->regular;
    bold = fonts_->bold;
    oblique = fonts_->oblique;
    bold_oblique = fonts_->bold_oblique;
    // One check after the settings and the four faces covers them all, before any page is begun.
    pdf_check();
}

// Has to run before the first header_page, which draws these texts as they stand. The second
// product text is cut to its first four characters; a shorter one stays whole.
void PdfDocument::header_texts() {
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    date_time_text = std::string(day) + " - " + time;
    product_text = std::string(g_ui_text[0]) + " " + std::string(g_ui_text[1]).substr(0, 4);
}

// phase counts from 0 and is printed from 1: phase 0 on page 2 of 3 gives "Ph:1 Page 2/3".
std::string PdfDocument::page_label(int number, int total) const {
    char label[64];
    if (phase >= 0)
        std::snprintf(label, sizeof label, "Ph:%d Page %d/%d", phase + 1, number, total);
    else
        std::snprintf(label, sizeof label, "Page %d/%d", number, total);
    return label;
}

void PdfDocument::header_page(float size) {
    // Taken before the page number moves on. page_total must be set by then, unless the labels
    // wait for number_pages.
    const std::string label = page_label(page_number, page_total);
    ++page_number;
    page = pdf_add_a4_page(doc);
    if (numbered_at_end) unnumbered_.push_back({page, size});
    // The flag speaks for the current page, and a new page has no text object yet; left true, it
    // would make begin_text skip the opening.
    text_open = false;
    W = g_hpdf.Page_GetWidth(page);
    H = g_hpdf.Page_GetHeight(page);
    g_hpdf.Page_SetLineWidth(page, 1);
    g_hpdf.Page_Rectangle(page, kBorder, kBorder, W - 2 * kBorder, H - 2 * kBorder);
    // The border is stroked before begin_text, since PDF allows no path inside a text object.
    g_hpdf.Page_Stroke(page);
    g_hpdf.Page_SetFontAndSize(page, regular, size);
    begin_text();
    const int baseline = static_cast<int>(H - kHeaderBaselineDrop);
    pdf_text_aligned(page, date_time_text.c_str(), 0, W, 30, baseline);
    if (!numbered_at_end) pdf_text_aligned(page, label.c_str(), 1, W, 0, baseline);
    pdf_text_aligned(page, product_text.c_str(), 2, W, 30, baseline);
}

void PdfDocument::number_pages() {
    // The last page may still have its text object open, and the graphics state cannot be saved
    // inside one.
    end_text();
    const int total = static_cast<int>(unnumbered_.size());
    for (int k = 0; k < total; ++k) {
        const HPDF_Page p = unnumbered_[k].page;
        // A page ends in its verdict's colour; its label is in the header band's black.
        g_hpdf.Page_GSave(p);
        g_hpdf.Page_SetRGBFill(p, 0, 0, 0);
        // The font is set again at the size noted when the page began, as later drawing may have
        // changed it; the restore below brings the page's own state back.
        g_hpdf.Page_SetFontAndSize(p, regular, unnumbered_[k].size);
        g_hpdf.Page_BeginText(p);
        pdf_text_aligned(p, page_label(k + 1, total).c_str(), 1, g_hpdf.Page_GetWidth(p), 0,
                         static_cast<int>(g_hpdf.Page_GetHeight(p) - kHeaderBaselineDrop));
        g_hpdf.Page_EndText(p);
        g_hpdf.Page_GRestore(p);
    }
    unnumbered_.clear();
    pdf_check();
}

// Needs header_page first, for the page and its height H.
void PdfDocument::title_block(const std::string& title) {
    g_hpdf.Page_SetFontAndSize(page, bold, kTitleSize);
    begin_text();
    pdf_text_block(page, title.c_str(), 1, 30, static_cast<int>(H - kTitleBlock), W - 60,
                   static_cast<float>(kTitleBlock));
}

void PdfDocument::read_analyser_ids(const char* no_date) {
    // Emptied before reading, so that texts of an earlier read do not survive when conn_info
    // throws.
    ids.analyser_model = ids.analyser_option = ids.analyser_serial = ids.analyser_firmware = ids.analyser_calibration = "";
    read_items(g_analyser_link, ids.analyser_model, ids.analyser_option, ids.analyser_serial, ids.analyser_firmware);
    // The version every report names: from the option word and the model the analyser gave.
    char option[32] = {};
    analyser_option_text(option, &g_analyser_link);
    // Replaces the short option word read_items has just stored.
    ids.analyser_option = option;
    // The field's size is passed along, so the read is bounded by the array and not by a
    // terminating null.
    const std::string stored = fixed_text(g_analyser_link.cal_text, sizeof g_analyser_link.cal_text);
    ids.analyser_calibration = pdf_calibration_text(stored.c_str(), no_date);
}

void PdfDocument::read_source_ids() {
    ids.source_model = ids.source_option = ids.source_serial = ids.source_firmware = "";
    // A source without identification does not stop the report, while the same exception from
    // read_analyser_ids ends it in draw_and_save. Other exceptions still pass on.
    try {
        read_items(g_source_link, ids.source_model, ids.source_option, ids.source_serial, ids.source_firmware);
    } catch (const NoConStrException&) {
    }
}

void PdfDocument::begin_text() {
    // PDF text objects cannot nest, so a second call does nothing and callers need not know
    // whether one is open.
    if (text_open) return;
    g_hpdf.Page_BeginText(page);
    text_open = true;
}

void PdfDocument::end_text() {
    if (!text_open) return;
    g_hpdf.Page_EndText(page);
    text_open = false;
}

void PdfDocument::rule(float x1, float y1, float x2, float y2) {
    // The text object stays closed after the line; text drawn next needs begin_text again.
    end_text();
    g_hpdf.Page_MoveTo(page, x1, y1);
    g_hpdf.Page_LineTo(page, x2, y2);
    g_hpdf.Page_Stroke(page);
}
