// Test entry: the toolkit runs offscreen unless a test run says otherwise, and the process is
// isolated from the machine's serial ports, its network and other test processes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "tests/support/isolation.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test_isolation::apply();
    platform::init(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
