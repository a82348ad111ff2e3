// The document every PDF report draws in: the library loaded for the report's run, the document
// with its base fonts, the text object open or not, and the A4 page with its border and header
// band. The report frames build their pages on it.
#pragma once

#include <hpdf.h>

#include <functional>
#include <string>

#include "platform/winapi.h"

enum class PdfOpen { opened, no_library, no_document };

class PdfDocument {
public:
    PdfDocument() = default;
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Loads the library and creates the document. A missing library is shown to the user; either
    // failure is recorded as the export's outcome. `trail` hears each step.
    PdfOpen open(const std::function<void(const char*)>& trail = {});
    // Frees the document and releases the library.
    void close();
    // Compression, the outline page mode and the four Helvetica faces.
    void set_up();

    void begin_text();
    void end_text();
    // A stroked line; a text object open is closed first.
    void rule(float x1, float y1, float x2, float y2);
    // A new A4 page: the border 30 points in, and the header band's left, centre and right texts
    // in `regular` at `size`. The text object stays open.
    void header_page(float size, const std::string& left, const std::string& centre, const std::string& right);

    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    float W = 0, H = 0;
    HPDF_Font regular = nullptr, bold = nullptr, oblique = nullptr, bold_oblique = nullptr;
    bool text_open = false;

private:
    HMODULE module_ = nullptr;
};
