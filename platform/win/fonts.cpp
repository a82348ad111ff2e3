// Fonts: logical fonts mapped to the faces installed here, fonts registered from memory, metrics.
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/win/dc_internal.h"
#include "platform/win/gdi_records.h"
#include "platform/win/resources_internal.h"

using namespace platform::gdi;

namespace {

// The character height used when a logical font asks for height 0.
constexpr int k_default_char_height = 12;
// Heights beyond this are taken as this; no picture needs larger letters.
constexpr LONG k_max_height = 4000;

// Dialog and Windows core faces, drawn with a sans-serif face of this machine.
constexpr const char* k_sans_aliases[] = {"ms shell dlg", "ms shell dlg 2", "microsoft sans serif", "ms sans serif",
                                          "tahoma", "arial", "segoe ui", "system", "helv", "verdana", ""};
constexpr const char* k_mono_aliases[] = {"courier", "courier new", "fixedsys", "terminal", "lucida console",
                                          "consolas"};

struct Face {
    QString family;
    QString style;  // a style named by the face, used when the family has several
};

struct MemoryFont {
    int id = -1;
    std::vector<QString> keys;
};

// Faces registered from memory and the mapping cache, shared by every thread.
struct FaceTable {
    std::mutex mutex;
    std::map<QString, Face> registered;  // lower-case face name -> face
    std::map<QString, Face> cache;
    std::set<const MemoryFont*> memory_fonts;
};

FaceTable& faces() {
    static FaceTable* table = new FaceTable;
    return *table;
}

std::atomic<unsigned> g_face_generation{0};

// Fonts made from logical fonts before this may now map to other faces.
void faces_changed(FaceTable& table) {
    table.cache.clear();
    ++g_face_generation;
}

QString first_installed(std::initializer_list<const char*> families, QFontDatabase::SystemFont fallback) {
    for (const char* family : families)
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) return QString::fromLatin1(family);
    return QFontDatabase::systemFont(fallback).family();
}

const QString& default_sans() {
    static const QString family =
        first_installed({"Liberation Sans", "Arimo", "DejaVu Sans", "Noto Sans", "FreeSans"}, QFontDatabase::GeneralFont);
    return family;
}

const QString& default_mono() {
    static const QString family =
        first_installed({"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono"}, QFontDatabase::FixedFont);
    return family;
}

template <std::size_t N>
bool listed(const QString& key, const char* const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return key == QLatin1String(n); });
}

Face resolve_face(const char* face_name) {
    const QString name = QString::fromLatin1(face_name, static_cast<qsizetype>(strnlen(face_name, LF_FACESIZE)));
    const QString key = name.trimmed().toLower();
    FaceTable& table = faces();
    {
        std::lock_guard lock(table.mutex);
        if (auto it = table.registered.find(key); it != table.registered.end()) return it->second;
        if (auto it = table.cache.find(key); it != table.cache.end()) return it->second;
    }
    Face face;
    if (listed(key, k_sans_aliases)) face.family = default_sans();
    else if (listed(key, k_mono_aliases)) face.family = default_mono();
    else if (QFontDatabase::hasFamily(name.trimmed())) face.family = name.trimmed();
    else face.family = default_sans();  // a face that is not installed falls back to the default
    std::lock_guard lock(table.mutex);
    table.cache[key] = face;
    return face;
}

// The pixel size whose ascent plus descent matches a cell height.
int pixel_size_for_cell(QFont font, int cell_height) {
    constexpr int probe = 100;
    font.setPixelSize(probe);
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    if (cell <= 0) return cell_height;
    return std::max(1, static_cast<int>(std::lround(cell_height * probe / cell)));
}

