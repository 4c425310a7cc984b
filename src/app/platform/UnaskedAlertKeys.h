#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "app/platform/KeyboardPlace.h"

class QKeyEvent;
class QWidget;

namespace loomwright {

// The keyboard of an alert that comes up on its own (work in the background ended, another
// program saved a file) while the person may be typing. The alert stands in front, but what
// they type goes on where they were typing, however fast and for as long as they type:
//
// - Until they turn to the alert, every key goes to the widget that had the keyboard when it
//   came up (letters, Space, Return, Tab, Backspace, arrows, Ctrl+Z), and none answers, closes
//   or is swallowed by the alert. Commands of the window behind (Ctrl+S, Ctrl+W) do not run
//   while an alert stands in front, as under any alert.
// - They turn to it by a click on it, or by Return, Escape or Tab once they have stopped
//   typing: no key for `typingPause` since their last key and since the alert came up. That
//   key then acts as on any alert: Return presses the default button, Escape closes the alert
//   (by its Cancel, or unanswered), Tab moves to its next button.
// - Once turned to, the alert takes its keys as any alert does (Space presses the button with
//   the keyboard). A key that types a character sends them back to their text: it goes there,
//   and so does every key after it, until they turn to the alert again.
//
// Keys with nowhere to go (the widget that had the keyboard went away) are held, and given to
// it, or to where the keyboard goes back to, once there is a place for them again.
class UnaskedAlertKeys final : public QObject {
    Q_OBJECT

public:
    // A pause in typing this long, with the alert shown at least as long, ends the typing: the
    // next Return, Escape or Tab is meant for the alert.
    static constexpr std::chrono::milliseconds typingPause{1000};

    // Takes the keys pressed in `alert` (a window) for as long as it lives; `place` is where the
    // keyboard was as the alert came up.
    static void attach(QWidget& alert, const KeyboardPlace& place);
    // Whether the person has turned to `alert`; false for an alert that came up asked for.
    static bool turnedTo(const QWidget& alert);

    ~UnaskedAlertKeys() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Route { text, alert };

    UnaskedAlertKeys(QWidget& alert, const KeyboardPlace& place);

    Route routeOf(const QKeyEvent& key) const;
    // The widget the keys go to: the one that has the keyboard in the place's window, or that
    // of the alert this one stands over, if that one came up unasked too.
    QWidget* textWidget() const;
    void passOn(const QKeyEvent& key);
    void giveBackHeldKeys(QWidget& to);

    QWidget& alert_;
    KeyboardPlace place_;
    bool turnedTo_ = false;
    // Since the last key that went to the text, or since the alert came up.
    QElapsedTimer quiet_;
    // The route chosen when a key's shortcut check came before its press.
    struct Pending {
        int key = 0;
        Route route = Route::alert;
    };
    std::optional<Pending> pending_;
    // Keys pressed and passed on: their releases follow them.
    std::set<int> passedOn_;
    std::vector<std::unique_ptr<QKeyEvent>> held_;
    // While a key is handed on: it runs no shortcut, of the alert or of any other window.
    bool passing_ = false;
};

}  // namespace loomwright
