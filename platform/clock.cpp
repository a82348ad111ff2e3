// Clocks, sleeps and debugger output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/kernel.h"
#include "platform/time_scale.h"

namespace {

// The scaled clock: from the anchor on, scaled time runs `factor` times as fast as real time.
struct Scale {
    std::mutex lock;
    double factor = 1.0;
    std::chrono::nanoseconds real_anchor{0};
    std::chrono::nanoseconds scaled_anchor{0};
};

Scale& scale() {
    static Scale* s = new Scale;  // never destroyed: timer threads may read it at exit
    return *s;
}

// The performance counter ticks at 10 MHz, so count * 1000 stays within 64 bits for centuries.
constexpr LONGLONG k_counter_frequency = 10'000'000;

std::chrono::nanoseconds monotonic_now() {
    return platform::scaled_monotonic_now();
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

namespace platform {

void set_time_scale(double factor) {
    factor = std::clamp(factor, 1e-3, 1e6);
    Scale& s = scale();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto real = std::chrono::steady_clock::now().time_since_epoch();
    const auto scaled = s.scaled_anchor + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              (real - s.real_anchor) * s.factor);
    s.real_anchor = real;
    s.scaled_anchor = scaled;
    s.factor = factor;
}

double time_scale() {
    Scale& s = scale();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.factor;
}

std::chrono::nanoseconds scaled_monotonic_now() {
    Scale& s = scale();
    const auto real = std::chrono::steady_clock::now().time_since_epoch();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.factor == 1.0) return s.scaled_anchor + (real - s.real_anchor);
    return s.scaled_anchor + std::chrono::duration_cast<std::chrono::nanoseconds>((real - s.real_anchor) * s.factor);
}

std::chrono::nanoseconds real_duration(double ms) {
    const double factor = time_scale();
    if (!(ms > 0.0)) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<long long>(ms * 1e6 / factor));
}

} // namespace platform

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
    std::this_thread::sleep_for(platform::real_duration(static_cast<double>(ms)));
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
