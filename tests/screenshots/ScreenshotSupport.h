#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSize>

// What the screenshot tests share: whether the build runs under AddressSanitizer (Qt's X11
// start-up trips it, so those tests skip), and how a region of the private display is read.
namespace loomwright::screenshots {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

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

}  // namespace loomwright::screenshots
