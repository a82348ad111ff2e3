// The PDF library at run time, its error handler, the save and the page size.
#include "export/pdf_library.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "export/pdf_letter_maps.h"
#include "files/test_file_io.h"

// Library calls go through one table of function pointers, which pdf_library_check fills whole, so
// it must succeed before a document is made or saved. A failing call reports through
// pdf_error_handler, which records the error for its thread. The code that made the call then runs
// pdf_check, which turns the record into a PdfError. The save pulls the finished bytes out of the
// library, has the letter maps replaced in them and hands them to the file writer.
HpdfFunctions g_hpdf = {};

namespace {

// The development package's link name first, then the run-time file of the 2.3.0 release.
constexpr const char* kLibraryNames[] = {"libhpdf.so", "libhpdf-2.3.0.so"};

// A flag of its own tells whether an error is held, so no code value has to stand for none.
struct RecordedError {
    bool set = false;
    unsigned long error_no = 0, detail_no = 0;
};
// One record per thread: the library calls the handler on the thread that made the failing call,
// and pdf_check on that same thread finds it.
thread_local RecordedError t_error;

template <class F>
bool bind(HMODULE module, F& slot, const char* name) {
    // Through void (*)(), the generic function pointer, as the platform hands symbols out untyped.
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return slot != nullptr;
}

// The chain stops at the first name the module lacks and leaves the slots after it unfilled, so a
// false result means the table must not be used.
bool bind_all(HMODULE module, HpdfFunctions& f) {
    return bind(module, f.New, "HPDF_New") && bind(module, f.Free, "HPDF_Free") &&
           bind(module, f.SetCompressionMode, "HPDF_SetCompressionMode") &&
           bind(module, f.SetPageMode, "HPDF_SetPageMode") && bind(module, f.GetFont, "HPDF_GetFont") &&
           bind(module, f.UseUTFEncodings, "HPDF_UseUTFEncodings") &&
           bind(module, f.LoadTTFontFromFile, "HPDF_LoadTTFontFromFile") &&
           bind(module, f.Font_TextWidth, "HPDF_Font_TextWidth") && bind(module, f.Font_GetBBox, "HPDF_Font_GetBBox") &&
           bind(module, f.AddPage, "HPDF_AddPage") && bind(module, f.SaveToStream, "HPDF_SaveToStream") &&
           bind(module, f.ResetStream, "HPDF_ResetStream") && bind(module, f.ReadFromStream, "HPDF_ReadFromStream") &&
           bind(module, f.LoadRawImageFromMem, "HPDF_LoadRawImageFromMem") &&
           bind(module, f.Page_DrawImage, "HPDF_Page_DrawImage") &&
           bind(module, f.Page_GetWidth, "HPDF_Page_GetWidth") &&
           bind(module, f.Page_GetHeight, "HPDF_Page_GetHeight") &&
           bind(module, f.Page_SetLineWidth, "HPDF_Page_SetLineWidth") &&
           bind(module, f.Page_Rectangle, "HPDF_Page_Rectangle") && bind(module, f.Page_MoveTo, "HPDF_Page_MoveTo") &&
           bind(module, f.Page_LineTo, "HPDF_Page_LineTo") && bind(module, f.Page_Stroke, "HPDF_Page_Stroke") &&
           bind(module, f.Page_FillStroke, "HPDF_Page_FillStroke") &&
           bind(module, f.Page_SetGrayFill, "HPDF_Page_SetGrayFill") &&
           bind(module, f.Page_SetGrayStroke, "HPDF_Page_SetGrayStroke") &&
           bind(module, f.Page_SetRGBFill, "HPDF_Page_SetRGBFill") && bind(module, f.Page_GSave, "HPDF_Page_GSave") &&
           bind(module, f.Page_GRestore, "HPDF_Page_GRestore") &&
           bind(module, f.Page_SetFontAndSize, "HPDF_Page_SetFontAndSize") &&
           bind(module, f.Page_GetCurrentFont, "HPDF_Page_GetCurrentFont") &&
           bind(module, f.Page_GetCurrentFontSize, "HPDF_Page_GetCurrentFontSize") &&
           bind(module, f.Page_BeginText, "HPDF_Page_BeginText") &&
           bind(module, f.Page_EndText, "HPDF_Page_EndText") && bind(module, f.Page_TextOut, "HPDF_Page_TextOut") &&
           bind(module, f.Page_TextWidth, "HPDF_Page_TextWidth") &&
           bind(module, f.Page_SetSize, "HPDF_Page_SetSize") &&
           bind(module, f.GetError, "HPDF_GetError") && bind(module, f.ResetError, "HPDF_ResetError");
}

// The document is read out of the library's memory stream in pieces of this size.
constexpr HPDF_UINT32 kSaveChunk = 64 * 1024;

} // namespace

