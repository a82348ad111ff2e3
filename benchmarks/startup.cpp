// Start-up CPU time (user + system) until the first window is exposed, each start a process of
// its own in a fresh home with no devices: the program against a bare Qt Widgets window measured
// in the same run, and the program with a 5 MB settings file against the one it makes itself.
// Goals: at most 1.5 times the bare window; the large settings file adds under 0.1 s. The bare
// window showing one line of text is printed beside them: what starting the fonts alone costs.
// Every start runs on the one processor this benchmark began on: on a virtual machine one
// processor can run a start 40 % slower than another, which would land on the cases at random.
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "benchmarks/end_on_expose.h"
#include "benchmarks/private_home.h"
#include "comms/comms_ui.h"
#include "platform/platform.h"
#include "platform/winapi.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 31;
constexpr double kRatioGoal = 1.5;
constexpr double kLargeSettingsGoalS = 0.1;
constexpr std::uintmax_t kLargeSettingsBytes = 5u * 1024 * 1024;
constexpr const char* kChildFlag = "--start-program";

// The program's own start, as its main runs it, ended when its window is exposed.
int start_program(int argc, char** argv) {
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    platform::init(argc, argv);
    static EndOnExpose end;
    QCoreApplication::instance()->installEventFilter(&end);
    set_comms_ui(comms_window_ui());
    char command_line[] = "";
    win_main(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWNORMAL);
    return 1;  // the window was never exposed
}

// CPU seconds of one child process running program with args; negative when it failed. Spawned,
// not forked: a forked copy of this process would fault in its pages before the exec and count
// that to the child, the same for every case, which flattens the ratio.
double child_cpu_seconds(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps this process, and so every child it spawns, on the processor it runs on now.
int stay_on_this_processor() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

fs::path find_settings_file(const fs::path& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "Caldrix.ini") return entry.path();
    return {};
}

// Sections of stored configurations ahead of the program's own, to the given size.
void grow_settings_file(const fs::path& path, std::uintmax_t bytes) {
    std::string own;
    {
        std::ifstream in(path, std::ios::binary);
        own.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uintmax_t written = 0;
    for (int s = 0; written + own.size() < bytes; ++s) {
        std::string section = "[StoredConfiguration" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 40; ++k)
            section += "Setting" + std::to_string(k) + "=" + std::to_string(s * 31 + k) + ", stored value\r\n";
        out << section;
        written += section.size();
    }
    out << own;
}

struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string home;
    std::vector<double> runs;
};

// Each start of a against the start of b in the same round, a few tenths of a second apart, so a
// slow spell of the machine weighs on both sides of a ratio alike.
double median_round_ratio(const Case& a, const Case& b) {
    std::vector<double> ratios;
    for (std::size_t run = 0; run < a.runs.size() && run < b.runs.size(); ++run) ratios.push_back(a.runs[run] / b.runs[run]);
    return median(ratios);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return start_program(argc, argv);

    const int cpu = stay_on_this_processor();
    const fs::path self = fs::canonical("/proc/self/exe");
    const std::string bare = (self.parent_path() / "startup_bare_window").string();
    const std::string default_home = private_program_home("startup");
    const std::string large_home = private_program_home("startup-large");

    // A first start makes the settings file; the large one is that file grown.
    setenv("HOME", default_home.c_str(), 1);
    setenv("XDG_DATA_HOME", (default_home + "/data").c_str(), 1);
    if (child_cpu_seconds(self.string(), {kChildFlag}) < 0) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const fs::path settings = find_settings_file(default_home);
    if (settings.empty()) {
        std::fprintf(stderr, "the program made no settings file\n");
        return 1;
    }
    const fs::path large_settings = fs::path(large_home) / fs::relative(settings, default_home);
    fs::create_directories(large_settings.parent_path());
    fs::copy_file(settings, large_settings);
    grow_settings_file(large_settings, kLargeSettingsBytes);

    std::vector<Case> cases = {
        {"bare Qt Widgets window", bare, {}, default_home, {}},
        {"bare window, one line of text", bare, {"--with-text"}, default_home, {}},
        {"program, its own settings file", self.string(), {kChildFlag}, default_home, {}},
        {"program, 5 MB settings file", self.string(), {kChildFlag}, large_home, {}},
    };
    for (Case& c : cases) child_cpu_seconds(c.program, c.args);  // warms the file cache
    // Interleaved, so a busy moment of the machine falls on every case alike, and each run starts
    // at the next case, so none always follows the same one.
    for (int run = 0; run < kRuns; ++run) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[(k + static_cast<std::size_t>(run)) % cases.size()];
            setenv("HOME", c.home.c_str(), 1);
            setenv("XDG_DATA_HOME", (c.home + "/data").c_str(), 1);
            const double cpu = child_cpu_seconds(c.program, c.args);
            if (cpu < 0) {
                std::fprintf(stderr, "%s failed\n", c.name);
                return 1;
            }
            c.runs.push_back(cpu);
        }
    }
    const double program_cpu = median(cases[2].runs);
    const double large_cpu = median(cases[3].runs);
    const double ratio = median_round_ratio(cases[2], cases[0]);
    const double added = large_cpu - program_cpu;
    std::printf("start-up CPU until the window is exposed, median of %d runs", kRuns);
    if (cpu >= 0) std::printf(", all on processor %d", cpu);
    std::printf("\n");
    for (const Case& c : cases) std::printf("  %-32s %7.1f ms\n", c.name, median(c.runs) * 1000);
    std::printf("program / bare window, same round    %6.2f   (goal at most %.1f: %s)\n", ratio, kRatioGoal,
                ratio <= kRatioGoal ? "met" : "NOT MET");
    std::printf("bare window with text / bare window  %6.2f   (for reference: no goal)\n",
                median_round_ratio(cases[1], cases[0]));
    std::printf("added by a %.1f MB settings file      %6.1f ms (goal under %.0f ms: %s, ratio %.2f)\n",
                static_cast<double>(fs::file_size(large_settings)) / (1024.0 * 1024.0), added * 1000,
                kLargeSettingsGoalS * 1000, added < kLargeSettingsGoalS ? "met" : "NOT MET",
                added / kLargeSettingsGoalS);
    fs::remove_all(default_home);
    fs::remove_all(large_home);
    return 0;
}
