#include "app/widgets/FieldFrameStyle.h"

#include <algorithm>

#include <QApplication>
#include <QImage>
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
    const auto* scrollBar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_ScrollBar && scrollBar && painter->deviceTransform().type() <= QTransform::TxScale)
        return drawScrollBar(*scrollBar, painter, widget);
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

bool FieldFrameStyle::ScrollBarDrawing::drawsTheSameAs(const ScrollBarDrawing& other) const {
    return size == other.size && scale == other.scale && orientation == other.orientation &&
           minimum == other.minimum && maximum == other.maximum && position == other.position &&
           pageStep == other.pageStep && upsideDown == other.upsideDown && state == other.state &&
           subControls == other.subControls && activeSubControls == other.activeSubControls &&
           direction == other.direction && palette == other.palette;
}

namespace {

// Qt's raster engine hands a blend of about a hundred rows or more (a translucent fill, an
// image under a clip) to the global thread pool in slices and waits for all of them.
constexpr int rowsBlendedHere = 64;

// Draws the image in bands low enough to be blended on the painting thread.
void drawInBands(QPainter* painter, QPoint at, const QImage& image) {
    const qreal scale = image.devicePixelRatio();
    for (int row = 0; row < image.height(); row += rowsBlendedHere) {
        const int rows = std::min(rowsBlendedHere, image.height() - row);
        const QRect source(0, row, image.width(), rows);
        painter->drawImage(QRectF(at.x(), at.y() + row / scale, image.width() / scale, rows / scale), image, source);
    }
}

}  // namespace

// A tall scroll bar is a translucent fill over its whole length: each paint of a settings
// form or the studio handed it to Qt's thread pool and waited, for long when the cores were
// busy or the pool held other work. The drawing is kept while the scroll bar stays the same
// and copied at each paint in bands that the painting thread blends itself.
void FieldFrameStyle::drawScrollBar(const QStyleOptionSlider& option, QPainter* painter, const QWidget* widget) const {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    ScrollBarDrawing wanted{.size = option.rect.size(),
                            .scale = scale,
                            .orientation = option.orientation,
                            .minimum = option.minimum,
                            .maximum = option.maximum,
                            .position = option.sliderPosition,
                            .pageStep = option.pageStep,
                            .upsideDown = option.upsideDown,
                            .state = option.state,
                            .subControls = option.subControls,
                            .activeSubControls = option.activeSubControls,
                            .direction = option.direction,
                            .palette = option.palette.cacheKey()};
    if (option.rect.isEmpty()) return;
    const auto kept = std::find_if(scrollBars_.begin(), scrollBars_.end(),
                                   [&](const ScrollBarDrawing& drawing) { return drawing.drawsTheSameAs(wanted); });
    if (kept != scrollBars_.end()) return drawInBands(painter, option.rect.topLeft(), kept->image);
    QImage image(option.rect.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter drawing(&image);
        QStyleOptionSlider moved = option;
        moved.rect.moveTopLeft(QPoint(0, 0));
        QProxyStyle::drawComplexControl(CC_ScrollBar, &moved, &drawing, widget);
    }
    drawInBands(painter, option.rect.topLeft(), image);
    wanted.image = std::move(image);
    // A window's few scroll bars, each in the one or two states it shows while typing goes on.
    constexpr std::size_t keptDrawings = 16;
    if (scrollBars_.size() == keptDrawings) scrollBars_.erase(scrollBars_.begin());
    scrollBars_.push_back(std::move(wanted));
}

}  // namespace loomwright
