// Child processes started together: each waits on a pipe that the parent closes once all exist.
#include "tests/support/processes_at_once.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace test_processes {

bool run_at_once(int count, const std::function<bool(int index)>& work) {
    int start[2];
    if (::pipe(start) != 0) return false;
    std::vector<pid_t> children;
    bool ok = true;
    for (int index = 0; index < count; ++index) {
        const pid_t child = ::fork();
        if (child < 0) {
            ok = false;
            break;
        }
        if (child == 0) {
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1);  // end of file once the parent has closed its end
            // No exit handlers of the test program run in a child.
            ::_exit(work(index) ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok && static_cast<int>(children.size()) == count;
}

}  // namespace test_processes
