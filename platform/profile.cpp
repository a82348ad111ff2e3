// Private-profile (INI) files: reading with the usual profile rules, atomic whole-file writes.
// A file is parsed once and kept while its identity, size and modification time stay the same,
// so reading many keys of a large file does not read and parse it again for each key.
#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel.h"

namespace {

enum class LineKind { other, section, key };

struct Line {
    std::string raw;   // as read, without its line end
    std::string eol;   // its own line end, kept on rewrite; empty for a new line or a last line without one
    LineKind kind = LineKind::other;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed and unquoted
};

struct Profile {
    std::vector<Line> lines;
    std::string eol = "\n";
    bool exists = false;
    // For reading a kept file: the first header of each section and the first line of each of
    // its keys, by lower-case name. Empty (and unused) in a copy that is being changed.
    bool indexed = false;
    std::unordered_map<std::string, std::size_t> section_heads;
    std::unordered_map<std::string, std::size_t> key_lines;  // "section\nkey"
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
// Serialises writers so two threads never lose each other's changes.
std::mutex& g_write_lock = *new std::mutex;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool same_name(const std::string& a, const char* b) {
    const std::string tb = trim(b);
    if (a.size() != tb.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(tb[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

Line classify(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    const std::string t = trim(line.raw);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        const std::size_t close = t.find(']');
        line.kind = LineKind::section;
        line.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    line.kind = LineKind::key;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
        line.name = t;
    } else {
        line.name = trim(t.substr(0, eq));
        line.value = unquote(trim(t.substr(eq + 1)));
    }
    return line;
}

Profile load(const char* path) {
    Profile p;
    if (!path) return p;
    std::ifstream in(path, std::ios::binary);
    if (!in) return p;
    p.exists = true;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool has_end = end != std::string::npos;
        if (!has_end) end = text.size();
        std::string raw = text.substr(pos, end - pos);
        std::string eol = has_end ? "\n" : "";
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
            eol = "\r" + eol;
            if (first) p.eol = "\r\n";
        }
        first = false;
        p.lines.push_back(classify(std::move(raw)));
        p.lines.back().eol = std::move(eol);
        pos = has_end ? end + 1 : end;
    }
    return p;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void build_index(Profile& p) {
    p.section_heads.clear();
    p.key_lines.clear();
    std::string section;
    bool first_of_its_name = false;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const Line& line = p.lines[i];
        if (line.kind == LineKind::section) {
            section = lower(line.name);
            first_of_its_name = p.section_heads.emplace(section, i).second;
        } else if (line.kind == LineKind::key && first_of_its_name) {
            p.key_lines.emplace(section + "\n" + lower(line.name), i);
        }
    }
    p.indexed = true;
}

// Index of the first line of the named section's header, or npos.
std::size_t find_section(const Profile& p, const char* section) {
    if (p.indexed) {
        const auto at = p.section_heads.find(lower(trim(section)));
        return at == p.section_heads.end() ? std::string::npos : at->second;
    }
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == LineKind::section && same_name(p.lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line of the section whose header is at index head.
std::size_t section_end(const Profile& p, std::size_t head) {
    std::size_t i = head + 1;
    while (i < p.lines.size() && p.lines[i].kind != LineKind::section) ++i;
    return i;
}

const Line* find_key(const Profile& p, const char* section, const char* key) {
    if (p.indexed) {
        const auto at = p.key_lines.find(lower(trim(section)) + "\n" + lower(trim(key)));
        return at == p.key_lines.end() ? nullptr : &p.lines[at->second];
    }
    const std::size_t head = find_section(p, section);
    if (head == std::string::npos) return nullptr;
    const std::size_t end = section_end(p, head);
    for (std::size_t i = head + 1; i < end; ++i)
        if (p.lines[i].kind == LineKind::key && same_name(p.lines[i].name, key)) return &p.lines[i];
    return nullptr;
}

// Copies a single text: at most size - 1 characters and always a terminator.
DWORD copy_text(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a NUL-separated list with its final extra NUL; a list that does not fit is cut
// inside its last item, still double-terminated, and gives size - 2.
DWORD copy_list(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t pos = 0;
    for (const std::string& item : items) {
        if (pos + item.size() + 1 > size - 1) {
            const std::size_t room = size - 2 - pos;
            std::memcpy(buffer + pos, item.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, item.data(), item.size());
        pos += item.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    if (pos == 0 && size >= 2) buffer[1] = '\0';
    return static_cast<DWORD>(pos);
}

std::vector<std::string> section_names(const Profile& p) {
    std::vector<std::string> names;
    for (const Line& line : p.lines)
        if (line.kind == LineKind::section) names.push_back(line.name);
    return names;
}

std::vector<std::string> section_lines(const Profile& p, const char* section, bool names_only) {
    std::vector<std::string> items;
    const std::size_t head = find_section(p, section);
    if (head == std::string::npos) return items;
    const std::size_t end = section_end(p, head);
    for (std::size_t i = head + 1; i < end; ++i) {
        const Line& line = p.lines[i];
        if (line.kind != LineKind::key) continue;
        if (names_only || line.raw.find('=') == std::string::npos)
            items.push_back(line.name);
        else
            items.push_back(line.name + "=" + line.value);
    }
    return items;
}

std::string serialise(const Profile& p) {
    std::string out;
    for (const Line& line : p.lines) {
        out += line.raw;
        out += line.eol.empty() || line.eol == "\r" ? p.eol : line.eol;
    }
    return out;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes beside the file and renames over it, so a crash never leaves half a file.
bool save(const char* path, const Profile& p) {
    std::string target = path;
    if (char* real = ::realpath(path, nullptr)) {
        target = real; // a linked settings file is updated, not replaced by a plain file
        std::free(real);
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    const bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, serialise(p)) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// What tells one state of a file from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

bool stamp_of(const char* path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    stamp = FileStamp{st.st_dev, st.st_ino, st.st_size,
                      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

struct KeptProfile {
    FileStamp stamp;
    std::shared_ptr<const Profile> profile;
};

// A program reads a handful of settings files; past this many, the kept ones are dropped.
constexpr std::size_t kKeptFiles = 16;
std::mutex g_kept_lock;
std::unordered_map<std::string, KeptProfile> g_kept;

std::shared_ptr<const Profile> keep(const std::string& path, const FileStamp& stamp, Profile p) {
    build_index(p);
    auto kept = std::make_shared<const Profile>(std::move(p));
    std::lock_guard<std::mutex> hold(g_kept_lock);
    if (g_kept.size() >= kKeptFiles && !g_kept.count(path)) g_kept.clear();
    g_kept[path] = KeptProfile{stamp, kept};
    return kept;
}

// The file's parsed lines: kept from an earlier read while the file is unchanged.
std::shared_ptr<const Profile> read_profile(const char* path) {
    FileStamp stamp;
    if (!path || !stamp_of(path, stamp)) return std::make_shared<const Profile>(load(path));
    {
        std::lock_guard<std::mutex> hold(g_kept_lock);
        const auto at = g_kept.find(path);
        if (at != g_kept.end() && at->second.stamp == stamp) return at->second.profile;
    }
    Profile p = load(path);
    FileStamp after;
    // A file changed while it was read is not kept: the stamp would not describe what was read.
    if (!stamp_of(path, after) || !(after == stamp)) return std::make_shared<const Profile>(std::move(p));
    return keep(path, stamp, std::move(p));
}

// A copy to change: without the index, which the change would make wrong.
Profile editable_profile(const char* path) {
    Profile p = *read_profile(path);
    p.indexed = false;
    p.section_heads.clear();
    p.key_lines.clear();
    return p;
}

// Saves and keeps what was saved as the file's new state.
bool save_and_keep(const char* path, Profile p) {
    if (!save(path, p)) return false;
    p.exists = true;
    FileStamp stamp;
    if (stamp_of(path, stamp)) keep(path, stamp, std::move(p));
    return true;
}

std::string first_line_of(const char* value) {
    std::string v = value;
    const std::size_t cut = v.find_first_of("\r\n");
    if (cut != std::string::npos) v.resize(cut);
    return v;
}

// Index where a new key line of the section goes: just after its last key line.
std::size_t key_insert_point(const Profile& p, std::size_t head) {
    std::size_t end = section_end(p, head);
    while (end > head + 1 && p.lines[end - 1].kind != LineKind::key) --end;
    return end;
}

void append_section(Profile& p, const char* section) {
    if (!p.lines.empty() && !trim(p.lines.back().raw).empty()) p.lines.push_back(classify(""));
    p.lines.push_back(classify("[" + std::string(section) + "]"));
}

void erase_section(Profile& p, const char* section) {
    for (std::size_t head; (head = find_section(p, section)) != std::string::npos;)
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(head),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(section_end(p, head)));
}

void set_key(Profile& p, const char* section, const char* key, const char* value) {
    std::size_t head = find_section(p, section);
    const std::size_t end = head == std::string::npos ? 0 : section_end(p, head);
    for (std::size_t i = head + 1; head != std::string::npos && i < end; ++i) {
        if (p.lines[i].kind != LineKind::key || !same_name(p.lines[i].name, key)) continue;
        if (!value) {
            p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            p.lines[i] = classify(std::string(key) + "=" + first_line_of(value));
        }
        return;
    }
    if (!value) return;
    if (head == std::string::npos) {
        append_section(p, section);
        head = p.lines.size() - 1;
    }
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(key_insert_point(p, head)),
                   classify(std::string(key) + "=" + first_line_of(value)));
}

} // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                                      LPCSTR file) {
    const auto kept = read_profile(file);
    const Profile& p = *kept;
    if (!section) return copy_list(section_names(p), buffer, size);
    if (!key) return copy_list(section_lines(p, section, true), buffer, size);
    if (const Line* line = find_key(p, section, key)) return copy_text(line->value, buffer, size);
    std::string fallback = default_value ? default_value : "";
    while (!fallback.empty() && is_blank(fallback.back())) fallback.pop_back();
    return copy_text(fallback, buffer, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
    const auto kept = read_profile(file);
    const Profile& p = *kept;
    const Line* line = section && key ? find_key(p, section, key) : nullptr;
    if (!line || line->value.empty()) return static_cast<UINT>(default_value);
    const std::string& v = line->value;
    std::size_t i = 0;
    bool negative = false;
    if (v[i] == '-' || v[i] == '+') negative = v[i++] == '-';
    UINT n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + static_cast<UINT>(v[i] - '0');
    return negative ? 0u - n : n;
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file) {
    return copy_list(section_names(*read_profile(file)), buffer, size);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    if (!section) return copy_list({}, buffer, size);
    return copy_list(section_lines(*read_profile(file), section, false), buffer, size);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!file) return section || key || value ? FALSE : TRUE; // nothing is cached to flush
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(g_write_lock);
    Profile p = editable_profile(file);
    if (!key) {
        if (!p.exists) return TRUE;
        erase_section(p, section);
    } else {
        if (!value && !find_key(p, section, key)) return TRUE;
        set_key(p, section, key, value);
    }
    return save_and_keep(file, p) ? TRUE : FALSE;
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file) {
    if (!section || !file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(g_write_lock);
    Profile p = editable_profile(file);
    if (!lines) {
        if (!p.exists) return TRUE;
        erase_section(p, section);
        return save_and_keep(file, p) ? TRUE : FALSE;
    }
    std::vector<Line> body;
    for (const char* item = lines; *item; item += std::strlen(item) + 1) body.push_back(classify(first_line_of(item)));
    std::size_t head = find_section(p, section);
    if (head == std::string::npos) {
        append_section(p, section);
        head = p.lines.size() - 1;
    } else {
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(head) + 1,
                      p.lines.begin() + static_cast<std::ptrdiff_t>(key_insert_point(p, head)));
    }
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(head) + 1, body.begin(), body.end());
    return save_and_keep(file, p) ? TRUE : FALSE;
}
