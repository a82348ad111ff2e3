// BSTR strings, VARIANT values and SAFEARRAYs of values: the automation calls' argument records.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/automation/server.h"

namespace {

// A BSTR points just past a 32-bit byte count and ends in a NUL that the count leaves out.
struct BstrHeader {
    std::uint32_t bytes;
};

BstrHeader* header_of(BSTR text) {
    return reinterpret_cast<BstrHeader*>(reinterpret_cast<char*>(text) - sizeof(BstrHeader));
}

std::size_t text_length(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::size_t element_count(const SAFEARRAY* array) {
    std::size_t count = 1;
    for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
    return count;
}

// The element's place in the data, first dimension slowest; -1 outside the bounds.
long long element_offset(const SAFEARRAY* array, const LONG* indices) {
    long long offset = 0;
    for (USHORT d = 0; d < array->cDims; ++d) {
        const long long i = static_cast<long long>(indices[d]) - array->rgsabound[d].lLbound;
        if (i < 0 || i >= array->rgsabound[d].cElements) return -1;
        offset = offset * array->rgsabound[d].cElements + i;
    }
    return offset;
}

} // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    void* block = std::malloc(sizeof(BstrHeader) + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR));
    if (!block) return nullptr;
    static_cast<BstrHeader*>(block)->bytes = length * sizeof(OLECHAR);
    BSTR result = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(BstrHeader));
    if (text) std::memcpy(result, text, length * sizeof(OLECHAR));
    else std::memset(result, 0, length * sizeof(OLECHAR));
    result[length] = 0;
    return result;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(text_length(text)));
}

void WINAPI SysFreeString(BSTR text) {
    if (text) std::free(header_of(text));
}

UINT WINAPI SysStringLen(BSTR text) {
    return text ? header_of(text)->bytes / sizeof(OLECHAR) : 0;
}

void WINAPI VariantInit(VARIANTARG* variant) {
    std::memset(variant, 0, sizeof(VARIANT));
    variant->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* variant) {
    if (!variant) return E_INVALIDARG;
    if (variant->vt & VT_ARRAY) {
        SafeArrayDestroy(variant->parray);
    } else if (variant->vt == VT_BSTR) {
        SysFreeString(variant->bstrVal);
    } else if (variant->vt == VT_DISPATCH) {
        if (variant->pdispVal) variant->pdispVal->Release();
    }
    VariantInit(variant);
    return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    VariantClear(target);
    VARIANT copy = *source;
    if (source->vt & VT_ARRAY) {
        if (source->parray) {
            SAFEARRAYBOUND bounds[8];
            const UINT dims = source->parray->cDims;
            if (dims > 8) return E_INVALIDARG;
            for (UINT d = 0; d < dims; ++d) bounds[d] = source->parray->rgsabound[d];
            copy.parray = SafeArrayCreate(VT_VARIANT, dims, bounds);
            if (!copy.parray) return E_OUTOFMEMORY;
            const auto* from = static_cast<const VARIANT*>(source->parray->pvData);
            auto* to = static_cast<VARIANT*>(copy.parray->pvData);
            for (std::size_t i = 0, n = element_count(source->parray); i < n; ++i) VariantCopy(&to[i], &from[i]);
        }
    } else if (source->vt == VT_BSTR) {
        copy.bstrVal = source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
    } else if (source->vt == VT_DISPATCH) {
        if (copy.pdispVal) copy.pdispVal->AddRef();
    }
    *target = copy;
    return S_OK;
}

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    if (vt != VT_VARIANT || dims == 0 || dims > 8 || !bounds) return nullptr;
    const std::size_t size = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, size));
    if (!array) return nullptr;
    array->cDims = static_cast<USHORT>(dims);
    array->cbElements = sizeof(VARIANT);
    for (UINT d = 0; d < dims; ++d) array->rgsabound[d] = bounds[d];
    const std::size_t count = element_count(array);
    array->pvData = std::calloc(count ? count : 1, sizeof(VARIANT));
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    auto* data = static_cast<VARIANT*>(array->pvData);
    for (std::size_t i = 0, n = element_count(array); i < n; ++i) VariantClear(&data[i]);
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (!array || !indices || !value) return E_INVALIDARG;
    const long long offset = element_offset(array, indices);
    if (offset < 0) return DISP_E_BADINDEX;
    return VariantCopy(&static_cast<VARIANT*>(array->pvData)[offset], static_cast<const VARIANT*>(value));
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (!array || !indices || !value) return E_INVALIDARG;
    const long long offset = element_offset(array, indices);
    if (offset < 0) return DISP_E_BADINDEX;
    auto* out = static_cast<VARIANT*>(value);
    VariantInit(out);
    return VariantCopy(out, &static_cast<VARIANT*>(array->pvData)[offset]);
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound || dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound || dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
    *bound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
    return S_OK;
}

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, LPWSTR out, int out_size) {
    if (!text) return 0;
    const std::size_t n = length < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    const std::u16string wide = automation::to_utf16(std::string_view(text, n));
    if (out_size == 0) return static_cast<int>(wide.size());
    if (!out || static_cast<std::size_t>(out_size) < wide.size()) return 0;
    std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int length, LPSTR out, int out_size, LPCSTR,
                               LPBOOL used_default) {
    if (!text) return 0;
    if (used_default) *used_default = FALSE;
    const std::size_t n =
        length < 0 ? std::char_traits<char16_t>::length(text) + 1 : static_cast<std::size_t>(length);
    const std::string narrow = automation::to_utf8(text, n);
    if (out_size == 0) return static_cast<int>(narrow.size());
    if (!out || static_cast<std::size_t>(out_size) < narrow.size()) return 0;
    std::memcpy(out, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}
