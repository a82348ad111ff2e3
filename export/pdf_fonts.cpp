// The Helvetica faces in the Windows ANSI encoding and the Unicode faces found on the machine.
#include "export/pdf_fonts.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "comms/comms.h"
#include "export/pdf_library.h"
#include "export/truetype_outlines.h"
#include "platform/file_text.h"
#include "platform/memory_file.h"

namespace {

namespace fs = std::filesystem;

// The faces tried in turn for a letter beyond the Helvetica faces, where their packages put them: a
// Latin, Greek and Cyrillic face, then Chinese, Japanese and Korean ones. The library reads a
// face's basic character map only, where the fuller fallback face lacks the Korean syllables.
constexpr const char* kDejaVu = "fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDroid = "fonts-droid-fallback/truetype/DroidSansFallback.ttf";
constexpr const char* kDroidFull = "fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kRegularFaces[] = {kDejaVu, kDroid, kDroidFull};
constexpr const char* kBoldFaces[] = {kDejaVuBold, kDejaVu, kDroid, kDroidFull};

const std::vector<std::string> kMachineFontFolders = {"/usr/share", "/usr/local/share"};

std::mutex g_font_mutex;
std::vector<std::string> g_font_folders = kMachineFontFolders;
// A file's letters and its copy for the library, made once: a 4 MB face is not parsed again for
// every report.
std::map<std::string, std::shared_ptr<const FaceFile>> g_face_files;

thread_local std::vector<PdfFonts*> t_documents;

std::uint32_t be16(const std::string& data, std::size_t at) {
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 8 |
           static_cast<unsigned char>(data[at + 1]);
}

std::uint32_t be32(const std::string& data, std::size_t at) {
    return be16(data, at) << 16 | be16(data, at + 2);
}

std::shared_ptr<const FaceFile> read_face_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string data(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return nullptr;
    auto file = std::make_shared<FaceFile>();
    if (!file->letters.read(data)) return nullptr;
    file->load_path = path;
    std::string drawn_out;
    std::size_t left_composite = 0;
    if (truetype_without_composites(data, drawn_out, left_composite)) {
        if (left_composite)
            comms_log_write(("PDF: " + std::to_string(left_composite) + " composite glyphs of " + path +
                             " kept as they stand\n").c_str());
        // Kept for the life of the program, under a name the library opens.
        file->load_path = platform::memory_file(drawn_out);
        if (file->load_path.empty()) {
            // Still the letters' words, though some of them print without their glyphs.
            comms_log_write(("PDF: no copy of " + path + " for its composite letters\n").c_str());
            file->load_path = path;
        }
    }
    return file;
}

// The file's face, from the cache while the file is unchanged; none for a file that is missing or
// holds no map the library can draw through.
std::shared_ptr<const FaceFile> face_file(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return nullptr;
    const auto written = fs::last_write_time(path, error);
    if (error) return nullptr;
    const std::string key =
        path + "|" + std::to_string(size) + "|" + std::to_string(written.time_since_epoch().count());
    std::lock_guard<std::mutex> lock(g_font_mutex);
    auto found = g_face_files.find(key);
    if (found != g_face_files.end()) return found->second;
    return g_face_files[key] = read_face_file(path);
}

} // namespace

unsigned char winansi_byte(char32_t code) {
    if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
    // The bytes 0x80 to 0x9F; those the encoding leaves unused stand for controls, which no face draws.
    if (code < 0x100 || code > 0xFFFF) return 0;
    for (unsigned byte = 0x80; byte <= 0x9F; ++byte)
        if (platform::windows_1252_letter(static_cast<unsigned char>(byte)) == code) return static_cast<unsigned char>(byte);
    return 0;
}

