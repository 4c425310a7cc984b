/*
 * Draws a sidebar row by hand over the style's item background: a tinted kind symbol at the left,
 * then the title and, under it, a coloured dot with the status text. Title, kind and status come
 * through the roles of EntryListModel. rowHeight reserves room for two title lines in every row;
 * paint first asks titleLines how many the title really takes, centres that block, then draws it
 * with drawTitle. Both helpers must break the title with the same font and width, or the status
 * line would not sit where the centring expects it.
 */
#include "app/views/EntryRowDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include "app/views/EntryListModel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// In logical pixels. rowHeight and paint both use verticalPadding and lineGap, so the reserved
// height and the drawing change together.
constexpr int verticalPadding = 5;
constexpr int horizontalPadding = 8;
constexpr int symbolWidth = 18;
constexpr int gap = 10;
constexpr int lineGap = 4;
constexpr int dotSize = 5;
constexpr int dotGap = 5;

QFont titleFont() {
    QFont font = TextStyles::callout();
    font.setWeight(QFont::Medium);
    return font;
}

// The title broken into at most two lines, the second elided when more would follow;
// returns the number of lines drawn.
int drawTitle(QPainter* painter, const QString& title, const QRect& area) {
    const QFont font = titleFont();
    const QFontMetrics metrics(font);
    painter->setFont(font);
    QTextLayout layout(title, font);
    layout.beginLayout();
    int y = area.top();
    int lines = 0;
    for (int line = 0; line < 2; ++line) {
        QTextLine text = layout.createLine();
        if (!text.isValid()) break;
        text.setLineWidth(area.width());
        const int start = text.textStart();
        const bool last = line == 1 || start + text.textLength() >= title.size();
        // The last line takes the whole rest of the title, not just the layout's share, so that
        // fitted has the overflow to shorten. A title of 60 characters broken after 25 shows 0 to
        // 24 on the first line and hands 25 to 59 to the second.
        QString shown = last ? title.mid(start) : title.mid(start, text.textLength());
        if (last) shown = fitted(shown.simplified(), metrics, area.width());
        painter->drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          shown.trimmed());
        y += metrics.height();
        ++lines;
        if (last) break;
    }
    layout.endLayout();
    return lines;
}

// How many lines the title takes, at most two.
int titleLines(const QString& title, int width) {
    // Breaks the title as drawTitle does but paints nothing, since paint needs the count before it
    // can place the first line.
    QTextLayout layout(title, titleFont());
    layout.beginLayout();
    int lines = 0;
    while (lines < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Room for one line is kept even when the layout gives none.
    return std::max(lines, 1);
}

}  // namespace

// Two title lines are counted whatever the title. With a title font 17 high and a caption 14 high
// this is 5 * 2 + 34 + 4 + 14 = 62.
int EntryRowDelegate::rowHeight() {
    const int title = QFontMetrics(titleFont()).height() * 2;
    const int status = QFontMetrics(TextStyles::caption()).height();
    return verticalPadding * 2 + title + lineGap + status;
}

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight()};
}

const char* EntryRowDelegate::kindSymbol(SiteEntryKind kind) {
    return kind == SiteEntryKind::page ? "doc.fill" : "doc.text.fill";
}

QColor EntryRowDelegate::symbolColor(SiteEntryStatus status, const QPalette& palette) {
    return status == SiteEntryStatus::published ? TextStyles::accent(palette) : TextStyles::secondary(palette);
}

QColor EntryRowDelegate::dotColor(SiteEntryStatus status) {
    return status == SiteEntryStatus::published ? QColor(52, 199, 89) : QColor(255, 149, 0);
}

void EntryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style draws only the panel, with its hover and selection look; text and icon are cleared
    // because they are painted by hand below.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = {};
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const auto kind = SiteEntryKind(index.data(EntryListModel::kindRole).toInt());
    const auto status = SiteEntryStatus(index.data(EntryListModel::statusRole).toInt());
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On the selection highlight the status text takes the highlighted text colour, as the
    // secondary grey is meant for the plain background. The dot keeps its own colour.
    const QColor secondary = selected ? text : TextStyles::secondary(palette);

    painter->save();
    const QRect area = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int titleHeight = QFontMetrics(titleFont()).height();

    // The title and the status line stay together, centred in the row's fixed height.
    const QString title = index.data(Qt::DisplayRole).toString();
    const int width = area.width() - symbolWidth - gap;
    const QFont caption = TextStyles::caption();
    const QFontMetrics captionMetrics(caption);
    // With the heights 17 and 14, the area of a 62 high row is 52. A title of one line makes a
    // block of 35 that starts 8 lower; one of two lines makes 52 and starts at the top.
    const int block = titleLines(title, width) * titleHeight + lineGap + captionMetrics.height();
    const int top = area.top() + (area.height() - block) / 2;
    const QRect column(area.left() + symbolWidth + gap, top, width, block);
    // The symbol, tinted: a mask of the icon filled with the colour.
    const QPixmap symbol = Symbols::icon(kindSymbol(kind)).pixmap(QSize(16, 16), painter->device()->devicePixelRatioF());
    if (!symbol.isNull()) {
        QPixmap tinted(symbol.size());
        tinted.setDevicePixelRatio(symbol.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawPixmap(0, 0, symbol);
        // SourceIn keeps the alpha of the icon already drawn and replaces its colour, so only the
        // icon's shape is filled.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), selected ? text : symbolColor(status, palette));
        tint.end();
        // One pixel in centres the 16 wide symbol in its 18 wide column; vertically it is centred
        // on the first title line, not on the block.
        painter->drawPixmap(area.left() + 1, top + (titleHeight - 16) / 2, tinted);
    }

    painter->setPen(text);
    const int lines = drawTitle(painter, title, column);
    // Uses the lines really drawn, so the status follows directly under a short title.
    const int statusTop = top + lines * titleHeight + lineGap;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dotColor(status));
    painter->drawEllipse(QRectF(column.left(), statusTop + (captionMetrics.height() - dotSize) / 2.0, dotSize, dotSize));
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(column.left() + dotSize + dotGap, statusTop, column.width() - dotSize - dotGap,
                            captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, EntryListModel::statusText(status));
    // The view paints its rows with one painter: font, pen, brush and antialiasing must not reach
    // the next row.
    painter->restore();
}

}  // namespace loomwright
