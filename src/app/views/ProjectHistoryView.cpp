/*
 * Shows a project's saved snapshots in a fixed-size dialog and passes the chosen one to the model
 * to restore. The constructor builds three stacked pages (nothing saved, reading, list), and
 * refresh() copies the model's snapshots into the list model and picks the page. Rows are painted
 * by a delegate, so their "Restore…" buttons are drawings, not widgets: a mouse release inside the
 * drawn rectangle or Space on the current row leads to restoreRow(). Both ways ask canRestore()
 * first, and the painting reads it too, so the buttons look disabled while a restore runs.
 */
#include "app/views/ProjectHistoryView.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The height has to hold both lines that paint() stacks. With a headline 17 pixels high and a
// caption of 14, that is 7 + 17 + 5 + (14 + 8) = 51 of the 64 pixels.
constexpr int rowHeight = 64;
constexpr int restoreWidth = 92;

// Draws a row: symbol, date, the two badges and a "Restore…" button; a click on the
// button's rectangle restores that row's snapshot. The current row's button shows the
// keyboard's focus while the list has it: Space presses it.
class SnapshotRowDelegate : public QStyledItemDelegate {
public:
    SnapshotRowDelegate(ProjectHistoryView& view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

    // Shared by paint() and editorEvent(), so the drawn button and the area that takes clicks
    // cannot drift apart. For a row 700 wide and 64 high at the origin, right() is 699 and the
    // centre is at y 31, which puts the button at x 599, y 17, 92 by 28.
    static QRect restoreRect(const QRect& row) {
        return {row.right() - restoreWidth - 8, row.center().y() - 14, restoreWidth, 28};
    }

    // The height is the same for every row, which the list relies on through
    // setUniformItemSizes().
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view paints its rows with one painter, so the render hint, fonts and pens set below
        // must be undone by restore() before the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        const QPalette& palette = option.palette;
        const QIcon symbol = Symbols::icon("doc.badge.clock");
        symbol.paint(painter, QRect(row.left() + 8, row.center().y() - 11, 22, 22));

        const int textLeft = row.left() + 8 + 28 + 14;
        painter->setFont(TextStyles::headline());
        painter->setPen(palette.color(QPalette::Text));
        const QFontMetrics headline(TextStyles::headline());
        const int top = row.top() + 7;
        painter->drawText(QRect(textLeft, top, row.width(), headline.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(ProjectSnapshotList::dateRole).toString());

        const QFont caption = TextStyles::caption();
        const QFontMetrics metrics(caption);
        painter->setFont(caption);
        // Left edge of the next badge; the loop moves it on, so the second badge starts where the
        // first one's text lets it.
        int left = textLeft;
        const int badgeTop = top + headline.height() + 5;
        for (const auto& [text, symbolName] :
             {std::pair{index.data(ProjectSnapshotList::entriesRole).toString(), "doc.text"},
              std::pair{index.data(ProjectSnapshotList::publishedRole).toString(), "globe"}}) {
            // Padding, 12-pixel symbol, gap, text and padding. A text 60 pixels wide gives a badge
            // of 92, and with the gap of 7 the next one starts 99 pixels further right. The text
            // is shifted below by the same 8 + 12 + 4, so both sums must change together.
            const int width = 8 + 12 + 4 + metrics.horizontalAdvance(text) + 8;
            const QRect badge(left, badgeTop, width, metrics.height() + 8);
            QColor fill = TextStyles::secondary(palette);
            fill.setAlphaF(0.08f);
            QPainterPath capsule;
            // A corner radius of half the height turns the rectangle into a capsule, whatever the
            // caption font's height.
            capsule.addRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);
            painter->fillPath(capsule, fill);
            Symbols::icon(symbolName).paint(painter, QRect(badge.left() + 8, badge.center().y() - 6, 12, 12));
            painter->setPen(TextStyles::secondary(palette));
            painter->drawText(badge.adjusted(8 + 12 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            left += width + 7;
        }

        // No button widget exists in the row: the style draws one from this option, so every state
        // it should show has to be set here by hand.
        QStyleOptionButton button;
        button.rect = restoreRect(row);
        button.text = QStringLiteral("Restore…");
        button.state = QStyle::State_Raised;
        // Without State_Enabled the style draws the button greyed, which matches the clicks and
        // key presses being ignored then.
        if (view_.canRestore()) button.state |= QStyle::State_Enabled;
        if ((option.state & QStyle::State_HasFocus) && view_.list()->hasFocus()) button.state |= QStyle::State_HasFocus;
        button.palette = palette;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
        if (button.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // The focus frame lies two pixels outside the button, within the 8 pixels kept free at
            // the row's right edge.
            focus.rect = button.rect.adjusted(-2, -2, 2, 2);
            focus.palette = palette;
            focus.state = QStyle::State_HasFocus;
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
        painter->restore();
    }

    // Only a release inside the button is consumed. For everything else false is returned, so the
    // view goes on with its own handling, such as selecting the row.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!restoreRect(option.rect).contains(mouse->position().toPoint()) || !view_.canRestore()) return false;
        // Restoring can replace the list's rows, so the index is not used after this call.
        view_.restoreRow(index.row());
        return true;
    }

private:
    ProjectHistoryView& view_;
};

}  // namespace

// Every count but one takes the plural, so zero gives "0 saved versions".
QString ProjectHistoryView::countLine(std::size_t count) {
    return QString::number(count) + QStringLiteral(" saved ") +
           (count == 1 ? QStringLiteral("version") : QStringLiteral("versions"));
}

// Builds all pages once; later changes only switch between them and replace the list's contents.
// The widgets are owned through their Qt parents, so the pointers kept in members are never
// deleted by hand.
ProjectHistoryView::ProjectHistoryView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("historySheet"));
    setWindowTitle(QStringLiteral("Project History"));
    setFixedSize(740, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = makeSheetHeader(this, "clock.arrow.circlepath", QStringLiteral("Project History"),
                                   QStringLiteral("Earlier autosaved versions stored inside this project."));
    column->addWidget(header);
    column->addWidget(Divider::horizontal(this));

    // Holds the three pages of which refresh() shows exactly one. The header and divider above
    // stay in place, and the stretch given to this widget lets it take the remaining height.
    body_ = new QStackedWidget(this);
    empty_ = makeContentUnavailableView(
        "noEarlierVersions", "clock", QStringLiteral("No Earlier Versions"),
        QStringLiteral("History appears after the project has been changed and autosaved."), body_);
    body_->addWidget(empty_);
    loading_ = new QWidget(body_);
    loading_->setObjectName(QStringLiteral("readingHistory"));
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new ActivitySpinner(24, loading_), 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    listPage_ = new QWidget(body_);
    auto* listPage = listPage_;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* summary = new QWidget(listPage);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(20, 20, 20, 20);
    summaryRow->setSpacing(14);
    auto* summarySymbol = new QLabel(summary);
    summarySymbol->setFixedSize(48, 48);
    summarySymbol->setAlignment(Qt::AlignCenter);
    Symbols::apply(summarySymbol, "clock.badge.checkmark", 28);
    auto* summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(3);
    countLine_ = new QLabel(summary);
    countLine_->setObjectName(QStringLiteral("countLine"));
    countLine_->setFont(TextStyles::headline());
    auto* summaryText = new QLabel(QStringLiteral("Restore a complete earlier version of this project."), summary);
    summaryText->setFont(TextStyles::callout());
    TextStyles::setSecondary(summaryText);
    summaryTexts->addWidget(countLine_);
    summaryTexts->addWidget(summaryText);
    summaryRow->addWidget(summarySymbol);
    summaryRow->addLayout(summaryTexts);
    summaryRow->addStretch(1);
    listColumn->addWidget(summary);
    listColumn->addWidget(Divider::horizontal(listPage));
    list_ = new QListView(listPage);
    list_->setObjectName(QStringLiteral("snapshots"));
    list_->setModel(&snapshots_);
    // A view does not take ownership of its delegate, so the list is passed as its parent too and
    // deletes it.
    list_->setItemDelegate(new SnapshotRowDelegate(*this, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list has the keyboard's focus, not the dialog, so Space has to be caught on its way to
    // the list; see eventFilter().
    list_->installEventFilter(this);
    list_->setUniformItemSizes(true);
    list_->setSpacing(4);
    listColumn->addWidget(list_, 1);
    body_->addWidget(listPage);
    column->addWidget(body_, 1);

    // Both signals are needed: the end of loading can change the page from the spinner to "No
    // Earlier Versions" without the snapshots having changed.
    connect(&model_, &AppModel::historySnapshotsChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::isLoadingHistoryChanged, this, [this] { refresh(); });
    // The buttons' enabled look is read from the model during painting, so a change needs a
    // repaint but no new rows. An item view paints on its viewport, hence that is the widget to
    // update.
    connect(&model_, &AppModel::isRestoringProjectChanged, list_->viewport(), qOverload<>(&QWidget::update));
    // Comes last because it uses the list, the count label and all three pages. It also fills the
    // sheet with what the model already holds, for which no signal would arrive.
    refresh();
}

void ProjectHistoryView::refresh() {
    // The row the keyboard was on stays current when the list is read again (after a restore).
    const QModelIndex current = list_->currentIndex();
    // The id is taken before setSnapshots(), because afterwards the old row number may stand for
    // another snapshot. If row 0 was current and a newer version is put above it, the id finds it
    // again at row 1.
    const std::string currentID = current.isValid() ? snapshots_.snapshot(current.row()).id() : std::string();
    snapshots_.setSnapshots(model_.historySnapshots());
    // A negative row means that the id is no longer listed, and then no row is made current here.
    if (const int row = snapshots_.row(currentID); row >= 0) list_->setCurrentIndex(snapshots_.index(row));
    const std::size_t count = model_.historySnapshots().size();
    countLine_->setText(countLine(count));
    // While the first rows are read, a spinner rather than "No Earlier Versions".
    if (count == 0) body_->setCurrentWidget(model_.isLoadingHistory() ? loading_ : empty_);
    else body_->setCurrentWidget(listPage_);
}

// Asked anew at each paint, click and key press rather than stored, so it cannot lag behind the
// model.
bool ProjectHistoryView::canRestore() const { return !model_.isRestoringProject(); }

bool ProjectHistoryView::eventFilter(QObject* watched, QEvent* event) {
    // Everything but key presses on the list goes to the base class, so the dialog's usual
    // filtering stays intact.
    if (watched != list_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Space presses the current row's "Restore…" button, as it presses a focused button;
    // Return stays the sheet's default key, "Done".
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    // A held Space restores once, since its repeats are skipped.
    if (!key->isAutoRepeat() && list_->currentIndex().isValid() && canRestore()) restoreRow(list_->currentIndex().row());
    // Space is consumed even when nothing was restored; otherwise the list would use it for its
    // own selection handling.
    return true;
}

void ProjectHistoryView::restoreRow(int row) {
    // Guards the lookup below: with three rows, 0 to 2 pass, while 3 and the -1 of an invalid
    // index do nothing. Whether a restore is already running is not checked here; the click and
    // key handlers do that before they call.
    if (row < 0 || row >= snapshots_.rowCount()) return;
    // A copy: restoring refreshes the list, which replaces the row it came from.
    const ProjectSnapshot snapshot = snapshots_.snapshot(row);
    model_.restore(snapshot);
}

}  // namespace loomwright