// Code page 1252 for bytes that are not UTF-8 (0x80 to 0x9F differ from Latin-1).
constexpr char16_t k_cp1252_high[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

HFONT register_font(const LOGFONTA& logfont) {
    auto font = std::make_shared<Font>();
    font->logfont = logfont;
    font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(register_object(font));
}

QFont make_qfont(const LOGFONTA& lf);

// The toolkit fonts made from descriptions, per thread: a font shares its engine data with its
// copies, which must stay on one thread. Controls, metrics and drawing ask for the same few
// descriptions hundreds of times; each is mapped to its face once, again when faces change.
class ResolvedFonts {
public:
    QFont of(const LOGFONTA& lf) {
        if (generation_ != g_face_generation.load()) {
            fonts_.clear();
            generation_ = g_face_generation.load();
        }
        const std::string_view key(reinterpret_cast<const char*>(&lf), sizeof lf);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        // Fitting text by trying sizes makes many one-off descriptions; start again past this many.
        constexpr std::size_t kLimit = 512;
        if (fonts_.size() >= kLimit) fonts_.clear();
        const unsigned generation = g_face_generation.load();
        QFont font = make_qfont(lf);
        // Faces that changed while this one was mapped leave it unkept.
        if (generation == generation_) fonts_.emplace(std::string(key), font);
        return font;
    }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    unsigned generation_ = g_face_generation.load();
    std::unordered_map<std::string, QFont, KeyHash, std::equal_to<>> fonts_;
};

ResolvedFonts& resolved_fonts() {
    thread_local ThreadFontStore<ResolvedFonts> fonts;
    return fonts.get();
}

} // namespace

namespace platform::gdi {

QString decode_text(const char* text, int length) {
    if (!text) return QString();
    const qsizetype n = length < 0 ? static_cast<qsizetype>(std::strlen(text)) : length;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text, n));
    if (!utf8.hasError()) return decoded;
    QString result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        result.append(byte >= 0x80 && byte < 0xA0 ? QChar(k_cp1252_high[byte - 0x80]) : QChar(byte));
    }
    return result;
}

QFont qfont_of(const Font& record) {
    return resolved_fonts().of(record.logfont);
}

unsigned face_generation() { return g_face_generation.load(); }

const Font& font_or_default(const std::shared_ptr<Font>& font) {
    return font ? *font : *stock_font(SYSTEM_FONT);
}

} // namespace platform::gdi

namespace {

QFont make_qfont(const LOGFONTA& lf) {
    const Face face = resolve_face(lf.lfFaceName);
    QFont font(face.family);
    if (!face.style.isEmpty()) font.setStyleName(face.style);
    const LONG height = std::clamp(lf.lfHeight, -k_max_height, k_max_height);
    if (height < 0) font.setPixelSize(static_cast<int>(-height));
    else if (height > 0) font.setPixelSize(pixel_size_for_cell(font, static_cast<int>(height)));
    else font.setPixelSize(k_default_char_height);
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    if (lf.lfWidth > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) font.setStretch(std::clamp(static_cast<int>(lf.lfWidth * 100 / natural), 1, 4000));
    }
    return font;
}

} // namespace

namespace platform::detail {

QFont font_to_qfont(HFONT font) {
    auto found = find<Font>(font, Kind::font);
    return qfont_of(found ? *found : *stock_font(DEFAULT_GUI_FONT));
}

void add_face_alias(const char* face, const char* family) {
    if (!face || !family) return;
    FaceTable& table = faces();
    std::lock_guard lock(table.mutex);
    table.registered[QString::fromLatin1(face).trimmed().toLower()] = Face{QString::fromUtf8(family), QString()};
    faces_changed(table);
}

} // namespace platform::detail

// ---- Creation ----

HFONT CreateFontIndirectA(const LOGFONTA* logfont) {
    return logfont ? register_font(*logfont) : nullptr;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return register_font(lf);
}

// ---- Fonts from memory ----

