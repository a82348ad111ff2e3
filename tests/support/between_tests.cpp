// What every test gets back when it ends: see between_tests.h.
#include "tests/support/between_tests.h"

#include <unistd.h>

#include <climits>

#include "tests/platform/window_test_support.h"

namespace between_tests {

void PutBack::OnTestStart(const testing::TestInfo&) {
    char folder[PATH_MAX] = {};
    folder_ = getcwd(folder, sizeof folder) ? folder : "";
}

void PutBack::OnTestEnd(const testing::TestInfo&) {
    // A window the window helpers made stays shown, active and under the mouse; it goes.
    window_test::destroy_made_windows();
    // An accepted file dialog moves the current folder, as on Windows, into a folder that often
    // goes with the test; relative paths of the tests after it are then nowhere.
    if (!folder_.empty() && chdir(folder_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << folder_;
}

} // namespace between_tests
