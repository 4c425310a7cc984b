#include "app/widgets/FieldFrameStyle.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, window}, {QPalette::WindowText, text}, {QPalette::Base, base},
             {QPalette::Text, text}, {QPalette::Button, QColor(0x3a, 0x3a, 0x3d)}, {QPalette::ButtonText, text}})
        dark.setColor(role, colour);
    return dark;
}

int contrast(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QImage drawn(QWidget& field, QStyle* style, const QPalette& palette) {
    field.setStyle(style);
    field.setPalette(palette);
    field.resize(300, 60);
    return field.grab().toImage();
}

// In a dark scheme a field's border stands out from its background, for one-line, many-line
// and date fields; in a light scheme the fields are drawn exactly as the desktop style draws
// them.
TEST(FieldFrameStyle, fieldBordersShowInADarkSchemeAndLightIsUntouched) {
    FieldFrameStyle style;
    QLineEdit line;
    QPlainTextEdit lines;
    QDateTimeEdit date;
    for (QWidget* field : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&lines), static_cast<QWidget*>(&date)}) {
        SCOPED_TRACE(field->metaObject()->className());
        const QPalette dark = darkPalette();
        ASSERT_TRUE(FieldFrameStyle::isDark(dark));
        const QImage image = drawn(*field, &style, dark);
        const QColor base = dark.color(QPalette::Base);
        int strongest = 0;
        for (int x = 0; x < 3; ++x) strongest = std::max(strongest, contrast(image.pixelColor(x, 30), base));
        EXPECT_GE(strongest, 3 * 40) << "the left border is lost in the background";
        // Inside, the field is its own background.
        EXPECT_LT(contrast(image.pixelColor(200, 30), base), 12);

        const QPalette light = QApplication::palette();
        ASSERT_FALSE(FieldFrameStyle::isDark(light));
        EXPECT_EQ(drawn(*field, &style, light), drawn(*field, QApplication::style(), light));
    }
}

}  // namespace
}  // namespace loomwright
