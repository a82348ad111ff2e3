// The layer's one table of kernel object handles. Each kind of object (serial port, file, thread,
// event, mutex) derives from HandleObject; CloseHandle, ReadFile, WriteFile and the waits find the
// object by its handle and let its kind do the work. Handles carry a generation (slot_table.h).
#pragma once

#include <memory>

#include "platform/win/types.h"
#include "platform/file_handles.h"
#include "platform/kernel.h"

namespace platform {

enum class HandleKind { SerialPort, File, Thread, Event, Mutex, Other };

class HandleObject {
public:
    virtual ~HandleObject() = default;
    virtual HandleKind kind() const = 0;
    // Read and write set the last error themselves on failure; the defaults refuse.
    virtual BOOL read(void* buffer, DWORD size, DWORD* done);
    virtual BOOL write(const void* buffer, DWORD size, DWORD* done);
    // Called once, when the last handle to the object is closed.
    virtual BOOL close() { return TRUE; }
};

// Enters the object into the table and returns its new handle (never null, never all ones).
HANDLE handle_register(std::shared_ptr<HandleObject> object);

// The object behind a handle, or null for a handle that is not open. The shared pointer keeps
// the object alive while a caller uses it, even when another thread closes the handle.
std::shared_ptr<HandleObject> handle_lookup(HANDLE handle);

template <class T>
std::shared_ptr<T> handle_lookup_as(HANDLE handle, HandleKind kind) {
    auto object = handle_lookup(handle);
    if (!object || object->kind() != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}

// Takes the handle out of the table and closes its object; FALSE with ERROR_INVALID_HANDLE for a
// handle that is not open (never opened, or already closed).
BOOL handle_close(HANDLE handle);

// CreateFileA hands names that are no device name to this opener; the file layer installs it.
using FileOpener = HANDLE (*)(LPCSTR name, DWORD access, DWORD share, DWORD creation, DWORD flags);
void set_file_opener(FileOpener opener);

// Serial side of CreateFileA (platform/serial_port.cpp): true when name is "\\.\COMn" or "COMn".
bool is_com_port_name(LPCSTR name);
HANDLE open_com_port(LPCSTR name, DWORD access, DWORD share, DWORD creation, DWORD flags);

} // namespace platform
