// The COM links' reaper, held by a process of its own that is then killed outright, as a bench
// can be: the links it keeps go, those its owner forgot or released stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sim/link_reaper.h"
#include "tests/sim/clients.h"

namespace {

namespace fs = std::filesystem;

// What the reaper's owner did before it was killed.
enum class Before { nothing, forgot_second, released };

// A process that starts a reaper of the links, does `before`, says so on `ready` and waits to be
// killed.
pid_t reaper_owner(const std::vector<std::string>& links, Before before, int ready) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    sim::LinkReaper reaper;
    reaper.start(links, "");
    if (before == Before::forgot_second) reaper.forget(links[1]);
    if (before == Before::released) reaper.release();
    const char done = 'k';
    if (write(ready, &done, 1) != 1) _exit(1);
    for (;;) pause();
}

TEST(LinkReaper, RemovesTheLinksItKeepsOnceItsOwnerIsKilled) {
    struct Case {
        const char* name;
        Before before;
        bool first_stays, second_stays;
    } const cases[] = {
        {"killed", Before::nothing, false, false},
        // As a device switched off mid-run: its name may be another bench's by now.
        {"one link forgotten, then killed", Before::forgot_second, false, true},
        {"released, then killed", Before::released, true, true},
    };
    // The owner's orphans come to this process, so the test can wait for the reaper's end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::temp_directory_path() / ("caldrix-reaper-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::vector<std::string> links = {dir / "COM1", dir / "COM2"};
        for (const std::string& link : links) fs::create_symlink("/dev/null", link);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t owner = reaper_owner(links, c.before, ready[1]);
        ASSERT_GT(owner, 0);
        close(ready[1]);
        char done = 0;
        EXPECT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);

        kill(owner, SIGKILL);
        ASSERT_EQ(waitpid(owner, nullptr, 0), owner);
        // Every child left is the orphaned reaper; its end is the event the check waits for.
        const auto limit = std::chrono::steady_clock::now() + simtest::whole_reply_limit;
        pid_t ended = 0;
        while ((ended = waitpid(-1, nullptr, WNOHANG)) >= 0 && std::chrono::steady_clock::now() < limit)
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(ended, -1) << "the reaper did not end";
        EXPECT_EQ(fs::is_symlink(links[0]), c.first_stays);
        EXPECT_EQ(fs::is_symlink(links[1]), c.second_stays);
        fs::remove_all(dir);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
