/*
 * Arranges a title and a control in one row, beside each other or stacked, as the width allows.
 * The items are kept in order, title at index 0 and control at index 1, and with fewer than two of
 * them the row measures as empty. heightForWidth() and setGeometry() both ask isSideBySide() and
 * then controlWidth() and controlHeight(), so the height a parent reserves is the height the row
 * fills. Rows holding the same group also weigh its other rows, so they switch arrangement
 * together.
 */
#include "app/widgets/LabeledRowLayout.h"

#include <algorithm>

#include <QWidget>

namespace loomwright {

int LabeledRowGroup::sideBySideWidth() const {
    int widest = 0;
    for (const QPointer<LabeledRowLayout>& row : rows_) {
        // isHidden() is true for a row hidden itself, not for one whose ancestor is hidden, so
        // rows on a page out of view still count. A destroyed row reads as null here. With no row
        // left the result is 0.
        if (!row || !row->parentWidget() || row->parentWidget()->isHidden()) continue;
        widest = std::max(widest, row->sideBySideWidth());
    }
    return widest;
}

LabeledRowLayout::LabeledRowLayout(QWidget* parent, std::shared_ptr<LabeledRowGroup> group, QWidget* title,
                                   QWidget* control, Qt::Alignment verticalAlignment)
    : QLayout(parent), group_(std::move(group)), verticalAlignment_(verticalAlignment) {
    setContentsMargins(0, 0, 0, 0);
    // The order fixes the indices the rest of the class relies on: title 0, control 1.
    addWidget(title);
    addWidget(control);
    // The group keeps only a weak pointer to the row while the row shares ownership of the group,
    // so neither keeps the other alive in a circle.
    if (group_) group_->add(this);
}

LabeledRowLayout::~LabeledRowLayout() {
    // The layout owns the items but not the widgets in them, which belong to their parent widget.
    for (QLayoutItem* item : items_) delete item;
}

void LabeledRowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int LabeledRowLayout::count() const { return int(items_.size()); }

QLayoutItem* LabeledRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* LabeledRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int LabeledRowLayout::sideBySideWidth() const {
    if (count() < 2) return 0;
    // With a control at least 120 wide this is 108 + 16 + 120 = 244.
    return titleWidth + spacing + items_[1]->minimumSize().width();
}

bool LabeledRowLayout::isSideBySide(int width) const {
    // The group skips rows that are hidden, so a row's own need is weighed too. If two rows need
    // 244 and 324, both stack at 300.
    return width >= (group_ ? std::max(group_->sideBySideWidth(), sideBySideWidth()) : sideBySideWidth());
}

int LabeledRowLayout::controlWidth(int room) const {
    const QLayoutItem* control = items_[1];
    const int asked = control->expandingDirections() & Qt::Horizontal ? room : control->sizeHint().width();
    // The lower bound is itself capped by the room. A control asking 200 with a minimum of 120
    // gets 150 in a room of 150, and 100 in a room of 100.
    return std::clamp(std::min(asked, room), std::min(control->minimumSize().width(), room),
                      control->maximumSize().width());
}

int LabeledRowLayout::controlHeight(int width) const {
    const QLayoutItem* control = items_[1];
    if (control->hasHeightForWidth()) return control->heightForWidth(width);
    return control->sizeHint().height();
}

QSize LabeledRowLayout::sizeHint() const {
    if (count() < 2) return {};
    return {titleWidth + spacing + items_[1]->sizeHint().width(),
            std::max(items_[0]->sizeHint().height(), items_[1]->sizeHint().height())};
}

QSize LabeledRowLayout::minimumSize() const {
    if (count() < 2) return {};
    // The minimum is that of the stacked arrangement, which lets a parent shrink the row past the
    // point where it wraps.
    const int width = std::max(items_[0]->minimumSize().width(), items_[1]->minimumSize().width());
    return {width, heightForWidth(width)};
}

int LabeledRowLayout::heightForWidth(int width) const {
    if (count() < 2) return 0;
    const int title = items_[0]->sizeHint().height();
    if (isSideBySide(width)) return std::max(title, controlHeight(controlWidth(width - titleWidth - spacing)));
    return title + stackedSpacing + controlHeight(controlWidth(width));
}

void LabeledRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (count() < 2) return;
    QLayoutItem* title = items_[0];
    QLayoutItem* control = items_[1];
    const int titleHeight = title->sizeHint().height();
    if (!isSideBySide(rect.width())) {
        // The title's own trailing alignment is moot in a box exactly as wide as its text.
        title->setGeometry(QRect(rect.left(), rect.top(), std::min(title->sizeHint().width(), rect.width()), titleHeight));
        const int width = controlWidth(rect.width());
        control->setGeometry(
            QRect(rect.left(), rect.top() + titleHeight + stackedSpacing, width, controlHeight(width)));
        return;
    }
    const int width = controlWidth(rect.width() - titleWidth - spacing);
    const int height = controlHeight(width);
    const int rowHeight = std::max(titleHeight, height);
    const bool centred = !(verticalAlignment_ & Qt::AlignTop);
    // With a title 16 high and a control 30 high, the title starts 7 down and the control at the
    // top.
    const auto top = [&](int itemHeight) { return rect.top() + (centred ? (rowHeight - itemHeight) / 2 : 0); };
    title->setGeometry(QRect(rect.left(), top(titleHeight), titleWidth, titleHeight));
    control->setGeometry(QRect(rect.left() + titleWidth + spacing, top(height), width, height));
}

}  // namespace loomwright
