// The multi-part settings record: byte layout, defaults and name storage.
#include "wizard/multipart_settings.h"

#include <cstring>

#include "app/ui_text.h"
#include "app/record_codec.h"

// Keeps the shared multi-part record and converts records to and from a fixed byte layout. Writing
// and reading use the same offsets, so a layout change must reach both directions. Default names
// pass through the same setter as typed ones and obey the same length limit.
MultiPartSettings g_multi_part_settings{};

namespace {

constexpr std::size_t kMultiPartFlagAt = 0;
constexpr std::size_t kPartNamesAt = 1;
// Three names of 128 bytes from offset 1 end at 385, the fourth-part flag; its name fills 386 to
// 513, leaving 514 for the last flag.
constexpr std::size_t kFourthPartAt = 385;
constexpr std::size_t kPart4NameAt = 386;
constexpr std::size_t kIncludeInAverageAt = 514;

// UI texts of the four default part names.
constexpr int kDefaultNameTexts[4] = {2640, 2641, 2642, 2643};

} // namespace

void multipart_settings_to_bytes(const MultiPartSettings& s, unsigned char* out)
{
    out[kMultiPartFlagAt] = s.multi_part;
    for (std::size_t i = 0; i < 3; ++i)
        record_codec::write_fixed_text(out + kPartNamesAt + i * MULTIPART_NAME_SIZE, MULTIPART_NAME_SIZE,
                                       s.part_names[i]);
    out[kFourthPartAt] = s.fourth_part;
    record_codec::write_fixed_text(out + kPart4NameAt, MULTIPART_NAME_SIZE, s.part4_name);
    out[kIncludeInAverageAt] = s.include_in_average;
}

void multipart_settings_from_bytes(const unsigned char* bytes, MultiPartSettings& s)
{
    s.multi_part = bytes[kMultiPartFlagAt];
    for (std::size_t i = 0; i < 3; ++i)
        record_codec::read_fixed_text(bytes + kPartNamesAt + i * MULTIPART_NAME_SIZE, MULTIPART_NAME_SIZE,
                                      s.part_names[i]);
    s.fourth_part = bytes[kFourthPartAt];
    record_codec::read_fixed_text(bytes + kPart4NameAt, MULTIPART_NAME_SIZE, s.part4_name);
    s.include_in_average = bytes[kIncludeInAverageAt];
}

void multipart_settings_reset(MultiPartSettings& s)
{
    // Clears the flags too, so it must come before the names are filled in.
    s = MultiPartSettings{};
    for (std::size_t i = 0; i < 3; ++i)
        multipart_set_name(s.part_names[i], g_ui_text[kDefaultNameTexts[i]]);
    multipart_set_name(s.part4_name, g_ui_text[kDefaultNameTexts[3]]);
}

void multipart_set_name(char (&field)[MULTIPART_NAME_SIZE], const char* text)
{
    // Clearing the whole field leaves no remains of a longer old name, but it also means text must
    // not point into field.
    std::memset(field, 0, sizeof field);
    record_codec::copy_fixed_text(field, MULTIPART_NAME_MAX_CHARS + 1, text);
}
