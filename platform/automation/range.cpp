// The Range object and the Font, Interior and Borders of a range: every write lands on the cells'
// own styles, which the workbook file later carries.
#include <algorithm>

#include "platform/automation/server.h"

namespace automation {
namespace {

// Style writes touch every cell of the range; a whole-sheet range is more than the model keeps.
constexpr long long kMaxStyledCells = 1 << 20;
constexpr double kMaxColumnWidth = 255, kMaxRowHeight = 409.5, kMaxFontSize = 409;

long long cell_count(const Area& a) {
    return static_cast<long long>(a.last_row - a.first_row + 1) * (a.last_column - a.first_column + 1);
}

template <class F>
HRESULT for_each_cell(Sheet& sheet, const Area& a, F apply) {
    if (cell_count(a) > kMaxStyledCells) return DISP_E_EXCEPTION;
    for (int r = a.first_row; r <= a.last_row; ++r)
        for (int c = a.first_column; c <= a.last_column; ++c) apply(sheet.cell(r, c), r, c);
    return S_OK;
}

bool valid_weight(LONG w) {
    return w == xl::kHairline || w == xl::kThin || w == xl::kMedium || w == xl::kThick;
}

bool valid_line_style(LONG s) {
    return s == xl::kContinuous || s == xl::kDash || s == xl::kDot || s == xl::kDouble || s == xl::kDashDot ||
           s == xl::kDashDotDot || s == xl::kSlantDashDot || s == xl::kLineStyleNone;
}

class FontObject final : public DispatchObject {
public:
    FontObject(std::shared_ptr<Sheet> sheet, Area area) : sheet_(std::move(sheet)), area_(area) {}

private:
    enum { kBold, kSize, kColor };
    static constexpr Member kMembers[] = {
        {"Bold", DISPATCH_PROPERTYPUT}, {"Size", DISPATCH_PROPERTYPUT}, {"Color", DISPATCH_PROPERTYPUT}};
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        switch (c.member) {
        case kBold: {
            bool bold = false;
            if (const HRESULT s = arg_bool(c.value, bold); FAILED(s)) return s;
            return for_each_cell(*sheet_, area_, [&](Cell& cell, int, int) { cell.style.bold = bold; });
        }
        case kSize: {
            double size = 0;
            if (const HRESULT s = arg_double(c.value, size); FAILED(s)) return s;
            if (size < 1 || size > kMaxFontSize) return DISP_E_EXCEPTION;
            return for_each_cell(*sheet_, area_, [&](Cell& cell, int, int) { cell.style.font_size = size; });
        }
        case kColor: {
            LONG colour = 0;
            if (const HRESULT s = arg_long(c.value, colour); FAILED(s)) return s;
            if (colour < 0 || colour > 0xFFFFFF) return DISP_E_EXCEPTION;
            return for_each_cell(*sheet_, area_, [&](Cell& cell, int, int) {
                cell.style.font_colour = static_cast<std::uint32_t>(colour);
            });
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    std::shared_ptr<Sheet> sheet_;
    Area area_;
};

class InteriorObject final : public DispatchObject {
public:
    InteriorObject(std::shared_ptr<Sheet> sheet, Area area) : sheet_(std::move(sheet)), area_(area) {}

private:
    static constexpr Member kMembers[] = {{"Color", DISPATCH_PROPERTYPUT}};
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        LONG colour = 0;
        if (const HRESULT s = arg_long(c.value, colour); FAILED(s)) return s;
        if (colour < 0 || colour > 0xFFFFFF) return DISP_E_EXCEPTION;
        return for_each_cell(*sheet_, area_, [&](Cell& cell, int, int) {
            cell.style.fill_colour = static_cast<std::uint32_t>(colour);
        });
    }

    std::shared_ptr<Sheet> sheet_;
    Area area_;
};

// The Borders collection of a range (index 0: every edge and inside line) or one Border of it.
class BordersObject final : public DispatchObject {
public:
    BordersObject(std::shared_ptr<Sheet> sheet, Area area, int index)
        : sheet_(std::move(sheet)), area_(area), index_(index) {}

private:
    enum { kWeight, kLineStyle };
    static constexpr Member kMembers[] = {{"Weight", DISPATCH_PROPERTYPUT}, {"LineStyle", DISPATCH_PROPERTYPUT}};
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        LONG v = 0;
        if (const HRESULT s = arg_long(c.value, v); FAILED(s)) return s;
        const bool weight = c.member == kWeight;
        if (weight ? !valid_weight(v) : !valid_line_style(v)) return DISP_E_EXCEPTION;
        return for_each_cell(*sheet_, area_, [&](Cell& cell, int r, int col) {
            for (int side = kLeftEdge; side <= kRightEdge; ++side) {
                if (!touches(side, r, col)) continue;
                Edge& edge = cell.style.edges[side];
                if (weight) {
                    edge.weight = v;
                    if (edge.style == xl::kLineStyleNone) edge.style = xl::kContinuous;  // a weight draws a line
                } else {
                    edge.style = v;
                }
            }
        });
    }

