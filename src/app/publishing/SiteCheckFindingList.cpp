/*
 * Flattens a site check report into one list of rows, in which section titles and findings share a
 * row type, and paints them. setReport() rebuilds the rows, data() hands them out by role, and the
 * delegate works from those roles alone. Measuring and painting go through the same width and
 * wrapping helpers, so a row's height fits what is drawn in it; a change to the layout of one has
 * to be made in the other.
 */
#include "app/publishing/SiteCheckFindingList.h"

#include <QListView>
#include <QPainter>

#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int horizontalInset = 20;
constexpr int symbolSize = 20;
constexpr int symbolSpacing = 12;
constexpr int rowPadding = 5;
constexpr int lineSpacing = 3;
constexpr int sectionHeight = 34;

// The room the texts of a finding take beside its symbol.
int textWidth(const QStyleOptionViewItem& option) {
    // A row 600 wide leaves 600 - 40 - 20 - 12 = 548 for the texts. Below a row width of 152 the
    // result stays at 80, so the wrapping is not given a zero or negative width.
    return std::max(80, option.rect.width() - 2 * horizontalInset - symbolSize - symbolSpacing);
}

// Measures the text as word wrap lays it out in `width`; the height of 100000 is just a bound
// large enough not to limit it. The callers use only the height of the result.
QRect wrapped(const QFont& font, int width, const QString& text) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
}

}  // namespace

void SiteCheckFindingList::setReport(const SiteCheckReport& report) {
    // The reset has to enclose the whole change, so that the view drops its old indexes and asks
    // for the rows anew. Two errors and one warning give five rows: title, finding, finding,
    // title, finding.
    beginResetModel();
    rows_.clear();
    const auto section = [this](const char* title, const std::vector<SiteCheckFinding>& findings) {
        if (findings.empty()) return;
        // A title row keeps the defaults of the other fields, so its severity reads as a warning;
        // isSectionRole has to be tested before severityRole means anything.
        rows_.push_back({.isSection = true, .title = QString::fromUtf8(title)});
        for (const SiteCheckFinding& finding : findings)
            rows_.push_back({.title = qstring(finding.title),
                             .detail = qstring(finding.detail),
                             .severity = finding.severity,
                             .id = qstring(finding.id)});
    };
    section("Fix before publishing", report.errors());
    section("Worth reviewing", report.warnings());
    endResetModel();
}

int SiteCheckFindingList::rowCount(const QModelIndex& parent) const {
    // A flat list has no rows below a row, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SiteCheckFindingList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case titleRole: return row.title;
    case detailRole: return row.detail;
    case severityRole: return int(row.severity);
    case isSectionRole: return row.isSection;
    case idRole: return row.id;
    default: return {};
    }
}

void SiteCheckFindingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    const QString title = index.data(SiteCheckFindingList::titleRole).toString();
    if (index.data(SiteCheckFindingList::isSectionRole).toBool()) {
        painter->setFont(TextStyles::scaled(11, QFont::DemiBold));
        painter->setPen(TextStyles::secondary(option.palette));
        painter->drawText(row.adjusted(horizontalInset, 0, -horizontalInset, -6), Qt::AlignLeft | Qt::AlignBottom,
                          title);
        // This early way out has to undo save() too, or the title's font and pen would stay with
        // the painter for the next row.
        painter->restore();
        return;
    }
    const bool error = index.data(SiteCheckFindingList::severityRole).toInt() == int(SiteCheckSeverity::error);
    QPixmap symbol = Symbols::drawn(error ? "xmark.circle.fill" : "exclamationmark.circle.fill")
                         .pixmap(QSize(symbolSize, symbolSize), painter->device()->devicePixelRatioF());
    {
        // SourceIn keeps the symbol's alpha and replaces its colour, so the shape itself turns red
        // or orange. The inner scope ends this painter before the pixmap is drawn.
        QPainter tint(&symbol);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(symbol.rect(), error ? TextStyles::red() : TextStyles::orange());
    }
    painter->drawPixmap(QRect(row.left() + horizontalInset, row.top() + rowPadding + 1, symbolSize, symbolSize),
                        symbol);

    const int left = row.left() + horizontalInset + symbolSize + symbolSpacing;
    const int width = textWidth(option);
    const QFont titleFont = TextStyles::headline();
    const QRect titleBox = wrapped(titleFont, width, title);
    painter->setFont(titleFont);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(left, row.top() + rowPadding, width, titleBox.height()), Qt::TextWordWrap, title);
    const QString detail = index.data(SiteCheckFindingList::detailRole).toString();
    const QFont detailFont = TextStyles::callout();
    painter->setFont(detailFont);
    painter->setPen(TextStyles::secondary(option.palette));
    // The detail starts below the measured title, so a title that wraps to two lines pushes it
    // down.
    painter->drawText(QRect(left, row.top() + rowPadding + titleBox.height() + lineSpacing, width,
                            wrapped(detailFont, width, detail).height()),
                      Qt::TextWordWrap, detail);
    painter->restore();
}

QSize SiteCheckFindingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(SiteCheckFindingList::isSectionRole).toBool()) return {option.rect.width(), sectionHeight};
    const int width = textWidth(option);
    const int title = wrapped(TextStyles::headline(), width, index.data(SiteCheckFindingList::titleRole).toString())
                          .height();
    const int detail =
        wrapped(TextStyles::callout(), width, index.data(SiteCheckFindingList::detailRole).toString()).height();
    // A title 18 high and a detail 32 high give max(20, 18 + 3 + 32) = 53, and 53 + 10 + 4 = 67 in
    // all. The maximum keeps room for the symbol beside very short texts.
    return {option.rect.width(), std::max(symbolSize, title + lineSpacing + detail) + 2 * rowPadding + 4};
}

QListView* makeFindingListView(const char* objectName, SiteCheckFindingList*& list, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setObjectName(QString::fromLatin1(objectName));
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setResizeMode(QListView::Adjust);
    view->setWordWrap(true);
    // Neither setModel() nor setItemDelegate() takes ownership, so the view is made the parent of
    // both and deletes them. `list` is therefore valid only as long as the view is.
    list = new SiteCheckFindingList(view);
    view->setModel(list);
    view->setItemDelegate(new SiteCheckFindingDelegate(view));
    return view;
}

}  // namespace loomwright
