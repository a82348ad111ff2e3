// The Workbook object and its Worksheets collection: sheet order, SaveAs and the "final" mark.
#include <algorithm>
#include <strings.h>

#include "platform/automation/server.h"

namespace automation {

int Workbook::index_of(const Sheet* sheet) const {
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == sheet) return static_cast<int>(i);
    return -1;
}

// A new sheet goes in front of the active one and becomes active, as the application does.
std::shared_ptr<Sheet> Workbook::add_sheet_before_active() {
    auto sheet = std::make_shared<Sheet>();
    for (;;) {
        sheet->name = "Sheet" + std::to_string(next_sheet_number++);
        const bool taken = std::any_of(sheets.begin(), sheets.end(), [&](const auto& s) {
            return strcasecmp(s->name.c_str(), sheet->name.c_str()) == 0;
        });
        if (!taken) break;
    }
    const int at = active ? index_of(active.get()) : static_cast<int>(sheets.size());
    sheets.insert(sheets.begin() + std::max(at, 0), sheet);
    active = sheet;
    return sheet;
}

namespace {

constexpr char kUnsavedName[] = "Book1";

class WorkbookObject final : public DispatchObject {
public:
    WorkbookObject(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book)
        : app_(std::move(app)), book_(std::move(book)) {}

private:
    enum { kWorksheets, kFinal, kSaveAs, kFullName };
    static constexpr Member kMembers[] = {
        {"Worksheets", DISPATCH_PROPERTYGET},
        {"Final", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
        {"SaveAs", DISPATCH_METHOD},
        {"FullName", DISPATCH_PROPERTYGET},
    };
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        switch (c.member) {
        case kWorksheets:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            return return_object(c, new_worksheets(app_, book_));
        case kFinal: return final_mark(c);
        case kSaveAs: return save_as(c);
        case kFullName: return full_name(c);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    // Marking a saved workbook final saves it again with the mark, as the application does.
    HRESULT final_mark(const Call& c) {
        if (c.kind != DISPATCH_PROPERTYPUT) {
            if (c.result) {
                c.result->vt = VT_BOOL;
                c.result->boolVal = book_->final_mark ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        }
        bool mark = false;
        if (const HRESULT status = arg_bool(c.value, mark); FAILED(status)) return status;
        book_->final_mark = mark;
        if (!book_->saved_path.empty() && !write_xlsx(*book_, book_->saved_path)) return DISP_E_EXCEPTION;
        return S_OK;
    }

    // The file the workbook was saved as (or kept as when shown); a workbook never saved is named
    // as the application names its first new one.
    HRESULT full_name(const Call& c) {
        if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
        if (c.result) {
            const std::u16string wide = to_utf16(book_->saved_path.empty() ? kUnsavedName : book_->saved_path);
            c.result->vt = VT_BSTR;
            c.result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        }
        return S_OK;
    }

    // SaveAs(FileName, FileFormat): only the .xlsx format is written.
    HRESULT save_as(const Call& c) {
        if (c.args.empty() || c.args.size() > 2) return DISP_E_BADPARAMCOUNT;
        std::string path;
        if (const HRESULT status = arg_text(c.args[0], path); FAILED(status)) return status;
        if (c.args.size() == 2 && !arg_missing(c.args[1])) {
            LONG format = 0;
            if (const HRESULT status = arg_long(c.args[1], format); FAILED(status)) return status;
            if (format != xl::kWorkbookDefault) return DISP_E_EXCEPTION;
        }
        if (path.empty() || !write_xlsx(*book_, path)) return DISP_E_EXCEPTION;
        book_->saved_path = path;
        return S_OK;
    }

    std::shared_ptr<Application> app_;
    std::shared_ptr<Workbook> book_;
};

class WorksheetsObject final : public DispatchObject {
public:
    WorksheetsObject(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book)
        : app_(std::move(app)), book_(std::move(book)) {}

private:
    static constexpr Member kMembers[] = {{"Add", DISPATCH_METHOD}};
    std::span<const Member> members() const override { return kMembers; }

    // Add(Before, After, Count, Type): only "no position" is modelled (a null or missing Before).
    HRESULT call(const Call& c) override {
        for (const VARIANT* arg : c.args)
            if (!arg_missing(arg)) return DISP_E_TYPEMISMATCH;
        std::shared_ptr<Sheet> sheet = book_->add_sheet_before_active();
        app_->active_workbook = book_;
        return return_object(c, new_worksheet(book_, sheet));
    }

    std::shared_ptr<Application> app_;
    std::shared_ptr<Workbook> book_;
};

} // namespace

IDispatch* new_workbook(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book) {
    return new WorkbookObject(std::move(app), std::move(book));
}

IDispatch* new_worksheets(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book) {
    return new WorksheetsObject(std::move(app), std::move(book));
}

} // namespace automation
