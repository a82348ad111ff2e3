// "SysListView32": the report view of rows and columns, over a table model of our own rows so
// that lists of thousands of rows stay quick to fill and to paint.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/ansi_text.h"
#include "platform/win/controls/notify.h"
#include "platform/win/dc_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_records.h"
#include "platform/win/system_class.h"

namespace platform::detail {
namespace {

constexpr int kTextPadding = 6;     // gap between a cell's edge and its text
constexpr int kDefaultColumnWidth = 50;  // a column given without a width
constexpr int kCallbackBuffer = 260;  // what LVN_GETDISPINFOA gets to write into
// Cell texts kept laid out, in each of two generations: a page or two of a wide list. A list
// taking rows lays out new texts at every row; a text still shown moves on to the newer
// generation, the rest go when the older one is dropped.
constexpr size_t kShapedTextLimit = 1024;
constexpr size_t kShapedFontLimit = 64;

// A row's cell texts, by sub-item, back to back in one string, each ended by a NUL (the texts
// are C strings, so never hold one). Lists of tens of columns keep hundreds of thousands of rows,
// and a string and a flag per cell cost several times the texts themselves. A cell asked of the
// owner is the lone byte kCallbackMark; a text of its own beginning with that byte is kept with
// one more in front, so the two never mix.
class CellTexts {
public:
    static constexpr char kCallbackMark = '\x01';

    // Empty for a callback cell and for one never set.
    std::string_view text(int subitem) const;
    bool callback(int subitem) const { return stored(subitem) == std::string_view(&kCallbackMark, 1); }
    // Sub-items past the last one set come into being empty.
    void set(int subitem, std::string_view text, bool callback);

private:
    // Where a cell's stored bytes start and end (its NUL excluded); npos past the last cell.
    size_t start_of(int subitem) const;
    std::string_view stored(int subitem) const;

    std::string bytes_;
};

size_t CellTexts::start_of(int subitem) const {
    size_t at = 0;
    for (int i = 0; i < subitem; ++i) {
        if (at >= bytes_.size()) return std::string::npos;
        at = bytes_.find('\0', at) + 1;
    }
    return at < bytes_.size() ? at : std::string::npos;
}

std::string_view CellTexts::stored(int subitem) const {
    const size_t start = subitem < 0 ? std::string::npos : start_of(subitem);
    if (start == std::string::npos) return {};
    return std::string_view(bytes_).substr(start, bytes_.find('\0', start) - start);
}

std::string_view CellTexts::text(int subitem) const {
    const std::string_view s = stored(subitem);
    if (s.empty() || s.front() != kCallbackMark) return s;
    return s.substr(1);  // the lone mark leaves nothing: a callback cell has no text of its own
}

void CellTexts::set(int subitem, std::string_view text, bool callback) {
    // Cells missing before this one, and the stretch this one replaces (its NUL included).
    int missing = 0;
    size_t start = 0;
    for (int i = 0; i < subitem; ++i) {
        if (start >= bytes_.size()) {
            missing = subitem - i;
            break;
        }
        start = bytes_.find('\0', start) + 1;
    }
    const size_t end = start < bytes_.size() ? bytes_.find('\0', start) + 1 : start;
    const bool escaped = !callback && !text.empty() && text.front() == kCallbackMark;
    const size_t cell = callback ? 1 : text.size() + (escaped ? 1 : 0);
    const size_t size = bytes_.size() - (end - start) + static_cast<size_t>(missing) + cell + 1;
    auto write = [&](std::string& out) {
        out.append(static_cast<size_t>(missing), '\0');
        if (callback || escaped) out.push_back(kCallbackMark);
        if (!callback) out.append(text);
        out.push_back('\0');
    };
    if (size <= bytes_.capacity()) {
        std::string tail = bytes_.substr(end);
        bytes_.resize(start);
        write(bytes_);
        bytes_ += tail;
        return;
    }
    // Grown to the size it needs and no more: rows are many, and most are filled once.
    std::string next;
    next.reserve(size);
    next.append(bytes_, 0, start);
    write(next);
    next.append(bytes_, end);
    bytes_.swap(next);
}

struct Row {
    CellTexts cells;
    LPARAM data = 0;
    UINT state = 0;  // LVIS_ bits
};

struct Column {
    std::string title;
    int format = LVCFMT_LEFT;
    int subitem = 0;
    int width = 0;  // the list's own record only until the header holds the column
};

class ListView;

// The column header keeps its size hint until its titles or font change: the stock one measures
// every title again whenever the list lays out its rows, which a list taking rows does each time.
// A column added grows the hint by its own title alone. The list reads only the hint's height, and
// a title of one line that the header's font draws all by itself is as tall as any other such
// title, so those cost a look at their characters, not a layout; the widest title is measured
// once the header is on screen.
class ColumnHeader : public QHeaderView {
public:
    explicit ColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override {
        refresh(height_, height_added_, [this](int section) { return title_height(section); });
        if (isVisible())
            refresh(width_, width_added_, [this](int section) { return sectionSizeFromContents(section).width(); });
        return QSize(std::max(width_, 0), height_);
    }
    void titles_changed() {
        height_ = width_ = -1;
        height_added_ = width_added_ = -1;
    }
    // The stock hint is the largest of its sections' sizes, each measured on its own.
    void column_added(int at) {
        added(height_, height_added_, at);
        added(width_, width_added_, at);
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            titles_changed();
            plain_height_ = -1;
            bold_face_.reset();
        }
        QHeaderView::changeEvent(e);
    }

private:
    // The stock hint looks at the first and last hundred sections shown.
    static constexpr int kMeasuredEachEnd = 100;

    static void added(int& value, int& pending, int at) {
        if (pending >= 0) value = -1;  // two columns since the last hint: measure them all
        pending = at;
    }

    template <typename Measure>
    void refresh(int& value, int& pending, Measure measure) const {
        const int n = count();
        if (value >= 0 && pending >= 0 && pending < n && n <= 2 * kMeasuredEachEnd) {
            if (!isSectionHidden(pending)) value = std::max(value, measure(pending));
        } else if (value < 0 || pending >= 0) {
            value = 0;
            int i = 0;
            for (int checked = 0; checked < kMeasuredEachEnd && i < n; ++i) {
                if (isSectionHidden(i)) continue;
                ++checked;
                value = std::max(value, measure(i));
            }
            for (int j = n - 1, checked = 0; j >= std::max(i, n - kMeasuredEachEnd) && checked < kMeasuredEachEnd; --j) {
                if (isSectionHidden(j)) continue;
                ++checked;
                value = std::max(value, measure(j));
            }
        }
        pending = -1;
    }

