// The in-process spreadsheet server: its in-memory workbook model and the dispatch objects over it.
// Only platform/automation/ includes this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/ole.h"

namespace automation {

// ---- Text ---------------------------------------------------------------------------------------
std::string to_utf8(const OLECHAR* text, std::size_t length);
std::string to_utf8(BSTR text);
std::u16string to_utf16(std::string_view text);

// ---- The workbook model -------------------------------------------------------------------------

// The spreadsheet application's own constants that the model keeps as they arrive.
namespace xl {
constexpr int kGeneral = 1, kLeft = -4131, kCenter = -4108, kRight = -4152, kFill = 5, kJustify = -4130;
constexpr int kTop = -4160, kBottom = -4107;
constexpr int kHairline = 1, kThin = 2, kMedium = -4138, kThick = 4;
constexpr int kContinuous = 1, kDash = -4115, kDot = -4118, kDouble = -4119, kDashDot = 4, kDashDotDot = 5,
              kSlantDashDot = 13, kLineStyleNone = -4142;
constexpr int kEdgeLeft = 7, kEdgeTop = 8, kEdgeBottom = 9, kEdgeRight = 10, kInsideVertical = 11,
              kInsideHorizontal = 12;
constexpr int kPageLayoutView = 3, kNormalView = 1, kPageBreakPreview = 2;
constexpr int kWorkbookDefault = 51;  // .xlsx
constexpr int kPaperLetter = 1, kPaperLastKnown = 41;  // the application's paper sizes
constexpr int kMinZoom = 10, kMaxZoom = 400, kFullSize = 100, kMaxFitPages = 32767;
constexpr std::size_t kMaxPageBreaks = 1023;  // of each kind a sheet keeps
constexpr int kMaxRow = 1048576, kMaxColumn = 16384;
} // namespace xl

// One edge of a cell: line style and weight are kept apart, so the order of their writes does not
// matter; 0 means "never set".
struct Edge {
    int style = 0;
    int weight = 0;
    bool operator==(const Edge&) const = default;
};
enum EdgeSide { kLeftEdge, kTopEdge, kBottomEdge, kRightEdge };

struct CellStyle {
    std::string number_format;  // empty: General
    bool bold = false;
    double font_size = 0;                     // 0: the workbook's default
    std::optional<std::uint32_t> font_colour;  // the application's colour order, R + 256 G + 65536 B
    std::optional<std::uint32_t> fill_colour;
    int horizontal = 0;  // 0: General
    int vertical = 0;    // 0: Bottom
    bool wrap = false;
    bool shrink = false;  // the text is set smaller until it fits the cell
    Edge edges[4];
    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    enum class Kind { blank, number, text };
    Kind kind = Kind::blank;
    double number = 0;
    std::string text;  // UTF-8, line breaks as '\n'
    CellStyle style;
};

struct Area {
    int first_row = 1, first_column = 1, last_row = 1, last_column = 1;
    bool contains(int row, int column) const {
        return row >= first_row && row <= last_row && column >= first_column && column <= last_column;
    }
    bool overlaps(const Area& o) const {
        return first_row <= o.last_row && o.first_row <= last_row && first_column <= o.last_column &&
               o.first_column <= last_column;
    }
    bool operator==(const Area&) const = default;
};

struct Picture {
    std::vector<unsigned char> png;
    int pixel_width = 0, pixel_height = 0;
    double left = 0, top = 0, width = 0, height = 0;  // points
};

struct Sheet {
    std::string name;
    bool deleted = false;
    std::unordered_map<std::uint64_t, Cell> cells;  // key: row << 16 | column
    std::unordered_map<int, double> column_widths;  // characters
    std::unordered_map<int, double> row_heights;    // points
    std::vector<Area> merges;
    std::vector<Picture> pictures;
    bool page_view = false;
    // The printed page: its paper (0 the default), and either a scale in percent or, at 0, as many
    // pages across and down as `fit_wide` and `fit_tall` (0 for as many as it takes).
    int paper_size = 0;
    int print_zoom = xl::kFullSize;
    int fit_wide = 1, fit_tall = 1;
    // Manual page breaks: the first row, or column, of each page they begin.
    std::set<int> row_breaks, column_breaks;
    bool protected_sheet = false;
    std::string password;

