#pragma once

class QAbstractScrollArea;

namespace loomwright {

// A scroll area around a pane of controls and fields takes the keyboard by Tab only, to be
// scrolled by keys. Left to Qt, a click on anything in the pane that takes no keyboard of
// its own (a menu button, a label, the pane's background) hands the keyboard to the nearest
// scroll area around it, out of the field the person was typing in: what they typed after a
// button's menu closed went nowhere, and Ctrl+Z left the field for the window's history.
void leaveKeyboardOnClick(QAbstractScrollArea& pane);

}  // namespace loomwright
