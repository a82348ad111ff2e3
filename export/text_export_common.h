// What the text and CSV exports share: counter separators, time of day, padded fields, and
// putting a report in place or saying why it could not be.
#pragma once

#include <cstdint>
#include <string>

class ReportFile;

inline constexpr char kTextGap10[] = "          \t";  // after a counter: ten blanks and a tab
inline constexpr char kTextGap9[] = "         \t";    // nine blanks and a tab

// The time of day of a time stamp in ms: "HH:MM:SS:mmm".
std::string text_time_of_day(std::uint64_t ms);
// The text left-aligned in a field of `width` characters; a longer text stands whole.
std::string text_padded(const std::string& text, std::size_t width);

// Says in a box that the report at `path` could not be created or written whole, as the PDF and
// workbook exports say it.
void text_export_failed(const std::string& path);
// Puts a written report in place; false, said in a box, when the file could not be made or
// written whole (nothing of it is then left, and an earlier file of that name stays as it was).
bool text_export_commit(ReportFile& out, const std::string& path);
