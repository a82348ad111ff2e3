// Handles carry a generation: a closed or deleted handle never reaches the object that later
// takes its slot, a doubled close fails as Windows fails it, and handles of one kind are refused
// by the functions of another.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/slot_table.h"
#include "platform/winapi.h"

namespace {

// Enough objects made and freed in between that every freed slot is taken again.
constexpr int kRounds = 300;

TEST(HandleTable, SlotsAreTakenAgainOnlyUnderANewGeneration) {
    platform::SlotTable<int> table(platform::HandleTag::kernel);
    void* first = table.add(std::make_shared<int>(1));
    ASSERT_NE(table.take(first), nullptr);
    EXPECT_EQ(table.take(first), nullptr);  // a doubled close
    std::set<void*> seen;
    for (int i = 0; i < kRounds; ++i) {
        void* h = table.add(std::make_shared<int>(i));
        EXPECT_NE(h, first);
        EXPECT_TRUE(seen.insert(h).second) << "a freed value came back at round " << i;
        EXPECT_EQ(*table.find(h), i);
        table.take(h);
        EXPECT_EQ(table.find(h), nullptr);
    }
    platform::SlotTable<int> other(platform::HandleTag::gdi);
    void* foreign = other.add(std::make_shared<int>(7));
    EXPECT_EQ(table.find(foreign), nullptr);
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_EQ(table.find(INVALID_HANDLE_VALUE), nullptr);
}

TEST(HandleTable, AStaleEventHandleNeverSignalsALaterEvent) {
    HANDLE stale = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(stale, nullptr);
    EXPECT_TRUE(CloseHandle(stale));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    for (int i = 0; i < kRounds; ++i) {
        HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(SetEvent(stale));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(WaitForSingleObject(fresh, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "round " << i;
        EXPECT_TRUE(CloseHandle(fresh));
    }
}

TEST(HandleTable, StaleThreadAndMutexHandlesFail) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 5; }, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(CloseHandle(thread));
    std::vector<HANDLE> later;
    for (int i = 0; i < kRounds; ++i) later.push_back(CreateMutexA(nullptr, TRUE, nullptr));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
    for (HANDLE h : later) {
        EXPECT_TRUE(ReleaseMutex(h));  // each still owned: no stale call reached it
        EXPECT_TRUE(CloseHandle(h));
    }
}

TEST(HandleTable, AStalePenNeverReachesALaterPen) {
    HPEN stale = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    ASSERT_NE(stale, nullptr);
    EXPECT_TRUE(DeleteObject(stale));
    EXPECT_FALSE(DeleteObject(stale));  // a doubled delete
    HDC dc = CreateCompatibleDC(nullptr);
    for (int i = 0; i < kRounds; ++i) {
        HPEN fresh = CreatePen(PS_DASH, 1, RGB(9, 9, 9));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(SelectObject(dc, stale), nullptr);
        EXPECT_EQ(GetObjectType(stale), 0u);
        HGDIOBJ before = SelectObject(dc, fresh);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), fresh);
        EXPECT_EQ(SelectObject(dc, before), fresh);  // the handle given back is the one selected
        EXPECT_TRUE(DeleteObject(fresh));
    }
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetStockObject(BLACK_PEN), GetStockObject(BLACK_PEN));
}

void CALLBACK nothing(PVOID, BOOLEAN) {}

TEST(HandleTable, StaleTimerAndQueueHandlesFail) {
    HANDLE queue = CreateTimerQueue();
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, nothing, nullptr, 60000, 0, WT_EXECUTEDEFAULT));
    EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    std::vector<std::pair<HANDLE, HANDLE>> later;
    for (int i = 0; i < kRounds; ++i) {
        HANDLE q = CreateTimerQueue();
        HANDLE t = nullptr;
        ASSERT_TRUE(CreateTimerQueueTimer(&t, q, nothing, nullptr, 60000, 0, WT_EXECUTEDEFAULT));
        later.emplace_back(q, t);
    }
    EXPECT_FALSE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
    EXPECT_FALSE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    for (const auto& [q, t] : later) {
        EXPECT_TRUE(DeleteTimerQueueTimer(q, t, INVALID_HANDLE_VALUE));
        EXPECT_TRUE(DeleteTimerQueueEx(q, INVALID_HANDLE_VALUE));
    }
}

TEST(HandleTable, HandlesOfOneKindAreRefusedByAnother) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HANDLE queue = CreateTimerQueue();
    EXPECT_FALSE(DeleteObject(event));
    EXPECT_FALSE(CloseHandle(pen));
    EXPECT_FALSE(CloseHandle(queue));
    EXPECT_FALSE(DeleteTimerQueueEx(event, nullptr));
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteTimerQueueEx(queue, nullptr));
}

} // namespace
