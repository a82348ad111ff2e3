// Private-profile (INI) files: reading with the usual profile rules, atomic whole-file writes.
// A file is parsed once and kept while its identity, size and modification time stay the same,
// so reading many keys of a large file does not read and parse it again for each key.
// Each change is one read-modify-write under a lock that other processes honour too, so two
// programs saving into one file never lose each other's changes.
#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_text.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

enum class LineKind : std::uint8_t { other, section, key };
// A line's own end. A last line without one takes the file's; one ending in a lone CR keeps it
// and gains a line feed, so a carriage return of its own text stays its own.
enum class LineEnd : std::uint8_t { none, lf, crlf, cr };

// Views into the file's text (or into a line a change made); parsing allocates only the line table.
struct Line {
    std::string_view raw;   // as read, without its line end
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed and unquoted
    LineKind kind = LineKind::other;
    LineEnd end = LineEnd::none;
};

int fold(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

struct NoCaseHash {
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 14695981039346656037ull;
        for (const char c : s) h = (h ^ static_cast<std::size_t>(fold(c))) * 1099511628211ull;
        return h;
    }
};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return same_name(a, b); }
};

// A file's bytes: read into memory that is not cleared first, or a text made here.
struct Text {
    std::unique_ptr<char[]> read;
    std::string made;
    std::string_view all;
};
using TextPtr = std::shared_ptr<const Text>;

TextPtr text_of(std::string made) {
    auto text = std::make_shared<Text>();
    text->made = std::move(made);
    text->all = text->made;
    return text;
}

// A file's lines, for changing it.
struct Profile {
    // The file as read; shared with the kept file, so the lines' views stay good.
    TextPtr text;
    // Texts of the lines a change made.
    std::vector<std::shared_ptr<const std::string>> made;
    std::vector<Line> lines;
    std::string_view eol = "\n";
    bool exists = false;
};

// A file as read, for reading: its text and where each section's lines are. Reads classify only
// the lines of the section they look in.
struct Kept {
    struct Section {
        std::string_view name;
        std::size_t body = 0;  // offset of the line after the header
        std::size_t end = 0;   // offset of the next header, or the end of the text
    };
    TextPtr text;  // null when there is no file
    std::vector<Section> sections;            // in file order, like-named ones included
    // The first section of each name, without case.
    std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> first;
};

// Never destroyed (platform/forever.h): threads still running at exit may use it.
// Serialises this process's writers; the lock file below serialises processes.
std::mutex& g_write_lock = *new std::mutex;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string_view trim(const char* s) {
    return trim(std::string_view(s));
}

Line classify(std::string_view raw) {
    Line line;
    line.raw = raw;
    const std::string_view t = trim(raw);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        const std::size_t close = t.find(']');
        line.kind = LineKind::section;
        line.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return line;
    }
    line.kind = LineKind::key;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        line.name = t;
    } else {
        line.name = trim(t.substr(0, eq));
        line.value = unquote(trim(t.substr(eq + 1)));
    }
    return line;
}

// A line a change makes: its text is kept with the profile.
Line made_line(Profile& p, std::string text) {
    auto kept = std::make_shared<const std::string>(std::move(text));
    p.made.push_back(kept);
    return classify(*kept);
}

// The line starting at pos, without its end; pos moves past it. False at the end of the text.
bool next_line(std::string_view all, std::size_t& pos, std::string_view& raw, LineEnd& line_end) {
    if (pos >= all.size()) return false;
    const void* found = std::memchr(all.data() + pos, '\n', all.size() - pos);
    const bool has_end = found != nullptr;
    const std::size_t end =
        has_end ? static_cast<std::size_t>(static_cast<const char*>(found) - all.data()) : all.size();
    raw = all.substr(pos, end - pos);
    line_end = has_end ? LineEnd::lf : LineEnd::none;
    if (!raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
        line_end = has_end ? LineEnd::crlf : LineEnd::cr;
    }
    pos = has_end ? end + 1 : end;
    return true;
}

Profile parse(TextPtr text) {
    Profile p;
    p.exists = text != nullptr;
    p.text = std::move(text);
    if (!p.text) return p;
    const std::string_view all = p.text->all;
    p.lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    std::size_t pos = 0;
    std::string_view raw;
    LineEnd line_end{};
    while (next_line(all, pos, raw, line_end)) {
        if (p.lines.empty() && (line_end == LineEnd::crlf || line_end == LineEnd::cr)) p.eol = "\r\n";
        p.lines.push_back(classify(raw));
        p.lines.back().end = line_end;
    }
    return p;
}

