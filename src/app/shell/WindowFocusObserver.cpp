/*
 * Watches one window through an event filter, calls back when it becomes active and keeps its
 * frame as text under a single settings key. Attaching reads the stored frame at once but applies
 * it a turn of the event loop later; moves and resizes of the visible window, and detaching, write
 * the current frame back. Stored text must parse, be large enough for the window and touch a
 * screen before it sets the geometry.
 */
#include "app/shell/WindowFocusObserver.h"

#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/model/SettingsStore.h"

namespace loomwright {

WindowFocusObserver::WindowFocusObserver(std::shared_ptr<SettingsStore> settings, std::function<void()> becameKey,
                                         QObject* parent)
    : QObject(parent), settings_(std::move(settings)), becameKey_(std::move(becameKey)) {}

// The window may be gone by now: `window_` is a QPointer, null in that case, and `detach` then
// does nothing.
WindowFocusObserver::~WindowFocusObserver() { detach(); }

QString WindowFocusObserver::frameText(const QRect& frame) {
    // Each arg() fills the lowest marker left: a frame at 10, 20 of 800 by 600 gives "{{10, 20},
    // {800, 600}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect WindowFocusObserver::rectFromString(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*,\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return {};
    int numbers[4];
    for (int index = 0; index < 4; ++index) {
        bool ok = false;
        const double value = match.captured(index + 1).toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > 1e6) return {};
        numbers[index] = int(std::lround(value));
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return {};
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

QList<QRect> WindowFocusObserver::visibleScreenFrames() {
    QList<QRect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) frames.append(screen->availableGeometry());
    return frames;
}

void WindowFocusObserver::attach(QWidget* window) {
    if (window_ == window) return;
    if (!window) return detach();
    // Must come before the stored frame is read: a window that replaces another then starts from
    // the frame just saved for the old one.
    detach();
    window_ = window;
    // The frame is read now: a window manager placing the new window before the restore
    // below would otherwise overwrite it with the placement it chose.
    const QVariant stored = settings_->value(QString::fromLatin1(frameKey));
    window->installEventFilter(this);
    // Restoring waits a turn, as a window manager may still be placing the window.
    QTimer::singleShot(0, this, [this, stored, target = QPointer<QWidget>(window)] {
        // In the turn between, the window may have been destroyed or another one attached; either
        // way nothing is applied.
        if (target && target == window_) applyFrame(*target, stored, visibleScreenFrames());
    });
    // A window that is active already sends no WindowActivate for this, so it is reported here.
    if (window->isActiveWindow() && becameKey_) becameKey_();
}

void WindowFocusObserver::detach() {
    if (!window_) return;
    saveFrame(*window_);
    window_->removeEventFilter(this);
    window_ = nullptr;
}

void WindowFocusObserver::saveFrame(const QWidget& window) {
    // geometry() leaves out the window manager's border, as does setGeometry() in `applyFrame`, so
    // a saved frame comes back at the same size.
    const QRect frame = window.geometry();
    if (frame.isEmpty()) return;
    settings_->setValue(QString::fromLatin1(frameKey), frameText(frame));
}

void WindowFocusObserver::restoreFrame(QWidget& window, const QList<QRect>& screens) {
    applyFrame(window, settings_->value(QString::fromLatin1(frameKey)), screens);
}

void WindowFocusObserver::applyFrame(QWidget& window, const QVariant& stored, const QList<QRect>& screens) {
    if (!stored.isValid()) return;
    const QRect frame = rectFromString(stored.toString());
    const QSize minimum = window.minimumSize();
    // The isEmpty test matters when the minimum size is 0 by 0: unreadable text gives a rectangle
    // of width 0, which is not below that minimum.
    if (frame.width() < minimum.width() || frame.height() < minimum.height() || frame.isEmpty()) return;
    // A partial overlap is enough: on a screen 1920 wide, a frame starting at x 1900 passes and
    // one at 2000 does not. With no screens the window stays put.
    const bool onAScreen = std::any_of(screens.begin(), screens.end(),
                                       [&frame](const QRect& screen) { return screen.intersects(frame); });
    if (!onAScreen) return;
    window.setGeometry(frame);
}

bool WindowFocusObserver::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (becameKey_) becameKey_();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A window is laid out before it is shown; only frames a person can see count.
        if (window_->isVisible()) saveFrame(*window_);
        break;
    default: break;
    }
    // False passes the event on, so the window still handles it.
    return false;
}

}  // namespace loomwright
