/*
 * Places layout items in rows from left to right, breaking to a new row where the width runs out.
 * The height query and the real placement share one walk over the items, so both break rows at the
 * same places for a given width. The size hints skip empty items as that walk does, so a hidden
 * widget takes up no room.
 */
#include "app/widgets/WrappingRowLayout.h"

#include <algorithm>

#include <QWidget>

namespace loomwright {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

WrappingRowLayout::~WrappingRowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int WrappingRowLayout::count() const { return int(items_.size()); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    // Ownership passes to the caller here, since the destructor deletes only what is still listed.
    items_.erase(items_.begin() + index);
    return item;
}

QSize WrappingRowLayout::sizeHint() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        size.setWidth(size.width() + (size.width() > 0 ? spacing_ : 0) + hint.width());
        size.setHeight(std::max(size.height(), hint.height()));
    }
    return size.grownBy(contentsMargins());
}

QSize WrappingRowLayout::minimumSize() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    }
    return size.grownBy(contentsMargins());
}

int WrappingRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, so one wider than the area sticks out rather than
        // leaving a blank row. With spacing 8 and no margins, three 90 by 30 items in width 200
        // start at 0, 98 and, as 196 + 90 passes 200, at 0 again with y 38: height 68.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + spacing_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The top margin is already in `y`.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace loomwright
