// Shunt entry checks: the first failed check names the message, so an empty box asks for a
// number instead of calling it invalid.
#include "wizard/shunt_entry.h"

#include <string>

#include "app/text_utils.h"

namespace {

constexpr std::size_t kTextLimit = 126;

struct Parsed {
    bool empty;
    bool valid;
    double number;
};

Parsed parse_box(const char* text)
{
    const std::string limited = std::string(text).substr(0, kTextLimit);
    Parsed p{limited.empty(), true, 0.0};
    p.number = parse_user_number(limited.c_str(), &p.valid);
    return p;
}

} // namespace

ShuntEntry shunt_entry_check(const char* scale_text, const char* value_text)
{
    const Parsed scale = parse_box(scale_text);
    const Parsed value = parse_box(value_text);
    ShuntEntry entry;
    entry.scale = scale.number;
    entry.value = value.number;
    if (scale.empty)
        entry.failure = "Please enter a Shunt Scale";
    else if (!scale.valid || scale.number <= 0.0)
        entry.failure = "Shunt Scale invalid, please choose a scale above 0";
    else if (value.empty)
        entry.failure = "Please enter a Shunt Value";
    else if (!value.valid || value.number < 0.0)
        entry.failure = "Shunt Value invalid, please choose a value above 0";
    return entry;
}