// Looks only at the '[' characters: a header is a line whose first non-blank is one.
Kept index(TextPtr text) {
    Kept k;
    k.text = std::move(text);
    if (!k.text) return k;
    const std::string_view all = k.text->all;
    for (std::size_t at = all.find('['); at != std::string_view::npos; at = all.find('[', at + 1)) {
        std::size_t start = at;
        while (start > 0 && is_blank(all[start - 1])) --start;
        if (start > 0 && all[start - 1] != '\n') continue;
        std::size_t pos = start;
        std::string_view raw;
        LineEnd line_end{};
        next_line(all, pos, raw, line_end);
        if (!k.sections.empty()) k.sections.back().end = start;
        const std::string_view name = classify(raw).name;
        k.first.emplace(name, k.sections.size());
        k.sections.push_back(Kept::Section{name, pos, all.size()});
        at = pos - 1;
    }
    return k;
}

bool read_all(int fd, char* out, std::size_t size, std::size_t& done) {
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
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

FileStamp stamp_from(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool stamp_of(const char* path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    stamp = stamp_from(st);
    return true;
}

// An open file, closed with its last holder. A kept file's stays open, so its inode cannot be
// given to a later file that would then look unchanged.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd); }
    const int fd;
};
using DescriptorPtr = std::shared_ptr<const Descriptor>;

// A file as read: its text (null when it cannot be read), still open, and its stamp when opened.
struct Loaded {
    TextPtr text;
    DescriptorPtr descriptor;
    FileStamp stamp;
};

// A file an older version wrote in the Windows encoding, line by line as UTF-8 (a line this
// program added since stays as it is), so lookups, lists and the next save all see UTF-8.
void as_utf8(Text& text) {
    std::string converted;
    converted.reserve(text.all.size() + text.all.size() / 8);
    for (std::size_t at = 0; at < text.all.size();) {
        const std::size_t end = std::min(text.all.find('\n', at), text.all.size());
        converted += platform::text_from_file(text.all.substr(at, end - at));
        if (end < text.all.size()) converted += '\n';
        at = end + 1;
    }
    text.made = std::move(converted);
    text.all = text.made;
    text.read.reset();
}

// The whole file in one read.
Loaded load(const char* path) {
    Loaded loaded;
    if (!path) return loaded;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return loaded;
    auto descriptor = std::make_shared<const Descriptor>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return loaded;
    auto text = std::make_shared<Text>();
    std::size_t size = static_cast<std::size_t>(st.st_size);
    text->read.reset(new char[size + 1]);
    std::size_t done = 0;
    bool ok = read_all(fd, text->read.get(), size + 1, done);
    // Grown since it was measured: the rest too.
    while (ok && done == size + 1) {
        size = size * 2 + 4096;
        std::unique_ptr<char[]> larger(new char[size + 1]);
        std::memcpy(larger.get(), text->read.get(), done);
        text->read = std::move(larger);
        ok = read_all(fd, text->read.get(), size + 1, done);
    }
    if (!ok) return loaded;
    text->all = std::string_view(text->read.get(), done);
    if (!platform::is_utf8(text->all)) as_utf8(*text);
    loaded.text = std::move(text);
    loaded.descriptor = std::move(descriptor);
    loaded.stamp = stamp_from(st);
    return loaded;
}

// Index of the first line of the named section's header, or npos.
std::size_t find_section(const Profile& p, const char* section) {
    const std::string_view name = trim(section);
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == LineKind::section && same_name(p.lines[i].name, name)) return i;
    return std::string::npos;
}

// One past the last line of the section whose header is at index head.
std::size_t section_end(const Profile& p, std::size_t head) {
    std::size_t i = head + 1;
    while (i < p.lines.size() && p.lines[i].kind != LineKind::section) ++i;
    return i;
}

// Calls each(line) for the key lines of the first section of that name, until it returns true.
template <typename Each>
void for_each_key(const Kept& k, const char* section, Each each) {
    const auto at = k.first.find(trim(section));
    if (at == k.first.end()) return;
    const Kept::Section& s = k.sections[at->second];
    const std::string_view body = k.text->all.substr(0, s.end);
    std::size_t pos = s.body;
    std::string_view raw;
    LineEnd line_end{};
    while (next_line(body, pos, raw, line_end)) {
        const Line line = classify(raw);
        if (line.kind == LineKind::key && each(line)) return;
    }
}