// The result is the length the whole text would have had: a text of 600 characters returns 600
// while 511 and the NUL are stored.
int fmt_message_512(char* buffer, const char* format, ...) {
    constexpr std::size_t kSize = 512;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kSize, format, args);
    va_end(args);
    return n;
}

bool pdf_library_check(HMODULE& module) {
    comms_log_write("PDF: Load Library\n");
    HMODULE loaded = nullptr;
    for (const char* name : kLibraryNames)
        if ((loaded = LoadLibraryA(name))) break;
    // Bound into a local table first, so a library that lacks a function leaves g_hpdf as it was.
    HpdfFunctions bound = {};
    if (loaded && !bind_all(loaded, bound)) {
        FreeLibrary(loaded);
        loaded = nullptr;
    }
    if (!loaded) {
        char line[512] = {};
        fmt_message_512(line, "PDF: Not Loaded: %d\n", static_cast<int>(GetLastError()));
        comms_log_write(line);
        module = nullptr;
        return false;
    }
    g_hpdf = bound;
    comms_log_write("PDF: Loaded\n");
    module = loaded;
    return true;
}

// A null module is accepted, as a failed check leaves it. g_hpdf keeps its pointers, so they may
// be called only while the library is still loaded.
void pdf_library_release(HMODULE module) {
    if (module) FreeLibrary(module);
}

void pdf_error_handler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void*) {
    char line[1024] = {};
    std::snprintf(line, sizeof line, "PDF ERROR: error_no=%04lX, detail_no=%d\n", static_cast<unsigned long>(error_no),
                  static_cast<int>(detail_no));
    comms_log_write(line);
    // The first error is kept until it is checked or cleared; later ones, often only its
    // consequences, reach the log alone.
    if (!t_error.set) t_error = {true, error_no, detail_no};
}

void pdf_check() {
    if (!t_error.set) return;
    // Copied and cleared before the throw, so the same error is not thrown again by the next
    // check.
    const RecordedError e = t_error;
    t_error = {};
    throw PdfError(e.error_no, e.detail_no);
}

void pdf_clear_error() {
    t_error = {};
}

bool pdf_save_document(HPDF_Doc doc, const std::string& path) {
    // Built in memory first: a library error stops the save before any file is touched.
    g_hpdf.SaveToStream(doc);
    pdf_check();
    // Puts the reading position back to the start of the stream that was just written.
    g_hpdf.ResetStream(doc);
    pdf_check();
    std::string document;
    std::vector<HPDF_BYTE> piece(kSaveChunk);
    for (;;) {
        // The size goes in as the buffer's room and comes back as the bytes read, so it is set
        // anew for each piece.
        HPDF_UINT32 size = kSaveChunk;
        const HPDF_STATUS status = g_hpdf.ReadFromStream(doc, piece.data(), &size);
        // Appended before the status is looked at, since the read that meets the end can still
        // bring bytes: 150000 bytes come as 65536, 65536 and 18928.
        document.append(reinterpret_cast<const char*>(piece.data()), size);
        // The end of the stream is how the library says the document is all read.
        if (status == HPDF_STREAM_EOF) break;
        // An empty piece without an end would loop for ever, so it counts as a failure. A recorded
        // error is thrown first, having the detail; otherwise the bare status is.
        if (status != HPDF_OK || size == 0) {
            pdf_check();
            throw PdfError(status, 0);
        }
    }
    // Needs the complete document, because replacing a map moves the objects after it and their
    // offsets in the table.
    document = pdf_with_letter_maps(std::move(document));
    SafeFileWriter out(path);
    if (!out.is_open()) return false;
    out.block(document.data(), document.size());
    return out.commit();
}

HPDF_Page pdf_add_a4_page(HPDF_Doc doc) {
    HPDF_Page page = g_hpdf.AddPage(doc);
    // A failed AddPage gives no page to size; the check below then throws what the handler
    // recorded.
    if (page) g_hpdf.Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    pdf_check();
    return page;
}
