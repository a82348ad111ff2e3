// IDispatch by name over the server's objects: member lookup, argument order, property writes,
// reference counting, and the conversions of argument values.
#include <cmath>
#include <mutex>
#include <strings.h>

#include "platform/automation/automation.h"
#include "platform/automation/server.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace automation {

std::string to_utf8(const OLECHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string to_utf8(BSTR text) {
    return text ? to_utf8(text, SysStringLen(text)) : std::string();
}

std::u16string to_utf16(std::string_view text) {
    // Bytes that make no letter (an older file's single-byte text, a field cut inside a letter)
    // become a replacement mark, as in the PDF reports: the letters after them are never swallowed.
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const platform::Utf8Letter letter = platform::utf8_letter(text, i);
        i += letter.size;
        char32_t c = letter.code;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

namespace {

std::mutex g_sink_mutex;
std::function<void(const std::string&)> g_sink;

} // namespace

void log_line(const std::string& text) {
    OutputDebugStringA(text.c_str());
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        sink = g_sink;
    }
    if (sink) sink(text);
}

// ---- DispatchObject -----------------------------------------------------------------------------

HRESULT DispatchObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() {
    return ++references_;
}

ULONG DispatchObject::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    const std::span<const Member> table = members();
    HRESULT status = S_OK;
    for (UINT n = 0; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        if (n > 0) {  // the server's members take no named parameters
            status = DISP_E_UNKNOWNNAME;
            continue;
        }
        const std::string name = names[n] ? to_utf8(names[n], std::char_traits<char16_t>::length(names[n])) : "";
        for (std::size_t m = 0; m < table.size(); ++m) {
            if (strcasecmp(table[m].name, name.c_str()) == 0) {
                ids[n] = static_cast<DISPID>(m + 1);
                break;
            }
        }
        if (ids[n] == DISPID_UNKNOWN) status = DISP_E_UNKNOWNNAME;
    }
    return status;
}

HRESULT DispatchObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO*, UINT*) {
    const std::span<const Member> table = members();
    if (member < 1 || static_cast<std::size_t>(member) > table.size()) return DISP_E_MEMBERNOTFOUND;
    if (!(table[member - 1].kinds & flags)) return DISP_E_MEMBERNOTFOUND;
    Call call;
    call.member = member - 1;
    call.result = result;
    if (result) VariantInit(result);
    const UINT count = params ? params->cArgs : 0;
    UINT positional = count;
    if (flags & DISPATCH_PROPERTYPUT) {
        call.kind = DISPATCH_PROPERTYPUT;
        if (!params || count == 0 || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        call.value = &params->rgvarg[0];  // the named value stands first
        positional = count - 1;
        for (UINT i = 0; i < positional; ++i) call.args.push_back(&params->rgvarg[count - 1 - i]);
    } else {
        if (params && params->cNamedArgs != 0) return DISP_E_PARAMNOTFOUND;
        call.kind = (flags & DISPATCH_METHOD) && (table[member - 1].kinds & DISPATCH_METHOD) ? DISPATCH_METHOD
                                                                                             : DISPATCH_PROPERTYGET;
        // The array holds the last parameter first.
        for (UINT i = 0; i < positional; ++i) call.args.push_back(&params->rgvarg[positional - 1 - i]);
    }
    return this->call(call);
}

// ---- Arguments and results ----------------------------------------------------------------------

HRESULT arg_double(const VARIANT* value, double& out) {
    if (!value) return DISP_E_PARAMNOTOPTIONAL;
    switch (value->vt) {
    case VT_I2: out = static_cast<short>(value->lVal & 0xFFFF); return S_OK;
    case VT_I4: out = value->lVal; return S_OK;
    case VT_INT: out = value->intVal; return S_OK;
    case VT_R4: out = value->fltVal; return S_OK;
    case VT_R8: out = value->dblVal; return S_OK;
    case VT_BOOL: out = value->boolVal ? -1 : 0; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT arg_long(const VARIANT* value, LONG& out) {
    double d = 0;
    const HRESULT status = arg_double(value, d);
    if (FAILED(status)) return status;
    if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return DISP_E_TYPEMISMATCH;
    out = static_cast<LONG>(std::lround(d));
    return S_OK;
}

HRESULT arg_bool(const VARIANT* value, bool& out) {
    double d = 0;
    const HRESULT status = arg_double(value, d);
    if (FAILED(status)) return status;
    out = d != 0;
    return S_OK;
}

HRESULT arg_text(const VARIANT* value, std::string& out) {
    if (!value) return DISP_E_PARAMNOTOPTIONAL;
    if (value->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    out = to_utf8(value->bstrVal);
    return S_OK;
}

bool arg_missing(const VARIANT* value) {
    return !value || value->vt == VT_EMPTY || value->vt == VT_NULL ||
           (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND);
}

HRESULT return_object(const Call& call, IDispatch* object) {
    if (!object) return E_OUTOFMEMORY;
    if (!call.result) {
        object->Release();
        return S_OK;
    }
    call.result->vt = VT_DISPATCH;
    call.result->pdispVal = object;
    return S_OK;
}

HRESULT return_double(const Call& call, double value) {
    if (call.result) {
        call.result->vt = VT_R8;
        call.result->dblVal = value;
    }
    return S_OK;
}

} // namespace automation

void platform::set_automation_log_sink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(automation::g_sink_mutex);
    automation::g_sink = std::move(sink);
}
