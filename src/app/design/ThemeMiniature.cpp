/*
 * Paints a theme's miniature on a card of fixed size. `blocks` and `accentBar` are plain tables of
 * rectangles chosen by theme, and `paintEvent` draws them clipped to the card, then the outline.
 * After construction just the accent can change, which asks for a repaint.
 */
#include "app/design/ThemeMiniature.h"

#include <QPainter>
#include <QPainterPath>

namespace loomwright {
namespace {

// The card's column: 8 points in from each side, 56 wide; rows 4 apart, items in a row 3.
constexpr double left = 8;
constexpr double column = 56;
// Two items and their gap of 3 fill the column: (56 - 3) / 2 = 26.5. Three items have two gaps, so
// a third is 50 / 3, about 16.7.
constexpr double half = (column - 3) / 2;
constexpr double third = (column - 6) / 3;

}  // namespace

ThemeMiniature::ThemeMiniature(SiteTheme theme, QColor accent, QWidget* parent)
    : QWidget(parent), theme_(theme), accent_(accent) {
    setObjectName(QStringLiteral("theme-miniature"));
    setFixedSize(cardWidth, cardHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF ThemeMiniature::accentBar(SiteTheme theme) {
    return {left, 8, theme == SiteTheme::issues ? 40.0 : 24.0, 4};
}

std::vector<QRectF> ThemeMiniature::blocks(SiteTheme theme) {
    switch (theme) {
    case SiteTheme::alto:
        return {{left, 16, column, 10}, {left, 30, column, 5}, {left, 39, column, 10}, {left, 53, column, 5}};
    case SiteTheme::collections:
        return {{left, 16, half, 22}, {left + half + 3, 16.5, half, 9}, {left + half + 3, 28.5, half, 9}};
    case SiteTheme::headline:
        return {{left, 16, column, 14},
                {left, 34, half, 8},
                {left + half + 3, 34, half, 8},
                {left, 46, half, 8},
                {left + half + 3, 46, half, 8}};
    case SiteTheme::issues:
        return {{left, 16, column, 18},
                {left, 38, third, 7},
                {left + third + 3, 38, third, 7},
                {left + 2 * (third + 3), 38, third, 7}};
    // Rows of 39 and a side block of 14 share the column: 39 + 3 + 14 = 56. The side block ends at
    // 35 + 24 = 59, past the card's 54, and is cut there.
    case SiteTheme::journal:
        return {{left, 16, column, 15},
                {left, 35, column - 17, 6},
                {left, 44, column - 17, 6},
                {left, 53, column - 17, 6},
                {left + column - 14, 35, 14, 24}};
    case SiteTheme::research:
        return {{left, 16, 44, 7}, {left, 27, 52, 5}, {left, 36, 48, 5}, {left, 45, 38, 5}};
    }
    return {};
}

void ThemeMiniature::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

void ThemeMiniature::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, cardWidth, cardHeight), 6, 6);
    // Set before the white fill, so that the corners stay clear and blocks end at the card's edge.
    painter.setClipPath(card);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blockColor());
    for (const QRectF& block : blocks(theme_)) painter.drawRoundedRect(block, 2, 2);
    painter.setBrush(accent_);
    painter.drawRoundedRect(accentBar(theme_), 2, 2);
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 26), 1));
    // Half a point in, the pen of width 1 covers exactly the card's outermost point.
    painter.drawRoundedRect(QRectF(0.5, 0.5, cardWidth - 1, cardHeight - 1), 6, 6);
}

}  // namespace loomwright
