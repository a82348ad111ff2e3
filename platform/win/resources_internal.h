// What the control classes and the drawing code need of icons and embedded resources.
// Implemented by platform/resources.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/win/types.h"

class QImage;

namespace platform::detail {

// The picture of an icon handle (ARGB32, at the icon's size); a null image for a null or
// unknown handle. Safe from any thread.
QImage icon_image(HICON icon);

// A new icon owning a copy of image; the caller frees it with DestroyIcon.
HICON icon_from_image(const QImage& image);

// The picture of bitmap resource id at its own size, or a null image. It reads the program's
// read-only pixels; writing to it makes a copy first.
QImage resource_bitmap_image(int id);

// A bitmap resource's pixels in the layout its bitmap draws with: 0xffRRGGBB words, rows
// top-down and unpadded. Made from the resource's picture when the program is built and kept in
// read-only data, so a loaded bitmap reads them in place until it is drawn into.
struct PackedBitmap {
    int id;
    int width;
    int height;
    const std::uint32_t* pixels;
};
std::span<const PackedBitmap> packed_bitmaps();
// Null when there is no bitmap resource id.
const PackedBitmap* packed_bitmap(int id);

// One stored size of an icon resource: size x size 0xAARRGGBB words (not premultiplied), rows
// top-down and unpadded. Made from the icon's pictures when the program is built, like bitmaps;
// the table holds each icon's sizes together, smallest first.
struct PackedIcon {
    int id;
    int size;
    const std::uint32_t* pixels;
};
std::span<const PackedIcon> packed_icons();

// The picture of icon resource id at cx x cy pixels, drawn from the nearest stored size that is
// not smaller (scaled when none matches), or a null image. At a stored size it reads the
// program's read-only pixels; writing to it makes a copy first.
QImage resource_icon_image(int id, int cx, int cy);

// The bytes of an embedded resource of a named type ("BINARY", "WAVE") and an id; empty when
// there is none. The bytes live as long as the process.
std::span<const BYTE> resource_bytes(const char* type, int id);
// Whether [data, data + size) lies within a resource found through FindResourceA: memory that
// stays put for the whole run.
bool is_resource_memory(const void* data, size_t size);

// The instance handle GetModuleHandleA(nullptr) returns; null also names it.
HMODULE program_module();
bool is_program_module(HMODULE module);

// A resource name as a number: a MAKEINTRESOURCE id or a "#n" text; nothing for other names.
std::optional<int> resource_number(LPCSTR name);

// An icon of resource id at cx x cy pixels: a new one the caller destroys, or (shared) the one
// icon kept for that id and size. Null when there is no such icon.
HICON icon_from_resource(int id, int cx, int cy, bool shared);

// Bytes per row of a DIB: rows are padded to whole 32-bit words.
inline int dib_stride(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

} // namespace platform::detail
