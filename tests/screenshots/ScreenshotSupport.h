#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

#include "support/TestSupport.h"

// What the screenshot tests share: how a window is put on the private display, and how a
// region of the display is read and saved.
namespace loomwright::screenshots {

// Whether the image holds more than one colour: an empty display is one flat colour.
inline bool showsSomething(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first) return true;
        }
    }
    return false;
}

// The display's top-left region of the given size, with every window and sheet on it.
inline QImage grab(const QSize& size) {
    return QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, size.width(), size.height()).toImage();
}

// The whole window standing at the display's top-left corner, its menu bar included, which
// may make it taller than the frame it was given: the display up to where its empty
// background begins.
inline QImage grabWindowAt(const QSize& size) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRgb empty = screen.pixel(screen.width() - 1, screen.height() - 1);
    int right = size.width();
    int bottom = size.height();
    while (right < screen.width() && screen.pixel(right, 0) != empty) ++right;
    while (bottom < screen.height() && screen.pixel(0, bottom) != empty) ++bottom;
    return screen.copy(0, 0, right, bottom);
}

// Shows `window` without a frame at the display's top-left corner, `size` large; false
// when it never shows.
[[nodiscard]] inline bool showFramelessAt(QWidget& window, const QSize& size) {
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(QRect(QPoint(0, 0), size));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Saves the display's top-left region of `size` as the PNG `file` once `settle`
// milliseconds have let it show the last change; the test fails when the region is empty
// or the file cannot be written.
inline void saveDisplay(const QSize& size, const std::filesystem::path& file, int settle = 400) {
    QTest::qWait(settle);
    const QImage image = grab(size);
    EXPECT_TRUE(showsSomething(image)) << file.filename();
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file.filename();
}

}  // namespace loomwright::screenshots