std::optional<std::string_view> find_value(const Kept& k, const char* section, const char* key) {
    std::optional<std::string_view> value;
    const std::string_view name = trim(key);
    for_each_key(k, section, [&](const Line& line) {
        if (!same_name(line.name, name)) return false;
        value = line.value;
        return true;
    });
    return value;
}

// Copies a single text: at most size - 1 bytes, ending between two letters, and always a
// terminator.
DWORD copy_text(std::string_view text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const std::size_t n = text.size() < size - 1 ? text.size() : platform::whole_letters_length(text.data(), size - 1);
    // An empty value may be a view of nothing at all: no copy from a null pointer.
    if (n > 0) std::memcpy(buffer, text.data(), n);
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
            // The items before may already fill all but the last byte.
            const std::size_t room = pos < size - 2 ? size - 2 - pos : 0;
            if (room > 0) std::memcpy(buffer + pos, item.data(), room);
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

std::vector<std::string> section_names(const Kept& k) {
    std::vector<std::string> names;
    for (const Kept::Section& s : k.sections) names.emplace_back(s.name);
    return names;
}

std::vector<std::string> section_lines(const Kept& k, const char* section, bool names_only) {
    std::vector<std::string> items;
    for_each_key(k, section, [&](const Line& line) {
        if (names_only || line.raw.find('=') == std::string_view::npos)
            items.emplace_back(line.name);
        else
            items.push_back(std::string(line.name) + "=" + std::string(line.value));
        return false;
    });
    return items;
}

std::string serialise(const Profile& p) {
    std::string out;
    std::size_t size = 0;
    for (const Line& line : p.lines) size += line.raw.size() + 2;
    out.reserve(size);
    for (const Line& line : p.lines) {
        out += line.raw;
        switch (line.end) {
        case LineEnd::lf: out += '\n'; break;
        case LineEnd::crlf:
        case LineEnd::cr: out += "\r\n"; break;
        default: out += p.eol; break;
        }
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

// The file a path names: a linked settings file is updated, not replaced by a plain file.
std::string resolved(const char* path) {
    std::string target = path;
    if (char* real = ::realpath(path, nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

// Holds "<file>.lock" beside the file for one read-modify-write, against this program's other
// instances too. Where no lock file can be made the save fails as well, so nothing waits.
class CrossProcessLock {
public:
    explicit CrossProcessLock(const std::string& target)
        : fd_(::open((target + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;
    ~CrossProcessLock() {
        if (fd_ >= 0) ::close(fd_);  // and with it the lock
    }

private:
    const int fd_;
};

// A file just written: still open, and its stamp.
struct Saved {
    DescriptorPtr descriptor;
    FileStamp stamp;
};

// Writes beside the file under a name of its own and renames over it, so a crash never leaves
// half a file and two writers never share a temporary file.
std::optional<Saved> save(const std::string& target, const std::string& text) {
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    auto descriptor = std::make_shared<const Descriptor>(fd);
    struct stat written {};
    const bool ok =
        ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return Saved{std::move(descriptor), stamp_from(written)};
}

struct KeptFile {
    FileStamp stamp;
    std::shared_ptr<const Kept> kept;
    DescriptorPtr descriptor;
};

// A program reads a handful of settings files; past this many, the kept ones are dropped.
constexpr std::size_t kKeptFiles = 16;
std::mutex g_kept_lock;
std::unordered_map<std::string, KeptFile> g_kept;

std::shared_ptr<const Kept> keep(const std::string& path, const FileStamp& stamp, TextPtr text,
                                 DescriptorPtr descriptor) {
    auto kept = std::make_shared<const Kept>(index(std::move(text)));
    std::lock_guard<std::mutex> hold(g_kept_lock);
    if (g_kept.size() >= kKeptFiles && !g_kept.count(path)) g_kept.clear();
    g_kept[path] = KeptFile{stamp, kept, std::move(descriptor)};
    return kept;
}

// The file as read: kept from an earlier read while the file is unchanged.
std::shared_ptr<const Kept> read_profile(const char* path) {
    FileStamp stamp;
    if (!path || !stamp_of(path, stamp)) return std::make_shared<const Kept>(index(load(path).text));
    {
        std::lock_guard<std::mutex> hold(g_kept_lock);
        const auto at = g_kept.find(path);
        if (at != g_kept.end() && at->second.stamp == stamp) return at->second.kept;
    }
    Loaded loaded = load(path);
    FileStamp after;
    // A file changed while it was read is not kept: the stamp would not describe what was read.
    if (!loaded.text || !stamp_of(path, after) || !(after == loaded.stamp))
        return std::make_shared<const Kept>(index(std::move(loaded.text)));
    return keep(path, loaded.stamp, std::move(loaded.text), std::move(loaded.descriptor));
}

// Saves and keeps what was saved, as a fresh read of the file would see it.
bool save_and_keep(const char* path, const std::string& target, const Profile& p) {
    auto text = text_of(serialise(p));
    std::optional<Saved> saved = save(target, text->made);
    if (!saved) return false;
    keep(path, saved->stamp, std::move(text), std::move(saved->descriptor));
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
    p.lines.push_back(made_line(p, "[" + std::string(section) + "]"));
}

// False when the file held no such section.
bool erase_section(Profile& p, const char* section) {
    bool erased = false;
    for (std::size_t head; (head = find_section(p, section)) != std::string::npos; erased = true)
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(head),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(section_end(p, head)));
    return erased;
}

// False when a key to delete was not there.
bool set_key(Profile& p, const char* section, const char* key, const char* value) {
    std::size_t head = find_section(p, section);
    const std::size_t end = head == std::string::npos ? 0 : section_end(p, head);
    for (std::size_t i = head + 1; head != std::string::npos && i < end; ++i) {
        if (p.lines[i].kind != LineKind::key || !same_name(p.lines[i].name, trim(key))) continue;
        if (!value) {
            p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            p.lines[i] = made_line(p, std::string(key) + "=" + first_line_of(value));
        }
        return true;
    }
    if (!value) return false;
    if (head == std::string::npos) {
        append_section(p, section);
        head = p.lines.size() - 1;
    }
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(key_insert_point(p, head)),
                   made_line(p, std::string(key) + "=" + first_line_of(value)));
    return true;
}

void replace_section(Profile& p, const char* section, const char* lines) {
    std::vector<Line> body;
    for (const char* item = lines; *item; item += std::strlen(item) + 1)
        body.push_back(made_line(p, first_line_of(item)));
    std::size_t head = find_section(p, section);
    if (head == std::string::npos) {
        append_section(p, section);
        head = p.lines.size() - 1;
    } else {
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(head) + 1,
                      p.lines.begin() + static_cast<std::ptrdiff_t>(key_insert_point(p, head)));
    }
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(head) + 1, body.begin(), body.end());
}

// One locked read-modify-write of the file as it is now, not as this process last saw it:
// change(profile) returns whether it changed anything worth saving.
template <typename Change>
BOOL change_file(LPCSTR file, Change change) {
    std::lock_guard<std::mutex> hold(g_write_lock);
    const std::string target = resolved(file);
    const CrossProcessLock lock(target);
    Profile p = parse(load(target.c_str()).text);
    if (!change(p)) return TRUE;
    return save_and_keep(file, target, p) ? TRUE : FALSE;
}

} // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                                      LPCSTR file) {
    const auto kept = read_profile(file);
    if (!section) return copy_list(section_names(*kept), buffer, size);
    if (!key) return copy_list(section_lines(*kept, section, true), buffer, size);
    if (const auto value = find_value(*kept, section, key)) return copy_text(*value, buffer, size);
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && is_blank(fallback.back())) fallback.remove_suffix(1);
    return copy_text(fallback, buffer, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
    const auto kept = read_profile(file);
    const auto value = section && key ? find_value(*kept, section, key) : std::nullopt;
    if (!value || value->empty()) return static_cast<UINT>(default_value);
    const std::string_view v = *value;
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
    return change_file(file, [&](Profile& p) {
        if (!key) return p.exists && erase_section(p, section);
        return set_key(p, section, key, value);
    });
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file) {
    if (!section || !file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return change_file(file, [&](Profile& p) {
        if (!lines) return p.exists && erase_section(p, section);
        replace_section(p, section, lines);
        return true;
    });
}