    int title_height(int section) const {
        if (!drawn_alone(model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString()))
            return sectionSizeFromContents(section).height();
        if (plain_height_ < 0) plain_height_ = shared_plain_height(section);
        return plain_height_;
    }

    // Titles are measured in the bold face of the header's font. A character of another script,
    // one the face lacks (drawn by a fallback font of its own height), or one that breaks or
    // spaces the line, leaves the title to the full measure.
    bool drawn_alone(const QString& title) const {
        if (title.isEmpty()) return false;
        if (!bold_face_) {
            ensurePolished();
            QFont bold = font();
            bold.setBold(true);
            bold_face_ = QRawFont::fromFont(bold);
        }
        for (const QChar c : title) {
            const QChar::Category kind = c.category();
            if (c.isSurrogate() || !c.isPrint() || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
                return false;
            if (c.script() != QChar::Script_Common && c.script() != QChar::Script_Latin) return false;
            if (!bold_face_->supportsCharacter(c)) return false;
        }
        return true;
    }

    // Lists in one font share its measure: a window of several lists measures one title for all.
    int shared_plain_height(int section) const {
        struct Known {
            QFont font;
            const QStyle* style;
            int height;
        };
        static std::vector<Known> known;
        constexpr size_t kKnownLimit = 32;
        const QFont f = font();
        for (const Known& k : known)
            if (k.style == style() && k.font == f) return k.height;
        const int height = sectionSizeFromContents(section).height();
        if (known.size() >= kKnownLimit) known.erase(known.begin());
        known.push_back({f, style(), height});
        return height;
    }

    mutable int height_ = -1;
    mutable int width_ = -1;
    mutable int height_added_ = -1;
    mutable int width_added_ = -1;
    mutable int plain_height_ = -1;
    mutable std::optional<QRawFont> bold_face_;  // the face itself, without the fonts standing in for it
};

// The row header is never shown in a report view, yet the stock one measures up to two hundred
// row labels for its size hint at every change of the row count.
class RowHeader : public QHeaderView {
public:
    explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return isHidden() ? QSize(0, 0) : QHeaderView::sizeHint(); }
};

// Cell texts laid out for painting, elided to their cell's width only where they do not fit: a
// list taking rows paints the same figures again and again, and laying out text is most of a paint.
class ShapedTexts {
public:
    const QStaticText& get(const QString& text, const QFont& font, int width);
    void clear() {
        texts_.clear();
        older_.clear();
        fonts_.clear();
    }

private:
    struct Key {
        QString text;
        int font;
        int width;
        bool operator==(const Key& other) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return qHash(k.text, static_cast<size_t>(k.font) * 31 + static_cast<size_t>(k.width));
        }
    };
    int font_index(const QFont& font);

    std::vector<QFont> fonts_;
    std::unordered_map<Key, QStaticText, KeyHash> texts_;
    std::unordered_map<Key, QStaticText, KeyHash> older_;
};

class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(ListView* list) : list_(list) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Structural changes pass through here so the view hears of them.
    void rows_inserting(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void rows_inserted() { endInsertRows(); }
    void rows_removing(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void rows_removed() { endRemoveRows(); }
    void columns_inserting(int at) { beginInsertColumns(QModelIndex(), at, at); }
    void columns_inserted() { endInsertColumns(); }
    void columns_removing(int at) { beginRemoveColumns(QModelIndex(), at, at); }
    void columns_removed() { endRemoveColumns(); }
    void resetting() { beginResetModel(); }
    void reset() { endResetModel(); }
    void changed(int row, int column) { Q_EMIT dataChanged(index(row, column), index(row, column)); }
    void header_changed(int column) { Q_EMIT headerDataChanged(Qt::Horizontal, column, column); }

private:
    ListView* list_;
};

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(ListView* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ListView* list_;
};

// What the owner answered for the row being painted.
struct RowDraw {
    int row = -1;
    LRESULT answer = CDRF_DODEFAULT;
    COLORREF text = 0;
    COLORREF back = 0;
    QFont font;
    bool own_font = false;
};

class ListView : public QTableView {
public:
    ListView(HWND hwnd, const CREATESTRUCTA& create, QWidget* parent);
    ~ListView() override;

    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);

    // Rows and columns as the view shows them (a batch under WM_SETREDRAW off is shown when it ends).
    int shown_rows() const { return batching_ ? shown_rows_ : item_count(); }
    // Whether the view hears of each change as it comes: not while drawing is off, nor before
    // the view holds the model.
    bool live() const { return attached_ && !batching_; }
    int column_count() const { return static_cast<int>(columns_.size()); }
    const Column& column(int c) const { return columns_[static_cast<size_t>(c)]; }
    QString cell_text(int row, int column_index) const;
    void paint_cell(QPainter& p, const QRect& rect, int row, int column_index);

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int item_count() const { return owner_data_ ? virtual_count_ : static_cast<int>(rows_.size()); }
    bool valid_row(int row) const { return row >= 0 && row < item_count(); }
    UINT state_of(int row) const;
    void store_state(int row, UINT state);
    LPARAM data_of(int row) const { return owner_data_ ? 0 : rows_[static_cast<size_t>(row)].data; }
    BOOL set_item_count(int count, LPARAM flags);
    void hint_cache(const QRect& area);
    std::string text_of(int row, int subitem) const;
    void apply_style();
    void apply_ex_style(DWORD ex_style);
    void apply_font(HFONT font);
    void ensure_font();
    void apply_row_height();
    void apply_colours();
    void flush_batch();
    void attach();
    int column_width(int at) const;
    int width_as_header_takes(int at, int width);

    int insert_item(const LVITEMA& item);
    BOOL set_item(const LVITEMA& item);
    BOOL get_item(LVITEMA& item) const;
    BOOL set_cell_text(int row, int subitem, LPCSTR text);
    int copy_cell_text(int row, int subitem, LPSTR out, int size) const;
    BOOL delete_item(int row);
    BOOL delete_all_items();
    int insert_column(int at, const LVCOLUMNA& column);
    BOOL set_column(int at, const LVCOLUMNA& column);
    BOOL get_column(int at, LVCOLUMNA& column) const;
    BOOL delete_column(int at);
    BOOL set_column_width(int at, int width);
    int next_item(int start, UINT flags) const;
    int selected_count() const;
    // Changes the state bits under mask of one row (or all with -1), with LVN_ITEMCHANGING/ED.
    BOOL set_state(int row, UINT state, UINT mask);
    bool change_row_state(int row, UINT state, UINT mask);
    void select_only(int row);
    // Brings the scroll bars and the viewport up to the rows and columns the view holds now.
    void lay_out_now();
    int top_index();
    int count_per_page();
    BOOL ensure_visible(int row);
    void scroll_by(int dx, int dy);

    void begin_custom_draw();
    RowDraw& row_draw(int row, const QRect& rect);
    LRESULT send_custom_draw(NMLVCUSTOMDRAW& cd, DWORD stage, int row, int subitem, const QRect& rect);
    UINT draw_state(int row) const;

    int hit_row(const QPoint& viewport_pos) const;
    int hit_column(const QPoint& viewport_pos) const;
    void send_activate(UINT code, QMouseEvent* e);
    void column_clicked(int column_index);

    HWND hwnd_;
    ListModel model_;
    CellDelegate delegate_;
    std::vector<Row> rows_;
    // An owner-data list keeps no rows: its owner says how many and gives each text when shown.
    // Only the rows whose state bits are set are held, as selection and focus are few.
    bool owner_data_ = false;
    int virtual_count_ = 0;
    std::map<int, UINT> virtual_states_;
    std::vector<Column> columns_;
    DWORD ex_style_ = 0;
    COLORREF back_colour_ = CLR_DEFAULT;
    COLORREF text_colour_ = CLR_DEFAULT;
    COLORREF text_back_colour_ = CLR_DEFAULT;
    bool batching_ = false;
    int shown_rows_ = 0;
    // A list made hidden (most panes' lists are never shown) keeps its rows, columns and widths
    // to itself; the view takes the model, its sections, colours and row height when the list
    // is first shown or asked something only the view knows.
    bool attached_ = false;
    // The stock font is looked up only if the owner gives none before it is needed.
    std::optional<QFont> font_;
    bool after_double_click_ = false;
    int pressed_row_ = -1;
    ShapedTexts shaped_;
    ColumnHeader* column_header_ = new ColumnHeader(this);

    // Custom draw of the paint in progress.
    HDC draw_dc_ = nullptr;
    LRESULT paint_answer_ = CDRF_DODEFAULT;
    RowDraw row_draw_;
};

