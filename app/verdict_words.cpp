// The words of a verdict, marked when its test is invalid.
#include "app/verdict_words.h"

#include "app/ui_text.h"

namespace {

constexpr int UI_TEXT_INVALID = 972;

} // namespace

std::string verdict_words(std::string_view word, bool invalid) {
    if (!invalid) return std::string(word);
    return std::string(g_ui_text[UI_TEXT_INVALID]) + " - " + std::string(word);
}
