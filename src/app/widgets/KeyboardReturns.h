#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace loomwright {

// When the control that holds the keyboard goes away (hidden, or deleted), the keyboard
// goes back to the widget that held it before, with nothing selected anew. Left to Qt, a
// hidden holder handed the keyboard on as Tab does, and a text field reached that way
// selects all its text, so the next word typed replaced it; a deleted holder left the
// keyboard nowhere.
//
// One rule for a window and for every window it opens (sheets, dialogs); the keyboard only
// ever goes back to a widget in the window it was lost in.
class KeyboardReturns final : public QObject {
public:
    explicit KeyboardReturns(QWidget& window);
    ~KeyboardReturns() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember(QWidget* holder);
    // The widget to go back to in `window`, the latest to hold the keyboard there that is
    // still shown and is not inside `leaving`; null when there is none.
    QWidget* previousHolder(const QWidget& window, const QWidget* leaving) const;
    void holderDeleted(const QPointer<QWidget>& window);

    QWidget& window_;
    // The widgets that held the keyboard, latest last; each at most once.
    std::vector<QPointer<QWidget>> holders_;
};

}  // namespace loomwright
