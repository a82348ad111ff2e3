// What the text and CSV exports share: counter separators, time of day and padded fields.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kTextGap10[] = "          \t";  // after a counter: ten blanks and a tab
inline constexpr char kTextGap9[] = "         \t";    // nine blanks and a tab

// The time of day of a time stamp in ms: "HH:MM:SS:mmm".
std::string text_time_of_day(std::uint64_t ms);
// The text left-aligned in a field of `width` characters; a longer text stands whole.
std::string text_padded(const std::string& text, std::size_t width);
