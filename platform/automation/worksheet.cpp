// The Worksheet object (ranges, name, deletion, selection, protection), its Shapes collection, its
// PageSetup and page breaks, with the sheet's geometry in points.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <strings.h>

#include "platform/automation/server.h"

namespace automation {

namespace {

constexpr int kDefaultColumnPixels = 64;  // 8.43 characters
constexpr double kDefaultRowPoints = 15.0;
constexpr std::size_t kMaxSheetName = 31;

} // namespace

const Cell* Sheet::find(int row, int column) const {
    const auto it = cells.find(key(row, column));
    return it == cells.end() ? nullptr : &it->second;
}

// Character widths become pixels as the application rounds them: 7 pixels a character plus 5 of
// padding, and below one character 12 pixels a character.
int Sheet::column_pixels(double width) {
    if (width <= 0) return 0;
    if (width < 1) return static_cast<int>(std::trunc(12 * width + 0.5));
    return static_cast<int>(std::trunc(7 * width + 0.5)) + 5;
}

int Sheet::column_pixels_at(int column) const {
    const auto it = column_widths.find(column);
    return it == column_widths.end() ? kDefaultColumnPixels : column_pixels(it->second);
}

double Sheet::row_points_at(int row) const {
    const auto it = row_heights.find(row);
    return it == row_heights.end() ? kDefaultRowPoints : it->second;
}

double Sheet::columns_points(int first, int last) const {
    long long pixels = 0;
    if (column_widths.empty()) {
        pixels = static_cast<long long>(last - first + 1) * kDefaultColumnPixels;
    } else {
        for (int c = first; c <= last; ++c) pixels += column_pixels_at(c);
    }
    return pixels * 0.75;
}

double Sheet::rows_points(int first, int last) const {
    if (row_heights.empty()) return (last - first + 1) * kDefaultRowPoints;
    double points = 0;
    for (int r = first; r <= last; ++r) points += row_points_at(r);
    return points;
}

namespace {

bool parse_cell(std::string_view& text, int& row, int& column) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    column = 0;
    std::size_t letters = 0;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        column = column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
        if (++letters > 3) return false;
    }
    if (letters == 0) return false;
    if (i < text.size() && text[i] == '$') ++i;
    row = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        row = row * 10 + (text[i] - '0');
        ++i;
        if (++digits > 7) return false;
    }
    if (digits == 0) return false;
    text.remove_prefix(i);
    return row >= 1 && row <= xl::kMaxRow && column >= 1 && column <= xl::kMaxColumn;
}

} // namespace

