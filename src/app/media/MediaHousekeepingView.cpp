/*
 * Presents the model's media report as a two-level list, with buttons that act on it.
 * MediaReportList turns the report into three section rows with values beneath them;
 * ReportRowDelegate measures and paints the values wrapped to the list's width;
 * MediaHousekeepingView sets both in a dialog, with copying, two actions and a cover for the time
 * the library loads. The buttons only call the model, and its signals lead back to refreshReport()
 * and refreshLoading(), which also run once at the end of construction.
 */
#include "app/media/MediaHousekeepingView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/Divider.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

struct Section {
    const char* title;
    const char* symbol;
};

// The order is shared with MediaReportList::values(), which picks its list by the same index, 0 to
// 2. A section added or moved here has to change there as well.
constexpr std::array<Section, 3> sections{
    Section{"Missing Files", "photo.badge.exclamationmark"},
    Section{"Web Images", "network"},
    Section{"Unused Local Images", "photo.stack"},
};

// Section rows carry no parent; a value row carries its section, counted from 1.
constexpr quintptr sectionRow = 0;

// The least height of a row, a list's spacing; a taller row keeps the same room above and
// below its text.
constexpr int rowHeight = 28;
constexpr int rowPadding = 11;

// Lays `text` out in lines no wider than `width`, breaking between words where it can and
// anywhere where it must (an address is one long word); returns the height of the lines.
qreal layOutWrapped(QTextLayout& layout, qreal width) {
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The margins can bring a narrow row's width to zero or below, so at least one pixel is
        // asked for.
        line.setLineWidth(std::max<qreal>(width, 1));
        // Each line goes below those before it. draw() uses these positions later, and the final
        // sum is the height returned.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Section headers sit on the lower part of their row, so that they stand apart from the
// section above. Values are shown whole: a long address wraps onto as many lines as it
// needs at the list's width, and the row grows to hold them.
class ReportRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures with the same styled(), textRect() and layOutWrapped() that paint() uses, so the
    // row fits the text drawn in it. A change to the font, wrapping or margins must reach both.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = QStyledItemDelegate::sizeHint(option, index).width();
        if (!wraps(index)) return {width, rowHeight};
        // The view asks without a width of its own: the row is as wide as the list.
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        // Without a tree view there is no list width to wrap to, so the row keeps the least
        // height.
        if (!view) return {width, rowHeight};
        QStyleOptionViewItem row = option;
        // Values sit one level down under an undecorated root, so they start one indentation in:
        // with an indentation of 14, a viewport 700 pixels wide leaves them 686.
        const int indent = view->indentation();
        row.rect = QRect(indent, 0, std::max(0, view->viewport()->width() - indent), rowHeight);
        QStyleOptionViewItem text = styled(row, index);
        QTextLayout layout(text.text, text.font);
        const qreal height = layOutWrapped(layout, textRect(text).width());
        // Rounding up keeps a fractional line height from cutting into the last line.
        return {width, std::max(rowHeight, int(std::ceil(height)) + rowPadding)};
    }

    // Headers and "None" are left to the base class, the header moved down a little. A wrapping
    // value is drawn in two layers, the style's part first and the laid-out text over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.parent().isValid()) {
            QStyleOptionViewItem spaced = option;
            // In a row 28 pixels high, the header is painted in the lower 22.
            spaced.rect.setTop(spaced.rect.top() + 6);
            QStyledItemDelegate::paint(painter, spaced, index);
            return;
        }
        if (!wraps(index)) return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem item = styled(option, index);
        // The area and the text are taken while the option is still complete; the text is emptied
        // next, so that the style does not draw it a second time.
        const QRect area = textRect(item);
        const QString text = item.text;
        // The style draws the row's background, selection and symbol; the text goes on top.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QTextLayout layout(text, item.font);
        // Laid out afresh at the painted width, as nothing is kept from sizeHint().
        const qreal height = layOutWrapped(layout, area.width());
        // Text drawn by hand does not get the style's choice of colour, so it is made here:
        // disabled comes first, then active or inactive, and the selection decides the role.
        const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        // The painter goes on to other rows, so the pen has to be put back afterwards.
        painter->save();
        painter->setPen(item.palette.color(group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
        // Centres the lines in the area: 48 pixels of text in an area 59 high start 5.5 pixels
        // down.
        layout.draw(painter, QPointF(area.left(), area.top() + (area.height() - height) / 2));
        painter->restore();
    }

private:
    // Every value but "None".
    static bool wraps(const QModelIndex& index) {
        return index.parent().isValid() && !index.data(MediaReportList::isNoneRole).toBool();
    }

    // The view's option does not yet hold the row's own text, font and icon; initStyleOption()
    // fills them in from the model, on a copy.
    QStyleOptionViewItem styled(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        return item;
    }

    // Where the text goes in a row: beside the symbol, within the style's margins.
    static QRect textRect(const QStyleOptionViewItem& item) {
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // This is the margin Qt's common style leaves beside item text, so wrapped values line up
        // with a "None" drawn by the base class.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    }
};

}  // namespace

