#include "app/widgets/FieldFrameStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

namespace loomwright {

FieldFrameStyle::FieldFrameStyle() = default;

void FieldFrameStyle::install() {
    if (qobject_cast<FieldFrameStyle*>(QApplication::style())) return;
    QApplication::setStyle(new FieldFrameStyle);
}

bool FieldFrameStyle::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor FieldFrameStyle::darkFieldBorder(const QPalette& palette) {
    // A third of the way from the field's background to its text: plainly a border, well
    // short of competing with the text.
    const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
    const auto mix = [](int from, int to) { return from + (to - from) / 3; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
}

void FieldFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool textBox = element == PE_FrameLineEdit ||
                         (element == PE_Frame && (qobject_cast<const QTextEdit*>(widget) ||
                                                  qobject_cast<const QPlainTextEdit*>(widget)));
    // A focused field keeps the style's highlight ring.
    if (textBox && isDark(option->palette) && !(option->state & State_HasFocus)) drawDarkBorder(*option, painter);
}

void FieldFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control == CC_SpinBox && spinBox && spinBox->frame && isDark(option->palette) &&
        !(option->state & State_HasFocus))
        drawDarkBorder(*option, painter);
}

void FieldFrameStyle::drawDarkBorder(const QStyleOption& option, QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(darkFieldBorder(option.palette));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

}  // namespace loomwright
