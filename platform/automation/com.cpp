// COM start-up and the class registration of the spreadsheet application: "Excel.Application"
// names the in-process server of this layer.
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/automation/automation.h"
#include "platform/automation/server.h"

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace {

// The class identifier the server answers to (the application's own, as the platform registers it).
constexpr CLSID kSpreadsheetClass = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr char kSpreadsheetProgId[] = "Excel.Application";

std::mutex g_install_mutex;
platform::SpreadsheetInstall g_install;

// Apartments need no bookkeeping in-process; the count only lets CoUninitialize match.
thread_local int t_com_initialised = 0;

} // namespace

void platform::set_spreadsheet_install(const SpreadsheetInstall& install) {
    std::lock_guard<std::mutex> lock(g_install_mutex);
    g_install = install;
}

void platform::reset_spreadsheet_install() {
    set_spreadsheet_install(SpreadsheetInstall{});
}

platform::SpreadsheetInstall platform::spreadsheet_install() {
    std::lock_guard<std::mutex> lock(g_install_mutex);
    return g_install;
}

HRESULT WINAPI CoInitialize(LPVOID) {
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) {
    return t_com_initialised++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
    if (t_com_initialised > 0) --t_com_initialised;
}

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid) {
    if (!prog_id || !clsid) return E_INVALIDARG;
    const std::string name = automation::to_utf8(prog_id, std::char_traits<char16_t>::length(prog_id));
    if (strcasecmp(name.c_str(), kSpreadsheetProgId) != 0 || !platform::spreadsheet_install().registered)
        return CO_E_CLASSSTRING;
    *clsid = kSpreadsheetClass;
    return S_OK;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return E_INVALIDARG;
    if (!(clsid == kSpreadsheetClass) || !(context & (CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER)))
        return REGDB_E_CLASSNOTREG;
    if (!platform::spreadsheet_install().startable) return E_FAIL;
    IDispatch* app = automation::new_application();
    const HRESULT status = app->QueryInterface(riid, object);
    app->Release();
    return status;
}
