#include "app/widgets/KeyboardReturns.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/platform/WindowOwner.h"

namespace loomwright {
namespace {

// Enough to step back over the controls of a bar or a group that goes at once.
constexpr std::size_t rememberedHolders = 16;

bool canTakeKeyboard(const QWidget& widget) {
    return widget.isVisible() && widget.isEnabled() && widget.focusPolicy() != Qt::NoFocus;
}

}  // namespace

KeyboardReturns::KeyboardReturns(QWidget& window) : QObject(&window), window_(window) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now) {
            if (standsWithin(*now, window_)) remember(now);
            return;
        }
        if (!old || !standsWithin(*old, window_)) return;
        // A deleted holder leaves the keyboard nowhere; whether it was deleted (rather than
        // its window left) shows only once the deletion is done.
        QMetaObject::invokeMethod(
            this, [this, lost = QPointer<QWidget>(old), window = QPointer<QWidget>(old->window())] {
                if (!lost && window) holderDeleted(window);
            },
            Qt::QueuedConnection);
    });
}

KeyboardReturns::~KeyboardReturns() { qApp->removeEventFilter(this); }

bool KeyboardReturns::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType()) return false;
    auto* hidden = static_cast<QWidget*>(watched);
    // Only a control hidden on its own: the keyboard of a closing window is given back by
    // whoever closes it.
    if (hidden->isWindow() || !hidden->isHidden() || !standsWithin(*hidden, window_)) return false;
    QWidget* holder = QApplication::focusWidget();
    if (!holder || (holder != hidden && !hidden->isAncestorOf(holder))) return false;
    // Moved before Qt moves it on as Tab would, which it does right after this event.
    if (QWidget* previous = previousHolder(*hidden->window(), hidden)) previous->setFocus(Qt::OtherFocusReason);
    return false;
}

void KeyboardReturns::remember(QWidget* holder) {
    std::erase_if(holders_, [holder](const QPointer<QWidget>& held) { return !held || held == holder; });
    if (holders_.size() >= rememberedHolders) holders_.erase(holders_.begin());
    holders_.emplace_back(holder);
}

QWidget* KeyboardReturns::previousHolder(const QWidget& window, const QWidget* leaving) const {
    for (auto held = holders_.rbegin(); held != holders_.rend(); ++held) {
        QWidget* widget = held->data();
        if (!widget || widget->window() != &window) continue;
        if (leaving && (widget == leaving || leaving->isAncestorOf(widget))) continue;
        if (canTakeKeyboard(*widget)) return widget;
    }
    return nullptr;
}

void KeyboardReturns::holderDeleted(const QPointer<QWidget>& window) {
    // Something took the keyboard since: it stays there.
    if (window->focusWidget()) return;
    if (QWidget* previous = previousHolder(*window, nullptr)) previous->setFocus(Qt::OtherFocusReason);
}

}  // namespace loomwright
