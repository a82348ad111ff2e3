// Each running instance keeps its results, cache and picture files in a folder of its own, so a
// second instance (or a test process) never deletes what a first one still needs. The folder
// holds a lock file that its instance keeps locked while it runs; a folder whose lock nobody
// holds belongs to an instance that has ended, and the next instance to end removes it. Ending
// rather than starting: the clearing up then never delays a window's first showing.
#include "platform/instance_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

namespace platform::detail {
namespace {

constexpr char kLivePrefix[] = "run-";      // an instance's folder
constexpr char kNewPrefix[] = "new-";       // one being made, not yet locked: never swept
constexpr char kEndedPrefix[] = "ended-";   // one claimed for removal
constexpr char kLockName[] = "/instance.lock";

struct Instance {
    std::string root;
    std::string folder;  // ends in '/'
    int lock_fd = -1;
};

std::mutex g_instance_mutex;
Instance g_instance;

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool is_own_folder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::vector<std::string> entries_of(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

void remove_tree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// A folder of an instance that has ended: its lock file can be locked. It is renamed while the
// lock is held, so no other sweep takes it too, then removed.
void remove_if_ended(const std::string& root, const std::string& name) {
    const std::string folder = root + "/" + name;
    if (!is_own_folder(folder)) return;
    const int fd = ::open((folder + kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::string claimed = root + "/" + kEndedPrefix + name;
        if (::rename(folder.c_str(), claimed.c_str()) == 0) remove_tree(claimed);
    }
    ::close(fd);
}

void remove_ended_instances(const std::string& root) {
    for (const std::string& name : entries_of(root)) {
        if (starts_with(name, kEndedPrefix) && is_own_folder(root + "/" + name))
            remove_tree(root + "/" + name);  // a removal that was cut short
        else if (starts_with(name, kLivePrefix))
            remove_if_ended(root, name);
    }
}

std::string instance_tag() {
    static std::mt19937_64 generator{std::random_device{}()};
    char tag[64];
    std::snprintf(tag, sizeof tag, "%ld-%08" PRIx64, static_cast<long>(::getpid()),
                  static_cast<std::uint64_t>(generator() & 0xFFFFFFFFu));
    return tag;
}

// Made under a name no sweep looks at, locked, then given its live name.
bool make_instance(const std::string& root, Instance& made) {
    const std::string tag = instance_tag();
    const std::string building = root + "/" + kNewPrefix + tag;
    const std::string live = root + "/" + kLivePrefix + tag;
    if (::mkdir(building.c_str(), 0700) != 0) return false;
    const int fd = ::open((building + kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(building.c_str(), live.c_str()) != 0) {
        if (fd >= 0) ::close(fd);
        remove_tree(building);
        return false;
    }
    made = Instance{root, live + "/", fd};
    return true;
}

}  // namespace

std::string instance_folder(const std::string& root) {
    const std::lock_guard<std::mutex> hold(g_instance_mutex);
    if (g_instance.root == root && is_own_folder(g_instance.folder.substr(0, g_instance.folder.size() - 1)))
        return g_instance.folder;
    // Another root (a test changed the environment) or our folder was taken away: start afresh.
    if (g_instance.lock_fd >= 0) ::close(g_instance.lock_fd);
    g_instance = Instance{};
    Instance made;
    if (!make_instance(root, made)) return "";
    g_instance = made;
    static const bool clear_at_exit = [] { return std::atexit(remove_ended_instance_folders) == 0; }();
    (void)clear_at_exit;
    return g_instance.folder;
}

void remove_ended_instance_folders() {
    const std::lock_guard<std::mutex> hold(g_instance_mutex);
    if (!g_instance.root.empty()) remove_ended_instances(g_instance.root);
}

}  // namespace platform::detail
