#include "app/platform/AlertWindow.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "app/platform/WindowOwner.h"
#include "app/platform/WorkingWindow.h"

namespace loomwright {
namespace {

constexpr const char* actsForProperty = "loomwrightActsForWindow";

// The window in front of `window`: the sheet or dialog open over it (or over that one), in
// which alone keys are taken while it is open; `window` itself when none is open.
QWidget* frontWindow(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && standsWithin(*modal, *window)) return modal;
    // Another window's dialog is the one on top: this window's own front is its latest sheet.
    QWidget* front = nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() && widget->isModal() && widget->isVisible() && owner(*widget) == window) front = widget;
    }
    return front ? frontWindow(front) : window;
}

// The window an alert of `window` belongs to, before any sheet over it.
QWidget* baseWindow(QWidget* window) {
    // Where the person works rather than the active window, which lags behind the desktop
    // just after an alert closes: an alert that follows it goes where that one stood.
    QWidget* working = WorkingWindow::of(*window);
    if (!working) working = QApplication::activeWindow();
    if (!working || working == window) return window;
    // A sheet of the window, or a window over one: what it asks for belongs to it, and
    // closing gives it back the keyboard rather than the window the sheet blocks.
    if (standsWithin(*working, *window)) return working;
    for (QWidget* candidate = working; candidate; candidate = owner(*candidate)) {
        const QVariant mark = candidate->property(actsForProperty);
        if (mark.isValid() && mark.value<quintptr>() == reinterpret_cast<quintptr>(window)) return working;
    }
    return window;
}

}  // namespace

void setActsForWindow(QWidget& standIn, const QWidget* window) {
    // Only compared, never followed.
    standIn.setProperty(actsForProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}

QWidget* alertWindow(QWidget* window) {
    if (!window) return window;
    return frontWindow(baseWindow(window));
}

}  // namespace loomwright