// ---- Model ----

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_->shown_rows();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_->column_count();
}

Qt::Alignment alignment_of(int format) {
    switch (format & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_->shown_rows() || index.column() >= list_->column_count()) return {};
    if (role == Qt::DisplayRole) return list_->cell_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment_of(list_->column(index.column()).format));
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= list_->column_count()) return {};
    if (role == Qt::DisplayRole) return QString::fromLocal8Bit(list_->column(section).title.c_str());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment_of(list_->column(section).format));
    return {};
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    list_->paint_cell(*painter, option.rect, index.row(), index.column());
}

// ---- The view ----

ListView::ListView(HWND hwnd, const CREATESTRUCTA& create, QWidget* parent)
    : QTableView(parent), hwnd_(hwnd), model_(this), delegate_(this, this),
      owner_data_((create.style & LVS_OWNERDATA) != 0) {
    setHorizontalHeader(column_header_);
    setVerticalHeader(new RowHeader(this));
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);  // the rows' own state bits are the selection
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape((create.dwExStyle & WS_EX_CLIENTEDGE) || (create.style & WS_BORDER) ? QFrame::Panel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
    setShowGrid(false);
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { column_clicked(c); });
    draw_dc_ = CreateCompatibleDC(nullptr);
    // A list made visible shows as soon as its window does; only one made hidden waits.
    if (create.style & WS_VISIBLE) attach();
}

ListView::~ListView() {
    if (draw_dc_) DeleteDC(draw_dc_);
}

std::string ListView::text_of(int row, int subitem) const {
    if (!owner_data_) {
        const Row& r = rows_[static_cast<size_t>(row)];
        if (!r.cells.callback(subitem)) return std::string(r.cells.text(subitem));
    }
    char buffer[kCallbackBuffer] = {};
    NMLVDISPINFOA info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = subitem;
    info.item.pszText = buffer;
    info.item.cchTextMax = kCallbackBuffer;
    info.item.lParam = data_of(row);
    notify_parent(hwnd_, info.hdr, LVN_GETDISPINFOA);
    // The owner may write into the buffer or point at text of its own.
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKA) return {};
    if (info.item.pszText == buffer) return std::string(buffer, strnlen(buffer, sizeof buffer));
    return std::string(info.item.pszText);
}

QString ListView::cell_text(int row, int column_index) const {
    if (!valid_row(row) || column_index < 0 || column_index >= column_count()) return {};
    return QString::fromLocal8Bit(text_of(row, column(column_index).subitem).c_str());
}

void ListView::apply_style() {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE));
    column_header_->titles_changed();
    horizontalHeader()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    horizontalHeader()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    viewport()->update();
}

void ListView::apply_ex_style(DWORD ex_style) {
    ex_style_ = ex_style;
    setShowGrid((ex_style & LVS_EX_GRIDLINES) != 0);
    viewport()->update();
}

void ListView::apply_font(HFONT font) {
    shaped_.clear();
    font_ = font_to_qfont(font);
    setFont(*font_);
    horizontalHeader()->setFont(*font_);
    if (attached_) apply_row_height();
}

void ListView::ensure_font() {
    if (!font_) apply_font(nullptr);
}

void ListView::apply_row_height() {
    verticalHeader()->setDefaultSectionSize(QFontMetrics(*font_).height() + 4);
}

void ListView::apply_colours() {
    if (!attached_) return;
    QPalette p = palette();
    const COLORREF back = back_colour_ == CLR_DEFAULT || back_colour_ == CLR_NONE ? GetSysColor(COLOR_WINDOW) : back_colour_;
    p.setColor(QPalette::Base, gdi::to_qcolor(back));
    setPalette(p);
    viewport()->update();
}

