// The spreadsheet automation core. The pause the application's own process needed after each call
// is left out: the server is in-process and queues nothing.
#include "export/excel_automation.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "export/text16.h"
#include "platform/automation/automation.h"

int g_excel_error_count = 0;
std::uint64_t g_excel_call_count = 0;

DispatchPtr& DispatchPtr::reset(IDispatch* adopted) {
    release();
    p_ = adopted;
    return *this;
}

void DispatchPtr::release() {
    if (!p_) return;
    IDispatch* held = p_;
    p_ = nullptr;
    try {
        held->Release();
    } catch (...) {
        OutputDebugStringA("Caught an invalid idisaptch being released");
    }
}

void excel_install_log_sink() {
    platform::set_automation_log_sink([](const std::string& line) { comms_log_write(line.c_str()); });
}

int excel_version(const char* prog_id, char* buffer, DWORD size) {
    constexpr std::size_t kMaxProgId = 127;
    const std::string name(prog_id, strnlen(prog_id, kMaxProgId));
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) {
        comms_log_write(("RegOpenKeyEx " + name + " failed:" + std::to_string(status) + "\n").c_str());
        return -3;
    }
    HKEY curver = nullptr;
    status = RegOpenKeyExA(key, "CurVer", 0, KEY_READ, &curver);
    if (status != ERROR_SUCCESS) {
        comms_log_write(("RegOpenKeyEx CurVer failed:" + std::to_string(status) + "\n").c_str());
        RegCloseKey(key);
        return -4;
    }
    std::memset(buffer, 0, size);
    DWORD read = size;
    status = RegQueryValueExA(curver, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &read);
    RegCloseKey(curver);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        comms_log_write(("RegQueryValueEx failed:" + std::to_string(status) + "\n").c_str());
        return 0;
    }
    const std::string value(buffer, strnlen(buffer, size));
    const std::size_t dot = value.rfind('.');
    if (dot == std::string::npos) return 9000;
    const std::string version = value.substr(dot + 1);
    comms_log_write(("*** Excel Version ID: " + version + " **\n").c_str());
    static constexpr const char* kExact[] = {"7", "8", "9", "10", "11", "12", "14", "15", "16"};
    for (const char* exact : kExact)
        if (version == exact) return std::atoi(exact);
    const int n = std::atoi(version.c_str());
    return n >= 7 ? 9000 + n : 6;
}

int excel_start(IDispatch** app, IDispatch** workbooks, IDispatch** workbook, int* version) {
    CoInitialize(nullptr);
    if (version) {
        std::vector<char> buffer(1024);
        *version = excel_version("Excel.Application", buffer.data(), 255);
    }
    CLSID clsid;
    HRESULT status = CLSIDFromProgID(u"Excel.Application", &clsid);
    if (FAILED(status)) {
        std::ostringstream line;
        line << "CLSIDFromProgID couldn't find excel id:" << status << "\n";
        comms_log_write(line.str().c_str());
        return -1;
    }
    status = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(app));
    if (FAILED(status)) {
        std::ostringstream line;
        line << "CoCreateInstance couldn't create excel server excel id:" << status << "\n";
        comms_log_write(line.str().c_str());
        return -2;
    }
    excel_install_log_sink();
    g_excel_error_count = 0;
    VARIANT result;
    VariantInit(&result);
    excel_invoke(EXCEL_GET, &result, *app, u"Workbooks");
    *workbooks = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    VariantInit(&result);
    excel_invoke(EXCEL_GET, &result, *workbooks, u"Add");
    *workbook = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    return 0;
}

HRESULT excel_invoke(int kind, VARIANT* result, IDispatch* object, const WCHAR* name,
                     std::initializer_list<VARIANT> args) {
    if (!object) return S_OK;
    ++g_excel_call_count;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(status)) return status;
    // Copied by value in the order given: the dispatch call reads them as the last parameter first.
    std::vector<VARIANT> array(args.begin(), args.end());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {array.data(), nullptr, static_cast<UINT>(array.size()), 0};
    if (kind == EXCEL_PUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    status = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, static_cast<WORD>(kind), &params, result, nullptr,
                            nullptr);
    if (FAILED(status)) {
        if (++g_excel_error_count >= kExcelErrorLimit) throw ExcelErrorException();
    }
    return status;
}

HRESULT excel_string_array(VARIANT* array, const char* text, int row, int column) {
    constexpr std::size_t kMaxCell = 255;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    const std::u16string wide = text16_from_ansi(std::string(text, strnlen(text, kMaxCell)));
    value.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    LONG indices[2] = {row, column};
    const HRESULT status = SafeArrayPutElement(array->parray, indices, &value);
    VariantClear(&value);
    return status;
}
