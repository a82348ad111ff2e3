// The spreadsheet operations: object reads, cell formatting, sizes in pixels, pictures, sheets,
// view, protection and saving.
#include "export/excel_operations.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "comms/comms.h"
#include "export/text16.h"

namespace {

constexpr std::size_t kMaxSheetName = 31, kMaxNumberFormat = 127, kMaxPath = 259, kMaxValueText = 4095;

VARIANT of_type(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT i4(LONG x) { VARIANT v = of_type(VT_I4); v.lVal = x; return v; }
VARIANT vint(int x) { VARIANT v = of_type(VT_INT); v.intVal = x; return v; }
VARIANT r4(float x) { VARIANT v = of_type(VT_R4); v.fltVal = x; return v; }
VARIANT r8(double x) { VARIANT v = of_type(VT_R8); v.dblVal = x; return v; }
VARIANT boolean(bool x) { VARIANT v = of_type(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }

// A text argument that frees itself after the call.
struct Text {
    VARIANT v;
    Text(std::u16string_view text, std::size_t limit) {
        v = of_type(VT_BSTR);
        text = text.substr(0, limit);
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    Text(const char* text, std::size_t limit) : Text(text16_from_ansi(std::string_view(text, strnlen(text, limit))), limit) {}
    ~Text() { VariantClear(&v); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
};

IDispatch* read_object(IDispatch* object, const WCHAR* name, std::initializer_list<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    excel_invoke(EXCEL_GET, &result, object, name, args);
    if (result.vt == VT_DISPATCH) return result.pdispVal;
    VariantClear(&result);
    return nullptr;
}

// Without a line format the read is not traced.
double read_number(IDispatch* range, const WCHAR* name, const char* line_format) {
    VARIANT result;
    VariantInit(&result);
    excel_invoke(EXCEL_GET, &result, range, name);
    const double value = result.vt == VT_R8 ? result.dblVal : 0.0;
    VariantClear(&result);
    if (!line_format) return value;
    char line[64];
    std::snprintf(line, sizeof line, line_format, value);
    OutputDebugStringA(line);
    return value;
}

// One write on a sub-object (Font, Interior, Borders, Borders(index)); a missing one is logged.
void write_on(IDispatch* sub_object, const char* missing_line, const WCHAR* member, VARIANT value) {
    DispatchPtr held(sub_object);
    if (!held.get()) {
        comms_log_write(missing_line);
        return;
    }
    excel_invoke(EXCEL_PUT, nullptr, held.get(), member, {value});
}

constexpr char kNullFont[] = "~~~NULL Font~~~\n";
constexpr char kNullInner[] = "~~~NULL Inner~~~\n";
constexpr char kNullBorder[] = "~~~NULL Border~~~\n";

// ColumnWidth / RowHeight on the entire columns or rows of a range.
void write_on_entire(IDispatch* sheet, int first_column, int first_row, int last_column, int last_row, bool columns,
                     const WCHAR* member, VARIANT value) {
    DispatchPtr range(excel_range(sheet, first_column, first_row, last_column, last_row));
    if (!range.get()) {
        comms_log_write("~~~NULL Range~~~\n");
        return;
    }
    DispatchPtr cells(excel_cells(range.get()));
    if (!cells.get()) {
        comms_log_write("~~~NULL Cells~~~\n");
        return;
    }
    DispatchPtr entire(columns ? excel_entire_column(cells.get()) : excel_entire_row(cells.get()));
    if (!entire.get()) {
        comms_log_write(columns ? "~~~NULL EntireColumn~~~\n" : "~~~NULL EntireRow~~~\n");
        return;
    }
    excel_invoke(EXCEL_PUT, nullptr, entire.get(), member, {value});
}

void add_picture(IDispatch* sheet, IDispatch* range, int margin, std::u16string_view path) {
    DispatchPtr shapes(read_object(sheet, u"Shapes"));
    const double left = excel_range_left(range);
    const double top = excel_range_top(range);
    const double width = excel_range_width(range);
    const double height = excel_range_height(range);
    Text file(path, kMaxPath);
    VARIANT shape;
    VariantInit(&shape);
    excel_invoke(EXCEL_METHOD, &shape, shapes.get(), u"AddPicture",
                 {r8(height - 2 * margin), r8(width - 2 * margin), r8(top + margin), r8(left + margin), boolean(true),
                  boolean(true), file.v});
    VariantClear(&shape);
}

} // namespace

IDispatch* excel_active_sheet(IDispatch* app) { return read_object(app, u"ActiveSheet"); }
IDispatch* excel_font(IDispatch* range) { return read_object(range, u"Font"); }
IDispatch* excel_borders(IDispatch* range) { return read_object(range, u"Borders"); }
IDispatch* excel_interior(IDispatch* range) { return read_object(range, u"Interior"); }
IDispatch* excel_cells(IDispatch* range) { return read_object(range, u"Cells"); }
IDispatch* excel_entire_column(IDispatch* range) { return read_object(range, u"EntireColumn"); }
IDispatch* excel_entire_row(IDispatch* range) { return read_object(range, u"EntireRow"); }

double excel_range_top(IDispatch* range) { return read_number(range, u"Top", "top:%f\n"); }
double excel_range_left(IDispatch* range) { return read_number(range, u"Left", "left:%f\n"); }
double excel_range_width(IDispatch* range) { return read_number(range, u"Width", "width:%f\n"); }
double excel_range_height(IDispatch* range) { return read_number(range, u"Height", "height:%f\n"); }

void excel_range_size(IDispatch* range, double& width, double& height) {
    width = read_number(range, u"Width", nullptr);
    height = read_number(range, u"Height", nullptr);
}

const char* excel_column_letters(int column) {
    static char letters[3];
    if (column <= 26) {
        letters[0] = static_cast<char>('A' + column - 1);
        letters[1] = 0;
    } else {
        letters[0] = static_cast<char>('A' + (column - 1) / 26 - 1);
        letters[1] = static_cast<char>('A' + (column - 1) % 26);
        letters[2] = 0;
    }
    return letters;
}

IDispatch* excel_range(IDispatch* sheet, int first_column, int first_row, int last_column, int last_row) {
    std::string address = excel_column_letters(first_column);
    address += std::to_string(first_row) + ":";
    address += excel_column_letters(last_column);
    address += std::to_string(last_row);
    Text text(address.c_str(), 39);
    return read_object(sheet, u"Range", {text.v});
}

HRESULT excel_set_color(IDispatch* object, int colour) {
    return excel_invoke(EXCEL_PUT, nullptr, object, u"Color", {i4(colour)});
}

void excel_set_font_color(IDispatch* range, int colour) {
    write_on(excel_font(range), kNullFont, u"Color", i4(colour));
}

void excel_set_interior_color(IDispatch* range, int colour) {
    DispatchPtr interior(excel_interior(range));
    if (!interior.get()) {
        comms_log_write(kNullInner);
        return;
    }
    excel_set_color(interior.get(), colour);
}

void excel_set_bold(IDispatch* range) { write_on(excel_font(range), kNullFont, u"Bold", boolean(true)); }
void excel_set_font_size(IDispatch* range, int size) { write_on(excel_font(range), kNullFont, u"Size", vint(size)); }

HRESULT excel_set_horizontal_alignment(IDispatch* range, int value) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"HorizontalAlignment", {i4(value)});
}

HRESULT excel_set_vertical_alignment(IDispatch* range, int value) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"VerticalAlignment", {i4(value)});
}