void ListView::flush_batch() {
    if (!batching_) return;
    if (!attached_) {
        batching_ = false;
        return;
    }
    model_.resetting();
    batching_ = false;
    model_.reset();
}

void ListView::attach() {
    if (attached_) return;
    attached_ = true;
    ensure_font();
    apply_row_height();
    apply_colours();
    column_header_->titles_changed();
    setModel(&model_);
    // Each width was taken up to the least the header's font allowed when it was given; a font
    // given since does not narrow or widen it, as it would not have on a shown list.
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    for (int c = 0; c < column_count(); ++c) header->resizeSection(c, column(c).width);
    header->setMinimumSectionSize(-1);
}

void ListView::showEvent(QShowEvent* e) {
    attach();
    QTableView::showEvent(e);
}

int ListView::column_width(int at) const {
    if (at < 0 || at >= column_count()) return 0;
    return attached_ ? columnWidth(at) : column(at).width;
}

// What the header makes of a width: no less than its font allows (none stays none), and a
// width past its limit leaves the column as it was.
int ListView::width_as_header_takes(int at, int width) {
    constexpr int kLargestSection = 1048575;  // the header ignores a larger width
    if (width > kLargestSection) return column(at).width;
    if (width == 0) return 0;
    ensure_font();
    return std::max(width, horizontalHeader()->minimumSectionSize());
}

// ---- Items ----

int ListView::insert_item(const LVITEMA& item) {
    if (item.iSubItem != 0) return -1;
    const int count = item_count();
    const int at = item.iItem < 0 || item.iItem > count ? count : item.iItem;
    if (owner_data_) {
        // The owner holds the row; the list only makes room for it and moves later states down.
        std::map<int, UINT> moved;
        for (const auto& [r, bits] : virtual_states_) moved.emplace(r < at ? r : r + 1, bits);
        virtual_states_.swap(moved);
        if (item.mask & LVIF_STATE) store_state(at, item.state & item.stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
        if (live()) model_.rows_inserting(at, at);
        ++virtual_count_;
        if (live()) model_.rows_inserted();
        NMLISTVIEW nm{};
        nm.iItem = at;
        notify_parent(hwnd_, nm.hdr, LVN_INSERTITEM);
        return at;
    }
    Row row;
    if (item.mask & LVIF_TEXT) {
        if (item.pszText == LPSTR_TEXTCALLBACKA) row.cells.set(0, {}, true);
        else if (item.pszText) row.cells.set(0, item.pszText, false);
    }
    if (item.mask & LVIF_PARAM) row.data = item.lParam;
    if (item.mask & LVIF_STATE) row.state = item.state & item.stateMask & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
    if (live()) model_.rows_inserting(at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    if (live()) model_.rows_inserted();
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = data_of(at);
    notify_parent(hwnd_, nm.hdr, LVN_INSERTITEM);
    return at;
}

BOOL ListView::set_cell_text(int row, int subitem, LPCSTR text) {
    if (owner_data_ || !valid_row(row) || subitem < 0) return FALSE;
    const bool callback = text == LPSTR_TEXTCALLBACKA;
    rows_[static_cast<size_t>(row)].cells.set(subitem, callback || !text ? std::string_view() : std::string_view(text), callback);
    if (live())
        for (int c = 0; c < column_count(); ++c)
            if (column(c).subitem == subitem) model_.changed(row, c);
    return TRUE;
}

BOOL ListView::set_item(const LVITEMA& item) {
    if (!valid_row(item.iItem)) return FALSE;
    if ((item.mask & LVIF_TEXT) && !set_cell_text(item.iItem, item.iSubItem, item.pszText)) return FALSE;
    if (item.iSubItem != 0) return TRUE;
    if ((item.mask & LVIF_PARAM) && !owner_data_) rows_[static_cast<size_t>(item.iItem)].data = item.lParam;
    if (item.mask & LVIF_STATE) change_row_state(item.iItem, item.state, item.stateMask);
    return TRUE;
}

int ListView::copy_cell_text(int row, int subitem, LPSTR out, int size) const {
    if (!out || size <= 0) return 0;
    const std::string text = valid_row(row) ? ansi_prefix(text_of(row, subitem), static_cast<size_t>(size) - 1) : std::string();
    const size_t n = text.size();
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

BOOL ListView::get_item(LVITEMA& item) const {
    if (!valid_row(item.iItem)) return FALSE;
    if (item.mask & LVIF_TEXT) copy_cell_text(item.iItem, item.iSubItem, item.pszText, item.cchTextMax);
    if (item.mask & LVIF_PARAM) item.lParam = data_of(item.iItem);
    if (item.mask & LVIF_STATE) item.state = state_of(item.iItem) & item.stateMask;
    return TRUE;
}

BOOL ListView::delete_item(int row) {
    if (!valid_row(row)) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.lParam = data_of(row);
    notify_parent(hwnd_, nm.hdr, LVN_DELETEITEM);
    if (!valid_row(row)) return FALSE;
    if (live()) model_.rows_removing(row, row);
    if (owner_data_) {
        std::map<int, UINT> moved;
        for (const auto& [r, bits] : virtual_states_)
            if (r != row) moved.emplace(r < row ? r : r - 1, bits);
        virtual_states_.swap(moved);
        --virtual_count_;
    } else {
        rows_.erase(rows_.begin() + row);
    }
    if (live()) model_.rows_removed();
    return TRUE;
}

BOOL ListView::delete_all_items() {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // An owner answering TRUE does not want LVN_DELETEITEM for each row.
    // An owner-data list holds no rows to report one by one.
    const bool any = item_count() > 0;
    if (any && !notify_parent(hwnd_, nm.hdr, LVN_DELETEALLITEMS) && !owner_data_) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            NMLISTVIEW each{};
            each.iItem = static_cast<int>(i);
            each.lParam = rows_[i].data;
            notify_parent(hwnd_, each.hdr, LVN_DELETEITEM);
        }
    }
    const bool was_live = live();
    if (was_live) model_.resetting();
    rows_.clear();
    virtual_count_ = 0;
    virtual_states_.clear();
    if (batching_) shown_rows_ = 0;
    if (was_live) model_.reset();
    // An emptied list starts again at its first row; the view would otherwise keep its old place
    // for the rows put back until it next lays itself out.
    verticalScrollBar()->setValue(0);
    return TRUE;
}

// ---- Columns ----

int ListView::insert_column(int at, const LVCOLUMNA& lvc) {
    at = std::clamp(at, 0, column_count());
    Column c;
    if (lvc.mask & LVCF_TEXT && lvc.pszText) c.title = lvc.pszText;
    if (lvc.mask & LVCF_FMT) c.format = lvc.fmt;
    c.subitem = (lvc.mask & LVCF_SUBITEM) ? lvc.iSubItem : at;
    // Columns after the new one keep showing their own sub-items.
    if (attached_) {
        column_header_->column_added(at);
        model_.columns_inserting(at);
    }
    c.width = horizontalHeader()->defaultSectionSize();
    columns_.insert(columns_.begin() + at, c);
    if (attached_) model_.columns_inserted();
    set_column_width(at, lvc.mask & LVCF_WIDTH ? lvc.cx : kDefaultColumnWidth);
    return at;
}

BOOL ListView::set_column(int at, const LVCOLUMNA& lvc) {
    if (at < 0 || at >= column_count()) return FALSE;
    Column& c = columns_[static_cast<size_t>(at)];
    if (lvc.mask & LVCF_TEXT) c.title = lvc.pszText ? lvc.pszText : "";
    if (lvc.mask & LVCF_FMT) c.format = lvc.fmt;
    if (lvc.mask & LVCF_SUBITEM) c.subitem = lvc.iSubItem;
    if (attached_) {
        column_header_->titles_changed();
        model_.header_changed(at);
    }
    if (lvc.mask & LVCF_WIDTH) set_column_width(at, lvc.cx);
    viewport()->update();
    return TRUE;
}

BOOL ListView::get_column(int at, LVCOLUMNA& lvc) const {
    if (at < 0 || at >= column_count()) return FALSE;
    const Column& c = column(at);
    if (lvc.mask & LVCF_FMT) lvc.fmt = c.format;
    if (lvc.mask & LVCF_WIDTH) lvc.cx = column_width(at);
    if (lvc.mask & LVCF_SUBITEM) lvc.iSubItem = c.subitem;
    if ((lvc.mask & LVCF_TEXT) && lvc.pszText && lvc.cchTextMax > 0) {
        const size_t n = std::min(c.title.size(), static_cast<size_t>(lvc.cchTextMax) - 1);
        std::memcpy(lvc.pszText, c.title.data(), n);
        lvc.pszText[n] = '\0';
    }
    return TRUE;
}

BOOL ListView::delete_column(int at) {
    if (at < 0 || at >= column_count()) return FALSE;
    if (attached_) {
        column_header_->titles_changed();
        model_.columns_removing(at);
    }
    columns_.erase(columns_.begin() + at);
    if (attached_) model_.columns_removed();
    return TRUE;
}

BOOL ListView::set_column_width(int at, int width) {
    if (at < 0 || at >= column_count()) return FALSE;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        attach();  // the fit is the view's measure of the cells and titles
        flush_batch();
        int fit = sizeHintForColumn(at) + 2 * kTextPadding;
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            fit = std::max(fit, horizontalHeader()->sectionSizeHint(at));
            // The last column takes up what is left of the client width.
            if (at == column_count() - 1) {
                int others = 0;
                for (int c = 0; c < at; ++c) others += columnWidth(c);
                fit = std::max(fit, viewport()->width() - others);
            }
        }
        width = fit;
    }
    width = std::max(0, width);
    if (attached_) setColumnWidth(at, width);
    else columns_[static_cast<size_t>(at)].width = width_as_header_takes(at, width);
    return TRUE;
}

