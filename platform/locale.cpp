// Locales by the names the program uses: three fixed number punctuations and the user's default.
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

#include "platform/kernel.h"

namespace {

// Fixed punctuation, so exports read the same on every machine whatever locales it has installed.
class FixedPunct : public std::numpunct<char> {
public:
    FixedPunct(char decimal, char thousands) : decimal_(decimal), thousands_(thousands) {}

protected:
    char do_decimal_point() const override { return decimal_; }
    char do_thousands_sep() const override { return thousands_; }
    std::string do_grouping() const override { return "\3"; }

private:
    char decimal_;
    char thousands_;
};

std::locale user_default() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

} // namespace

namespace platform {

std::locale named_locale(const char* name) {
    const std::string n = name ? name : "";
    if (n.empty()) return user_default();
    if (n == "English_UK") return std::locale(std::locale::classic(), new FixedPunct('.', ','));
    if (n == "French_France") return std::locale(std::locale::classic(), new FixedPunct(',', ' '));
    if (n == "German_germany") return std::locale(std::locale::classic(), new FixedPunct(',', '.'));
    return std::locale(n.c_str()); // throws std::runtime_error for an unknown name
}

} // namespace platform
