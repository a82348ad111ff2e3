// CreateFileA's dispatch by name, and ReadFile/WriteFile by the kind of the handle's object.
#include <atomic>

#include "platform/handle_table.h"

namespace platform {
namespace {

std::atomic<FileOpener> g_file_opener{nullptr};

} // namespace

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
