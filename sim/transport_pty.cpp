// Devices on pseudo-terminals, linked as COMn where the program looks for its ports.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sim/transports.h"

namespace sim {

namespace {

constexpr int max_com_number = 254;

int open_raw_master(std::string& slave_path) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        close(master);
        throw std::runtime_error("cannot unlock a pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        throw std::runtime_error("cannot name a pseudo-terminal");
    }
    slave_path = name;
    // Raw from the start: an echoing line discipline would hand replies back as commands.
    // The settings stay with the pair while the master is open.
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        close(slave);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

bool link_points_to(const std::string& link, const std::string& target) {
    char buf[256];
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    buf[n] = '\0';
    return target == buf;
}

// Swaps the link's target in one step, so the program never finds the name missing.
void relink(const std::string& target, const std::string& link) {
    std::string tmp = link + ".new";
    unlink(tmp.c_str());
    if (symlink(target.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), link.c_str()) != 0)
        throw std::runtime_error("cannot link " + link + ": " + std::strerror(errno));
}

}  // namespace

PtyLink open_pty_link(const std::string& dir, int first_com) {
    PtyLink link;
    link.master = open_raw_master(link.slave_path);
    for (int n = first_com; n <= max_com_number; ++n) {
        std::string path = dir + "/COM" + std::to_string(n);
        if (symlink(link.slave_path.c_str(), path.c_str()) == 0) {
            link.link_path = path;
            link.com_number = n;
            return link;
        }
        if (errno != EEXIST) break;
    }
    int err = errno;
    close(link.master);
    throw std::runtime_error("cannot link a COM port in " + dir + ": " + std::strerror(err));
}

// The new pty is opened before the old one closes, so it gets another name.
void replace_pty(PtyLink& link) {
    std::string slave_path;
    int master = open_raw_master(slave_path);
    close(link.master);
    link.master = master;
    link.slave_path = slave_path;
    relink(link.slave_path, link.link_path);
}

void close_pty_link(PtyLink& link) {
    if (!link.link_path.empty() && link_points_to(link.link_path, link.slave_path)) unlink(link.link_path.c_str());
    if (link.master >= 0) close(link.master);
    link = PtyLink{};
}

}  // namespace sim
