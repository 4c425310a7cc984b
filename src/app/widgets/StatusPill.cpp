/*
 * Draws a capsule with a coloured dot and a short text, sized to that text. setStatus() stores the
 * values, and sizeHint() and paintEvent() lay them out from the same constants and font, so the
 * text fits the width asked for.
 */
#include "app/widgets/StatusPill.h"

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int dot = 6;
constexpr int gap = 5;
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 5;

QFont pillFont() {
    QFont font = TextStyles::caption();
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

StatusPill::StatusPill(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setStatus(const QString& text, const QColor& colour) {
    // An unchanged status costs no new layout or repaint.
    if (text == text_ && colour == colour_) return;
    text_ = text;
    colour_ = colour;
    setAccessibleName(text);
    // The width follows the text, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(pillFont());
    // A text 40 wide needs 16 + 6 + 5 + 40 = 67.
    return {horizontalPadding * 2 + dot + gap + metrics.horizontalAdvance(text_), verticalPadding * 2 + metrics.height()};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.08f);
    painter.fillPath(capsule, fill);

    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(horizontalPadding, (height() - dot) / 2.0, dot, dot));

    painter.setFont(pillFont());
    painter.setPen(TextStyles::secondary(palette()));
    // The text starts at 8 + 6 + 5 = 19, just past the dot and its gap.
    painter.drawText(QRect(horizontalPadding + dot + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
}

}  // namespace loomwright
