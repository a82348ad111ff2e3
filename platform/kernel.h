// Threads, synchronisation, timer queues, clocks, sleeps and debugger output.
#pragma once

#include <locale>

#include "platform/win/types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef HANDLE* PHANDLE;
typedef void* PVOID;
typedef LARGE_INTEGER* PLARGE_INTEGER;

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef void(CALLBACK* WAITORTIMERCALLBACK)(PVOID parameter, BOOLEAN timer_or_wait_fired);

// Last-error codes the layer sets.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_NOT_OWNER 288L
#define ERROR_IO_PENDING 997L

// Wait results.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

// Timer-queue timer flags: every timer callback runs on a pool thread.
#define WT_EXECUTEDEFAULT 0x00000000u

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// Threads. A thread handle is signalled when the thread has returned; CloseHandle never stops it.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD creation_flags, LPDWORD thread_id);
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
DWORD WINAPI GetCurrentThreadId();
BOOL WINAPI CloseHandle(HANDLE handle);

// Waits on a thread, mutex or event. On the user-interface thread, calls that other threads send to
// it are served while it waits, so a worker sending to a window never deadlocks against the wait.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WINAPI WaitForSingleObjectEx(HANDLE handle, DWORD timeout_ms, BOOL alertable);

// Mutexes are owned by the thread that took them; a release by any other thread fails with
// ERROR_NOT_OWNER. Ownership is recursive. A mutex whose owner ended is handed on as abandoned.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);

// Timer queues. A null queue is the process's default queue. Callbacks run on pool threads and
// may overlap. Deleting with a null completion event does not wait for a running callback;
// INVALID_HANDLE_VALUE waits for it (except for a callback of the deleting thread itself).
HANDLE WINAPI CreateTimerQueue();
BOOL WINAPI CreateTimerQueueTimer(PHANDLE new_timer, HANDLE queue, WAITORTIMERCALLBACK callback, PVOID parameter,
                                  DWORD due_ms, DWORD period_ms, ULONG flags);
BOOL WINAPI DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completion_event);
BOOL WINAPI DeleteTimerQueueEx(HANDLE queue, HANDLE completion_event);
BOOL WINAPI DeleteTimerQueue(HANDLE queue);

// Clocks. The performance counter runs at 10 MHz from an arbitrary start; the tick count is
// milliseconds since an arbitrary start and wraps at 32 bits.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
void WINAPI GetLocalTime(SYSTEMTIME* time);
void WINAPI GetSystemTime(SYSTEMTIME* time);

void WINAPI Sleep(DWORD ms);
// No asynchronous procedure calls exist here, so an alertable sleep is a plain sleep returning 0.
DWORD WINAPI SleepEx(DWORD ms, BOOL alertable);

// Debugger output goes to standard error.
void WINAPI OutputDebugStringA(LPCSTR text);

namespace platform {

// The locale for a locale name as the program spells it: "English_UK", "French_France" and
// "German_germany" are fixed number punctuations over the classic locale; the empty name is the
// user's default (the classic locale when the environment names none that exists). Any other name
// is looked up as a system locale. Throws std::runtime_error when no such locale exists.
std::locale named_locale(const char* name);

} // namespace platform
