// The table of handles opened by name, CreateFileA's dispatch by name, and ReadFile/WriteFile
// by kind; CloseHandle (platform/sync.cpp) hands the handles it does not know to handle_close.
#include "platform/handles.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

std::mutex g_table_lock;
std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> g_table;
// Handle values count up in steps of 4 from a base that is no small integer or pointer-like value.
std::uintptr_t g_next_handle = 0x10000;
std::atomic<FileOpener> g_file_opener{nullptr};

} // namespace

BOOL HandleObject::read(void*, DWORD, DWORD* done) {
    if (done) *done = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL HandleObject::write(const void*, DWORD, DWORD* done) {
    if (done) *done = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HANDLE handle_register(std::shared_ptr<HandleObject> object) {
    std::lock_guard<std::mutex> lock(g_table_lock);
    std::uintptr_t value = g_next_handle;
    g_next_handle += 4;
    g_table.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> handle_lookup(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_table_lock);
    auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == g_table.end() ? nullptr : it->second;
}

BOOL handle_close(HANDLE handle) {
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard<std::mutex> lock(g_table_lock);
        auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == g_table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        g_table.erase(it);
    }
    return object->close();
}

void set_file_opener(FileOpener opener) {
    g_file_opener.store(opener);
}

} // namespace platform

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (platform::is_com_port_name(lpFileName))
        return platform::open_com_port(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                                       dwFlagsAndAttributes);
    platform::FileOpener opener = platform::g_file_opener.load();
    if (!opener) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    return opener(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED) {
    auto object = platform::handle_lookup(hFile);
    if (!object) {
        if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED) {
    auto object = platform::handle_lookup(hFile);
    if (!object) {
        if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
}
