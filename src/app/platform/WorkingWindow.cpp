#include "app/platform/WorkingWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/platform/WindowOwner.h"

namespace loomwright {
namespace {

// A menu or a tooltip: never active, it stands for the window it opened from.
bool isPopup(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

// What a person does: a key (or a shortcut, which Qt offers the focused widget first) or a
// click. Not an input method's event: it sends some of its own as the keyboard moves.
bool isPersonsInput(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin || type == QEvent::TabletPress;
}

}  // namespace

void WorkingWindow::follow(QWidget& window) {
    if (window.findChild<WorkingWindow*>(QString(), Qt::FindDirectChildrenOnly)) return;
    new WorkingWindow(window);
}

QWidget* WorkingWindow::of(const QWidget& window) {
    const auto* working = window.findChild<WorkingWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!working) return nullptr;
    for (const QPointer<QWidget>& candidate : working->windows_) {
        if (candidate && candidate->isVisible()) return candidate;
    }
    return nullptr;
}

WorkingWindow::WorkingWindow(QWidget& window) : QObject(&window) {
    qApp->installEventFilter(this);
    if (QWidget* active = QApplication::activeWindow()) {
        active_ = active;
        workIn(*active);
    }
}

WorkingWindow::~WorkingWindow() { qApp->removeEventFilter(this); }

bool WorkingWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!isPersonsInput(type) && type != QEvent::WindowActivate && type != QEvent::Hide) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (isPersonsInput(type)) {
        awaitingDesktop_ = false;
        workIn(*widget->window());
        return false;
    }
    // Both are sent to each widget of the window as well.
    if (!widget->isWindow() || isPopup(*widget)) return false;
    if (type == QEvent::WindowActivate) activated(*widget);
    if (type == QEvent::Hide) closed(*widget);
    return false;
}

void WorkingWindow::workIn(QWidget& window) {
    windows_.clear();
    for (QWidget* at = &window; at; at = owner(*at)) {
        if (!isPopup(*at)) windows_.emplace_back(at);
    }
}

void WorkingWindow::activated(QWidget& window) {
    if (!window.isVisible()) return;
    // Qt may tell of the next active window while the one before is closing, before its
    // closing is told.
    if (active_ && active_ != &window && !active_->isVisible()) closed(*active_);
    active_ = &window;
    if (awaitingDesktop_) {
        // The desktop's own steps on the way: not where the person goes on.
        if (closedOver_ && !standsWithin(window, *closedOver_)) return;
        awaitingDesktop_ = false;
    }
    workIn(window);
}

void WorkingWindow::closed(QWidget& window) {
    // Only the window that had the keyboard leaves the desktop to choose where it goes.
    if (&window != active_) return;
    closedOver_ = owner(window);
    // A window of its own standing over none: whatever the desktop activates next is where
    // the person goes on.
    awaitingDesktop_ = closedOver_ != nullptr;
}

}  // namespace loomwright
