/*
 * Brings the row widgets in line with a list of keys: drops rows whose key is gone, makes or moves
 * the others into place, then refreshes them all. Keys must be unique, since each has one widget.
 */
#include "app/widgets/KeyedRows.h"

#include <set>

#include <QVBoxLayout>
#include <QWidget>

namespace loomwright {

void KeyedRows::show(const std::vector<QString>& keys) {
    const std::set<QString> wanted(keys.begin(), keys.end());
    for (auto row = rows_.begin(); row != rows_.end();) {
        if (wanted.contains(row->first)) {
            ++row;
            continue;
        }
        layout_->removeWidget(row->second.widget);
        // Deleted at once, so a pointer got earlier from `widget` is no longer valid.
        delete row->second.widget;
        row = rows_.erase(row);
    }
    if (keys != order_) {
        for (int index = 0; index < int(keys.size()); ++index) {
            // Going from A B C to C A B moves only C: once it is in front, A and B already stand
            // at their index.
            auto found = rows_.find(keys[std::size_t(index)]);
            if (found == rows_.end()) found = rows_.emplace(keys[std::size_t(index)], makeRow_(keys[std::size_t(index)])).first;
            QWidget* widget = found->second.widget;
            // Moving a widget within its layout keeps it, and the focus it holds.
            if (layout_->indexOf(widget) == firstIndex_ + index) continue;
            layout_->removeWidget(widget);
            layout_->insertWidget(firstIndex_ + index, widget);
            widget->show();
        }
        order_ = keys;
    }
    // Runs even when the order is unchanged, because a record's content may have changed under the
    // same key.
    for (int index = 0; index < int(order_.size()); ++index) {
        const Row& row = rows_.at(order_[std::size_t(index)]);
        if (row.refresh) row.refresh(index, int(order_.size()));
    }
}

QWidget* KeyedRows::widget(const QString& key) const {
    const auto found = rows_.find(key);
    return found == rows_.end() ? nullptr : found->second.widget;
}

}  // namespace loomwright