HANDLE AddFontMemResourceEx(LPVOID data, DWORD size, LPVOID reserved, DWORD* font_count) {
    (void)reserved;
    if (font_count) *font_count = 0;
    if (!data || size == 0) return nullptr;
    // A resource's bytes stay put for the whole run, so they are lent rather than copied; any
    // other memory is the caller's to free once the call returns.
    const auto* bytes = static_cast<const char*>(data);
    const int id = QFontDatabase::addApplicationFontFromData(
        platform::detail::is_resource_memory(data, size) ? QByteArray::fromRawData(bytes, static_cast<qsizetype>(size))
                                                         : QByteArray(bytes, static_cast<qsizetype>(size)));
    if (id < 0) return nullptr;
    auto* memory_font = new MemoryFont;
    memory_font->id = id;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    FaceTable& table = faces();
    std::lock_guard lock(table.mutex);
    // The face is known by its family name and by "Family-Style" / "Family Style", as Windows
    // lists a font file's full names.
    for (const QString& family : families) {
        const QStringList styles = QFontDatabase::styles(family);
        auto add = [&](const QString& name, const QString& style) {
            const QString key = name.toLower();
            table.registered[key] = Face{family, styles.size() > 1 ? style : QString()};
            memory_font->keys.push_back(key);
        };
        add(family, QString());
        for (const QString& style : styles) {
            add(family + QLatin1Char('-') + style, style);
            add(family + QLatin1Char(' ') + style, style);
        }
    }
    faces_changed(table);
    table.memory_fonts.insert(memory_font);
    if (font_count) *font_count = static_cast<DWORD>(families.size());
    return memory_font;
}

BOOL RemoveFontMemResourceEx(HANDLE fonts) {
    FaceTable& table = faces();
    MemoryFont* memory_font = nullptr;
    {
        std::lock_guard lock(table.mutex);
        auto it = table.memory_fonts.find(static_cast<const MemoryFont*>(fonts));
        if (it == table.memory_fonts.end()) return FALSE;
        memory_font = const_cast<MemoryFont*>(*it);
        table.memory_fonts.erase(it);
        for (const QString& key : memory_font->keys) table.registered.erase(key);
        faces_changed(table);
    }
    QFontDatabase::removeApplicationFont(memory_font->id);
    delete memory_font;
    return TRUE;
}

// ---- Metrics ----

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    auto dc = find_dc(hdc);
    if (!dc || !tm) return FALSE;
    const Font& record = font_or_default(dc->state.font);
    const QFont font = qfont_of(record);
    const QFontMetrics metrics(font);
    *tm = TEXTMETRICA{};
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = std::max(0, metrics.leading());
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    tm->tmWeight = record.logfont.lfWeight <= 0 ? FW_NORMAL : record.logfont.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = record.logfont.lfItalic ? 0xFF : 0;
    tm->tmUnderlined = record.logfont.lfUnderline ? 0xFF : 0;
    tm->tmStruckOut = record.logfont.lfStrikeOut ? 0xFF : 0;
    // TMPF_FIXED_PITCH set means a variable-pitch font, as in Windows.
    const BYTE pitch = QFontInfo(font).fixedPitch() ? 0 : TMPF_FIXED_PITCH;
    tm->tmPitchAndFamily = static_cast<BYTE>(pitch | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
    tm->tmCharSet = record.logfont.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    auto dc = find_dc(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    const QFontMetrics metrics(qfont_of(font_or_default(dc->state.font)));
    size->cx = metrics.horizontalAdvance(decode_text(text, length));
    size->cy = metrics.ascent() + metrics.descent();
    return TRUE;
}

int GetTextFaceA(HDC hdc, int size, LPSTR face) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    const char* name = font_or_default(dc->state.font).logfont.lfFaceName;
    const int length = static_cast<int>(strnlen(name, LF_FACESIZE - 1));
    if (!face) return length + 1;
    if (size <= 0) return 0;
    const int n = std::min(length, size - 1);
    std::memcpy(face, name, static_cast<std::size_t>(n));
    face[n] = '\0';
    return n;
}
