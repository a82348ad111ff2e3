// Locales of the export number formats and the custom punctuation facet.
#include "app/number_format.h"

#include "app/settings.h"
#include "platform/winapi.h"

namespace {

zor_custom_locale& custom_facet() {
    // One reference held here, so no locale ever deletes it; thread-safe first use.
    static zor_custom_locale facet(1);
    return facet;
}

} // namespace

char zor_custom_locale::do_decimal_point() const {
    return g_decimal_char;
}

char zor_custom_locale::do_thousands_sep() const {
    return g_thousands_char;
}

std::string zor_custom_locale::do_grouping() const {
    return "\3";
}

const char* number_format_locale_name(std::int32_t type) {
    switch (type) {
    case NUM_FORMAT_CUSTOM: return "Custom";
    case NUM_FORMAT_UK: return "English_UK";
    case NUM_FORMAT_FRENCH: return "French_France";
    case NUM_FORMAT_GERMAN: return "German_germany";
    default: return "";
    }
}

std::locale number_format_locale(std::int32_t type) {
    if (type == NUM_FORMAT_CUSTOM) return std::locale(std::locale(), &custom_facet());
    return platform::named_locale(number_format_locale_name(type));
}
