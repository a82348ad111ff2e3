// The program's .bmp writers and bitmap rotation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi.h"

// A whole top-down .bmp file of w x h pixels at bits_per_pixel, from rows of src_stride bytes,
// top row first. Rows are padded to four bytes so that every reader accepts the file.
std::vector<std::uint8_t> bmp_file_top_down(LONG width, LONG height, WORD bits_per_pixel, const void* pixels,
                                            std::size_t src_stride);
// A whole 24-bit bottom-up .bmp file (96 dpi, no colour table) from rows already padded to four bytes.
std::vector<std::uint8_t> bmp_file_bottom_up_24(LONG width, LONG height, const void* padded_rows);

// Writes the raw pixels of a bitmap (top row first, rows of bmWidthBytes) as a top-down .bmp,
// creating missing folders. Nothing is written when the file cannot be opened.
void write_bitmap_file(const char* path, const BITMAP* description, const void* pixels);
// Writes the bitmap as a 24-bit bottom-up .bmp; false when the file cannot be created or written.
bool save_bitmap_24(HBITMAP bitmap, const char* path);
// A new screen-compatible bitmap holding the source turned 90 degrees clockwise; the caller owns it.
HBITMAP bitmap_rotate_90(HBITMAP source);
