// The Application object, its Workbooks collection and its active window.
#include <filesystem>

#include "platform/automation/server.h"
#include "platform/win/files.h"
#include "platform/win/shell.h"

namespace automation {
namespace {

// Saves a workbook that is shown before it was ever saved, as the documents folder's first free
// "Book1.xlsx", "Book1 (2).xlsx", ...; the path goes to the log. Empty when nothing could be saved.
std::string save_unsaved_for_showing(Workbook& book) {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder))) return {};
    constexpr int kMaxTries = 1000;
    for (int n = 1; n <= kMaxTries; ++n) {
        const std::string name = n == 1 ? "Book1.xlsx" : "Book1 (" + std::to_string(n) + ").xlsx";
        const std::string path = (std::filesystem::path(folder) / name).string();
        std::error_code error;
        if (std::filesystem::exists(path, error)) continue;
        if (!write_xlsx(book, path)) return {};
        book.saved_path = path;
        log_line("Excel workbook shown unsaved, kept as " + path + "\n");
        return path;
    }
    return {};
}

class ApplicationObject final : public DispatchObject {
public:
    ApplicationObject() : app_(std::make_shared<Application>()) {}

private:
    enum { kActiveSheet, kActiveWindow, kWorkbooks, kDisplayAlerts, kVisible };
    static constexpr Member kMembers[] = {
        {"ActiveSheet", DISPATCH_PROPERTYGET},   {"ActiveWindow", DISPATCH_PROPERTYGET},
        {"Workbooks", DISPATCH_PROPERTYGET},     {"DisplayAlerts", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
        {"Visible", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
    };
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        switch (c.member) {
        case kActiveSheet: {
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            std::shared_ptr<Sheet> sheet = app_->active_sheet();
            if (!sheet) return DISP_E_EXCEPTION;
            return return_object(c, new_worksheet(app_->active_workbook, sheet));
        }
        case kActiveWindow:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            if (!app_->active_workbook) return DISP_E_EXCEPTION;
            return return_object(c, new_window(app_));
        case kWorkbooks:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            return return_object(c, new_workbooks(app_));
        case kDisplayAlerts: return flag(c, app_->display_alerts);
        case kVisible: {
            const HRESULT status = flag(c, app_->visible);
            if (c.kind == DISPATCH_PROPERTYPUT && SUCCEEDED(status) && app_->visible) show();
            return status;
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT flag(const Call& c, bool& field) {
        if (c.kind == DISPATCH_PROPERTYPUT) return arg_bool(c.value, field);
        if (c.result) {
            c.result->vt = VT_BOOL;
            c.result->boolVal = field ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }

    // Showing the application shows its workbooks: one never saved is kept in the documents folder
    // and handed to the desktop's handler.
    void show() {
        for (const std::shared_ptr<Workbook>& book : app_->workbooks) {
            if (!book->saved_path.empty()) continue;
            const std::string path = save_unsaved_for_showing(*book);
            if (!path.empty()) ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    }

    std::shared_ptr<Application> app_;
};

class WorkbooksObject final : public DispatchObject {
public:
    explicit WorkbooksObject(std::shared_ptr<Application> app) : app_(std::move(app)) {}

private:
    static constexpr Member kMembers[] = {{"Add", DISPATCH_METHOD | DISPATCH_PROPERTYGET}};
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        if (c.args.size() > 1 || (c.args.size() == 1 && !arg_missing(c.args[0]))) return DISP_E_TYPEMISMATCH;
        auto book = std::make_shared<Workbook>();
        book->add_sheet_before_active();
        app_->workbooks.push_back(book);
        app_->active_workbook = book;
        return return_object(c, new_workbook(app_, book));
    }

    std::shared_ptr<Application> app_;
};

class WindowObject final : public DispatchObject {
public:
    explicit WindowObject(std::shared_ptr<Application> app) : app_(std::move(app)) {}

private:
    static constexpr Member kMembers[] = {{"View", DISPATCH_PROPERTYPUT}};
    std::span<const Member> members() const override { return kMembers; }

    // The view belongs to the sheet that is active when it is set.
    HRESULT call(const Call& c) override {
        LONG view = 0;
        if (const HRESULT status = arg_long(c.value, view); FAILED(status)) return status;
        if (view != xl::kNormalView && view != xl::kPageBreakPreview && view != xl::kPageLayoutView)
            return DISP_E_EXCEPTION;
        std::shared_ptr<Sheet> sheet = app_->active_sheet();
        if (!sheet) return DISP_E_EXCEPTION;
        sheet->page_view = view == xl::kPageLayoutView;
        return S_OK;
    }

    std::shared_ptr<Application> app_;
};

} // namespace

IDispatch* new_application() {
    return new ApplicationObject();
}

IDispatch* new_workbooks(std::shared_ptr<Application> app) {
    return new WorkbooksObject(std::move(app));
}

IDispatch* new_window(std::shared_ptr<Application> app) {
    return new WindowObject(std::move(app));
}

} // namespace automation
