/*
 * Finds the window that another stands over through its parent widget, and climbs that chain to
 * tell whether a widget lies within a window.
 */
#include "app/platform/WindowOwner.h"

#include <QWidget>

namespace loomwright {

QWidget* owner(const QWidget& window) {
    QWidget* parent = window.parentWidget();
    return parent ? parent->window() : nullptr;
}

bool standsWithin(const QWidget& widget, const QWidget& window) {
    for (const QWidget* candidate = widget.window(); candidate; candidate = owner(*candidate)) {
        if (candidate == &window) return true;
    }
    return false;
}

}  // namespace loomwright