    // Whether this border reaches the given side of the cell at (r, col).
    bool touches(int side, int r, int col) const {
        const Area& a = area_;
        switch (index_) {
        case 0: return true;
        case xl::kEdgeLeft: return side == kLeftEdge && col == a.first_column;
        case xl::kEdgeTop: return side == kTopEdge && r == a.first_row;
        case xl::kEdgeBottom: return side == kBottomEdge && r == a.last_row;
        case xl::kEdgeRight: return side == kRightEdge && col == a.last_column;
        case xl::kInsideVertical:
            return (side == kRightEdge && col < a.last_column) || (side == kLeftEdge && col > a.first_column);
        case xl::kInsideHorizontal:
            return (side == kBottomEdge && r < a.last_row) || (side == kTopEdge && r > a.first_row);
        }
        return false;
    }

    std::shared_ptr<Sheet> sheet_;
    Area area_;
    int index_;
};

class RangeObject final : public DispatchObject {
public:
    RangeObject(std::shared_ptr<Sheet> sheet, Area area) : sheet_(std::move(sheet)), area_(area) {}
    const Sheet& sheet() const { return *sheet_; }
    const Area& area() const { return area_; }

private:
    enum {
        kFont, kInterior, kBorders, kCells, kEntireColumn, kEntireRow, kTop, kLeft, kWidth, kHeight,
        kHorizontalAlignment, kVerticalAlignment, kMergeCells, kWrapText, kShrinkToFit, kNumberFormat, kValue,
        kColumnWidth, kRowHeight
    };
    static constexpr Member kMembers[] = {
        {"Font", DISPATCH_PROPERTYGET},
        {"Interior", DISPATCH_PROPERTYGET},
        {"Borders", DISPATCH_PROPERTYGET},
        {"Cells", DISPATCH_PROPERTYGET},
        {"EntireColumn", DISPATCH_PROPERTYGET},
        {"EntireRow", DISPATCH_PROPERTYGET},
        {"Top", DISPATCH_PROPERTYGET},
        {"Left", DISPATCH_PROPERTYGET},
        {"Width", DISPATCH_PROPERTYGET},
        {"Height", DISPATCH_PROPERTYGET},
        {"HorizontalAlignment", DISPATCH_PROPERTYPUT},
        {"VerticalAlignment", DISPATCH_PROPERTYPUT},
        {"MergeCells", DISPATCH_PROPERTYPUT},
        {"WrapText", DISPATCH_PROPERTYPUT},
        {"ShrinkToFit", DISPATCH_PROPERTYPUT},
        {"NumberFormat", DISPATCH_PROPERTYPUT},
        {"Value", DISPATCH_PROPERTYPUT},
        {"ColumnWidth", DISPATCH_PROPERTYPUT},
        {"RowHeight", DISPATCH_PROPERTYPUT},
    };
    std::span<const Member> members() const override { return kMembers; }

