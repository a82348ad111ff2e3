// The multi-part harmonics test settings: the 515-byte record stored after the test header.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t MULTIPART_NAME_SIZE = 128;
// The dialog keeps two bytes spare so a name always ends within its field.
inline constexpr std::size_t MULTIPART_NAME_MAX_CHARS = 126;
inline constexpr std::size_t MULTIPART_SETTINGS_SIZE = 515;

struct MultiPartSettings {
    std::uint8_t multi_part = 0;       // 1 for a multi-part test
    char part_names[3][MULTIPART_NAME_SIZE] = {};
    std::uint8_t fourth_part = 0;      // 1 when the test has a fourth part
    char part4_name[MULTIPART_NAME_SIZE] = {};
    std::uint8_t include_in_average = 0; // the fourth part counts in the average
};
static_assert(sizeof(MultiPartSettings) == MULTIPART_SETTINGS_SIZE);

extern MultiPartSettings g_multi_part_settings;

void multipart_settings_to_bytes(const MultiPartSettings& settings, unsigned char* out);
// Names are made to end within their fields, whatever the bytes hold.
void multipart_settings_from_bytes(const unsigned char* bytes, MultiPartSettings& settings);

// The first entry of the Test Setup page: flags clear, the four default part names
// ("Maximum Input", "50% Input", "Minimum Input", "Booster").
void multipart_settings_reset(MultiPartSettings& settings);

// Stores a typed part name as the dialog does: at most 126 characters.
void multipart_set_name(char (&field)[MULTIPART_NAME_SIZE], const char* text);
