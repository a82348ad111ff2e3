// The PDF library, loaded at run time for each PDF report: its check and release, the table of its
// functions, its error handler, the save of a finished document, and the text operations every PDF
// report uses (pdf_text.cpp).
#pragma once

#include <hpdf.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/winapi.h"

// The library's functions the reports call, bound from the loaded module.
struct HpdfFunctions {
    decltype(&HPDF_New) New;
    decltype(&HPDF_Free) Free;
    decltype(&HPDF_SetCompressionMode) SetCompressionMode;
    decltype(&HPDF_SetPageMode) SetPageMode;
    decltype(&HPDF_GetFont) GetFont;
    decltype(&HPDF_UseUTFEncodings) UseUTFEncodings;
    decltype(&HPDF_LoadTTFontFromFile) LoadTTFontFromFile;
    decltype(&HPDF_Font_TextWidth) Font_TextWidth;
    decltype(&HPDF_Font_GetBBox) Font_GetBBox;
    decltype(&HPDF_AddPage) AddPage;
    decltype(&HPDF_SaveToStream) SaveToStream;
    decltype(&HPDF_ResetStream) ResetStream;
    decltype(&HPDF_ReadFromStream) ReadFromStream;
    decltype(&HPDF_LoadRawImageFromMem) LoadRawImageFromMem;
    decltype(&HPDF_Page_DrawImage) Page_DrawImage;
    decltype(&HPDF_Page_GetWidth) Page_GetWidth;
    decltype(&HPDF_Page_GetHeight) Page_GetHeight;
    decltype(&HPDF_Page_SetLineWidth) Page_SetLineWidth;
    decltype(&HPDF_Page_Rectangle) Page_Rectangle;
    decltype(&HPDF_Page_MoveTo) Page_MoveTo;
    decltype(&HPDF_Page_LineTo) Page_LineTo;
    decltype(&HPDF_Page_Stroke) Page_Stroke;
    decltype(&HPDF_Page_FillStroke) Page_FillStroke;
    decltype(&HPDF_Page_SetGrayFill) Page_SetGrayFill;
    decltype(&HPDF_Page_SetGrayStroke) Page_SetGrayStroke;
    decltype(&HPDF_Page_SetRGBFill) Page_SetRGBFill;
    decltype(&HPDF_Page_GSave) Page_GSave;
    decltype(&HPDF_Page_GRestore) Page_GRestore;
    decltype(&HPDF_Page_SetFontAndSize) Page_SetFontAndSize;
    decltype(&HPDF_Page_GetCurrentFont) Page_GetCurrentFont;
    decltype(&HPDF_Page_GetCurrentFontSize) Page_GetCurrentFontSize;
    decltype(&HPDF_Page_BeginText) Page_BeginText;
    decltype(&HPDF_Page_EndText) Page_EndText;
    decltype(&HPDF_Page_TextOut) Page_TextOut;
    decltype(&HPDF_Page_TextWidth) Page_TextWidth;
    decltype(&HPDF_Page_SetSize) Page_SetSize;
    decltype(&HPDF_GetError) GetError;
    decltype(&HPDF_ResetError) ResetError;
};

// Bound by a successful pdf_library_check; the report that holds the module uses it.
extern HpdfFunctions g_hpdf;

// Loads the library ("libhpdf.so", then "libhpdf-2.3.0.so") and binds g_hpdf; false when either
// fails, the module then stays none.
bool pdf_library_check(HMODULE& module);
void pdf_library_release(HMODULE module);

// The documents' error handler: logs the error and records it for the thread; it returns, so no
// exception crosses the library's C frames. pdf_check throws what it recorded.
void pdf_error_handler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);

// A library error recorded on this thread since the last check.
class PdfError : public std::exception {
public:
    PdfError(unsigned long error_no, unsigned long detail_no) : error_no(error_no), detail_no(detail_no) {}
    const char* what() const noexcept override { return "PDF library error"; }
    unsigned long error_no, detail_no;
};
void pdf_check();
// Forgets an error that a caller handled itself.
void pdf_clear_error();

// Saves the finished document under `path` whole: it is written beside that name and renamed over
// it, so a save that fails or is killed part way leaves an earlier file of that name as it was and
// no half-written one. Its Unicode faces get letter maps readers copy and search through. A library error is thrown as PdfError; false when the file could not be
// written.
bool pdf_save_document(HPDF_Doc doc, const std::string& path);

// Adds a page of the exact A4 size.
HPDF_Page pdf_add_a4_page(HPDF_Doc doc);

// The text operations take UTF-8 texts and draw them in the page's current font, a Helvetica face
// of the document: each word whose letters that face holds in the Windows ANSI encoding is drawn
// in it, any other word in the Unicode faces found on the machine, and a letter no face holds, or
// bytes that are no UTF-8, as a replacement mark. Widths are those of the faces that draw. The
// current font is the same after the call.

// The width of a text as the operations below draw it.
float pdf_text_width(HPDF_Page page, const std::string& text);
// Alignment: 0 left, 2 right, anything else centred.
void pdf_text_aligned(HPDF_Page page, const char* text, int alignment, float width, int x, int y);
// One line of a text in a box, inside a text object, its baseline under `top` by the font's
// height above it; the bytes consumed, the breaking blank or line feed included. A first word
// wider than the box is set as far as it fits, at least one letter, the rest left for the next line.
std::size_t pdf_text_line(HPDF_Page page, const std::string& text, float left, float top, float right, float bottom);
// A text set line by line in a box `left` to `right`, the first line from `bottom` to `bottom` +
// `unit`, each next one `unit` + `pad` lower, inside a text object. It ends with the text, at a line
// that takes nothing, or after `limit` lines (0: no limit); the lines set.
int pdf_text_lines(HPDF_Page page, const std::string& text, float left, float right, float bottom, float unit,
                   float pad, int limit);
// The lines pdf_text_lines would set of the text in that box, drawing nothing.
int pdf_text_line_count(HPDF_Page page, const std::string& text, float left, float right, int limit);
void pdf_text_block(HPDF_Page page, const char* text, int alignment, int x, int top, float width, float height);

// Formats into a buffer of at least 512 bytes, writing at most 512 with the NUL.
int fmt_message_512(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
