// The tests' isolation from the machine: see isolation.h.
#include "tests/support/isolation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_isolation {
namespace {

constexpr char kLoopbackBroadcast[] = "127.255.255.255";
// Above the kernel's ephemeral range and below the program's own pair (65534, 65535), so only
// test processes pick from here.
constexpr int kFirstPort = 61000;
constexpr int kPortPairs = 2250;
constexpr int kPairTries = 200;

std::string g_com_dir;
std::string g_home_dir;

bool udp_port_free(int port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(static_cast<uint16_t>(port));
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return free;
}

// A pair of ports starting from one the process id picks, so parallel processes spread out.
int free_port_pair() {
    for (int i = 0; i < kPairTries; ++i) {
        int port = kFirstPort + 2 * ((static_cast<int>(getpid()) + i) % kPortPairs);
        if (udp_port_free(port) && udp_port_free(port + 1)) return port;
    }
    throw std::runtime_error("no free pair of discovery ports for this test process");
}

void remove_private_folders() {
    std::error_code ignored;
    std::filesystem::remove_all(g_com_dir, ignored);
    std::filesystem::remove_all(g_home_dir, ignored);
}

// The program's folders all derive from these; the runtime folder must be private to the user.
void use_private_home() {
    char folder[] = "/tmp/caldrix-test-home-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make the private home folder");
    g_home_dir = folder;
    const std::filesystem::path home = g_home_dir;
    for (const char* sub : {"home", "run", "tmp"}) {
        std::filesystem::create_directory(home / sub);
        std::filesystem::permissions(home / sub, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    setenv("HOME", (home / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

void apply() {
    char folder[] = "/tmp/caldrix-test-com-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make the private COM folder");
    g_com_dir = folder;
    use_private_home();
    std::atexit(remove_private_folders);
    restore_com_dir();
    restore_broadcast();
    int port = free_port_pair();
    setenv("CALDRIX_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
    setenv("CALDRIX_DISCOVERY_REPLY_PORT", std::to_string(port + 1).c_str(), 1);
}

void restore_com_dir() {
    setenv("CALDRIX_COM_DIR", g_com_dir.c_str(), 1);
}

std::string temp_pattern(const std::string& prefix) {
    const char* temp = std::getenv("TMPDIR");
    return std::string(temp && *temp ? temp : "/tmp") + "/" + prefix + "-XXXXXX";
}

void restore_broadcast() {
    setenv("CALDRIX_BROADCAST", kLoopbackBroadcast, 1);
}

EnvironmentKept::EnvironmentKept(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        found_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

EnvironmentKept::~EnvironmentKept() {
    for (const auto& [name, value] : found_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

} // namespace test_isolation
