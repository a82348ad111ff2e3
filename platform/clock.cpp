// Clocks, sleeps and debugger output.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/kernel.h"

namespace {

// The performance counter ticks at 10 MHz, so count * 1000 stays within 64 bits for centuries.
constexpr LONGLONG k_counter_frequency = 10'000'000;

std::chrono::nanoseconds monotonic_now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void fill_system_time(const std::tm& tm, long milliseconds, SYSTEMTIME* out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

void system_time(SYSTEMTIME* out, bool local) {
    if (!out) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    if (local)
        localtime_r(&seconds, &tm);
    else
        gmtime_r(&seconds, &tm);
    fill_system_time(tm, static_cast<long>(ms), out);
}

} // namespace

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = monotonic_now().count() / (1'000'000'000 / k_counter_frequency);
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = k_counter_frequency;
    return TRUE;
}

ULONGLONG WINAPI GetTickCount64() {
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(monotonic_now()).count());
}

DWORD WINAPI GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

void WINAPI GetLocalTime(SYSTEMTIME* time) {
    system_time(time, true);
}

void WINAPI GetSystemTime(SYSTEMTIME* time) {
    system_time(time, false);
}

void WINAPI Sleep(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD WINAPI SleepEx(DWORD ms, BOOL) {
    Sleep(ms);
    return 0;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
