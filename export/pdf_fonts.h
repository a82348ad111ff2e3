// The faces a PDF document draws its texts in: the four Helvetica faces in the Windows ANSI
// encoding for every letter that encoding holds, and for the letters beyond it the Unicode
// TrueType faces found on the machine, each embedded once the document first needs it.
#pragma once

#include <hpdf.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The Windows ANSI byte of a letter, or 0 when that encoding has none for it.
unsigned char winansi_byte(char32_t code);

// The letters a TrueType file maps to glyphs, read from its Unicode character map (platform 3,
// encoding 1, the map the PDF library draws through); false for a file without one, a collection
// or a face of other outlines.
class FontLetters {
public:
    bool read(const std::string& font);
    bool has(char32_t code) const;

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_;  // first and last letter, ascending
};

// The folders the Unicode faces are looked for in, each laid out as the machine's shared data
// ("fonts/truetype/dejavu/...", ...). A test points them at a folder of its own; an empty list
// restores the machine's.
void pdf_set_font_folders(std::vector<std::string> folders);

// A face's file as the library reads it, with its letters.
struct FaceFile {
    FontLetters letters;
    std::string load_path;  // the file itself, or a copy of it made fit for the library
};

class PdfFonts {
public:
    // The Helvetica faces in the Windows ANSI encoding; the document's error handler hears a
    // failure, which pdf_check throws. The fonts are known to the text operations of this thread
    // while this lives.
    explicit PdfFonts(HPDF_Doc doc);
    ~PdfFonts();
    PdfFonts(const PdfFonts&) = delete;
    PdfFonts& operator=(const PdfFonts&) = delete;

    // The fonts of this thread's document that `base` is a Helvetica face of; none for another font.
    static PdfFonts* owning(HPDF_Font base);

    // The Unicode face that draws `code` beside text in `base`, embedded on first use; none when
    // no face on the machine holds it. The bold faces take the bold letters where they can.
    HPDF_Font unicode_face(HPDF_Font base, char32_t code);
    // Whether a face unicode_face gave holds `code`.
    bool face_has(HPDF_Font face, char32_t code) const;

    HPDF_Font regular = nullptr, bold = nullptr, oblique = nullptr, bold_oblique = nullptr;

private:
    struct Face {
        std::shared_ptr<const FaceFile> file;  // none when the file is missing or unreadable
        HPDF_Font font = nullptr;
        bool failed = false;  // the library refused the file
    };
    Face& face(const std::string& path);
    bool load(Face& f);

    HPDF_Doc doc_;
    bool utf_encodings_ = false;
    std::map<std::string, Face> faces_;  // by file
};
