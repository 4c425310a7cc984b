#include "app/platform/AlertWindow.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace loomwright {
namespace {

constexpr const char* actsForProperty = "loomwrightActsForWindow";

// The window `window` belongs to: its parent's window, or none for a window of its own.
QWidget* owner(QWidget* window) {
    QWidget* parent = window->parentWidget();
    return parent ? parent->window() : nullptr;
}

}  // namespace

void setActsForWindow(QWidget& standIn, const QWidget* window) {
    // Only compared, never followed.
    standIn.setProperty(actsForProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}

QWidget* alertWindow(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    if (!window || !active || active == window) return window;
    for (QWidget* candidate = active; candidate; candidate = owner(candidate)) {
        // A sheet of the window, or a window over one: what it asks for belongs to it, and
        // closing gives it back the keyboard rather than the window the sheet blocks.
        if (candidate == window) return active;
        const QVariant mark = candidate->property(actsForProperty);
        if (mark.isValid() && mark.value<quintptr>() == reinterpret_cast<quintptr>(window)) return active;
    }
    return window;
}

}  // namespace loomwright
