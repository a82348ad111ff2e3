// The spreadsheet automation core: starting the application with a new workbook, its version,
// every call by member name with the failure count, value arrays, and interface holders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "platform/winapi.h"

// Owns one automation interface reference: taking a pointer adopts its reference.
class DispatchPtr {
public:
    DispatchPtr() = default;
    explicit DispatchPtr(IDispatch* adopted) : p_(adopted) {}
    DispatchPtr(const DispatchPtr&) = delete;
    DispatchPtr& operator=(const DispatchPtr&) = delete;
    ~DispatchPtr() { release(); }

    IDispatch* get() const { return p_; }
    DispatchPtr& reset(IDispatch* adopted);
    void release();

private:
    IDispatch* p_ = nullptr;
};

// Thrown by the call that brings the failure count to five; ends the report.
class ExcelErrorException : public std::runtime_error {
public:
    ExcelErrorException() : std::runtime_error("An Error has occured while exporting to Excel\n") {}
};

// Calls the application rejected in the current report; the fifth throws.
extern int g_excel_error_count;
// Calls made on an object since the program started (for the cost figures of the benchmarks).
extern std::uint64_t g_excel_call_count;
inline constexpr int kExcelErrorLimit = 5;

// Call kinds of excel_invoke.
inline constexpr int EXCEL_METHOD = DISPATCH_METHOD;
inline constexpr int EXCEL_GET = DISPATCH_PROPERTYGET;
inline constexpr int EXCEL_PUT = DISPATCH_PROPERTYPUT;

// 0 on success, -1 when the class is not registered, -2 when the application cannot be started.
// The three objects each carry one reference for the caller; the version is set on every way out.
int excel_start(IDispatch** app, IDispatch** workbooks, IDispatch** workbook, int* version);

// The installed version as a code: 7-12, 14-16 exactly, 9000 + n for other numbers from 7, 9000
// without a '.', 6 otherwise; 0 unreadable, -3 / -4 when a key cannot be opened.
int excel_version(const char* prog_id, char* buffer, DWORD size);

// Calls a member by name. The arguments are given the LAST parameter of the member first. A call on
// no object returns 0; an unknown name returns its code uncounted; a rejected call counts.
HRESULT excel_invoke(int kind, VARIANT* result, IDispatch* object, const WCHAR* name,
                     std::initializer_list<VARIANT> args = {});

// Puts a text into element (row, column) of the value array held by `array`.
HRESULT excel_string_array(VARIANT* array, const char* text, int row, int column);

// Where the spreadsheet server's own log lines go (the communications log); excel_start sets it.
void excel_install_log_sink();
