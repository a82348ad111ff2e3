#include <gtest/gtest.h>

#include "platform/shell_command.h"
#include "platform/winapi.h"

namespace {

using platform::detail::open_command;

TEST(OpenCommand, TheLinkIsOneArgumentOfXdgOpen) {
    const char* url = "https://example.com/a b?x=1&y=$(touch /tmp/z);'\"";
    const std::vector<std::string> expected{"xdg-open", url};
    EXPECT_EQ(open_command("open", url), expected);
    EXPECT_EQ(open_command(nullptr, url), expected) << "no operation means open";
    EXPECT_EQ(open_command("OPEN", url), expected);
}

TEST(OpenCommand, RefusesWhatItCannotOpen) {
    const struct {
        const char* operation;
        const char* file;
    } cases[] = {{"print", "https://example.com/"}, {"open", ""}, {"open", nullptr}, {"open", "--help"}};
    for (const auto& c : cases) EXPECT_TRUE(open_command(c.operation, c.file).empty()) << (c.file ? c.file : "(null)");
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", "https://example.com/", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOW)), 32);
}

} // namespace