// ---- Selection and focus ----

int ListView::next_item(int start, UINT flags) const {
    const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    const int count = item_count();
    const int from = start < 0 ? 0 : start + 1;
    if (owner_data_) {
        for (auto it = virtual_states_.lower_bound(from); it != virtual_states_.end() && it->first < count; ++it)
            if ((it->second & wanted) == wanted) return it->first;
        // Every row matches no bits at all, set or not.
        return wanted == 0 && from < count ? from : -1;
    }
    for (int i = from; i < count; ++i)
        if ((state_of(i) & wanted) == wanted) return i;
    return -1;
}

UINT ListView::state_of(int row) const {
    if (!owner_data_) return rows_[static_cast<size_t>(row)].state;
    const auto it = virtual_states_.find(row);
    return it == virtual_states_.end() ? 0 : it->second;
}

void ListView::store_state(int row, UINT state) {
    if (!owner_data_) {
        rows_[static_cast<size_t>(row)].state = state;
    } else if (state) {
        virtual_states_[row] = state;
    } else {
        virtual_states_.erase(row);
    }
}

int ListView::selected_count() const {
    if (owner_data_)
        return static_cast<int>(std::count_if(virtual_states_.begin(), virtual_states_.end(),
                                              [](const auto& s) { return s.second & LVIS_SELECTED; }));
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.state & LVIS_SELECTED; }));
}

bool ListView::change_row_state(int row, UINT state, UINT mask) {
    mask &= LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
    const UINT old_state = state_of(row);
    const UINT new_state = (old_state & ~mask) | (state & mask);
    if (new_state == old_state) return false;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.uOldState = old_state;
    nm.uNewState = new_state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = data_of(row);
    if (notify_parent(hwnd_, nm.hdr, LVN_ITEMCHANGING)) return false;  // the owner refused
    if (!valid_row(row)) return false;
    // One focused row, and one selected row in a single-selection list.
    const bool single = GetWindowLongA(hwnd_, GWL_STYLE) & LVS_SINGLESEL;
    if (new_state & ~old_state & LVIS_FOCUSED) {
        const int was = next_item(-1, LVNI_FOCUSED);
        if (was >= 0 && was != row) change_row_state(was, 0, LVIS_FOCUSED);
    }
    if (single && (new_state & ~old_state & LVIS_SELECTED)) {
        for (int was = next_item(-1, LVNI_SELECTED); was >= 0; was = next_item(was, LVNI_SELECTED))
            if (was != row) change_row_state(was, 0, LVIS_SELECTED);
    }
    if (!valid_row(row)) return false;
    store_state(row, new_state);
    nm = NMLISTVIEW{};
    nm.iItem = row;
    nm.uOldState = old_state;
    nm.uNewState = new_state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = data_of(row);
    notify_parent(hwnd_, nm.hdr, LVN_ITEMCHANGED);
    if (live() && row < shown_rows()) viewport()->update(visualRect(model_.index(row, 0)).adjusted(0, 0, viewport()->width(), 0));
    return true;
}

