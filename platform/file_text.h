// Texts read from the program's files: UTF-8 as this program writes them, or the single-byte
// Western Windows encoding (Windows-1252) that older versions of the program wrote.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The letter of a Windows-1252 byte. The five bytes the encoding leaves unused give the C1
// controls of the same number, as Windows' own conversion gives them.
char32_t windows_1252_letter(unsigned char byte);

// Whether `text` is well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

// A text as stored in a file, as the program holds it: UTF-8 as it stands, anything else taken
// byte by byte as Windows-1252. A text `cut_short` where it was stored (it filled its field, or a
// line was kept in part) is UTF-8 too when its only flaw is a letter cut off at its end, which is
// then left out.
std::string text_from_file(std::string_view stored, bool cut_short = false);

} // namespace platform
