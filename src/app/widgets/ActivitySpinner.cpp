/*
 * Draws an arc turning over a faint ring. The timer runs between the show and hide events; each
 * tick advances the angle that paintEvent() draws from.
 */
#include "app/widgets/ActivitySpinner.h"

#include <QPainter>

#include "app/widgets/TextStyles.h"

namespace loomwright {

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("In progress"));
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 12 degrees every 40 ms makes a turn in 30 ticks, about 1.2 seconds; 348 wraps to 0.
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double thickness = std::max(2.0, width() / 9.0);
    const QRectF ring = QRectF(rect()).adjusted(thickness, thickness, -thickness, -thickness);
    QPen track(TextStyles::tertiary(palette()), thickness);
    track.setColor(QColor(track.color().red(), track.color().green(), track.color().blue(), 40));
    painter.setPen(track);
    painter.drawEllipse(ring);
    QPen arc(TextStyles::secondary(palette()), thickness, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arcs in sixteenths of a degree, counterclockwise, so the minus sign turns the
    // 100-degree arc clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace loomwright
