// How a text written to a cell is stored: the application's number recognition for General cells
// (a percentage also gives the cell a percent format), text for cells formatted "@" or texts after
// an apostrophe, and never a formula.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/automation/server.h"

namespace automation {
namespace {

struct TypedNumber {
    double value = 0;
    bool percent = false;   // typed with a trailing '%': the value is a hundredth of it
    bool decimals = false;  // digits typed after the point
};

// A plain decimal number: optional sign, digits with at most one '.', optional exponent, optional
// trailing '%'. Grouping or a decimal comma leaves it text.
bool plain_number(std::string_view t, TypedNumber& number) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    bool percent = false;
    if (!t.empty() && t.back() == '%') {
        percent = true;
        t.remove_suffix(1);
    }
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    bool decimals = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits, decimals = true;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        std::size_t exponent_digits = 0;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++exponent_digits;
        if (exponent_digits == 0) return false;
        i = j;
    }
    if (i != t.size()) return false;
    const std::string text(t);
    char* end = nullptr;
    number.value = std::strtod(text.c_str(), &end);
    if (percent) number.value /= 100;
    number.percent = percent;
    number.decimals = decimals;
    return true;
}

// Line breaks arrive as CR LF (or a lone CR); the workbook keeps '\n'.
std::string normalise_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void set_cell_text(Cell& cell, std::string_view text) {
    if (text.empty()) {
        cell.kind = Cell::Kind::blank;
        cell.text.clear();
        return;
    }
    TypedNumber number;
    if (text.front() == '\'') {
        cell.kind = Cell::Kind::text;
        cell.text = normalise_breaks(text.substr(1));
    } else if (cell.style.number_format != "@" && plain_number(text, number)) {
        cell.kind = Cell::Kind::number;
        cell.number = number.value;
        cell.text.clear();
        // A percentage typed into a General cell shows as one, with two decimals when typed with any.
        if (number.percent && cell.style.number_format.empty()) cell.style.number_format = number.decimals ? "0.00%" : "0%";
    } else {
        cell.kind = Cell::Kind::text;  // '=', '+', '-', '@' openings included: never a formula
        cell.text = normalise_breaks(text);
    }
}

} // namespace automation