BOOL ListView::set_state(int row, UINT state, UINT mask) {
    if (row == -1) {
        if (owner_data_ && !(state & mask)) {
            // Clearing bits touches only the rows that have some.
            std::vector<int> held;
            for (const auto& entry : virtual_states_) held.push_back(entry.first);
            for (const int r : held) change_row_state(r, state, mask);
            return TRUE;
        }
        for (int i = 0; i < item_count(); ++i) change_row_state(i, state, mask);
        return TRUE;
    }
    if (!valid_row(row)) return FALSE;
    change_row_state(row, state, mask);
    return TRUE;
}

BOOL ListView::set_item_count(int count, LPARAM flags) {
    if (count < 0) return FALSE;
    if (!owner_data_) {
        rows_.reserve(static_cast<size_t>(count));
        return TRUE;
    }
    const int was = virtual_count_;
    virtual_states_.erase(virtual_states_.lower_bound(count), virtual_states_.end());
    // Rows come and go at the end, so the view keeps its place among those it shows.
    if (!live()) {
        virtual_count_ = count;
    } else if (count > was) {
        model_.rows_inserting(was, count - 1);
        virtual_count_ = count;
        model_.rows_inserted();
    } else if (count < was) {
        model_.rows_removing(count, was - 1);
        virtual_count_ = count;
        model_.rows_removed();
    }
    if (!(flags & LVSICF_NOINVALIDATEALL)) viewport()->update();
    return TRUE;
}

