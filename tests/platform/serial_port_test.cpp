#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/win/comm.h"
#include "platform/kernel.h"
#include "tests/support/isolation.h"

namespace {

// A pseudo-terminal linked as COM9 in a fresh folder; the test reads the far side.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        std::string folder = test_isolation::temp_pattern("caldrix-serial");
        dir_ = mkdtemp(folder.data());
        std::filesystem::create_symlink(name, dir_ + "/COM9");
        setenv("CALDRIX_COM_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        test_isolation::restore_com_dir();
        ::close(master_);
        ::close(slave_);
        std::filesystem::remove_all(dir_);
    }
    std::string read_far_side() {
        std::string got;
        char buf[256];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int master_ = -1, slave_ = -1;
    std::string dir_;
};

TEST_F(PtyPort, PurgeAndCloseRightAfterAWriteKeepWhatWasSent) {
    HANDLE port = CreateFileA("\\\\.\\COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t{};
    t.WriteTotalTimeoutConstant = 500;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, "Output,off\n", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    EXPECT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    CloseHandle(port);
    EXPECT_EQ(read_far_side(), "Output,off\n");
}

TEST_F(PtyPort, ReceivePurgeStillDiscardsUnreadInput) {
    HANDLE port = CreateFileA("\\\\.\\COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    ASSERT_EQ(::write(master_, "stale\n", 6), 6);
    COMSTAT stat{};
    DWORD errors = 0;
    for (int i = 0; i < 100 && stat.cbInQue == 0; ++i) {
        ClearCommError(port, &errors, &stat);
        if (stat.cbInQue == 0) Sleep(5);
    }
    ASSERT_EQ(stat.cbInQue, 6u);
    EXPECT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    ClearCommError(port, &errors, &stat);
    EXPECT_EQ(stat.cbInQue, 0u);
    CloseHandle(port);
}

} // namespace