void excel_set_alignment(IDispatch* range, int horizontal, int vertical) {
    excel_set_horizontal_alignment(range, horizontal);
    excel_set_vertical_alignment(range, vertical);
}

HRESULT excel_set_merge_cells(IDispatch* range) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"MergeCells", {boolean(true)});
}

HRESULT excel_set_wrap_text(IDispatch* range, int flag) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"WrapText", {boolean(flag != 0)});
}

HRESULT excel_set_wrap_text_flag(IDispatch* range, bool flag) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"WrapText", {boolean(flag)});
}

HRESULT excel_set_shrink_to_fit(IDispatch* range) {
    return excel_invoke(EXCEL_PUT, nullptr, range, u"ShrinkToFit", {boolean(true)});
}

int excel_set_number_format(IDispatch* range, const char* format) {
    if (!format || !*format) return 0;
    Text text(format, kMaxNumberFormat);
    excel_invoke(EXCEL_PUT, nullptr, range, u"NumberFormat", {text.v});
    return 1;
}

namespace {

// One cell's text: up to the next tab or line feed; carriage returns become `break_with`.
std::string cell_text(std::string_view text, const char* break_with) {
    const std::size_t end = text.find_first_of("\t\n");
    std::string out;
    for (char c : text.substr(0, end)) {
        if (c == '\r') out += break_with;
        else out += c;
    }
    return out;
}

// Puts the cells of one line into row i; the last cell ends at the next tab or line feed.
void put_line(VARIANT* array, std::string_view line, int row, int columns, const char* break_with) {
    for (int column = 1;; ++column) {
        const std::size_t tab = line.find('\t');
        excel_string_array(array, cell_text(line, break_with).c_str(), row, column);
        if (tab == std::string_view::npos || column >= columns) return;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

int excel_set_value(IDispatch* range, int columns, int rows, const char* text) {
    if (!text) return 0;
    const std::string buffer(text, strnlen(text, kMaxValueText));
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {static_cast<ULONG>(columns), 1}};
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    std::string_view rest(buffer);
    int row = 1;
    for (std::size_t lf; (lf = rest.find('\n')) != std::string_view::npos && row < rows; ++row) {
        put_line(&array, rest.substr(0, lf), row, columns, "\n");
        rest.remove_prefix(lf + 1);
    }
    put_line(&array, rest.substr(0, rest.find('\n')), row, columns, "\r\n");
    excel_invoke(EXCEL_PUT, nullptr, range, u"Value", {array});
    VariantClear(&array);
    return 1;
}

void excel_set_border_weight(IDispatch* range, int weight) {
    write_on(excel_borders(range), kNullBorder, u"Weight", i4(weight));
}

void excel_set_edge_weight(IDispatch* range, int index, int weight) {
    write_on(read_object(range, u"Borders", {i4(index)}), kNullBorder, u"Weight", i4(weight));
}

void excel_set_border_linestyle(IDispatch* range, int style) {
    write_on(excel_borders(range), kNullBorder, u"LineStyle", i4(style));
}

void excel_set_edge_linestyle(IDispatch* range, int index, int style) {
    write_on(read_object(range, u"Borders", {i4(index)}), kNullBorder, u"LineStyle", i4(style));
}

void excel_set_column_width(IDispatch* sheet, int pixels, int first_column, int last_column) {
    const float width = (static_cast<float>(pixels) - 5.0f) / 7.0f;
    write_on_entire(sheet, first_column, 1, last_column, 1, true, u"ColumnWidth", r4(width));
}

void excel_set_row_height(IDispatch* sheet, int pixels, int first_row, int last_row) {
    const float height = static_cast<float>(pixels) / 4.0f * 3.0f;
    write_on_entire(sheet, 1, first_row, 1, last_row, false, u"RowHeight", r4(height));
}

int excel_set_sheet_name(IDispatch* sheet, const char* name) {
    if (!name || !*name) return 0;
    Text text(name, kMaxSheetName);
    excel_invoke(EXCEL_PUT, nullptr, sheet, u"Name", {text.v});
    return 1;
}

void excel_delete(IDispatch* object) {
    excel_invoke(EXCEL_METHOD, nullptr, object, u"Delete");
}

IDispatch* excel_add_sheet(IDispatch* workbook) {
    DispatchPtr sheets(read_object(workbook, u"Worksheets"));
    if (!sheets.get()) return nullptr;
    VARIANT result;
    VariantInit(&result);
    excel_invoke(EXCEL_METHOD, &result, sheets.get(), u"Add", {of_type(VT_NULL)});
    if (result.vt == VT_DISPATCH) return result.pdispVal;
    VariantClear(&result);
    return nullptr;
}

void excel_add_picture(IDispatch* sheet, IDispatch* range, int margin, const char* path) {
    add_picture(sheet, range, margin, text16_from_ansi(std::string_view(path, strnlen(path, kMaxPath))));
}

void excel_add_picture_sized(IDispatch* sheet, IDispatch* range, int margin, const WCHAR* path) {
    add_picture(sheet, range, margin, std::u16string_view(path));
}

void excel_set_view(IDispatch* app) {
    DispatchPtr window(read_object(app, u"ActiveWindow"));
    if (!window.get()) return;
    excel_invoke(EXCEL_PUT, nullptr, window.get(), u"View", {vint(xl::kPageLayoutView)});
}

void excel_mark_final(IDispatch* app, IDispatch* workbook) {
    excel_invoke(EXCEL_PUT, nullptr, app, u"DisplayAlerts", {boolean(false)});
    excel_invoke(EXCEL_PUT, nullptr, workbook, u"Final", {boolean(true)});
    excel_invoke(EXCEL_PUT, nullptr, app, u"DisplayAlerts", {boolean(true)});
}

std::u16string excel_password() {
    char buffer[256] = {};
    GetPrivateProfileStringA("ExportSettings", "ProtectionPassword", "", buffer, sizeof buffer, g_settings_ini_path);
    return text16_from_ansi(buffer);
}

void excel_protect(IDispatch* sheet) {
    Text password(excel_password(), 255);
    excel_invoke(EXCEL_METHOD, nullptr, sheet, u"Protect", {password.v});
}

void excel_fit_to_one_page(IDispatch* sheet, int paper) {
    DispatchPtr page(read_object(sheet, u"PageSetup"));
    if (!page.get()) return;
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"PaperSize", {i4(paper)});
    // The pages across and down count only once the scale gives way to them.
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"Zoom", {boolean(false)});
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"FitToPagesWide", {i4(1)});
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"FitToPagesTall", {i4(1)});
}

