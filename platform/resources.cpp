// The program's embedded resources: raw data by type and id, and icons.
#include <QByteArray>
#include <QImage>
#include <QResource>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <strings.h>

#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"
#include "resources/resource_files.h"

namespace {

using platform::detail::is_program_module;
using platform::detail::resource_number;
using resources::FileKind;

// Looks up pictures, icons and raw bytes by resource id and gives out Win32-style handles for
// them. A raw resource goes from FindResourceA, which records the byte range under type and id,
// through LoadResource and SizeofResource, which accept only handles found in that record. Icons
// are drawn from packed pixels at the nearest stored size, scaled when needed, and registered in a
// set of live handles that icon_image and DestroyIcon consult before reading one. Found resources
// and shared icons stay for the rest of the run, so their handles remain valid. Separate mutexes
// guard the icon tables, the found resources and the byte caches.
constexpr int default_icon_size = 32;  // SM_CXICON / SM_CYICON
constexpr WORD rt_bitmap = 2;
constexpr WORD max_resource_id = 0xFFFF;

// Only the address matters: it serves as a unique, non-null module handle, and the value is never
// read.
char g_module_tag;

// ---- Embedded files ----------------------------------------------------------------------------

QString embedded_path(const char* path) {
    return QString::fromLatin1(resources::embedded_root) + QString::fromLatin1(path);
}

// Resource bytes stay put for the whole run, as a module's resources do; a compressed entry is
// expanded once and kept.
std::span<const BYTE> embedded_bytes(const QString& path) {
    static std::mutex lock;
    static std::map<QString, QByteArray> kept;
    std::lock_guard guard(lock);
    auto it = kept.find(path);
    if (it == kept.end()) {
        const QResource resource(path);
        // A missing path is not remembered, so a later call looks it up again.
        if (!resource.isValid()) return {};
        it = kept.emplace(path, resource.uncompressedData()).first;
    }
    // The span points into the map's own entry. Map nodes do not move on insertion and nothing is
    // erased here, so spans handed out earlier survive later additions.
    return {reinterpret_cast<const BYTE*>(it->second.constData()), static_cast<size_t>(it->second.size())};
}

// ---- Bitmap data -------------------------------------------------------------------------------

// The packed DIB a module stores for a bitmap resource: header, then bottom-up 24-bit rows.
QByteArray packed_dib(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_BGR888);
    const int stride = platform::detail::dib_stride(pixels.width(), 24);
    // The zero fill supplies the row padding and the header fields not set below, including
    // biCompression at offset 16, where 0 is BI_RGB. For a 5 by 2 picture, each row has 15 colour
    // bytes padded to 16, so the total is 40 + 2 * 16 = 72.
    QByteArray out(static_cast<qsizetype>(sizeof(BITMAPINFOHEADER)) + qsizetype(stride) * pixels.height(), '\0');
    // Writes low byte first whatever the host's byte order: 40 becomes 28 00 00 00 in hex.
    auto put32 = [&](int at, DWORD v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](int at, WORD v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    put32(0, sizeof(BITMAPINFOHEADER));
    put32(4, static_cast<DWORD>(pixels.width()));
    // A positive height declares bottom-up rows, so it must agree with the flipped row order in
    // the copy loop.
    put32(8, static_cast<DWORD>(pixels.height()));
    put16(12, 1);
    put16(14, 24);
    put32(20, static_cast<DWORD>(stride * pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        // With a height of 3, picture row 0 lands in stored row 2 and picture row 2 in stored row
        // 0.
        char* row = out.data() + sizeof(BITMAPINFOHEADER) + qsizetype(stride) * (pixels.height() - 1 - y);
        std::memcpy(row, pixels.constScanLine(y), static_cast<size_t>(pixels.width()) * 3);
    }
    return out;
}

// ---- Icons -------------------------------------------------------------------------------------

struct IconRecord {
    QImage image;
    // DestroyIcon leaves a shared icon in place, because other callers may hold the same handle.
    bool shared = false;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_icon_lock = *new std::mutex;
// Holds every valid icon handle, guarded by g_icon_lock. A handle is looked up here before it is
// dereferenced, so a stale or foreign value is not followed.
std::set<const IconRecord*>& g_live_icons = *new std::set<const IconRecord*>;
std::map<std::tuple<int, int, int>, IconRecord*>& g_shared_icons = *new std::map<std::tuple<int, int, int>, IconRecord*>;  // (id, cx, cy) -> icon

HICON register_icon(QImage image, bool shared) {
    auto* record = new IconRecord{std::move(image), shared};
    std::lock_guard guard(g_icon_lock);
    g_live_icons.insert(record);
    return reinterpret_cast<HICON>(record);
}

HICON shared_icon(int id, int cx, int cy) {
    {
        // The lock is dropped after this lookup, so the picture is fetched and scaled without
        // holding up other icon calls. That gap is why the insertion below must cope with an
        // existing entry.
        std::lock_guard guard(g_icon_lock);
        const auto it = g_shared_icons.find({id, cx, cy});
        if (it != g_shared_icons.end()) return reinterpret_cast<HICON>(it->second);
    }
    QImage image = platform::detail::resource_icon_image(id, cx, cy);
    if (image.isNull()) return nullptr;
    auto* record = new IconRecord{std::move(image), true};
    std::lock_guard guard(g_icon_lock);
    // Another thread may have loaded the same icon meanwhile: keep the first, so handles agree.
    const auto [it, added] = g_shared_icons.emplace(std::tuple{id, cx, cy}, record);
    if (added)
        g_live_icons.insert(record);
    else
        delete record;
    // Whether or not the insertion took place, the iterator refers to the record that stayed in
    // the map.
    return reinterpret_cast<HICON>(it->second);
}

// The stored size of icon id to draw from: the exact one, else the smallest larger one, else the
// largest. Null when there is no icon id.
const platform::detail::PackedIcon* best_stored_icon(int id, int wanted) {
    const platform::detail::PackedIcon* best = nullptr;
    for (const auto& icon : platform::detail::packed_icons()) {
        if (icon.id != id) continue;
        // Taken before the size test, so the last match stands when none is large enough. This
        // relies on each id's sizes coming in ascending order: with 16, 32 and 48 stored, a wanted
        // 24 gives 32 and a wanted 64 gives 48.
        best = &icon;
        if (icon.size >= wanted) break;
    }
    return best;
}

// ---- Raw resources -----------------------------------------------------------------------------

struct FoundResource {
    // A view only: the bytes belong to the caches that produced them.
    std::span<const BYTE> bytes;
};

std::mutex& g_found_lock = *new std::mutex;
// The record's address is the HRSRC, so each record is allocated once and never removed.
std::map<std::pair<std::string, int>, std::unique_ptr<FoundResource>>& g_found = *new std::map<std::pair<std::string, int>, std::unique_ptr<FoundResource>>;

std::span<const BYTE> bitmap_resource_bytes(int id) {
    static std::mutex lock;
    static std::map<int, QByteArray> kept;
    std::lock_guard guard(lock);
    auto it = kept.find(id);
    if (it == kept.end()) {
        const QImage image = platform::detail::resource_bitmap_image(id);
        if (image.isNull()) return {};
        it = kept.emplace(id, packed_dib(image)).first;
    }
    return {reinterpret_cast<const BYTE*>(it->second.constData()), static_cast<size_t>(it->second.size())};
}

std::span<const BYTE> find_bytes(LPCSTR type, int id) {
    if (IS_INTRESOURCE(type)) {
        if (reinterpret_cast<ULONG_PTR>(type) == rt_bitmap) return bitmap_resource_bytes(id);
        return {};
    }
    return platform::detail::resource_bytes(type, id);
}

// Folds case so that "wave" and "WAVE" share one record and one handle, in line with the
// case-blind comparison in resource_bytes. A numeric type 2 becomes "#2".
std::string type_key(LPCSTR type) {
    if (IS_INTRESOURCE(type)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type));
    std::string key(type);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return key;
}

// Compares addresses without dereferencing the handle, so an unknown value gives null. The result
// remains usable after the lock is released because records are not erased.
FoundResource* checked_resource(HRSRC resource) {
    std::lock_guard guard(g_found_lock);
    for (const auto& [key, record] : g_found)
        if (reinterpret_cast<HRSRC>(record.get()) == resource) return record.get();
    return nullptr;
}

} // namespace

namespace platform::detail {

HMODULE program_module() {
    return reinterpret_cast<HMODULE>(&g_module_tag);
}

bool is_program_module(HMODULE module) {
    return module == nullptr || module == program_module();
}

std::optional<int> resource_number(LPCSTR name) {
    if (name == nullptr) return std::nullopt;
    // Must come before any character is read: a numeric id is packed into the pointer value and is
    // not a readable address.
    if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != '#' || name[1] == '\0') return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(name + 1, &end, 10);
    // "#107" gives 107, while "#12x", "#-1" and "#70000" are refused. A number too long for strtol
    // comes back at the limit of long and fails the range test too.
    if (*end != '\0' || n < 0 || n > max_resource_id) return std::nullopt;
    return static_cast<int>(n);
}

HICON icon_from_resource(int id, int cx, int cy, bool shared) {
    if (shared) return shared_icon(id, cx, cy);
    QImage image = resource_icon_image(id, cx, cy);
    return image.isNull() ? nullptr : register_icon(std::move(image), false);
}

std::span<const BYTE> resource_bytes(const char* type, int id) {
    if (type == nullptr) return {};
    FileKind kind;
    if (strcasecmp(type, "BINARY") == 0)
        kind = FileKind::font;
    else if (strcasecmp(type, "WAVE") == 0)
        kind = FileKind::sound;
    else
        return {};
    const auto* file = resources::find_resource_file(kind, id);
    return file ? embedded_bytes(embedded_path(file->path)) : std::span<const BYTE>{};
}

bool is_resource_memory(const void* data, size_t size) {
    const auto* first = static_cast<const BYTE*>(data);
    std::lock_guard guard(g_found_lock);
    for (const auto& [key, record] : g_found) {
        const std::span<const BYTE> bytes = record->bytes;
        // Testing size first keeps the subtraction from wrapping. In a 100-byte resource, 10 bytes
        // at offset 90 pass (90 <= 90) and 11 bytes there fail (90 <= 89).
        if (first >= bytes.data() && size <= bytes.size() &&
            static_cast<size_t>(first - bytes.data()) <= bytes.size() - size)
            return true;
    }
    return false;
}

const PackedBitmap* packed_bitmap(int id) {
    for (const PackedBitmap& bitmap : packed_bitmaps())
        if (bitmap.id == id) return &bitmap;
    return nullptr;
}

// In the format the picture's own decoding gives (32 bits, opaque), so scaling and converting
// come out as they would from the picture.
QImage resource_bitmap_image(int id) {
    const PackedBitmap* bitmap = packed_bitmap(id);
    if (!bitmap) return {};
    // This constructor wraps the packed pixels without copying, so they must outlive the image; Qt
    // makes its own copy if the image is modified.
    return QImage(reinterpret_cast<const uchar*>(bitmap->pixels), bitmap->width, bitmap->height,
                  bitmap->width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
}

QImage resource_icon_image(int id, int cx, int cy) {
    if (cx <= 0 || cy <= 0) return {};
    // The longer side picks the stored size, so neither side is enlarged if a big enough one
    // exists. A 20 by 40 request looks for 40.
    const PackedIcon* icon = best_stored_icon(id, std::max(cx, cy));
    if (!icon) return {};
    const QImage image(reinterpret_cast<const uchar*>(icon->pixels), icon->size, icon->size,
                       icon->size * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_ARGB32);
    if (image.width() != cx || image.height() != cy)
        return image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage icon_image(HICON icon) {
    std::lock_guard guard(g_icon_lock);
    const auto* record = reinterpret_cast<const IconRecord*>(icon);
    // The returned QImage shares its pixel data by reference count, so it stays usable if the icon
    // is destroyed afterwards.
    return g_live_icons.count(record) ? record->image : QImage();
}

HICON icon_from_image(const QImage& image) {
    if (image.isNull()) return nullptr;
    return register_icon(image.convertToFormat(QImage::Format_ARGB32), false);
}

} // namespace platform::detail

HMODULE GetModuleHandleA(LPCSTR module_name) {
    return module_name == nullptr ? platform::detail::program_module() : nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    const auto id = resource_number(name);
    if (!is_program_module(module) || !id || type == nullptr) return nullptr;
    // Fetched before g_found_lock is taken, so the cache locks and this one are never held
    // together.
    const auto bytes = find_bytes(type, *id);
    if (bytes.empty()) return nullptr;
    std::lock_guard guard(g_found_lock);
    // Indexing creates an empty slot on the first request; later requests find it filled and
    // return the same handle.
    auto& record = g_found[{type_key(type), *id}];
    if (!record) record = std::make_unique<FoundResource>(FoundResource{bytes});
    return reinterpret_cast<HRSRC>(record.get());
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const FoundResource* found = is_program_module(module) ? checked_resource(resource) : nullptr;
    // No copy is made. The cast only fits the HGLOBAL type, and the bytes are still to be treated
    // as read-only.
    return found ? const_cast<BYTE*>(found->bytes.data()) : nullptr;
}

LPVOID LockResource(HGLOBAL loaded) {
    return loaded;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const FoundResource* found = is_program_module(module) ? checked_resource(resource) : nullptr;
    return found ? static_cast<DWORD>(found->bytes.size()) : 0;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    const auto id = resource_number(name);
    if (!id) return nullptr;
    // A null instance asks for the system icons; the program's own ids are not system icons.
    constexpr int first_system_icon = 32512;
    // A null instance with id 107 stops here, while 32512 goes on, since is_program_module accepts
    // null, and is looked up among the packed icons.
    if (instance == nullptr && *id < first_system_icon) return nullptr;
    if (!is_program_module(instance)) return nullptr;
    return shared_icon(*id, default_icon_size, default_icon_size);
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard guard(g_icon_lock);
    auto* record = reinterpret_cast<IconRecord*>(icon);
    // Membership is checked before the record is read; a handle not in the set gives FALSE.
    if (!g_live_icons.count(record)) return FALSE;
    if (!record->shared) {
        // Removal and deletion happen under one lock, so icon_image cannot find a record that is
        // already freed.
        g_live_icons.erase(record);
        delete record;
    }
    return TRUE;
}