void ListView::select_only(int row) {
    for (int was = next_item(-1, LVNI_SELECTED); was >= 0; was = next_item(was, LVNI_SELECTED))
        if (was != row) change_row_state(was, 0, LVIS_SELECTED);
    if (valid_row(row)) change_row_state(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// ---- Scrolling ----

void ListView::lay_out_now() {
    // Rows and columns just changed are not yet in the scroll ranges until the pending layout runs.
    executeDelayedItemsLayout();
    // A scroll bar the new ranges call for comes or goes only on a queued call, leaving the viewport
    // its old height meanwhile; laying the children out again now gives the place the rows really
    // have. Each pass can change the other bar's range, so it settles in a few.
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass) {
        const QSize before = viewport()->size();
        setViewportMargins(viewportMargins());
        if (viewport()->size() == before) break;
    }
}

int ListView::top_index() {
    attach();
    flush_batch();
    lay_out_now();
    // The view scrolls by whole rows and its scroll position is the row at the top; scrolled to
    // the end, the view lines the last row up with the bottom, showing a part of the row above
    // the top one, which is not the top row.
    return std::clamp(verticalScrollBar()->value(), 0, std::max(0, item_count() - 1));
}

int ListView::count_per_page() {
    attach();  // a batch under way is left to reach the view when drawing comes back on
    lay_out_now();
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    return viewport()->height() / height;
}

BOOL ListView::ensure_visible(int row) {
    if (!valid_row(row)) return FALSE;
    attach();
    flush_batch();
    lay_out_now();
    scrollTo(model_.index(row, 0), QAbstractItemView::EnsureVisible);
    return TRUE;
}

void ListView::scroll_by(int dx, int dy) {
    attach();
    flush_batch();
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    // Report views scroll whole rows, rounded away from zero.
    const int rows = dy == 0 ? 0 : (dy > 0 ? (dy + height - 1) / height : -((-dy + height - 1) / height));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
}

// ---- Painting with the owner's custom draw ----

LRESULT ListView::send_custom_draw(NMLVCUSTOMDRAW& cd, DWORD stage, int row, int subitem, const QRect& rect) {
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = draw_dc_;
    cd.nmcd.rc = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(std::max(row, 0));
    cd.nmcd.uItemState = row >= 0 ? draw_state(row) : 0;
    cd.nmcd.lItemlParam = valid_row(row) ? data_of(row) : 0;
    cd.iSubItem = subitem;
    return notify_parent(hwnd_, cd.nmcd.hdr, NM_CUSTOMDRAW);
}

UINT ListView::draw_state(int row) const {
    if (!valid_row(row)) return 0;
    UINT s = 0;
    if (state_of(row) & LVIS_SELECTED) s |= CDIS_SELECTED;
    if ((state_of(row) & LVIS_FOCUSED) && hasFocus()) s |= CDIS_FOCUS;
    return s;
}

void ListView::begin_custom_draw() {
    row_draw_ = RowDraw{};
    NMLVCUSTOMDRAW cd{};
    paint_answer_ = send_custom_draw(cd, CDDS_PREPAINT, -1, 0, viewport()->rect());
}

RowDraw& ListView::row_draw(int row, const QRect& rect) {
    if (row_draw_.row == row) return row_draw_;
    row_draw_ = RowDraw{};
    row_draw_.row = row;
    row_draw_.text = text_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_colour_;
    row_draw_.back = text_back_colour_;
    row_draw_.font = font();
    if (paint_answer_ & CDRF_NOTIFYITEMDRAW) {
        NMLVCUSTOMDRAW cd{};
        cd.clrText = row_draw_.text;
        cd.clrTextBk = row_draw_.back;
        SelectObject(draw_dc_, reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
        const QRect whole(0, rect.top(), viewport()->width(), rect.height());
        row_draw_.answer = send_custom_draw(cd, CDDS_ITEMPREPAINT, row, 0, whole);
        row_draw_.text = cd.clrText;
        row_draw_.back = cd.clrTextBk;
        if (row_draw_.answer & CDRF_NEWFONT) {
            row_draw_.font = font_to_qfont(reinterpret_cast<HFONT>(GetCurrentObject(draw_dc_, OBJ_FONT)));
            row_draw_.own_font = true;
        }
    }
    return row_draw_;
}

void ListView::hint_cache(const QRect& area) {
    if (!owner_data_ || shown_rows() == 0) return;
    const int first = rowAt(area.top());
    if (first < 0) return;
    int last = rowAt(area.bottom());
    if (last < 0) last = shown_rows() - 1;
    NMLVCACHEHINT hint{};
    hint.iFrom = first;
    hint.iTo = last;
    notify_parent(hwnd_, hint.hdr, LVN_ODCACHEHINT);
}

void ListView::paintEvent(QPaintEvent* e) {
    attach();
    // The owner hears which rows are about to be asked for, so it can make them in one go.
    hint_cache(e->rect());
    begin_custom_draw();
    QTableView::paintEvent(e);
    if (paint_answer_ & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW cd{};
        send_custom_draw(cd, CDDS_POSTPAINT, -1, 0, viewport()->rect());
    }
}

void ListView::paint_cell(QPainter& p, const QRect& rect, int row, int column_index) {
    if (!valid_row(row) || column_index >= column_count()) return;
    const RowDraw& rd = row_draw(row, rect);
    if (rd.answer & CDRF_SKIPDEFAULT) return;
    COLORREF text = rd.text, back = rd.back;
    QFont cell_font = rd.font;
    const int subitem = column(column_index).subitem;
    if (rd.answer & CDRF_NOTIFYSUBITEMDRAW) {
        NMLVCUSTOMDRAW cd{};
        cd.clrText = text;
        cd.clrTextBk = back;
        SelectObject(draw_dc_, reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
        const LRESULT answer = send_custom_draw(cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, subitem, rect);
        if (answer & CDRF_SKIPDEFAULT) return;
        text = cd.clrText;
        back = cd.clrTextBk;
        if (answer & CDRF_NEWFONT) cell_font = font_to_qfont(reinterpret_cast<HFONT>(GetCurrentObject(draw_dc_, OBJ_FONT)));
    }
    // A selected row shows the highlight (or, unfocused, the face colour when the style keeps it).
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE));
    const bool selected = state_of(row) & LVIS_SELECTED;
    const bool highlight_cell = column_index == 0 || (ex_style_ & LVS_EX_FULLROWSELECT);
    if (selected && highlight_cell && (hasFocus() || (style & LVS_SHOWSELALWAYS))) {
        back = GetSysColor(hasFocus() ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        text = GetSysColor(hasFocus() ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
    if (text == CLR_DEFAULT) text = GetSysColor(COLOR_WINDOWTEXT);
    if (back != CLR_DEFAULT && back != CLR_NONE) p.fillRect(rect, gdi::to_qcolor(back));
    p.save();
    p.setFont(cell_font);
    p.setPen(gdi::to_qcolor(text));
    const QRect text_rect = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
    const QStaticText& shown = shaped_.get(cell_text(row, column_index), cell_font, text_rect.width());
    const QSizeF size = shown.size();
    const Qt::Alignment align = alignment_of(column(column_index).format);
    qreal x = text_rect.left();
    if (align & Qt::AlignRight) x += text_rect.width() - size.width();
    else if (align & Qt::AlignHCenter) x += (text_rect.width() - size.width()) / 2;
    p.drawStaticText(QPointF(x, text_rect.top() + (text_rect.height() - size.height()) / 2), shown);
    p.restore();
    if ((state_of(row) & LVIS_FOCUSED) && hasFocus() && column_index == 0) {
        QRect focus = rect;
        if (ex_style_ & LVS_EX_FULLROWSELECT) focus.setRight(columnViewportPosition(column_count() - 1) + columnWidth(column_count() - 1) - 1);
        p.save();
        p.setPen(QPen(gdi::to_qcolor(GetSysColor(COLOR_WINDOWTEXT)), 1, Qt::DotLine));
        p.drawRect(focus.adjusted(0, 0, -1, -1));
        p.restore();
    }
}

// ---- Laid-out cell texts ----

int ShapedTexts::font_index(const QFont& font) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font) return static_cast<int>(i);
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
}

const QStaticText& ShapedTexts::get(const QString& text, const QFont& font, int width) {
    if (fonts_.size() >= kShapedFontLimit) clear();
    Key key{text, font_index(font), width};
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
    if (texts_.size() >= kShapedTextLimit) {
        older_ = std::move(texts_);
        texts_.clear();
    }
    if (auto node = older_.extract(key)) return texts_.insert(std::move(node)).position->second;
    const QFontMetrics metrics(font);
    QStaticText shaped(metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, Qt::ElideRight, width));
    shaped.setTextFormat(Qt::PlainText);
    shaped.prepare(QTransform(), font);
    return texts_.emplace(std::move(key), std::move(shaped)).first->second;
}

// ---- Mouse and keys ----

int ListView::hit_row(const QPoint& viewport_pos) const {
    const int row = rowAt(viewport_pos.y());
    if (row < 0 || columnAt(viewport_pos.x()) < 0) return -1;
    // Without full-row selection only the first column's text picks a row.
    if (!(ex_style_ & LVS_EX_FULLROWSELECT) && columnAt(viewport_pos.x()) != 0) return -1;
    return row;
}

int ListView::hit_column(const QPoint& viewport_pos) const {
    const int c = columnAt(viewport_pos.x());
    return c < 0 ? -1 : column(c).subitem;
}

void ListView::send_activate(UINT code, QMouseEvent* e) {
    NMITEMACTIVATE nm{};
    const QPoint at = e->position().toPoint();
    nm.iItem = hit_row(at);
    nm.iSubItem = nm.iItem >= 0 ? std::max(0, hit_column(at)) : 0;
    POINT client{static_cast<LONG>(e->globalPosition().x()), static_cast<LONG>(e->globalPosition().y())};
    ScreenToClient(hwnd_, &client);
    nm.ptAction = client;
    if (valid_row(nm.iItem)) {
        nm.lParam = data_of(nm.iItem);
        nm.uNewState = nm.uOldState = state_of(nm.iItem);
    }
    if (e->modifiers() & Qt::ShiftModifier) nm.uKeyFlags |= 0x0004;  // LVKF_SHIFT
    if (e->modifiers() & Qt::ControlModifier) nm.uKeyFlags |= 0x0002;  // LVKF_CONTROL
    notify_parent(hwnd_, nm.hdr, code);
}

void ListView::mousePressEvent(QMouseEvent* e) {
    attach();
    flush_batch();
    after_double_click_ = false;
    setFocus(Qt::MouseFocusReason);
    const int row = hit_row(e->position().toPoint());
    pressed_row_ = row;
    const bool single = GetWindowLongA(hwnd_, GWL_STYLE) & LVS_SINGLESEL;
    if (row < 0) {
        if (e->button() == Qt::LeftButton) select_only(-1);
    } else if (e->button() == Qt::LeftButton && !single && (e->modifiers() & Qt::ControlModifier)) {
        change_row_state(row, (state_of(row) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                         LVIS_SELECTED | LVIS_FOCUSED);
    } else if (!(e->button() == Qt::RightButton && (state_of(row) & LVIS_SELECTED))) {
        select_only(row);
    }
    e->accept();
}

void ListView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (after_double_click_) {
        after_double_click_ = false;
        return;
    }
    if (e->button() == Qt::LeftButton) send_activate(NM_CLICK, e);
    else if (e->button() == Qt::RightButton) send_activate(NM_RCLICK, e);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    after_double_click_ = true;
    if (e->button() == Qt::LeftButton) send_activate(NM_DBLCLK, e);
    else if (e->button() == Qt::RightButton) send_activate(NM_RDBLCLK, e);
}

void ListView::keyPressEvent(QKeyEvent* e) {
    attach();
    flush_batch();
    const int count = item_count();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        NMHDR nm{};
        notify_parent(hwnd_, nm, NM_RETURN);
        e->accept();
        return;
    }
    if (count == 0) {
        e->ignore();
        return;
    }
    int current = next_item(-1, LVNI_FOCUSED);
    const int page = std::max(1, count_per_page() - 1);
    int target = current;
    switch (e->key()) {
    case Qt::Key_Up: target = current < 0 ? 0 : current - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : current + 1; break;
    case Qt::Key_PageUp: target = current - page; break;
    case Qt::Key_PageDown: target = current + page; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    default: e->ignore(); return;
    }
    target = std::clamp(target, 0, count - 1);
    select_only(target);
    ensure_visible(target);
    e->accept();
}