bool parse_address(std::string_view text, Area& area) {
    int r1 = 0, c1 = 0;
    if (!parse_cell(text, r1, c1)) return false;
    int r2 = r1, c2 = c1;
    if (!text.empty()) {
        if (text[0] != ':') return false;
        text.remove_prefix(1);
        if (!parse_cell(text, r2, c2) || !text.empty()) return false;
    }
    area = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

namespace {

bool valid_sheet_name(const Workbook& book, const Sheet& sheet, const std::string& name) {
    const std::u16string wide = to_utf16(name);
    if (wide.empty() || wide.size() > kMaxSheetName) return false;
    if (name.find_first_of("[]:*?/\\") != std::string::npos) return false;
    if (name.front() == '\'' || name.back() == '\'') return false;
    return std::none_of(book.sheets.begin(), book.sheets.end(), [&](const auto& other) {
        return other.get() != &sheet && strcasecmp(other->name.c_str(), name.c_str()) == 0;
    });
}

class WorksheetObject final : public DispatchObject {
public:
    WorksheetObject(std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
        : book_(std::move(book)), sheet_(std::move(sheet)) {}

private:
    enum { kRange, kName, kDelete, kSelect, kProtect, kShapes, kPageSetup, kHPageBreaks, kVPageBreaks };
    static constexpr Member kMembers[] = {
        {"Range", DISPATCH_PROPERTYGET},       {"Name", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
        {"Delete", DISPATCH_METHOD},           {"Select", DISPATCH_METHOD},
        {"Protect", DISPATCH_METHOD},          {"Shapes", DISPATCH_PROPERTYGET},
        {"PageSetup", DISPATCH_PROPERTYGET},   {"HPageBreaks", DISPATCH_PROPERTYGET},
        {"VPageBreaks", DISPATCH_PROPERTYGET},
    };
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        if (sheet_->deleted) return DISP_E_EXCEPTION;  // the object of a deleted sheet is dead
        switch (c.member) {
        case kRange: return range(c);
        case kName: return name(c);
        case kDelete: return remove();
        case kSelect:
            book_->active = sheet_;
            return S_OK;
        case kProtect: return protect(c);
        case kShapes:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            return return_object(c, new_shapes(sheet_));
        case kPageSetup:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            return return_object(c, new_page_setup(sheet_));
        case kHPageBreaks:
        case kVPageBreaks:
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            return return_object(c, new_page_breaks(sheet_, c.member == kHPageBreaks));
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT range(const Call& c) {
        if (c.args.size() != 1) return DISP_E_BADPARAMCOUNT;
        std::string address;
        if (const HRESULT status = arg_text(c.args[0], address); FAILED(status)) return status;
        Area area;
        if (!parse_address(address, area)) return DISP_E_EXCEPTION;
        return return_object(c, new_range(sheet_, area));
    }

    HRESULT name(const Call& c) {
        if (c.kind != DISPATCH_PROPERTYPUT) {
            if (c.result) {
                c.result->vt = VT_BSTR;
                const std::u16string wide = to_utf16(sheet_->name);
                c.result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            }
            return S_OK;
        }
        std::string text;
        if (const HRESULT status = arg_text(c.value, text); FAILED(status)) return status;
        if (!valid_sheet_name(*book_, *sheet_, text)) return DISP_E_EXCEPTION;
        sheet_->name = text;
        return S_OK;
    }

    // The last sheet cannot go; when the active one goes, the next (else the previous) is active.
    HRESULT remove() {
        const int at = book_->index_of(sheet_.get());
        if (at < 0 || book_->sheets.size() <= 1) return DISP_E_EXCEPTION;
        book_->sheets.erase(book_->sheets.begin() + at);
        sheet_->deleted = true;
        if (book_->active == sheet_)
            book_->active = book_->sheets[std::min<std::size_t>(at, book_->sheets.size() - 1)];
        return S_OK;
    }

    HRESULT protect(const Call& c) {
        std::string password;
        if (!c.args.empty() && !arg_missing(c.args[0]))
            if (const HRESULT status = arg_text(c.args[0], password); FAILED(status)) return status;
        for (std::size_t i = 1; i < c.args.size(); ++i)
            if (!arg_missing(c.args[i])) return DISP_E_TYPEMISMATCH;  // further options are not modelled
        sheet_->protected_sheet = true;
        sheet_->password = password;
        return S_OK;
    }

    std::shared_ptr<Workbook> book_;
    std::shared_ptr<Sheet> sheet_;
};

// What an Add gives back (a shape, a page break): the program only ever releases it.
class AddedObject final : public DispatchObject {
    std::span<const Member> members() const override { return {}; }
    HRESULT call(const Call&) override { return DISP_E_MEMBERNOTFOUND; }
};

class ShapesObject final : public DispatchObject {
public:
    explicit ShapesObject(std::shared_ptr<Sheet> sheet) : sheet_(std::move(sheet)) {}

private:
    static constexpr Member kMembers[] = {{"AddPicture", DISPATCH_METHOD}};
    std::span<const Member> members() const override { return kMembers; }

    // AddPicture(FileName, LinkToFile, SaveWithDocument, Left, Top, Width, Height): the picture is
    // read now and kept in the workbook, so the file may go before the save.
    HRESULT call(const Call& c) override {
        if (c.args.size() != 7) return DISP_E_BADPARAMCOUNT;
        std::string path;
        bool link = false, keep = false;
        Picture picture;
        if (const HRESULT s = arg_text(c.args[0], path); FAILED(s)) return s;
        if (const HRESULT s = arg_bool(c.args[1], link); FAILED(s)) return s;
        if (const HRESULT s = arg_bool(c.args[2], keep); FAILED(s)) return s;
        double* place[] = {&picture.left, &picture.top, &picture.width, &picture.height};
        for (int i = 0; i < 4; ++i)
            if (const HRESULT s = arg_double(c.args[3 + i], *place[i]); FAILED(s)) return s;
        if (!keep) return DISP_E_EXCEPTION;  // a linked-only picture cannot be kept in the file
        if (picture.width <= 0 || picture.height <= 0 || picture.left < 0 || picture.top < 0)
            return DISP_E_EXCEPTION;
        if (!load_picture_png(path, picture)) return DISP_E_EXCEPTION;
        sheet_->pictures.push_back(std::move(picture));
        return return_object(c, new AddedObject());
    }

    std::shared_ptr<Sheet> sheet_;
};

// The sheet's horizontal (before a row) or vertical (before a column) page breaks.
class PageBreaksObject final : public DispatchObject {
public:
    PageBreaksObject(std::shared_ptr<Sheet> sheet, bool rows) : sheet_(std::move(sheet)), rows_(rows) {}

private:
    static constexpr Member kMembers[] = {{"Add", DISPATCH_METHOD}};
    std::span<const Member> members() const override { return kMembers; }

    // Add(Before): a break before the first row (or column) of a range of this sheet; none can
    // stand before the first, and one already there stays one.
    HRESULT call(const Call& c) override {
        if (c.args.size() != 1) return DISP_E_BADPARAMCOUNT;
        const VARIANT* before = c.args[0];
        if (!before || before->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        Area area;
        if (!range_area_of(before->pdispVal, *sheet_, area)) return DISP_E_TYPEMISMATCH;
        std::set<int>& breaks = rows_ ? sheet_->row_breaks : sheet_->column_breaks;
        const int at = rows_ ? area.first_row : area.first_column;
        if (at <= 1) return DISP_E_EXCEPTION;
        if (!breaks.count(at) && breaks.size() >= xl::kMaxPageBreaks) return DISP_E_EXCEPTION;
        breaks.insert(at);
        return return_object(c, new AddedObject());
    }

    std::shared_ptr<Sheet> sheet_;
    bool rows_;
};

// How the sheet prints: its paper, and its scale or the pages it is fitted to.
class PageSetupObject final : public DispatchObject {
public:
    explicit PageSetupObject(std::shared_ptr<Sheet> sheet) : sheet_(std::move(sheet)) {}

private:
    enum { kPaperSize, kZoom, kFitToPagesWide, kFitToPagesTall };
    static constexpr Member kMembers[] = {
        {"PaperSize", DISPATCH_PROPERTYPUT},
        {"Zoom", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
        {"FitToPagesWide", DISPATCH_PROPERTYPUT},
        {"FitToPagesTall", DISPATCH_PROPERTYPUT},
    };
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        switch (c.member) {
        case kPaperSize: return number(c, xl::kPaperLetter, xl::kPaperLastKnown, sheet_->paper_size);
        case kZoom: return zoom(c);
        case kFitToPagesWide: return number(c, 0, xl::kMaxFitPages, sheet_->fit_wide);
        case kFitToPagesTall: return number(c, 0, xl::kMaxFitPages, sheet_->fit_tall);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    static HRESULT number(const Call& c, int least, int most, int& field) {
        LONG value = 0;
        if (const HRESULT status = arg_long(c.value, value); FAILED(status)) return status;
        if (value < least || value > most) return DISP_E_EXCEPTION;
        field = static_cast<int>(value);
        return S_OK;
    }

    // False fits the page to FitToPagesWide and FitToPagesTall; a number is a scale in percent.
    HRESULT zoom(const Call& c) {
        if (c.kind == DISPATCH_PROPERTYGET) {
            if (!c.args.empty()) return DISP_E_BADPARAMCOUNT;
            if (!c.result) return S_OK;
            if (sheet_->print_zoom == 0) {
                c.result->vt = VT_BOOL;
                c.result->boolVal = VARIANT_FALSE;
            } else {
                c.result->vt = VT_I4;
                c.result->lVal = sheet_->print_zoom;
            }
            return S_OK;
        }
        if (c.value && c.value->vt == VT_BOOL) {
            if (c.value->boolVal != VARIANT_FALSE) return DISP_E_EXCEPTION;
            sheet_->print_zoom = 0;
            return S_OK;
        }
        return number(c, xl::kMinZoom, xl::kMaxZoom, sheet_->print_zoom);
    }

    std::shared_ptr<Sheet> sheet_;
};

} // namespace

IDispatch* new_page_breaks(std::shared_ptr<Sheet> sheet, bool rows) {
    return new PageBreaksObject(std::move(sheet), rows);
}

IDispatch* new_page_setup(std::shared_ptr<Sheet> sheet) {
    return new PageSetupObject(std::move(sheet));
}

IDispatch* new_worksheet(std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet) {
    return new WorksheetObject(std::move(book), std::move(sheet));
}

IDispatch* new_shapes(std::shared_ptr<Sheet> sheet) {
    return new ShapesObject(std::move(sheet));
}

} // namespace automation
