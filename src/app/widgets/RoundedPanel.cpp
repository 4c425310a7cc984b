/*
 * Paints a rounded rectangle whose colours come from functions of the palette, called at each
 * paint rather than stored.
 */
#include "app/widgets/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace loomwright {

RoundedPanel::RoundedPanel(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {}

RoundedPanel::Colour RoundedPanel::role(QPalette::ColorRole role, qreal opacity) {
    return [role, opacity](const QPalette& palette) {
        QColor colour = palette.color(role);
        // Multiplied, so a role that is already translucent stays so: 0.5 at opacity 0.5 gives
        // 0.25.
        colour.setAlphaF(float(colour.alphaF() * opacity));
        return colour;
    };
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in, so that an outline falls on whole pixels.
    const QRectF frame = look_.outline ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, look_.radius, look_.radius);
    // Called without a check, unlike the outline, so a look has to supply a fill.
    painter.fillPath(shape, look_.fill(palette()));
    if (look_.outline) {
        painter.setPen(QPen(look_.outline(palette()), 1));
        painter.drawPath(shape);
    }
}

}  // namespace loomwright
