// The document every PDF report draws in.
#include "export/pdf_document.h"

#include <cstdio>

#include "app/ui_text.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"

namespace {
constexpr float kBorder = 30.0f;
}  // namespace

PdfOpen PdfDocument::open(const std::function<void(const char*)>& trail) {
    auto step = [&](const char* line) {
        if (trail) trail(line);
    };
    if (!pdf_library_check(module_)) {
        step("PDF: Invalid Load\n");
        MessageBoxA(nullptr, g_ui_text[2614], g_ui_text[2615], MB_OK | MB_ICONINFORMATION);
        step("PDF: Invalid Load End\n");
        export_outcome_fail("the PDF library could not be loaded");
        return PdfOpen::no_library;
    }
    step("PDF: Create Document\n");
    pdf_clear_error();
    doc = g_hpdf.New(pdf_error_handler, nullptr);
    if (!doc) {
        std::puts("error: cannot create PdfDoc object");
        pdf_library_release(module_);
        module_ = nullptr;
        export_outcome_fail("the PDF document could not be created");
        return PdfOpen::no_document;
    }
    step("PDF: Document Created\n");
    return PdfOpen::opened;
}

void PdfDocument::close() {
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
    regular = g_hpdf.GetFont(doc, "Helvetica", nullptr);
    bold = g_hpdf.GetFont(doc, "Helvetica-Bold", nullptr);
    oblique = g_hpdf.GetFont(doc, "Helvetica-Oblique", nullptr);
    bold_oblique = g_hpdf.GetFont(doc, "Helvetica-BoldOblique", nullptr);
    pdf_check();
}

void PdfDocument::begin_text() {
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
    end_text();
    g_hpdf.Page_MoveTo(page, x1, y1);
    g_hpdf.Page_LineTo(page, x2, y2);
    g_hpdf.Page_Stroke(page);
}

void PdfDocument::header_page(float size, const std::string& left, const std::string& centre, const std::string& right) {
    page = pdf_add_a4_page(doc);
    text_open = false;
    W = g_hpdf.Page_GetWidth(page);
    H = g_hpdf.Page_GetHeight(page);
    g_hpdf.Page_SetLineWidth(page, 1);
    g_hpdf.Page_Rectangle(page, kBorder, kBorder, W - 2 * kBorder, H - 2 * kBorder);
    g_hpdf.Page_Stroke(page);
    g_hpdf.Page_SetFontAndSize(page, regular, size);
    begin_text();
    const int baseline = static_cast<int>(H - 25);
    pdf_text_aligned(page, left.c_str(), 0, W, 30, baseline);
    pdf_text_aligned(page, centre.c_str(), 1, W, 0, baseline);
    pdf_text_aligned(page, right.c_str(), 2, W, 30, baseline);
}