// An equal report returns early and so keeps the selection and the scroll position. A reset folds
// the tree, which is why refreshReport() expands it after calling this.
void MediaReportList::setReport(SiteMediaReport report) {
    if (report == report_) return;
    beginResetModel();
    report_ = std::move(report);
    endResetModel();
}

// Three missing files give "Missing Files · 3". The number is the length of the list, so an empty
// section reads 0 above its "None" row.
QString MediaReportList::sectionHeader(int section, std::size_t count) {
    return QString::fromUtf8(sections.at(std::size_t(section)).title) + QStringLiteral(" · ") + QString::number(count);
}

// Every section other than 0 and 1 yields the unused images, so callers have to stay within 0 to
// 2.
const std::vector<std::string>& MediaReportList::values(int section) const {
    switch (section) {
    case 0: return report_.missingLocalImages;
    case 1: return report_.externalImages;
    default: return report_.unusedLocalImages;
    }
}

// Each index stores what parent() needs to climb back. The third web address has row 2 and id 2,
// its section being 1 when counted from 0; parent() takes one off and returns section row 1.
QModelIndex MediaReportList::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < int(sections.size()) ? createIndex(row, 0, sectionRow) : QModelIndex();
    // Values have no children, which ends the tree at two levels. The row is checked against
    // rowCount(), so row 0 is valid under an empty section too.
    if (parent.internalId() != sectionRow || row >= rowCount(parent)) return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex MediaReportList::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == sectionRow) return {};
    return createIndex(int(child.internalId() - 1), 0, sectionRow);
}

// An empty section reports one row, which data() fills with "None". Code that needs the true
// number has to ask values().
int MediaReportList::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(sections.size());
    if (parent.internalId() != sectionRow) return 0;
    return std::max(1, int(values(parent.row()).size()));
}

int MediaReportList::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags MediaReportList::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Section headers and "None" hold nothing to copy.
    if (index.internalId() == sectionRow || values(int(index.internalId() - 1)).empty()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant MediaReportList::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == sectionRow) {
        const Section& section = sections.at(std::size_t(index.row()));
        // Headers answer no DecorationRole, so they are painted without an icon; symbolRole gives
        // only the symbol's name.
        switch (role) {
        case Qt::DisplayRole: return sectionHeader(index.row(), values(index.row()).size());
        case Qt::FontRole: return TextStyles::headline();
        case symbolRole: return QString::fromLatin1(section.symbol);
        default: return {};
        }
    }
    const int section = int(index.internalId() - 1);
    const std::vector<std::string>& list = values(section);
    const bool none = list.empty();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The test for none comes first, because an empty list has no element for its one row.
        return none ? QStringLiteral("None") : QString::fromStdString(list.at(std::size_t(index.row())));
    case Qt::DecorationRole:
        return Symbols::icon(none ? "checkmark.circle.fill" : sections.at(std::size_t(section)).symbol);
    case Qt::ForegroundRole:
        if (none) return TextStyles::secondary(QApplication::palette());
        return {};
    case symbolRole: return QString::fromLatin1(none ? "checkmark.circle.fill" : sections.at(std::size_t(section)).symbol);
    case isNoneRole: return none;
    default: return {};
    }
}

