// Runs the typed-number parsers, the typed ratings and the engineering formatters over arbitrary text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string c_text = text.substr(0, text.find('\0'));

    bool valid = true;
    const double with_flag = parse_user_number(c_text.c_str(), &valid);
    const double without_flag = parse_user_number(c_text.c_str(), nullptr);
    if (valid && with_flag != without_flag && !(std::isnan(with_flag) && std::isnan(without_flag))) std::abort();

    // A text taken as one number is a finite one, whatever else it holds.
    for (const char* unit : {"V", "Hz"}) {
        const std::optional<double> rating = rating_number(text, unit);
        if (rating && !std::isfinite(*rating)) std::abort();
        rating_text(text, unit);
    }

    const EngText typed(text, static_cast<std::int32_t>(size % 8));
    if (typed.valid() != eng_text_is_valid(text)) std::abort();
    std::ostringstream os;
    os << typed << EngValue(typed.value()) << EngValue(with_flag);

    char out[64];
    for (const double v : {with_flag, without_flag, typed.value()}) {
        format_eng(v, out, sizeof out);
        if (std::strlen(out) >= sizeof out) std::abort();
        format_eng_prec(v, out, 8, static_cast<std::int32_t>(size % 4) - 1);
        if (std::strlen(out) >= 8) std::abort();
        char compact[512];
        format_exp_compact(compact, v, static_cast<std::int32_t>(size % 12));
        round_up_one_digit(v);
    }
    return 0;
}
