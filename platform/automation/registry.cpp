// The registry as far as the program reads it: the spreadsheet application's installed version
// under HKEY_CLASSES_ROOT\Excel.Application\CurVer.
#include <cstring>
#include <strings.h>

#include "platform/automation/automation.h"
#include "platform/automation/ole.h"
#include "platform/kernel.h"

namespace {

// The two keys the layer knows, as pseudo handles.
HKEY const kProgIdKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1001));
HKEY const kCurVerKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1002));
constexpr LONG kErrorMoreData = 234;

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM, PHKEY result) {
    if (!result || !sub_key) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const platform::SpreadsheetInstall install = platform::spreadsheet_install();
    if (key == HKEY_CLASSES_ROOT && strcasecmp(sub_key, "Excel.Application") == 0 && install.progid_key) {
        *result = kProgIdKey;
        return ERROR_SUCCESS;
    }
    if (key == kProgIdKey && strcasecmp(sub_key, "CurVer") == 0 && install.curver_key) {
        *result = kCurVerKey;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size) {
    if (key != kCurVerKey || (value_name && *value_name)) return ERROR_FILE_NOT_FOUND;
    const platform::SpreadsheetInstall install = platform::spreadsheet_install();
    if (!install.curver_readable) return ERROR_ACCESS_DENIED;
    const DWORD needed = static_cast<DWORD>(install.curver.size() + 1);
    if (type) *type = REG_SZ;
    if (!data) {
        if (data_size) *data_size = needed;
        return ERROR_SUCCESS;
    }
    if (!data_size) return ERROR_INVALID_PARAMETER;
    if (*data_size < needed) {
        *data_size = needed;
        return kErrorMoreData;
    }
    std::memcpy(data, install.curver.c_str(), needed);
    *data_size = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
    return key == kProgIdKey || key == kCurVerKey ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
