// The strings and item data of a combo box or list box, as a Qt model so thousands of entries
// reach the widget in one go.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

#include "platform/win/types.h"

namespace platform::detail {

class ItemList : public QAbstractListModel {
public:
    explicit ItemList(bool sorted, QObject* parent = nullptr) : QAbstractListModel(parent), sorted_(sorted) {}

    int count() const { return static_cast<int>(items_.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    // Appends, or puts the string in its sorted place; returns its index.
    int add(const QString& text);
    // Inserts at index (-1: at the end); -1 when index is past the end.
    int insert(int index, const QString& text);
    bool remove(int index);
    void clear();
    QString text(int index) const { return valid(index) ? items_[static_cast<size_t>(index)].text : QString(); }
    LPARAM item_data(int index) const { return valid(index) ? items_[static_cast<size_t>(index)].data : 0; }
    bool set_item_data(int index, LPARAM data);
    // Searches after start (-1: from the first), wrapping round, case-insensitively; -1 when absent.
    int find(int start, const QString& text, bool exact) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Item {
        QString text;
        LPARAM data = 0;
    };
    std::vector<Item> items_;
    bool sorted_;
};

} // namespace platform::detail
