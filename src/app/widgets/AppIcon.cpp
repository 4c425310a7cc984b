/*
 * Paints a woven tile on a transparent pixmap and collects drawings at five sizes into one icon,
 * each drawn afresh, not scaled.
 */
#include "app/widgets/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace loomwright {
namespace {

QPixmap drawIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lengths are sixteenths of the side, so the mark keeps its proportions at each size: at side
    // 32 a unit is 2 and the tile spans 2 to 30.
    const double unit = side / 16.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(unit, unit, side - 2 * unit, side - 2 * unit), 3.4 * unit, 3.4 * unit);
    QLinearGradient fill(0, 0, side, side);
    fill.setColorAt(0, QColor(64, 132, 255));
    fill.setColorAt(1, QColor(70, 60, 200));
    painter.fillPath(tile, fill);

    // Warp threads, then one weft thread passing over and under them.
    painter.setPen(QPen(QColor(255, 255, 255, 150), 0.9 * unit, Qt::SolidLine, Qt::RoundCap));
    for (int thread = 0; thread < 4; ++thread) {
        const double x = (5 + thread * 2) * unit;
        painter.drawLine(QPointF(x, 4 * unit), QPointF(x, 12 * unit));
    }
    painter.setPen(QPen(Qt::white, 1.4 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath weft;
    weft.moveTo(3.6 * unit, 8 * unit);
    for (int thread = 0; thread < 4; ++thread) {
        const double x = (5 + thread * 2) * unit;
        // Even threads pull the curve up to 6.4 units and odd ones down to 9.6; each arc ends at
        // height 8, so the next joins it.
        weft.quadTo(QPointF(x, (thread % 2 ? 9.6 : 6.4) * unit), QPointF(x + unit, 8 * unit));
    }
    painter.drawPath(weft);
    return pixmap;
}

}  // namespace

QIcon appIcon() {
    QIcon icon;
    for (int side : {16, 32, 64, 128, 256}) icon.addPixmap(drawIcon(side));
    return icon;
}

}  // namespace loomwright
