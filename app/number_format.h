// The export number format given to report and CSV streams.
#pragma once

#include <cstdint>
#include <locale>
#include <ostream>

inline constexpr std::int32_t NUM_FORMAT_DEFAULT = 0;
inline constexpr std::int32_t NUM_FORMAT_UK = 1;
inline constexpr std::int32_t NUM_FORMAT_FRENCH = 2;
inline constexpr std::int32_t NUM_FORMAT_GERMAN = 3;
inline constexpr std::int32_t NUM_FORMAT_CUSTOM = 999;

// Number punctuation answering from g_decimal_char and g_thousands_char whenever a number is
// written, so a change in the Export Settings dialog reaches every stream imbued afterwards.
class zor_custom_locale : public std::numpunct<char> {
public:
    explicit zor_custom_locale(std::size_t refs) : std::numpunct<char>(refs) {}

protected:
    char do_decimal_point() const override;
    char do_thousands_sep() const override;
    std::string do_grouping() const override;
};

// The locale name of a format type as the error message names it: "Custom", "English_UK", ...,
// and the empty name for the user's default.
const char* number_format_locale_name(std::int32_t type);

// The locale of a format type; throws std::runtime_error when it cannot be made.
std::locale number_format_locale(std::int32_t type);

// Imbues the stream with the format's locale. A locale that cannot be made is reported once
// ("Locale Error"), the type falls back to 0 for the rest of the run and the default is used.
void imbue_number_format(std::ostream& stream, std::int32_t type);
