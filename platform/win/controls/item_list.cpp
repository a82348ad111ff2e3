// Entries of combo and list boxes.
#include "platform/win/controls/item_list.h"

#include <algorithm>

namespace platform::detail {

// Keeps the entries of a combo or list box in one vector and serves them to Qt views as a flat
// model. Adding goes through insert(), which, like remove() and clear(), wraps the vector change
// in the model's begin and end calls so that a view stays in step. Indices out of range get a
// failure value.
int ItemList::add(const QString& text) {
    int at = count();
    if (sorted_) {
        // Strings equal but for case go after those already there: "b" added to A, B, C gets index
        // 2.
        const auto it = std::upper_bound(items_.begin(), items_.end(), text, [](const QString& t, const Item& item) {
            return QString::compare(t, item.text, Qt::CaseInsensitive) < 0;
        });
        at = static_cast<int>(it - items_.begin());
    }
    return insert(at, text);
}

int ItemList::insert(int index, const QString& text) {
    if (index < 0) index = count();
    if (index > count()) return -1;
    beginInsertRows(QModelIndex(), index, index);
    items_.insert(items_.begin() + index, Item{text, 0});
    endInsertRows();
    return index;
}

bool ItemList::remove(int index) {
    if (!valid(index)) return false;
    beginRemoveRows(QModelIndex(), index, index);
    items_.erase(items_.begin() + index);
    endRemoveRows();
    return true;
}

void ItemList::clear() {
    beginResetModel();
    items_.clear();
    endResetModel();
}

// No dataChanged is emitted, since data() never gives this value to a view.
bool ItemList::set_item_data(int index, LPARAM data) {
    if (!valid(index)) return false;
    items_[static_cast<size_t>(index)].data = data;
    return true;
}

int ItemList::find(int start, const QString& text, bool exact) const {
    const int n = count();
    if (n == 0) return -1;
    // The start row is tried last: with three rows and start 1 the order is 2, 0, 1.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const QString& item = items_[static_cast<size_t>(i)].text;
        const bool hit = exact ? QString::compare(item, text, Qt::CaseInsensitive) == 0
                               : item.startsWith(text, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

int ItemList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ItemList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !valid(index.row())) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row());
    return QVariant();
}

} // namespace platform::detail