bool FontLetters::read(const std::string& data) {
    ranges_.clear();
    // TrueType outlines only: a collection or a face of other outlines is no file the library reads.
    const std::uint32_t version = be32(data, 0);
    if (version != 0x00010000 && version != 0x74727565) return false;
    std::size_t cmap_at = 0, cmap_size = 0;
    bool glyphs = false;
    for (std::uint32_t t = 0, tables = be16(data, 4); t < tables; ++t) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(t);
        const std::uint32_t tag = be32(data, record);
        // The first "cmap" table, as the library takes the first of a name.
        if (tag == 0x636D6170 && !cmap_at) cmap_at = be32(data, record + 8), cmap_size = be32(data, record + 12);
        if (tag == 0x676C7966) glyphs = true;  // "glyf"
    }
    if (!cmap_at || !glyphs || cmap_at > data.size() || cmap_size > data.size() - cmap_at) return false;
    // The map is read within its table alone.
    const std::string cmap = data.substr(cmap_at, cmap_size);
    std::size_t map = 0;
    for (std::uint32_t k = 0, count = be16(cmap, 2); k < count && !map; ++k) {
        const std::size_t record = 4 + 8 * static_cast<std::size_t>(k);
        const std::size_t at = be32(cmap, record + 4);
        if (be16(cmap, record) == 3 && be16(cmap, record + 2) == 1 && be16(cmap, at) == 4) map = at;
    }
    if (!map) return false;
    const std::size_t segments = be16(cmap, map + 6) / 2;
    const std::size_t ends = map + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      offsets = deltas + 2 * segments;
    if (offsets + 2 * segments > cmap.size()) return false;
    std::uint32_t next = 0;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::uint32_t first = be16(cmap, starts + 2 * s), last = be16(cmap, ends + 2 * s);
        const std::uint32_t delta = be16(cmap, deltas + 2 * s), range = be16(cmap, offsets + 2 * s);
        // Segments in ascending order, as the library looks letters up, and each letter read once.
        if (first < next || last < first) return false;
        next = last + 1;
        for (std::uint32_t c = first; c <= last && c < 0xFFFF; ++c) {
            std::uint32_t glyph = 0;
            if (range == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                const std::size_t at = offsets + 2 * s + range + 2 * (c - first);
                glyph = be16(cmap, at);
                if (glyph) glyph = (glyph + delta) & 0xFFFF;
            }
            if (!glyph) continue;
            if (!ranges_.empty() && ranges_.back().second + 1 == c) ranges_.back().second = c;
            else ranges_.emplace_back(c, c);
        }
    }
    std::sort(ranges_.begin(), ranges_.end());
    return !ranges_.empty();
}

bool FontLetters::has(char32_t code) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(code, char32_t(0x10FFFF)));
    return after != ranges_.begin() && std::prev(after)->second >= code;
}

void pdf_set_font_folders(std::vector<std::string> folders) {
    std::lock_guard<std::mutex> lock(g_font_mutex);
    g_font_folders = folders.empty() ? kMachineFontFolders : std::move(folders);
}

PdfFonts::PdfFonts(HPDF_Doc doc) : doc_(doc) {
    regular = g_hpdf.GetFont(doc, "Helvetica", "WinAnsiEncoding");
    bold = g_hpdf.GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    oblique = g_hpdf.GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    bold_oblique = g_hpdf.GetFont(doc, "Helvetica-BoldOblique", "WinAnsiEncoding");
    t_documents.push_back(this);
}

PdfFonts::~PdfFonts() {
    t_documents.erase(std::remove(t_documents.begin(), t_documents.end(), this), t_documents.end());
}

PdfFonts* PdfFonts::owning(HPDF_Font base) {
    if (!base) return nullptr;
    for (PdfFonts* fonts : t_documents)
        if (base == fonts->regular || base == fonts->bold || base == fonts->oblique || base == fonts->bold_oblique)
            return fonts;
    return nullptr;
}

HPDF_Font PdfFonts::unicode_face(HPDF_Font base, char32_t code) {
    // The library's Unicode fonts reach the letters of the basic plane only.
    if (code > 0xFFFF) return nullptr;
    const bool bold_face = base == bold || base == bold_oblique;
    const auto try_faces = [&](const auto& files) -> HPDF_Font {
        for (const char* file : files) {
            Face& f = face(file);
            if (!f.file || f.failed || !f.file->letters.has(code)) continue;
            if (f.font || load(f)) return f.font;
        }
        return nullptr;
    };
    return bold_face ? try_faces(kBoldFaces) : try_faces(kRegularFaces);
}

bool PdfFonts::face_has(HPDF_Font font, char32_t code) const {
    for (const auto& [file, f] : faces_)
        if (f.font == font) return code <= 0xFFFF && f.file->letters.has(code);
    return false;
}

PdfFonts::Face& PdfFonts::face(const std::string& file) {
    auto found = faces_.find(file);
    if (found != faces_.end()) return found->second;
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(g_font_mutex);
        folders = g_font_folders;
    }
    Face f;
    for (const std::string& folder : folders)
        if ((f.file = face_file((fs::path(folder) / file).string()))) break;
    return faces_[file] = f;
}

bool PdfFonts::load(Face& f) {
    // An error before this one is the caller's to hear.
    pdf_check();
    if (!utf_encodings_) utf_encodings_ = g_hpdf.UseUTFEncodings(doc_) == HPDF_OK;
    const char* name = utf_encodings_ ? g_hpdf.LoadTTFontFromFile(doc_, f.file->load_path.c_str(), HPDF_TRUE) : nullptr;
    f.font = name ? g_hpdf.GetFont(doc_, name, "UTF-8") : nullptr;
    if (!f.font) {
        // A face the library refuses leaves its letters to the next face or the replacement mark.
        g_hpdf.ResetError(doc_);
        pdf_clear_error();
        comms_log_write(("PDF: font not usable: " + f.file->load_path + "\n").c_str());
        f.failed = true;
        return false;
    }
    return true;
}
