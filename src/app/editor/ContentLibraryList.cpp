/*
 * Shows a column of named items with an add button above them and a trash button painted into each
 * row. The rows live in a small model, a delegate paints them, and an event filter on the list's
 * viewport turns clicks on the painted trash into deletions, as no real button exists there.
 * Painting and hit testing share `trashRect`, so both agree on the place. The owner pushes items
 * and selection in through `refresh`; the user's choices go out through the actions, held back by
 * `pushing_` while a push runs.
 */
#include "app/editor/ContentLibraryList.h"

#include <algorithm>

#include <QApplication>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int rowHeight = 30;
constexpr int trashSize = 22;

// The trash symbol in the destructive colour.
QPixmap destructiveTrash(int size, qreal ratio) {
    QPixmap pixmap = Symbols::icon("trash").pixmap(QSize(size, size), ratio);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so the
    // symbol's shape stays. With the default mode the fill would leave a solid square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), QColor(0xd7, 0x3a, 0x32));
    return pixmap;
}

// Draws a row: the name on one line, and the trash button at its trailing edge.
class LibraryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // Cleared after `initStyleOption`, which fills the text from the index: the style then
        // draws the background and the selection but no name. The name is drawn below, in a
        // rectangle that stops short of the trash.
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const QRect trash = ContentLibraryList::trashRect(option.rect);
        // For a row at 0, 0 of 280 by 30 the trash starts at x 249, so the text gets 233 pixels
        // from x 10 and leaves 6 free before the button.
        const QRect text(option.rect.left() + 10, option.rect.top(), trash.left() - option.rect.left() - 16,
                         option.rect.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          fitted(index.data().toString(), option.fontMetrics, text.width()));
        const qreal ratio = painter->device()->devicePixelRatioF();
        // The target is 16 pixels wide, the button's 22 less 3 on either side, and matches the
        // size asked of the pixmap. If the two differed, the symbol would be drawn scaled.
        painter->drawPixmap(trash.adjusted(3, 3, -3, -3), destructiveTrash(trashSize - 6, ratio));
        painter->restore();
    }
};

}  // namespace

void LibraryItemList::setItems(std::vector<LibraryItem> items) {
    // Identifiers are compared in order, so an added, removed or moved item resets the model,
    // which also drops the view's selection. When they match, both lists have the same length and
    // the loop below can index them by the same row.
    const bool sameRows = std::ranges::equal(items, items_, {}, &LibraryItem::id, &LibraryItem::id);
    if (!sameRows) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
        return;
    }
    for (std::size_t row = 0; row < items.size(); ++row) {
        if (items_[row].name == items[row].name) continue;
        items_[row].name = std::move(items[row].name);
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

std::optional<int> LibraryItemList::row(const std::string& id) const {
    const auto found = std::ranges::find(items_, id, &LibraryItem::id);
    if (found == items_.end()) return std::nullopt;
    return int(found - items_.begin());
}

int LibraryItemList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant LibraryItemList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LibraryItem& item = items_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return qstring(item.name);
    case identifierRole: return qstring(item.id);
    case deleteLabelRole: return QStringLiteral("Delete ") + qstring(item.name);
    default: return {};
    }
}

ContentLibraryList::ContentLibraryList(const QString& title, const QString& explanation, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setFixedWidth(columnWidth);
    setAutoFillBackground(true);
    // The control background: the colour lists are drawn on.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("listTitle"));
    titleLabel->setFont(TextStyles::headline());
    add_ = new QToolButton(this);
    add_->setObjectName(QStringLiteral("add"));
    add_->setAutoRaise(true);
    add_->setAccessibleName(QStringLiteral("Add ") + title);
    add_->setToolTip(add_->accessibleName());
    Symbols::apply(add_, "plus");
    connect(add_, &QToolButton::clicked, this, [this] { actions_.add(); });
    header->addWidget(titleLabel);
    header->addStretch(1);
    header->addWidget(add_);
    column->addLayout(header);

    auto* explanationLabel = new QLabel(explanation, this);
    explanationLabel->setObjectName(QStringLiteral("explanation"));
    explanationLabel->setWordWrap(true);
    explanationLabel->setFont(TextStyles::caption());
    explanationLabel->setContentsMargins(16, 0, 16, 12);
    TextStyles::setSecondary(explanationLabel);
    column->addWidget(explanationLabel);
    column->addWidget(Divider::horizontal(this));

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("items"));
    // Set before the connection below: `setModel` gives the view a new selection model, and a
    // connection made to an earlier one would hear nothing of this list.
    list_->setModel(&rows_);
    list_->setItemDelegate(new LibraryRowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->viewport()->installEventFilter(this);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A selection moved by `refresh` came from the owner and is not reported back; otherwise
        // the owner's `select` would run in the middle of its own refresh.
        if (pushing_) return;
        const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
        if (chosen.isEmpty()) return actions_.select(std::nullopt);
        actions_.select(chosen.front().data(LibraryItemList::identifierRole).toString().toStdString());
    });
    column->addWidget(list_, 1);
}

void ContentLibraryList::refresh(std::vector<LibraryItem> items, const std::optional<std::string>& selection) {
    pushing_ = true;
    rows_.setItems(std::move(items));
    // Looked up after `setItems`, since the row must be found among the new items. An identifier
    // without a row counts as no selection.
    const std::optional<int> row = selection ? rows_.row(*selection) : std::nullopt;
    QItemSelectionModel* selectionModel = list_->selectionModel();
    if (!row) {
        selectionModel->clearSelection();
    } else if (!selectionModel->isRowSelected(*row)) {
        // Needed above all after a reset, which has cleared the selection. A row that is still
        // selected is left as it is.
        selectionModel->setCurrentIndex(rows_.index(*row), QItemSelectionModel::ClearAndSelect);
    }
    pushing_ = false;
}

void ContentLibraryList::deleteRow(int row) {
    if (row < 0 || row >= rows_.rowCount()) return;
    // A copy: deleting refreshes the rows the identifier came from.
    const std::string id = rows_.items()[std::size_t(row)].id;
    actions_.remove(id);
}

QRect ContentLibraryList::trashRect(const QRect& row) {
    // For a row at 0, 0 of 280 by 30, `right()` is 279 and the centre's y is 14, so the button
    // sits at 249, 4 and reaches down to y 25, with 4 pixels free above and below. The added 1
    // makes up for the centre being rounded down.
    return {row.right() - trashSize - 8, row.center().y() - trashSize / 2 + 1, trashSize, trashSize};
}

bool ContentLibraryList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = list_->indexAt(help->pos());
        if (!index.isValid() || !trashRect(list_->visualRect(index)).contains(help->pos())) return false;
        QToolTip::showText(help->globalPos(), index.data(LibraryItemList::deleteLabelRole).toString(), list_);
        return true;
    }
    // The second press of a fast double click arrives as a double-click event. It is taken like a
    // press, or the list would handle it as a double click on the row.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press && event->type() != QEvent::MouseButtonRelease) return false;
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid() || !trashRect(list_->visualRect(index)).contains(position)) return false;
    // The trash button takes the click whole: the row under it is not selected first.
    if (!press) deleteRow(index.row());
    return true;
}

}  // namespace loomwright
