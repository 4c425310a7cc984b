#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPalette>

#include "app/widgets/TextStyles.h"

namespace loomwright::testing {

// A dark desktop scheme as a dark theme hands it to the program, in place for the
// application while it lives; the palette before it is put back when it goes.
class DarkScheme {
public:
    DarkScheme() : before_(QApplication::palette()) {
        QPalette dark;
        const QColor window(0x2b, 0x2b, 0x2e), text(0xec, 0xec, 0xee);
        for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
                 {QPalette::Window, window}, {QPalette::WindowText, text}, {QPalette::Base, QColor(0x1e, 0x1e, 0x20)},
                 {QPalette::Text, text}, {QPalette::Button, QColor(0x3a, 0x3a, 0x3d)}, {QPalette::ButtonText, text},
                 {QPalette::Light, QColor(0x4a, 0x4a, 0x4e)}, {QPalette::Midlight, QColor(0x40, 0x40, 0x44)},
                 {QPalette::Mid, QColor(0x25, 0x25, 0x27)}, {QPalette::Dark, QColor(0x18, 0x18, 0x1a)},
                 {QPalette::Highlight, QColor(0x2f, 0x7d, 0xe1)}, {QPalette::HighlightedText, Qt::white},
                 {QPalette::Link, QColor(0x6c, 0xb0, 0xff)}})
            dark.setColor(role, colour);
        QApplication::setPalette(dark);
    }
    ~DarkScheme() { QApplication::setPalette(before_); }
    DarkScheme(const DarkScheme&) = delete;
    DarkScheme& operator=(const DarkScheme&) = delete;

private:
    QPalette before_;
};

// The contrast of a button's title as drawn: the title's strongest colour (the pixel that
// stands furthest from the face) against the face of every row it is drawn on, the weakest
// of them. A face that the style shades from top to bottom is read row by row; the symbol
// in front of a title is left out.
inline double drawnTitleContrast(QAbstractButton& button) {
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect inside = image.rect().adjusted(4, 4, -4, -4);
    if (!button.icon().isNull()) inside.setLeft(inside.left() + button.iconSize().width() + 4);
    const auto modeOf = [&](int top, int bottom) {
        std::map<QRgb, int> counts;
        for (int y = top; y <= bottom; ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
        return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first);
    };
    const QColor face = modeOf(inside.top(), inside.bottom());
    QColor title = face;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (TextStyles::contrast(image.pixelColor(x, y), face) > TextStyles::contrast(title, face))
                title = image.pixelColor(x, y);
    double weakest = 21;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool holdsTitle = false;
        for (int x = inside.left(); x <= inside.right() && !holdsTitle; ++x)
            holdsTitle = TextStyles::contrast(image.pixelColor(x, y), title) < 1.1;
        if (holdsTitle) weakest = std::min(weakest, TextStyles::contrast(title, modeOf(y, y)));
    }
    return weakest;
}

}  // namespace loomwright::testing
