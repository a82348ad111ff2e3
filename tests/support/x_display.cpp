// A test run again on a private X display: see x_display.h.
#include "tests/support/x_display.h"

#include <QGuiApplication>
#include <QWindow>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/isolation.h"
#include "tests/support/wait.h"

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace x_display {
namespace {

// Set in the child's environment. Its presence alone, whatever the value, tells in_run_on_display
// that it runs in the child, which keeps the child from starting a child of its own.
constexpr char kChildMark[] = "CALDRIX_TEST_ON_X";
// Bounds both the wait for the display number and the wait for the server to end after SIGTERM.
constexpr std::chrono::seconds kDisplayStartBound{20};
// Twice the default bound of test_wait::until, so a wait that fails inside the child can still
// report itself before the child is killed.
constexpr std::chrono::seconds kChildBound{120};

// The first executable Xvfb in PATH order, empty entries passed over. Without a PATH only /usr/bin
// is searched. An empty result means there is none.
std::string find_xvfb() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/Xvfb";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// A child process whose standard output and error go to a file.
pid_t spawn(const std::string& program, std::vector<std::string> args, char** env, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is made a copy of the opened output, after the open, so both share one file
    // position and neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers lead into args, which is taken by value: it is writable and lives until
    // posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but 0 means that no child was made.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The display number an Xvfb started with -displayfd writes once it listens; -1 if none in time.
int read_display_number(int fd) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kDisplayStartBound;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is looked at again. A slice without data,
        // or an interrupted one, just goes round.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // 0 is the end of the pipe: the server went away before it finished a number. This only
        // shows if the caller has closed its own copy of the write end.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The number may come in pieces and the newline ends it: "1" and then "2\n" make display
        // 12.
        if (text.find('\n') != std::string::npos) break;
    }
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// This process's environment with the three variables replaced. The inherited entries are left out
// first, since a name listed twice could be read with its old value. The platform set here
// survives the child's main, which sets "offscreen" only where nothing is set.
std::vector<std::string> child_environment(int display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "QT_QPA_PLATFORM" && key != kChildMark) env.push_back(entry);
    }
    env.push_back("DISPLAY=:" + std::to_string(display));
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back(std::string(kChildMark) + "=1");
    return env;
}

// The exit code of a child that ended by itself; -1 when a signal ended it or the bound passed.
// The child is reaped either way, so its pid must not be waited for again.
int wait_for(pid_t pid, std::chrono::milliseconds bound) {
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child still runs and its pid once it has been reaped.
    const bool ended = test_wait::until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Reading the display, with the libxcb the toolkit's X platform loaded.

template <class Fn>
Fn xcb_call(const char* name) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the calls go
    // to the copy the toolkit uses. Each function type asks once and keeps the answer, even a null
    // one.
    static void* const library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}
// The type comes from the xcb header inside decltype, which is not evaluated, so the test binary
// needs no link to libxcb.
#define XCB_CALL(name) xcb_call<decltype(&name)>(#name)

// libxcb allocates replies with malloc and leaves them to the caller, so they go back through
// free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Of>
using Reply = std::unique_ptr<Of, FreeReply>;

struct Placed {
    xcb_window_t window = 0;
    QRect rect;  // on the screen
    xcb_visualid_t visual = 0;
    xcb_colormap_t colormap = 0;
    bool viewable = false;
};

