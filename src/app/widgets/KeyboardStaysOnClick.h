#pragma once

#include <QObject>

class QWidget;

namespace loomwright {

// A click on a control that only picks, opens a menu or scrolls leaves the keyboard in the
// field that had it: a picker (a combo box one cannot type in), a button that opens a menu,
// a scroll pane around controls. Such a control takes the keyboard only when the person
// moves to it with Tab. Left to Qt, a click handed it the keyboard and it kept it once its
// popup closed: the next letter chose an item, and Ctrl+Z, which it does not take, went
// past the field the person was typing in to the window's history. Whatever a person types
// in (text, date and number fields) takes the keyboard on a click as ever.
//
// One rule for a window and for every window it opens (sheets, dialogs): each such control
// follows it as it is shown, those added later too. Controls inside a popup are the
// popup's own, and keep the keyboard it gives them.
class KeyboardStaysOnClick final : public QObject {
public:
    explicit KeyboardStaysOnClick(QWidget& window);
    ~KeyboardStaysOnClick() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget& widget) const;

    QWidget& window_;
};

}  // namespace loomwright
