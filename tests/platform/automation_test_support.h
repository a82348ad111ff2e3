// Calls the in-process spreadsheet server by name, as a program does, for the automation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi.h"
#include "tests/support/support_scripts.h"

namespace automation_test {

inline std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

inline VARIANT text(const std::string& value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const std::u16string w = wide(value);
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    return v;
}

inline VARIANT of_type(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
inline VARIANT i4(LONG x) { VARIANT v = of_type(VT_I4); v.lVal = x; return v; }
inline VARIANT vint(int x) { VARIANT v = of_type(VT_INT); v.intVal = x; return v; }
inline VARIANT r4(float x) { VARIANT v = of_type(VT_R4); v.fltVal = x; return v; }
inline VARIANT r8(double x) { VARIANT v = of_type(VT_R8); v.dblVal = x; return v; }
inline VARIANT boolean(bool x) { VARIANT v = of_type(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
inline VARIANT null() { return of_type(VT_NULL); }

struct Releaser {
    void operator()(IDispatch* p) const { if (p) p->Release(); }
};
using Object = std::unique_ptr<IDispatch, Releaser>;

// Calls member `name` of `object` with its parameters in their own order; frees them afterwards.
inline HRESULT invoke(IDispatch* object, WORD kind, const std::string& name, std::vector<VARIANT> params,
                      VARIANT* result = nullptr) {
    std::u16string w = wide(name);
    LPOLESTR names[] = {w.data()};
    DISPID id = 0;
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(status)) {
        std::vector<VARIANT> reversed(params.rbegin(), params.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS dp = {reversed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr,
                         static_cast<UINT>(reversed.size()), kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
        if (result) VariantInit(result);
        status = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, kind, &dp, result, nullptr, nullptr);
    }
    for (VARIANT& v : params) VariantClear(&v);
    return status;
}

inline Object get(IDispatch* object, const std::string& name, std::vector<VARIANT> params = {}) {
    VARIANT result;
    if (FAILED(invoke(object, DISPATCH_PROPERTYGET, name, std::move(params), &result)) || result.vt != VT_DISPATCH)
        return Object();
    return Object(result.pdispVal);
}

inline double number(IDispatch* object, const std::string& name) {
    VARIANT result;
    invoke(object, DISPATCH_PROPERTYGET, name, {}, &result);
    return result.vt == VT_R8 ? result.dblVal : -1;
}

inline HRESULT put(IDispatch* object, const std::string& name, VARIANT value) {
    return invoke(object, DISPATCH_PROPERTYPUT, name, {value});
}

inline HRESULT method(IDispatch* object, const std::string& name, std::vector<VARIANT> params = {}) {
    return invoke(object, DISPATCH_METHOD, name, std::move(params));
}

// A 1 x 1 value array, as the reports write every cell.
inline VARIANT cell_array(const std::string& value) {
    SAFEARRAYBOUND bounds[2] = {{1, 1}, {1, 1}};
    VARIANT v = of_type(VT_ARRAY | VT_VARIANT);
    v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    VARIANT element = text(value);
    LONG index[2] = {1, 1};
    SafeArrayPutElement(v.parray, index, &element);
    VariantClear(&element);
    return v;
}

struct Excel {
    Object app, books, book;
    Excel() {
        CLSID clsid;
        CLSIDFromProgID(u"Excel.Application", &clsid);
        IDispatch* a = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&a));
        app.reset(a);
        books = get(app.get(), "Workbooks");
        book = get(books.get(), "Add");
    }
    Object active() { return get(app.get(), "ActiveSheet"); }
};

// Runs a script of tests/support over a saved file; its lines, one fact each.
inline std::vector<std::string> run_support_script(const std::string& name, const std::string& path) {
    return support_scripts::run(name, {path});
}

// Each workbook's package check and its opening in the spreadsheet application, all of them in
// one start of it: "package ok ...", then "office ok ...", "office absent" or "fault ..." lines.
inline std::map<std::string, std::string> open_in_office(const std::vector<std::string>& paths) {
    std::vector<std::string> arguments{"--office"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    std::map<std::string, std::string> checked;
    std::string all, *book = nullptr;
    for (const std::string& line : support_scripts::run("xlsx_check.py", arguments)) {
        all += line + "\n";
        if (line.rfind("book ", 0) == 0) book = &checked[line.substr(5)];
        else if (book) *book += line + "\n";
    }
    // A workbook the script said nothing of gets all it said (a failure of the script itself).
    for (const std::string& path : paths)
        if (checked[path].empty()) checked[path] = all.empty() ? "the check printed nothing\n" : all;
    return checked;
}

// The package check of a saved workbook and, with `office`, its opening in the spreadsheet
// application: "package ok ...", "office ok ...", "office absent" or "fault ..." lines.
inline std::string check_workbook(const std::string& path, bool office = false) {
    if (office) return open_in_office({path})[path];
    std::string out;
    for (const std::string& line : run_support_script("xlsx_check.py", path)) out += line + "\n";
    return out;
}

// The workbook reader over a saved file, whose package is checked on the way.
inline std::vector<std::string> read_back(const std::string& path) {
    const std::string checked = check_workbook(path);
    EXPECT_EQ(checked.rfind("package ok", 0), 0u) << path << "\n" << checked;
    return run_support_script("xlsx_dump.py", path);
}

// The line that starts with `prefix`, or empty.
inline std::string line_of(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return l;
    return {};
}

// The kind and value of a cell ("Sheet!A1") as read back: "s 'text'", "n 0.5", "b -" for a blank.
inline std::string cell_value(const std::vector<std::string>& lines, const std::string& cell) {
    const std::string l = line_of(lines, "cell " + cell + " ");
    if (l.empty()) return {};
    const std::size_t from = l.find(' ', 5 + cell.size()) + 1;
    return l.substr(from, l.find(" fmt=") - from);
}

// Its look, from " fmt=" on.
inline std::string cell_look(const std::vector<std::string>& lines, const std::string& cell) {
    const std::string l = line_of(lines, "cell " + cell + " ");
    return l.empty() ? l : l.substr(l.find(" fmt="));
}

} // namespace automation_test

// The package of a saved workbook is sound.
#define EXPECT_WORKBOOK_PACKAGE_OK(path)                                                    \
    do {                                                                                    \
        const std::string checked_ = automation_test::check_workbook(path);                 \
        EXPECT_EQ(checked_.rfind("package ok", 0), 0u) << (path) << "\n" << checked_;      \
    } while (0)

// The spreadsheet application opens each saved workbook and reads back what it holds. Ends the
// test, skipped, where no application is installed, so it goes after the test's other checks.
#define EXPECT_WORKBOOKS_OPEN_IN_OFFICE(...)                                                            \
    do {                                                                                                \
        const std::vector<std::string> paths_{__VA_ARGS__};                                             \
        const std::map<std::string, std::string> opened_ = automation_test::open_in_office(paths_);     \
        for (const std::string& path_ : paths_) {                                                       \
            const std::string& checked_ = opened_.at(path_);                                            \
            if (checked_.find("office absent") != std::string::npos)                                    \
                GTEST_SKIP() << "soffice is not installed: the workbooks were not opened in a spreadsheet " \
                                "application";                                                          \
            EXPECT_NE(checked_.find("\noffice ok"), std::string::npos) << path_ << "\n" << checked_;   \
        }                                                                                               \
    } while (0)
