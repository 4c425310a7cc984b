#include "app/platform/UnaskedAlertKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace loomwright {
namespace {

// Return, Escape and Tab: the keys a person answers an alert with.
bool answersAlerts(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier) return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

// A key that writes a character other than a space: typing, never an answer.
bool typesACharacter(const QKeyEvent& key) {
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint() && !text.front().isSpace();
}

std::unique_ptr<QKeyEvent> copyOf(const QKeyEvent& key) {
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(),
                                       quint16(key.count()));
}

}  // namespace

void UnaskedAlertKeys::attach(QWidget& alert, const KeyboardPlace& place) { new UnaskedAlertKeys(alert, place); }

bool UnaskedAlertKeys::turnedTo(const QWidget& alert) {
    auto* keys = alert.findChild<UnaskedAlertKeys*>(QString(), Qt::FindDirectChildrenOnly);
    return keys && keys->turnedTo_;
}

UnaskedAlertKeys::UnaskedAlertKeys(QWidget& alert, const KeyboardPlace& place)
    : QObject(&alert), alert_(alert), place_(place) {
    quiet_.start();
    qApp->installEventFilter(this);
}

UnaskedAlertKeys::~UnaskedAlertKeys() {
    qApp->removeEventFilter(this);
    if (held_.empty()) return;
    // The alert goes, and the keyboard goes back where it was: the keys follow it there once
    // that is done.
    auto keys = std::make_shared<std::vector<std::unique_ptr<QKeyEvent>>>(std::move(held_));
    QTimer::singleShot(0, qApp, [keys] {
        for (const auto& key : *keys) {
            if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, key.get());
        }
    });
}

UnaskedAlertKeys::Route UnaskedAlertKeys::routeOf(const QKeyEvent& key) const {
    if (!turnedTo_) {
        const bool stoppedTyping = quiet_.elapsed() >= typingPause.count();
        return stoppedTyping && answersAlerts(key) ? Route::alert : Route::text;
    }
    return typesACharacter(key) ? Route::text : Route::alert;
}

QWidget* UnaskedAlertKeys::textWidget() const {
    QWidget* window = place_.window();
    if (!window || !window->isVisible()) return nullptr;
    // Over another alert that came up unasked: the keys go where that one sends them.
    if (auto* below = window->findChild<UnaskedAlertKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return below->textWidget();
    QWidget* focus = window->focusWidget();
    return focus && focus->isVisible() && focus->isEnabled() ? focus : nullptr;
}

void UnaskedAlertKeys::giveBackHeldKeys(QWidget& to) {
    const QPointer<UnaskedAlertKeys> alive(this);
    const QPointer<QWidget> widget(&to);
    while (alive && widget && !held_.empty()) {
        std::unique_ptr<QKeyEvent> key = std::move(held_.front());
        held_.erase(held_.begin());
        passing_ = true;
        QApplication::sendEvent(widget, key.get());
        if (alive) passing_ = false;
    }
}

void UnaskedAlertKeys::passOn(const QKeyEvent& key) {
    QWidget* to = textWidget();
    if (!to) {
        held_.push_back(copyOf(key));
        return;
    }
    const QPointer<UnaskedAlertKeys> alive(this);
    giveBackHeldKeys(*to);
    if (!alive) return;
    const std::unique_ptr<QKeyEvent> copy = copyOf(key);
    passing_ = true;
    // What the key does there may close the alert, and this with it.
    QApplication::sendEvent(to, copy.get());
    if (alive) passing_ = false;
}

bool UnaskedAlertKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (passing_) {
        // The shortcut check Qt makes for a key sent to a widget would find the alert's own
        // shortcuts, the alert being the active window: the key is for the text alone.
        if (type != QEvent::Shortcut) return false;
        return true;
    }
    const bool key = type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease;
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::NonClientAreaMouseButtonPress;
    if (!key && !press) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &alert_) return false;
    if (press) {
        turnedTo_ = true;
        return false;
    }

    const auto& keyEvent = *static_cast<QKeyEvent*>(event);
    switch (type) {
    case QEvent::ShortcutOverride: {
        // Asked before the key is pressed, whether a shortcut takes it: the same route then.
        const Route route = routeOf(keyEvent);
        pending_ = Pending{keyEvent.key(), route};
        if (route == Route::alert) return false;
        // Claimed as an ordinary key, so that no shortcut of the alert takes it.
        event->accept();
        return true;
    }
    case QEvent::KeyPress: {
        Route route = routeOf(keyEvent);
        if (pending_ && pending_->key == keyEvent.key()) route = pending_->route;
        pending_.reset();
        if (route == Route::alert) {
            turnedTo_ = true;
            return false;
        }
        turnedTo_ = false;
        quiet_.restart();
        passedOn_.insert(keyEvent.key());
        passOn(keyEvent);
        return true;
    }
    default: {
        // A release follows its press.
        const auto pressed = passedOn_.find(keyEvent.key());
        if (pressed == passedOn_.end()) return false;
        if (!keyEvent.isAutoRepeat()) passedOn_.erase(pressed);
        passOn(keyEvent);
        return true;
    }
    }
}

}  // namespace loomwright
