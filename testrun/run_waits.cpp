// Bounded waits that go on delivering the window's messages, so nothing freezes while a device
// or a worker takes its time.
#include "testrun/run_waits.h"

#include "app/timer_services.h"

namespace {

constexpr DWORD SLICE_MS = 10;

void deliver_waiting_messages() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // the program's own loop must still see it
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

// A pause of the program, so it runs on the program's clock as Sleep does.
void wait_answering(DWORD ms) {
    const double end = clock_ms_fine() + static_cast<double>(ms);
    while (clock_ms_fine() < end) {
        deliver_waiting_messages();
        Sleep(SLICE_MS);
    }
}

bool wait_thread_answering(HANDLE thread, DWORD bound_ms) {
    const std::uint64_t end = clock_ms() + bound_ms;
    for (;;) {
        if (WaitForSingleObject(thread, SLICE_MS) == WAIT_OBJECT_0) return true;
        if (clock_ms() >= end) return false;
        deliver_waiting_messages();
    }
}
