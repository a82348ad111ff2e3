// Giving a stream its export number format, with the one-time report of a locale that cannot be made.
#include <cstdio>
#include <stdexcept>

#include "app/number_format.h"
#include "app/settings.h"
#include "platform/winapi.h"

void imbue_number_format(std::ostream& stream, std::int32_t type) {
    try {
        stream.imbue(number_format_locale(type));
        return;
    } catch (const std::runtime_error&) {
    }
    char text[160];
    std::snprintf(text, sizeof text, "Unable to set locale to %s, setting to default locale",
                  number_format_locale_name(type));
    MessageBoxA(nullptr, text, "Locale Error", MB_OK);
    g_num_format_type = NUM_FORMAT_DEFAULT;
    stream.imbue(platform::named_locale(""));
}
