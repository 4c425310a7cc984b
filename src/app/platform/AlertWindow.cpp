#include "app/platform/AlertWindow.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "app/platform/WindowOwner.h"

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
    QWidget* active = QApplication::activeWindow();
    if (!active || active == window) return window;
    // A sheet of the window, or a window over one: what it asks for belongs to it, and
    // closing gives it back the keyboard rather than the window the sheet blocks.
    if (standsWithin(*active, *window)) return active;
    for (QWidget* candidate = active; candidate; candidate = owner(*candidate)) {
        const QVariant mark = candidate->property(actsForProperty);
        if (mark.isValid() && mark.value<quintptr>() == reinterpret_cast<quintptr>(window)) return active;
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
    // The active window alone does not tell: a chooser that just closed leaves none active,
    // or the window its sheet blocks, until the desktop catches up.
    return frontWindow(baseWindow(window));
}

}  // namespace loomwright
