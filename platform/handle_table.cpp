// The one table of kernel handles: threads, events, mutexes, serial ports and files.
#include "platform/handle_table.h"

#include "platform/slot_table.h"

namespace platform {
namespace {

SlotTable<HandleObject>& table() {
    static auto* t = new SlotTable<HandleObject>(HandleTag::kernel);  // never destroyed: see forever.h
    return *t;
}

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
    return table().add(std::move(object));
}

std::shared_ptr<HandleObject> handle_lookup(HANDLE handle) {
    return table().find(handle);
}

BOOL handle_close(HANDLE handle) {
    const auto object = table().take(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->close();
}

} // namespace platform
