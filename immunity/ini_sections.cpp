// Section names, name checks and whole-section deletes of the immunity windows' INI files.
#include "immunity/ini_sections.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace {

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string trimmed(const std::string& line) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1]))) --last;
    return line.substr(first, last - first);
}

// The section a header line opens, or false for any other line: a value that merely holds
// brackets is no header.
bool header_name(const std::string& line, std::string& name) {
    const std::string t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = t.substr(1, t.size() - 2);
    return true;
}

}  // namespace

IniNameCheck ini_name_check(const std::string& name, std::size_t max_length) {
    if (name.empty()) return IniNameCheck::empty;
    if (name.size() > max_length) return IniNameCheck::too_long;
    if (name != trimmed(name)) return IniNameCheck::unsafe;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '[' || ch == ']' || ch == '=' || ch == ';' || c < 0x20 || c == 0x7F) return IniNameCheck::unsafe;
    }
    return IniNameCheck::ok;
}

std::vector<std::string> ini_section_names(const std::string& path) {
    std::vector<std::string> names;
    std::ifstream in(path);
    std::string line;
    std::string name;
    while (std::getline(in, line))
        if (header_name(line, name)) names.push_back(name);
    return names;
}

bool ini_section_exists(const std::string& path, const std::string& name) {
    const std::string wanted = lower(name);
    for (const std::string& existing : ini_section_names(path))
        if (lower(existing) == wanted) return true;
    return false;
}

bool ini_delete_section(const std::string& path, const std::string& temp_path, const std::string& name) {
    std::ifstream in(path);
    if (!in) return false;
    std::ofstream out(temp_path, std::ios::trunc);
    if (!out) return false;
    const std::string wanted = lower(name);
    bool keep = true;
    bool found = false;
    std::string line;
    std::string header;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header_name(line, header)) {
            keep = lower(header) != wanted;
            found = found || !keep;
        }
        if (keep) out << line << "\n";
    }
    in.close();
    out.close();
    if (!found || !out || std::rename(temp_path.c_str(), path.c_str()) != 0) {
        std::remove(temp_path.c_str());
        return false;
    }
    return true;
}
