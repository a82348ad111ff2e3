// Test entry: the toolkit runs offscreen unless a test run says otherwise, and the process is
// isolated from the machine's serial ports, its network and other test processes; or, when a
// test asks for it, the process is a second instance of the program beside that test. Each test
// leaves the process as the next one expects it (between_tests.h).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "tests/support/between_tests.h"
#include "tests/support/isolation.h"
#include "tests/support/program_once.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A second instance of the program keeps the folders of the test that started it.
    if (program_once::asked(argc, argv)) return program_once::run(argc, argv);
    test_isolation::apply();
    platform::init(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new between_tests::PutBack);
    return RUN_ALL_TESTS();
}
