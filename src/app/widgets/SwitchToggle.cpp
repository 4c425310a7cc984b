/*
 * Draws a check box as a sliding switch, keeping the state and toggling of QCheckBox. The track
 * sits at the right edge with the label right-aligned against it, and sizeHint() reserves room for
 * both.
 */
#include "app/widgets/SwitchToggle.h"

#include <algorithm>

#include <QPainter>

#include "app/widgets/TextStyles.h"

namespace loomwright {

QSize SwitchToggle::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text()) + spacing + trackWidth, std::max(trackHeight, metrics.height())};
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect track(width() - trackWidth, (height() - trackHeight) / 2, trackWidth, trackHeight);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(0, 0, track.left() - spacing, height()), Qt::AlignRight | Qt::AlignVCenter, text());
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? TextStyles::accent(palette()) : off);
    painter.drawRoundedRect(QRectF(track), trackHeight / 2.0, trackHeight / 2.0);
    const int knob = trackHeight - 4;
    // The knob is 14 wide and keeps 2 from either end. QRect::right() is left + width - 1, so in a
    // track starting at 0 it stands at 2 when off and 31 - 14 - 1 = 16 when on.
    const int knobLeft = isChecked() ? track.right() - knob - 1 : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(knobLeft, track.top() + 2, knob, knob));
    if (!hasFocus()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TextStyles::accent(palette()), 2));
    // The ring lies 2 outside the track, and its radius grows by 2 to stay parallel.
    painter.drawRoundedRect(QRectF(track).adjusted(-2, -2, 2, 2), trackHeight / 2.0 + 2, trackHeight / 2.0 + 2);
}

}  // namespace loomwright
