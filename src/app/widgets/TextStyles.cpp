/*
 * Derives text fonts from the application's font and text colours from a palette, and adjusts
 * colours until they can be read on their background. The fonts go through scaled, except the
 * monospaced one, which is searched for among the installed families. The adjusted colours go
 * through readable, which blends a colour towards black or white and measures each blend with
 * contrast. Nothing is cached, so a changed font or palette shows only when a style is asked for
 * again.
 */
#include "app/widgets/TextStyles.h"

#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>

namespace loomwright {
namespace {

// The desktop's body size stands for 13 points, the size the texts' styles are given in.
double bodyPoints() {
    // Qt reports -1 for a font whose size was set in pixels; 10 points then stand in, so that
    // scaled never sets a negative size.
    const double size = QApplication::font().pointSizeF();
    return size > 0 ? size : 10.0;
}

QColor faded(const QPalette& palette, double alpha) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(float(alpha));
    return colour;
}

// Undoes the sRGB encoding of a channel from 0 to 1, since luminance can only be summed over
// linear light.
double linearised(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is ignored: a faded colour measures
// as if it were opaque.
double luminance(const QColor& colour) {
    return 0.2126 * linearised(colour.redF()) + 0.7152 * linearised(colour.greenF()) +
           0.0722 * linearised(colour.blueF());
}

// `colour` with `share` of `towards` laid over it, opaque.
QColor mixed(const QColor& colour, const QColor& towards, double share) {
    const auto channel = [share](int from, int to) { return int(std::lround(from + (to - from) * share)); };
    return QColor(channel(colour.red(), towards.red()), channel(colour.green(), towards.green()),
                  channel(colour.blue(), towards.blue()));
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// With a body size of 10 points, 13 gives 10 and 17 gives about 13.1.
QFont TextStyles::scaled(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(bodyPoints() * points / 13.0);
    font.setWeight(weight);
    return font;
}

// Measures a narrow letter against two wide ones instead of relying on what the font claims. The
// test for a positive width comes first because qFuzzyCompare is of no use around zero.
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
        // Qt silently substitutes another font for a missing family, so the family it resolved to
        // must be the one asked for.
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
// Runs from 1 for equal luminances to 21 for black and white (1.05 / 0.05), in either order of
// arguments. The added 0.05 also keeps the divisor above zero.
double TextStyles::contrast(const QColor& first, const QColor& second) {
    const double a = luminance(first), b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor TextStyles::readable(const QColor& colour, const QColor& against, double ratio) {
    if (contrast(colour, against) >= ratio) return colour;
    const QColor away = luminance(against) > luminance(colour) ? QColor(Qt::black) : QColor(Qt::white);
    const QColor otherWay = away == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    // In steps of a hundredth, checked on the colour as it will be drawn (whole channels).
    for (const QColor& towards : {away, otherWay}) {
        for (int step = 1; step <= 100; ++step) {
            const QColor candidate = mixed(colour, towards, step / 100.0);
            if (contrast(candidate, against) >= ratio) return candidate;
        }
    }
    return away;
}

QColor TextStyles::accentText(const QPalette& palette, double tint) {
    // A little past 4.5:1, so that the thin strokes of a small title, which antialiasing draws
    // a shade lighter than their colour, still reach it.
    return readable(accent(palette), mixed(palette.color(QPalette::Window), accent(palette), tint), 4.8);
}

QColor TextStyles::destructive(const QPalette& palette) {
    // Measured against the face a desktop style paints, which it lightens from the
    // palette's button colour by up to about a half.
    return readable(QColor(215, 0, 21), palette.color(QPalette::Button).lighter(150));
}

QColor TextStyles::green() { return QColor(0x28, 0xa7, 0x45); }
QColor TextStyles::orange() { return QColor(0xff, 0x95, 0x00); }
QColor TextStyles::red() { return QColor(0xff, 0x3b, 0x30); }
QColor TextStyles::blue() { return QColor(0x00, 0x7a, 0xff); }
QColor TextStyles::purple() { return QColor(0xaf, 0x52, 0xde); }

// The alpha is set, not multiplied, so repeated calls do not fade the label further, and the last
// of the two setters called decides.
void TextStyles::setSecondary(QLabel* label) { setTextColour(label, secondary(label->palette())); }
void TextStyles::setTertiary(QLabel* label) { setTextColour(label, tertiary(label->palette())); }

}  // namespace loomwright
