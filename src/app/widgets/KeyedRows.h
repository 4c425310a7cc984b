#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QString>

class QVBoxLayout;
class QWidget;

namespace loomwright {

// The rows of an editable list, one widget each, matched to the list's records by a key:
// a row whose key stays is kept (and moved where its record moved), never made again, so
// a field typed in keeps its focus, caret and undo while the list changes around it.
class KeyedRows {
public:
    struct Row {
        QWidget* widget = nullptr;
        // Shows the record again at its place in the list.
        std::function<void(int index, int count)> refresh;
    };
    using MakeRow = std::function<Row(const QString& key)>;

    // The rows go into `layout` from `firstIndex` on; other items of the layout stay.
    KeyedRows(QVBoxLayout* layout, int firstIndex, MakeRow makeRow)
        : layout_(layout), firstIndex_(firstIndex), makeRow_(std::move(makeRow)) {}

    // Keeps, makes, moves and removes rows so that they stand in the order of `keys`,
    // then refreshes every row.
    void show(const std::vector<QString>& keys);
    QWidget* widget(const QString& key) const;
    int count() const { return int(order_.size()); }

private:
    QVBoxLayout* layout_;
    int firstIndex_;
    MakeRow makeRow_;
    std::map<QString, Row> rows_;
    std::vector<QString> order_;
};

}  // namespace loomwright
