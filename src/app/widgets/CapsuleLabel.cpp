/*
 * Paints a rounded capsule and an optional tinted symbol, then lets QLabel draw the text on top.
 * The contents margins link the two: they hold the padding and the symbol's room, so the text
 * stays clear of what is painted here.
 */
#include "app/widgets/CapsuleLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/widgets/Symbols.h"

namespace loomwright {

CapsuleLabel::CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget* parent)
    : QLabel(parent), horizontalPadding_(horizontalPadding), verticalPadding_(verticalPadding) {
    // Badges show counts and names; a name is shown as written.
    setTextFormat(Qt::PlainText);
    applyMargins();
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::setColours(const QColor& text, const QColor& fill, qreal fillOpacity) {
    text_ = text;
    fill_ = fill;
    opacity_ = fillOpacity;
    QPalette colours = palette();
    // QLabel takes its text colour from the palette, while the symbol's tint uses the kept copy.
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
    update();
}

void CapsuleLabel::setSymbol(std::string_view symbol, int size, int spacing) {
    symbol_ = std::string(symbol);
    symbolSize_ = size;
    symbolSpacing_ = spacing;
    setProperty(Symbols::propertyName, QString::fromStdString(symbol_));
    applyMargins();
    update();
}

void CapsuleLabel::applyMargins() {
    // With padding 8, symbol size 12 and spacing 4, the left margin is 24 and the right one 8.
    const int symbolRoom = symbol_.empty() ? 0 : symbolSize_ + symbolSpacing_;
    setContentsMargins(horizontalPadding_ + symbolRoom, verticalPadding_, horizontalPadding_, verticalPadding_);
}

void CapsuleLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = fill_;
    // The opacity multiplies the colour's own alpha: 0.5 at opacity 0.2 fills at 0.1.
    fill.setAlphaF(float(fill.alphaF() * opacity_));
    painter.fillPath(capsule, fill);
    if (!symbol_.empty()) {
        QPixmap drawing = Symbols::drawn(symbol_).pixmap(QSize(symbolSize_, symbolSize_), devicePixelRatioF());
        QPainter tint(&drawing);
        // SourceIn keeps the drawing's alpha and replaces its colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(drawing.rect(), text_);
        tint.end();
        painter.drawPixmap(QRect(horizontalPadding_, (height() - symbolSize_) / 2, symbolSize_, symbolSize_), drawing);
    }
    // Ends here because QLabel opens its own painter on this widget.
    painter.end();
    QLabel::paintEvent(event);
}

}  // namespace loomwright
