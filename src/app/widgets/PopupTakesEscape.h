#pragma once

#include <QObject>

namespace loomwright {

// An Escape pressed while a popup is open (a picker's list, a calendar, a menu) is the
// popup's: it closes the popup and nothing else. Left to Qt, a picker's list closes while
// Escape is still being offered to the shortcuts, so a window's or a sheet's own Escape
// (the settings window closing, the Theme Studio leaving) matched next, with the list gone,
// and the next key went to another window or was lost.
//
// One rule for the whole program: made once, it holds in every window and sheet.
class PopupTakesEscape final : public QObject {
public:
    explicit PopupTakesEscape(QObject* parent);
    ~PopupTakesEscape() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace loomwright
