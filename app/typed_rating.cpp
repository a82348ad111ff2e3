// Ratings typed on the Equipment page, read and printed by one rule.
#include "app/typed_rating.h"

#include <locale>
#include <sstream>

#include "app/eng_number.h"
#include "app/text_utils.h"

namespace {

// Decimals of a printed rating: 230 prints as 230.000V.
constexpr std::int32_t kRatingDecimals = 3;

} // namespace

std::optional<double> rating_number(std::string_view typed, std::string_view unit) {
    return typed_number(typed, unit);
}

std::ostream& write_rating(std::ostream& os, const std::string& typed, const char* unit) {
    if (const std::optional<double> number = rating_number(typed, unit))
        return os << EngText::from_number(*number, kRatingDecimals) << unit;
    return os << typed;
}

std::string rating_text(const std::string& typed, const char* unit) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    write_rating(s, typed, unit);
    return s.str();
}
