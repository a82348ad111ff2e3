// What every test of a process gets back when it ends, whatever it did, so the tests after it
// find the process as it was: installed by the shared test main.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace between_tests {

class PutBack : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override;
    void OnTestEnd(const testing::TestInfo&) override;

private:
    std::string folder_;  // the current folder when the test began
};

} // namespace between_tests
