#include "app/widgets/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>

namespace loomwright {
namespace {

// The desktop's body size stands for 13 points, the size the texts' styles are given in.
double bodyPoints() {
    const double size = QApplication::font().pointSizeF();
    return size > 0 ? size : 10.0;
}

QColor faded(const QPalette& palette, double alpha) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(float(alpha));
    return colour;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

QFont TextStyles::scaled(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(bodyPoints() * points / 13.0);
    font.setWeight(weight);
    return font;
}

bool TextStyles::hasLettersOfOneWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && qFuzzyCompare(narrow, metrics.horizontalAdvance(QLatin1Char('W'))) &&
           qFuzzyCompare(narrow, metrics.horizontalAdvance(QLatin1Char('m')));
}

QFont TextStyles::monospaced() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (hasLettersOfOneWidth(system)) return system;
    QStringList candidates{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                           QStringLiteral("Liberation Mono"), QStringLiteral("Ubuntu Mono")};
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) candidates.append(family);
    }
    for (const QString& family : candidates) {
        QFont font = system;
        font.setFamilies({family});
        if (QFontInfo(font).family() == family && hasLettersOfOneWidth(font)) return font;
    }
    return system;
}

QFont TextStyles::headline() { return scaled(13, QFont::DemiBold); }
QFont TextStyles::caption() { return scaled(10.5, QFont::Normal); }
QFont TextStyles::callout() { return scaled(12, QFont::Normal); }
QFont TextStyles::title2() { return scaled(17, QFont::Normal); }
QFont TextStyles::title3() { return scaled(15, QFont::Normal); }

QColor TextStyles::secondary(const QPalette& palette) { return faded(palette, 0.62); }
QColor TextStyles::tertiary(const QPalette& palette) { return faded(palette, 0.42); }
QColor TextStyles::accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor TextStyles::green() { return QColor(0x28, 0xa7, 0x45); }
QColor TextStyles::orange() { return QColor(0xff, 0x95, 0x00); }
QColor TextStyles::red() { return QColor(0xff, 0x3b, 0x30); }
QColor TextStyles::blue() { return QColor(0x00, 0x7a, 0xff); }
QColor TextStyles::purple() { return QColor(0xaf, 0x52, 0xde); }

void TextStyles::setSecondary(QLabel* label) { setTextColour(label, secondary(label->palette())); }
void TextStyles::setTertiary(QLabel* label) { setTextColour(label, tertiary(label->palette())); }

}  // namespace loomwright
