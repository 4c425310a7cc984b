/*
 * Draws a palette as a clickable card and lays such cards out in a two-column grid. The card
 * stores only its palette and whether it is selected; colours are looked up at each paint. A click
 * does not select a card: it passes the palette to the callback, and the owner calls setSelected
 * afterwards.
 */
#include "app/design/PaletteCard.h"

#include <array>

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/design/HexColorControl.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int inset = 10;
constexpr int stripHeight = 24;
constexpr int spacing = 8;

}  // namespace

PaletteCard::PaletteCard(SitePalette palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
    setObjectName(QStringLiteral("palette-card-") + qstring(rawValue(palette)));
    setText(qstring(name(palette)));
    setToolTip(qstring(summary(palette)));
    setAccessibleName(text());
    setFont(TextStyles::callout());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaletteCard::setSelected(bool selected) {
    // Returning early avoids a repaint for unchanged cards when the owner sets the state of the
    // whole grid.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize PaletteCard::sizeHint() const {
    const int line = QFontMetrics(font()).height();
    // The height adds up what paintEvent stacks: with a 16-pixel text line, 20 + 24 + 8 + 16 = 68.
    // A change to the drawing must be matched here.
    return {140, inset * 2 + stripHeight + spacing + line};
}

// The minimum width is 30, well below the preferred 140, so a narrow panel can shrink the cards.
QSize PaletteCard::minimumSizeHint() const { return {10 + inset * 2, sizeHint().height()}; }

void PaletteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TextStyles::accent(palette());
    // Half a pixel inwards puts the centre of the one-pixel outline on pixel centres, inside the
    // widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected_ ? accent : palette().color(QPalette::Window);
    if (selected_) fill.setAlphaF(0.10f);
    QColor outline = selected_ ? accent : TextStyles::secondary(palette());
    outline.setAlphaF(selected_ ? 0.7f : 0.18f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 9, 9);

    // The qualifier is needed because the new variable already hides the function of the same name
    // within its own initialiser.
    const SiteColors colors = loomwright::colors(palette_);
    const std::array<std::string, 4> strip{colors.paper, colors.card, colors.ink, colors.muted};
    const QRectF stripRect(inset, inset, width() - inset * 2, stripHeight);
    QPainterPath clip;
    clip.addRoundedRect(stripRect, 5, 5);
    // The clip rounds the strip's corners and must be undone by restore(), or the name below would
    // be cut away.
    painter.save();
    painter.setClipPath(clip);
    // On a 140-pixel card the strip is 120 wide and each block 30. The extra 0.5 covers seams at
    // fractional widths; the next block paints over it, and the clip trims the last.
    const qreal blockWidth = stripRect.width() / strip.size();
    for (std::size_t index = 0; index < strip.size(); ++index)
        painter.fillRect(QRectF(stripRect.left() + blockWidth * index, stripRect.top(), blockWidth + 0.5, stripHeight),
                         colorFromBraeHex(strip[index]));
    painter.restore();
    QColor stripLine = TextStyles::secondary(palette());
    stripLine.setAlphaF(0.18f);
    painter.setPen(QPen(stripLine, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);

    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    const int markSize = 14;
    // A selected card gives up 18 pixels of the name for the check mark and its gap, so 120
    // becomes 102 on a 140-pixel card.
    const QRect nameRect(inset, inset + stripHeight + spacing, width() - inset * 2 - (selected_ ? markSize + 4 : 0),
                         QFontMetrics(bold).height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fitted(text(), QFontMetrics(bold), nameRect.width()));
    if (selected_) {
        const QRect markRect(width() - inset - markSize, nameRect.center().y() - markSize / 2, markSize, markSize);
        QPixmap mark = Symbols::drawn("checkmark").pixmap(markSize, markSize);
        QPainter tint(&mark);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mark.rect(), accent);
        tint.end();
        painter.drawPixmap(markRect, mark);
    }
}

QWidget* makePaletteGrid(const std::function<void(SitePalette)>& choose, std::vector<PaletteCard*>& cards,
                         QWidget* parent) {
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("palette-grid"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(10);
    int index = 0;
    for (const auto& row : EnumTable<SitePalette>::cases) {
        auto* card = new PaletteCard(row.value, grid);
        const SitePalette palette = row.value;
        // The callback is copied into the connection, so the caller's function object need not
        // outlive this call.
        QObject::connect(card, &QAbstractButton::clicked, grid, [choose, palette] { choose(palette); });
        // Fills row by row: index 4, the fifth card, goes to row 2, column 0.
        gridLayout->addWidget(card, index / 2, index % 2);
        // The grid owns the cards, so the caller must drop these pointers before using the list
        // after the grid is gone.
        cards.push_back(card);
        ++index;
    }
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    return grid;
}

}  // namespace loomwright
