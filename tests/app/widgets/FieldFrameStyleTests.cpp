#include "app/widgets/FieldFrameStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDateTimeEdit>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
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

// A tall scroll bar looks as the desktop style draws it, in every state it is painted in.
TEST(FieldFrameStyle, scrollBarsLookAsTheDesktopStyleDrawsThem) {
    FieldFrameStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.resize(16, 600);
    const auto drawnBy = [&](QStyle* drawing) {
        bar.setStyle(drawing);
        return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (const auto& [value, pageStep] : {std::pair{0, 10}, std::pair{40, 10}, std::pair{100, 50}}) {
        SCOPED_TRACE(value);
        bar.setRange(0, 100);
        bar.setPageStep(pageStep);
        bar.setValue(value);
        const QImage expected = drawnBy(QApplication::style());
        // Twice: drawn, then as kept.
        for (int round = 0; round < 2; ++round) {
            const QImage image = drawnBy(&style);
            ASSERT_EQ(image.size(), expected.size());
            int largest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor a = image.pixelColor(x, y), b = expected.pixelColor(x, y);
                    largest = std::max({largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                }
            }
            // Blending the kept drawing may round an edge pixel by one step.
            EXPECT_LE(largest, 1);
        }
    }
}

// Painting a scroll bar shown before does not wait for Qt's thread pool: with every thread
// of the pool held by other work, the paint is done long before that work lets go.
TEST(FieldFrameStyle, aScrollBarPaintedAgainWaitsForNoOtherThread) {
    FieldFrameStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.resize(16, 700);
    bar.setRange(0, 100);
    bar.setValue(30);
    QImage canvas(bar.size(), QImage::Format_ARGB32_Premultiplied);
    bar.render(&canvas);

    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore started, release;
    const int threads = pool->maxThreadCount();
    for (int index = 0; index < threads; ++index) {
        pool->start([&] {
            started.release();
            release.tryAcquire(1, 5000);
        });
    }
    ASSERT_TRUE(started.tryAcquire(threads, 5000));
    QElapsedTimer clock;
    clock.start();
    bar.render(&canvas);
    const qint64 elapsed = clock.elapsed();
    release.release(threads);
    pool->waitForDone();
    EXPECT_LT(elapsed, 2000) << "the paint waited for the pool";
}

}  // namespace
}  // namespace loomwright
