#pragma once

#include <QStyledItemDelegate>

#include "core/model/SiteEntry.h"

namespace loomwright {

// Paints one row of the entry sidebar: the kind symbol, the title on at most two lines and
// the status line under it. Every row has the same height, so that ten thousand rows
// scroll without measuring each.
class EntryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int rowHeight();
    // "doc.fill" for a page, "doc.text.fill" for a post.
    static const char* kindSymbol(SiteEntryKind kind);
    // The kind symbol takes the accent colour only for a published entry.
    static QColor symbolColor(SiteEntryStatus status, const QPalette& palette);
    // Green for a published entry, orange for the others.
    static QColor dotColor(SiteEntryStatus status);
};

}  // namespace loomwright
