#include <QImage>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/design/ColorsArea.h"

namespace loomwright {
namespace {

// A swatch whose colour is close to the window's own shows its round all the same: the
// near-black preset in a dark scheme, white in a light one.
TEST(AccentPresetSwatch, ShowsItsRoundOnAWindowOfItsOwnColour) {
    const struct {
        const char* hex;
        QColor window;
        QColor text;
    } rows[] = {
        {"#202124", QColor(0x20, 0x21, 0x24), QColor(0xec, 0xec, 0xee)},
        {"#FFFFFF", QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hex);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, row.window);
        palette.setColor(QPalette::WindowText, row.text);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(8, 8, 8, 8);
        auto* swatch = new AccentPresetSwatch(row.hex, &window);
        layout->addWidget(swatch);
        window.adjustSize();
        const QImage image = window.grab().toImage();
        // The left edge of the round, half way down.
        const QPoint edge = swatch->geometry().topLeft() + QPoint(0, swatch->height() / 2);
        const int difference = std::abs(image.pixelColor(edge).lightness() - row.window.lightness());
        EXPECT_GT(difference, 25);
    }
}

}  // namespace
}  // namespace loomwright