MediaHousekeepingView::MediaHousekeepingView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("mediaHousekeepingSheet"));
    setWindowTitle(QStringLiteral("Media Housekeeping"));
    setMinimumSize(760, 540);
    resize(840, 650);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSheetHeader(this, "photo.stack", QStringLiteral("Media Housekeeping")));
    column->addWidget(Divider::horizontal(this));

    // The list sits inset on a rounded panel, its rows spaced like a list's rows.
    auto* inset = new QWidget(this);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(18, 16, 18, 16);
    auto* panel = new RoundedPanel({.radius = 10, .fill = RoundedPanel::role(QPalette::Base),
                                    .outline = RoundedPanel::role(QPalette::Mid, 0.5)},
                                   inset);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    view_ = new QTreeView(panel);
    view_->setObjectName(QStringLiteral("mediaReport"));
    view_->setModel(&list_);
    // A view does not take ownership of its delegate; the parent passed here is what deletes it.
    view_->setItemDelegate(new ReportRowDelegate(view_));
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    // The user cannot fold or open a section, so the values are reachable only because
    // refreshReport() calls expandAll().
    view_->setItemsExpandable(false);
    // A long address takes more than one line.
    view_->setUniformRowHeights(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setIndentation(14);
    view_->setTextElideMode(Qt::ElideNone);
    // Rows wrap to the list's width: a new width lays them out again.
    view_->viewport()->installEventFilter(this);
    view_->viewport()->setAutoFillBackground(false);
    // Rows can be selected and copied, the web addresses whole.
    auto* copy = new QAction(QStringLiteral("Copy"), view_);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the list itself has the focus. The same action also fills the
    // context menu set below.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { copySelection(); });
    view_->addAction(copy);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    panelLayout->addWidget(view_);
    insetLayout->addWidget(panel);
    column->addWidget(inset, 1);
    column->addWidget(Divider::horizontal(this));

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(10);
    auto* note = new QLabel(QStringLiteral("Only unused images are eligible for Trash. Missing files are never "
                                           "removed automatically."),
                            footer);
    note->setObjectName(QStringLiteral("note"));
    note->setFont(TextStyles::caption());
    note->setWordWrap(true);
    TextStyles::setSecondary(note);
    row->addWidget(note, 1);
    copyWebImages_ = new QPushButton(QStringLiteral("Copy Web Images"), footer);
    copyWebImages_->setObjectName(QStringLiteral("copyWebImages"));
    copyWebImages_->setAutoDefault(false);
    Symbols::apply(copyWebImages_, "square.and.arrow.down");
    connect(copyWebImages_, &QPushButton::clicked, this, [this] { model_.copyExternalImagesIntoProject(); });
    row->addWidget(copyWebImages_);
    moveToTrash_ = new QPushButton(QStringLiteral("Move Unused to Trash…"), footer);
    moveToTrash_->setObjectName(QStringLiteral("moveUnusedToTrash"));
    moveToTrash_->setAutoDefault(false);
    Symbols::apply(moveToTrash_, "trash");
    QPalette destructive = moveToTrash_->palette();
    // The destructive role: the text in red, greyed as usual while disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        destructive.setColor(group, QPalette::ButtonText, TextStyles::destructive(destructive));
    moveToTrash_->setPalette(destructive);
    connect(moveToTrash_, &QPushButton::clicked, this, [this] { model_.moveUnusedImagesToTrash(); });
    row->addWidget(moveToTrash_);
    column->addWidget(footer);

    // Over everything, the header and footer too, while a scan runs.
    cover_ = new QWidget(this);
    // The cover belongs to no layout, so resizeEvent() and refreshLoading() set its geometry by
    // hand.
    cover_->setObjectName(QStringLiteral("loadingCover"));
    cover_->setAutoFillBackground(true);
    QPalette coverPalette = cover_->palette();
    QColor veil = coverPalette.color(QPalette::Window);
    veil.setAlphaF(0.94f);
    coverPalette.setColor(QPalette::Window, veil);
    cover_->setPalette(coverPalette);
    auto* centre = new QVBoxLayout(cover_);
    centre->setAlignment(Qt::AlignCenter);
    centre->setSpacing(12);
    centre->addWidget(new ActivitySpinner(32, cover_), 0, Qt::AlignHCenter);
    auto* inspecting = new QLabel(QStringLiteral("Inspecting media…"), cover_);
    inspecting->setFont(TextStyles::headline());
    centre->addWidget(inspecting, 0, Qt::AlignHCenter);

    connect(&model_, &AppModel::mediaReportChanged, this, [this] { refreshReport(); });
    connect(&model_, &AppModel::isLoadingMediaLibraryChanged, this, [this] { refreshLoading(); });
    // The signals report only later changes, so the present state is read here, once the list,
    // buttons and cover all exist.
    refreshReport();
    refreshLoading();
}

// Only a new width alters the wrapping, so a change of height alone causes no new layout here. The
// event is passed on, as the filter merely watches.
bool MediaHousekeepingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) view_->doItemsLayout();
    }
    return QDialog::eventFilter(watched, event);
}

// The resize() in the constructor runs before cover_ exists, but Qt holds back a hidden widget's
// resize event until it is shown, and by then cover_ is set.
void MediaHousekeepingView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    cover_->setGeometry(rect());
}

// setReport() has to come before expandAll(), since its reset folds the sections. Each button is
// enabled only while its own list has something to act on.
void MediaHousekeepingView::refreshReport() {
    const SiteMediaReport& report = model_.mediaReport();
    list_.setReport(report);
    view_->expandAll();
    copyWebImages_->setEnabled(!report.externalImages.empty());
    moveToTrash_->setEnabled(!report.unusedLocalImages.empty());
}

void MediaHousekeepingView::refreshLoading() {
    cover_->setGeometry(rect());
    cover_->setVisible(model_.isLoadingMediaLibrary());
    cover_->raise();
}

void MediaHousekeepingView::copySelection() const {
    QStringList texts;
    QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // The selection's order depends on how the rows were picked, so it is sorted into the order on
    // screen: by section, then by row.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent().row() != b.parent().row() ? a.parent().row() < b.parent().row() : a.row() < b.row();
    });
    for (const QModelIndex& index : selected) {
        if (!index.data(MediaReportList::isNoneRole).toBool()) texts << index.data().toString();
    }
    // With nothing to copy, the clipboard keeps what it held.
    if (!texts.isEmpty()) QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

}  // namespace loomwright
