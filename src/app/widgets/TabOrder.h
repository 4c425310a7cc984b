#pragma once

#include <vector>

class QWidget;

namespace loomwright::TabOrder {

// The widgets of `root` (in its own window) that Tab stops at: shown, enabled, taking the
// keyboard by Tab and handing it to no other widget; in the order the window shows them:
// the panes of a splitter left to right, the items of a layout in the layout's order (a
// grid's by row, then column), then the child widgets placed by no layout, as made.
std::vector<QWidget*> stops(QWidget& root);

// Whether `widget` keeps Tab for itself: a text area that takes Tab as a character.
// Ctrl+Tab and Ctrl+Shift+Tab leave it.
bool keepsTab(const QWidget& widget);

// Makes the keys that move the keyboard (Tab and Shift+Tab everywhere; Ctrl+Tab and
// Ctrl+Shift+Tab too, which also leave a text area that keeps Tab) walk `root`'s stops in
// order, round in either direction. No widget of `root` keeps them, except a text area its
// Tab. Lasts as long as `root`.
void walkInOrder(QWidget& root);

}  // namespace loomwright::TabOrder