// Asks the server for a window's attributes, size and place, each as a request followed at once by
// its reply.
Placed place(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    Placed p;
    p.window = window;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        XCB_CALL(xcb_get_window_attributes_reply)(c, XCB_CALL(xcb_get_window_attributes)(c, window), nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(
        XCB_CALL(xcb_get_geometry_reply)(c, XCB_CALL(xcb_get_geometry)(c, window), nullptr));
    // The geometry's own position is relative to the parent, so the window's corner (0, 0) is
    // translated to the root instead.
    const Reply<xcb_translate_coordinates_reply_t> origin(XCB_CALL(xcb_translate_coordinates_reply)(
        c, XCB_CALL(xcb_translate_coordinates)(c, window, root, 0, 0), nullptr));
    // A window can go away between the listing and these questions. It then keeps viewable false
    // and an empty rectangle.
    if (!attributes || !geometry || !origin) return p;
    p.rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    p.visual = attributes->visual;
    p.colormap = attributes->colormap;
    // Input-only windows can be mapped but hold no pixels, so they don't count as viewable.
    p.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    return p;
}

QImage read_pixels(xcb_connection_t* c, const Placed& from, const QRect& area) {
    // From screen to window coordinates: an area at (120, 80) in a window at (100, 50) is read
    // from (20, 30).
    const QPoint at = area.topLeft() - from.rect.topLeft();
    const Reply<xcb_get_image_reply_t> image(XCB_CALL(xcb_get_image_reply)(
        c,
        XCB_CALL(xcb_get_image)(c, XCB_IMAGE_FORMAT_Z_PIXMAP, from.window, static_cast<int16_t>(at.x()),
                                static_cast<int16_t>(at.y()), static_cast<uint16_t>(area.width()),
                                static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    if (!image) return {};
    const int bytes = XCB_CALL(xcb_get_image_data_length)(image.get());
    // The display's own format: 24 bits of colour in 32-bit pixels, least significant byte first.
    if (bytes != area.width() * area.height() * 4) return {};
    QImage out(XCB_CALL(xcb_get_image_data)(image.get()), area.width(), area.height(), area.width() * 4,
               QImage::Format_RGB32);
    // The image above only borrows the reply's bytes, which are freed on return, so the caller
    // gets a deep copy.
    return out.copy();
}

struct ChildRun {
    bool display_started = false;  // false: no Xvfb on this machine, nothing was run
    int exit_code = -1;            // the child's, -1 when it did not end by itself in time
    std::string output;            // what the child printed
};

ChildRun run_current_test_on_x() {
    ChildRun run;
    const std::string xvfb = find_xvfb();
    if (xvfb.empty()) return run;
    // mkdtemp writes the name it chose into this string, so it can't be const.
    std::string folder = test_isolation::temp_pattern("caldrix-x");
    if (!mkdtemp(folder.data())) return run;
    int fds[2];
    // Both ends close on exec, and then the flag is taken off the write end alone, so that the
    // server inherits only that one.
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    ::fcntl(fds[1], F_SETFD, 0);  // the display writes its number here
    const pid_t server = spawn(xvfb,
                               {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                "1400x900x24"},
                               environ, folder + "/xvfb.log");
    ::close(fds[1]);
    // The write end is closed here by now, so a server that dies early ends the read at once
    // instead of using up the whole bound.
    const int display = server > 0 ? read_display_number(fds[0]) : -1;
    ::close(fds[0]);
    if (display >= 0) {
        run.display_started = true;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        char self[4096] = {};
        // readlink adds no terminator; the zeroed buffer with one byte held back supplies it.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        // Must outlive the spawn below: env holds pointers into these strings.
        std::vector<std::string> env_text = child_environment(display);
        std::vector<char*> env;
        for (std::string& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        const std::string output = folder + "/child.log";
        const pid_t child =
            n > 0 ? spawn(self,
                          {self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                          env.data(), output)
                  : -1;
        // A child that could not be started leaves exit_code at -1, which the caller reports as a
        // failure.
        if (child > 0) run.exit_code = wait_for(child, kChildBound);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
    }
    if (server > 0) {
        ::kill(server, SIGTERM);
        // Reaps the server, and kills it if SIGTERM has not ended it in time.
        wait_for(server, kDisplayStartBound);
    }
    // The error_code form doesn't throw, so a folder that can't be removed doesn't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

} // namespace

bool in_run_on_display() {
    if (std::getenv(kChildMark)) return true;
    const ChildRun run = run_current_test_on_x();
    // GTEST_SKIP returns from the function it stands in, which must return void; the lambda takes
    // that return, and this function goes on to return false.
    if (!run.display_started) [] { GTEST_SKIP() << "no Xvfb on this machine"; }();
    else EXPECT_EQ(run.exit_code, 0) << run.output;
    return false;
}

QImage read_as_colormap_capture(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The interface is null unless the toolkit runs on X, and the looked-up function is null when
    // libxcb is not loaded.
    if (!x11 || !window || !XCB_CALL(xcb_get_image)) return {};
    xcb_connection_t* c = x11->connection();
    const auto self = static_cast<xcb_window_t>(window->winId());
    const Reply<xcb_query_tree_reply_t> up(XCB_CALL(xcb_query_tree_reply)(c, XCB_CALL(xcb_query_tree)(c, self), nullptr));
    if (!up) return {};
    const Placed shown = place(c, self, up->root);
    // The root, then its windows from the bottom of the stack up.
    std::vector<xcb_window_t> stack{up->root};
    const Reply<xcb_query_tree_reply_t> tops(
        XCB_CALL(xcb_query_tree_reply)(c, XCB_CALL(xcb_query_tree)(c, up->root), nullptr));
    if (!tops) return {};
    const xcb_window_t* children = XCB_CALL(xcb_query_tree_children)(tops.get());
    stack.insert(stack.end(), children, children + XCB_CALL(xcb_query_tree_children_length)(tops.get()));
    // The first match wins, so the order from the bottom up is what makes it the lowest window.
    for (xcb_window_t candidate : stack) {
        const Placed p = candidate == self ? shown : place(c, candidate, up->root);
        const bool root = candidate == up->root;
        // The root is exempt from the viewable test only; its visual, colormap and rectangle must
        // still match.
        if ((root || p.viewable) && p.visual == shown.visual && p.colormap == shown.colormap &&
            p.rect.contains(shown.rect))
            return read_pixels(c, p, shown.rect);
    }
    // Reached when nothing in the stack matched, for example when a frame holds the window, so
    // that it is no direct child of the root, and the frame has another visual or colormap.
    return read_pixels(c, shown, shown.rect);
}

} // namespace x_display