    static std::uint64_t key(int row, int column) {
        return static_cast<std::uint64_t>(row) << 16 | static_cast<std::uint64_t>(column);
    }
    Cell& cell(int row, int column) { return cells[key(row, column)]; }
    const Cell* find(int row, int column) const;

    // Geometry in points, as the application reports Left/Top/Width/Height.
    static int column_pixels(double width_chars);
    int column_pixels_at(int column) const;
    double row_points_at(int row) const;
    double columns_points(int first, int last) const;  // width of columns first..last
    double rows_points(int first, int last) const;
};

struct Workbook {
    std::vector<std::shared_ptr<Sheet>> sheets;  // tab order
    std::shared_ptr<Sheet> active;
    int next_sheet_number = 1;
    std::string saved_path;  // empty until saved
    bool final_mark = false;

    int index_of(const Sheet* sheet) const;
    std::shared_ptr<Sheet> add_sheet_before_active();
};

struct Application {
    std::vector<std::shared_ptr<Workbook>> workbooks;
    std::shared_ptr<Workbook> active_workbook;
    bool display_alerts = true;
    bool visible = false;
    std::shared_ptr<Sheet> active_sheet() const {
        return active_workbook ? active_workbook->active : nullptr;
    }
};

// Parses "A5:N5" or "B2" (letters, then digits); false when the text is no address.
bool parse_address(std::string_view text, Area& area);

// Writes a text to a cell as the application does: a plain decimal number in a cell that is not
// formatted "@" becomes a number, a leading apostrophe keeps the rest as text, anything else stays
// text (never a formula).
void set_cell_text(Cell& cell, std::string_view text);

// Reads a picture file (.bmp or any format the toolkit reads) into PNG bytes; false when unreadable.
bool load_picture_png(const std::string& path, Picture& picture);

// Writes the workbook as .xlsx; false when the file cannot be written.
bool write_xlsx(const Workbook& workbook, const std::string& path);

// Writes a line to the log sink that the program installed (and the debugger output).
void log_line(const std::string& text);

// ---- Dispatch objects ---------------------------------------------------------------------------

// One call as a member receives it: arguments in parameter order, the value of a property write.
struct Call {
    int member = 0;
    WORD kind = 0;
    std::vector<const VARIANT*> args;
    const VARIANT* value = nullptr;  // property write
    VARIANT* result = nullptr;       // may be null
};

struct Member {
    const char* name;
    WORD kinds;  // DISPATCH_ flags the member answers
};

// The base of every object of the server: reference counting and the by-name call of IDispatch.
class DispatchObject : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* arg_error) override;

protected:
    DispatchObject() = default;
    virtual ~DispatchObject() = default;
    virtual std::span<const Member> members() const = 0;
    virtual HRESULT call(const Call& call) = 0;

private:
    std::atomic<ULONG> references_{1};
};

// Argument conversions; each answers DISP_E_TYPEMISMATCH for a value it cannot take.
HRESULT arg_long(const VARIANT* value, LONG& out);
HRESULT arg_double(const VARIANT* value, double& out);
HRESULT arg_bool(const VARIANT* value, bool& out);
HRESULT arg_text(const VARIANT* value, std::string& out);
bool arg_missing(const VARIANT* value);  // absent, VT_EMPTY, VT_NULL or a "missing" VT_ERROR

// Results: each hands over what it is given (an object with its one reference).
HRESULT return_object(const Call& call, IDispatch* object);
HRESULT return_double(const Call& call, double value);

// Object constructors (each returns an object with one reference).
IDispatch* new_application();
IDispatch* new_workbooks(std::shared_ptr<Application> app);
IDispatch* new_window(std::shared_ptr<Application> app);
IDispatch* new_workbook(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book);
IDispatch* new_worksheets(std::shared_ptr<Application> app, std::shared_ptr<Workbook> book);
IDispatch* new_worksheet(std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet);
IDispatch* new_shapes(std::shared_ptr<Sheet> sheet);
IDispatch* new_page_setup(std::shared_ptr<Sheet> sheet);
// The sheet's HPageBreaks (rows true) or VPageBreaks.
IDispatch* new_page_breaks(std::shared_ptr<Sheet> sheet, bool rows);
IDispatch* new_range(std::shared_ptr<Sheet> sheet, Area area);
// The cells a Range object of ours stands for; false for any other object or a range of another sheet.
bool range_area_of(IDispatch* object, const Sheet& sheet, Area& area);

} // namespace automation