    HRESULT call(const Call& c) override {
        if (sheet_->deleted) return DISP_E_EXCEPTION;
        if (c.kind == DISPATCH_PROPERTYGET && c.member != kBorders && !c.args.empty()) return DISP_E_BADPARAMCOUNT;
        const Area& a = area_;
        switch (c.member) {
        case kFont: return return_object(c, new FontObject(sheet_, a));
        case kInterior: return return_object(c, new InteriorObject(sheet_, a));
        case kBorders: return borders(c);
        case kCells: return return_object(c, new_range(sheet_, a));
        case kEntireColumn:
            return return_object(c, new_range(sheet_, {1, a.first_column, xl::kMaxRow, a.last_column}));
        case kEntireRow: return return_object(c, new_range(sheet_, {a.first_row, 1, a.last_row, xl::kMaxColumn}));
        case kTop: return return_double(c, a.first_row > 1 ? sheet_->rows_points(1, a.first_row - 1) : 0.0);
        case kLeft:
            return return_double(c, a.first_column > 1 ? sheet_->columns_points(1, a.first_column - 1) : 0.0);
        case kWidth: return return_double(c, sheet_->columns_points(a.first_column, a.last_column));
        case kHeight: return return_double(c, sheet_->rows_points(a.first_row, a.last_row));
        case kHorizontalAlignment: return alignment(c, true);
        case kVerticalAlignment: return alignment(c, false);
        case kMergeCells: return merge(c);
        case kWrapText: {
            bool wrap = false;
            if (const HRESULT s = arg_bool(c.value, wrap); FAILED(s)) return s;
            return for_each_cell(*sheet_, a, [&](Cell& cell, int, int) { cell.style.wrap = wrap; });
        }
        case kShrinkToFit: {
            bool shrink = false;
            if (const HRESULT s = arg_bool(c.value, shrink); FAILED(s)) return s;
            return for_each_cell(*sheet_, a, [&](Cell& cell, int, int) { cell.style.shrink = shrink; });
        }
        case kNumberFormat: {
            std::string format;
            if (const HRESULT s = arg_text(c.value, format); FAILED(s)) return s;
            if (format == "General") format.clear();
            return for_each_cell(*sheet_, a, [&](Cell& cell, int, int) { cell.style.number_format = format; });
        }
        case kValue: return value(c);
        case kColumnWidth: return column_width(c);
        case kRowHeight: return row_height(c);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT borders(const Call& c) {
        if (c.args.size() > 1) return DISP_E_BADPARAMCOUNT;
        LONG index = 0;
        if (c.args.size() == 1) {
            if (const HRESULT s = arg_long(c.args[0], index); FAILED(s)) return s;
            if (index < xl::kEdgeLeft || index > xl::kInsideHorizontal) return DISP_E_EXCEPTION;
        }
        return return_object(c, new BordersObject(sheet_, area_, index));
    }

    HRESULT alignment(const Call& c, bool horizontal) {
        LONG v = 0;
        if (const HRESULT s = arg_long(c.value, v); FAILED(s)) return s;
        const bool known = horizontal ? (v == xl::kGeneral || v == xl::kLeft || v == xl::kCenter || v == xl::kRight ||
                                         v == xl::kFill || v == xl::kJustify)
                                      : (v == xl::kTop || v == xl::kCenter || v == xl::kBottom || v == xl::kJustify);
        if (!known) return DISP_E_EXCEPTION;
        return for_each_cell(*sheet_, area_, [&](Cell& cell, int, int) {
            (horizontal ? cell.style.horizontal : cell.style.vertical) = v;
        });
    }

    // Merging keeps each cell's own style (the frame of the area lives on its perimeter cells).
    HRESULT merge(const Call& c) {
        bool on = false;
        if (const HRESULT s = arg_bool(c.value, on); FAILED(s)) return s;
        std::vector<Area>& merges = sheet_->merges;
        if (!on) {
            std::erase_if(merges, [&](const Area& m) { return m.overlaps(area_); });
            return S_OK;
        }
        if (cell_count(area_) == 1 || std::find(merges.begin(), merges.end(), area_) != merges.end()) return S_OK;
        if (std::any_of(merges.begin(), merges.end(), [&](const Area& m) { return m.overlaps(area_); }))
            return DISP_E_EXCEPTION;  // overlapping merges would make an unreadable file
        merges.push_back(area_);
        return S_OK;
    }

    // A text value coerces as the application does; a line break turns wrapping on, so that it shows.
    static HRESULT store(Cell& cell, const VARIANT* v) {
        switch (v->vt) {
        case VT_EMPTY:
        case VT_NULL:
            cell.kind = Cell::Kind::blank;
            cell.text.clear();
            return S_OK;
        case VT_BSTR: {
            set_cell_text(cell, to_utf8(v->bstrVal));
            if (cell.kind == Cell::Kind::text && cell.text.find('\n') != std::string::npos) cell.style.wrap = true;
            return S_OK;
        }
        default: {
            double d = 0;
            if (const HRESULT s = arg_double(v, d); FAILED(s)) return s;
            cell.kind = Cell::Kind::number;
            cell.number = d;
            cell.text.clear();
            return S_OK;
        }
        }
    }

    bool single_target() const {
        if (cell_count(area_) == 1) return true;
        return std::find(sheet_->merges.begin(), sheet_->merges.end(), area_) != sheet_->merges.end();
    }

    HRESULT value(const Call& c) {
        const VARIANT* v = c.value;
        if (!v) return DISP_E_PARAMNOTOPTIONAL;
        const Area& a = area_;
        if (!(v->vt & VT_ARRAY)) {
            if (single_target()) return store(sheet_->cell(a.first_row, a.first_column), v);
            HRESULT status = S_OK;
            const HRESULT walk = for_each_cell(*sheet_, a, [&](Cell& cell, int, int) {
                if (SUCCEEDED(status)) status = store(cell, v);
            });
            return FAILED(walk) ? walk : status;
        }
        SAFEARRAY* array = v->parray;
        if (v->vt != (VT_ARRAY | VT_VARIANT) || !array || array->cDims < 1 || array->cDims > 2)
            return DISP_E_TYPEMISMATCH;
        const bool two = array->cDims == 2;
        const LONG rows = two ? static_cast<LONG>(array->rgsabound[0].cElements) : 1;
        const LONG cols = static_cast<LONG>(array->rgsabound[two ? 1 : 0].cElements);
        if (rows == 1 && cols == 1 && single_target()) {
            LONG first[2] = {array->rgsabound[0].lLbound, two ? array->rgsabound[1].lLbound : 0};
            VARIANT element;
            VariantInit(&element);
            SafeArrayGetElement(array, first, &element);
            const HRESULT status = store(sheet_->cell(a.first_row, a.first_column), &element);
            VariantClear(&element);
            return status;
        }
        const LONG used_rows = std::min<LONG>(rows, a.last_row - a.first_row + 1);
        const LONG used_cols = std::min<LONG>(cols, a.last_column - a.first_column + 1);
        if (static_cast<long long>(used_rows) * used_cols > kMaxStyledCells) return DISP_E_EXCEPTION;
        for (LONG i = 0; i < used_rows; ++i) {
            for (LONG j = 0; j < used_cols; ++j) {
                LONG index[2];
                if (two) {
                    index[0] = array->rgsabound[0].lLbound + i;
                    index[1] = array->rgsabound[1].lLbound + j;
                } else {
                    index[0] = array->rgsabound[0].lLbound + j;
                }
                VARIANT element;
                VariantInit(&element);
                SafeArrayGetElement(array, index, &element);
                const HRESULT status = store(sheet_->cell(a.first_row + i, a.first_column + j), &element);
                VariantClear(&element);
                if (FAILED(status)) return status;
            }
        }
        return S_OK;
    }

    HRESULT column_width(const Call& c) {
        double width = 0;
        if (const HRESULT s = arg_double(c.value, width); FAILED(s)) return s;
        if (width < 0 || width > kMaxColumnWidth) return DISP_E_EXCEPTION;
        for (int col = area_.first_column; col <= area_.last_column; ++col) sheet_->column_widths[col] = width;
        return S_OK;
    }

    HRESULT row_height(const Call& c) {
        double height = 0;
        if (const HRESULT s = arg_double(c.value, height); FAILED(s)) return s;
        if (height < 0 || height > kMaxRowHeight) return DISP_E_EXCEPTION;
        if (area_.last_row - area_.first_row + 1 > kMaxStyledCells) return DISP_E_EXCEPTION;
        for (int r = area_.first_row; r <= area_.last_row; ++r) sheet_->row_heights[r] = height;
        return S_OK;
    }

    std::shared_ptr<Sheet> sheet_;
    Area area_;
};

} // namespace

IDispatch* new_range(std::shared_ptr<Sheet> sheet, Area area) {
    return new RangeObject(std::move(sheet), area);
}

bool range_area_of(IDispatch* object, const Sheet& sheet, Area& area) {
    const auto* range = dynamic_cast<const RangeObject*>(object);
    if (!range || &range->sheet() != &sheet) return false;
    area = range->area();
    return true;
}

} // namespace automation