void excel_page_break_before(IDispatch* sheet, IDispatch* before, bool rows) {
    DispatchPtr breaks(read_object(sheet, rows ? u"HPageBreaks" : u"VPageBreaks"));
    if (!breaks.get()) return;
    VARIANT at = of_type(VT_DISPATCH);
    at.pdispVal = before;
    VARIANT added;
    VariantInit(&added);
    excel_invoke(EXCEL_METHOD, &added, breaks.get(), u"Add", {at});
    VariantClear(&added);
}

int excel_print_zoom(IDispatch* sheet) {
    constexpr int kFullSize = 100;
    DispatchPtr page(read_object(sheet, u"PageSetup"));
    if (!page.get()) return kFullSize;
    VARIANT zoom;
    VariantInit(&zoom);
    excel_invoke(EXCEL_GET, &zoom, page.get(), u"Zoom");
    const int percent = zoom.vt == VT_I4 ? static_cast<int>(zoom.lVal) : kFullSize;
    VariantClear(&zoom);
    return percent;
}

void excel_set_print_zoom(IDispatch* sheet, int paper, int percent) {
    DispatchPtr page(read_object(sheet, u"PageSetup"));
    if (!page.get()) return;
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"PaperSize", {i4(paper)});
    excel_invoke(EXCEL_PUT, nullptr, page.get(), u"Zoom", {i4(percent)});
}

std::string excel_full_name(IDispatch* workbook) {
    VARIANT result;
    VariantInit(&result);
    excel_invoke(EXCEL_GET, &result, workbook, u"FullName");
    std::string name;
    if (result.vt == VT_BSTR && result.bstrVal)
        name = text16_to_ansi(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)));
    VariantClear(&result);
    return name;
}

HRESULT excel_save_as(IDispatch* workbook, const WCHAR* path) {
    Text name(std::u16string_view(path), kMaxPath);
    return excel_invoke(EXCEL_METHOD, nullptr, workbook, u"SaveAs", {i4(xl::kWorkbookDefault), name.v});
}