void ListView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void ListView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void ListView::column_clicked(int column_index) {
    if (column_index < 0 || column_index >= column_count()) return;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = column(column_index).subitem;
    notify_parent(hwnd_, nm.hdr, LVN_COLUMNCLICK);
}

// ---- Messages ----

LRESULT ListView::message(UINT msg, WPARAM wp, LPARAM lp) {
    auto* item = reinterpret_cast<LVITEMA*>(lp);
    auto* col = reinterpret_cast<LVCOLUMNA*>(lp);
    const int index = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (msg) {
    case LVM_GETITEMCOUNT: return item_count();
    case LVM_SETITEMCOUNT: return set_item_count(static_cast<int>(wp), lp);
    case LVM_INSERTITEMA: return item ? insert_item(*item) : -1;
    case LVM_SETITEMA: return item ? set_item(*item) : FALSE;
    case LVM_GETITEMA: return item ? get_item(*item) : FALSE;
    case LVM_SETITEMTEXTA: return item ? set_cell_text(index, item->iSubItem, item->pszText) : FALSE;
    case LVM_GETITEMTEXTA: return item ? copy_cell_text(index, item->iSubItem, item->pszText, item->cchTextMax) : 0;
    case LVM_DELETEITEM: return delete_item(index);
    case LVM_DELETEALLITEMS: return delete_all_items();
    case LVM_INSERTCOLUMNA: return col ? insert_column(index, *col) : -1;
    case LVM_SETCOLUMNA: return col ? set_column(index, *col) : FALSE;
    case LVM_GETCOLUMNA: return col ? get_column(index, *col) : FALSE;
    case LVM_DELETECOLUMN: return delete_column(index);
    case LVM_SETCOLUMNWIDTH: return set_column_width(index, static_cast<int>(static_cast<short>(LOWORD(lp))));
    case LVM_GETCOLUMNWIDTH: return column_width(index);
    case LVM_GETNEXTITEM: return next_item(index, static_cast<UINT>(lp));
    case LVM_GETSELECTEDCOUNT: return selected_count();
    case LVM_SETITEMSTATE: return item ? set_state(index, item->state, item->stateMask) : FALSE;
    case LVM_GETITEMSTATE: return valid_row(index) ? state_of(index) & static_cast<UINT>(lp) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = ex_style_;
        const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        apply_ex_style((old & ~mask) | (static_cast<DWORD>(lp) & mask));
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return ex_style_;
    case LVM_ENSUREVISIBLE: return ensure_visible(index);
    case LVM_GETTOPINDEX: return top_index();
    case LVM_GETCOUNTPERPAGE: return count_per_page();
    case LVM_SCROLL: scroll_by(index, static_cast<int>(lp)); return TRUE;
    case LVM_SETBKCOLOR: back_colour_ = static_cast<COLORREF>(lp); apply_colours(); return TRUE;
    case LVM_GETBKCOLOR: return back_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : back_colour_;
    case LVM_SETTEXTCOLOR: text_colour_ = static_cast<COLORREF>(lp); viewport()->update(); return TRUE;
    case LVM_GETTEXTCOLOR: return text_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_colour_;
    case LVM_SETTEXTBKCOLOR: text_back_colour_ = static_cast<COLORREF>(lp); viewport()->update(); return TRUE;
    case LVM_GETTEXTBKCOLOR: return text_back_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : text_back_colour_;
    case WM_SETREDRAW:
        // Rows added while drawing is off reach the view in one go when it comes back on.
        if (!wp && !batching_) {
            shown_rows_ = item_count();
            batching_ = true;
        } else if (wp) {
            flush_batch();
            viewport()->update();
        }
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_SETFONT:
        apply_font(reinterpret_cast<HFONT>(wp));
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_STYLECHANGED:
        apply_style();
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_CREATE:
        apply_style();
        return DefWindowProcA(hwnd_, msg, wp, lp);
    default:
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }
}

} // namespace

SystemClass listview_class() {
    return SystemClass{WC_LISTVIEWA, widget_procedure<ListView>,
                       [](HWND hwnd, const CREATESTRUCTA& create, QWidget* parent) -> QWidget* {
                           return new ListView(hwnd, create, parent);
                       },
                       CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
