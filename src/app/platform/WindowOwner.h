#pragma once

class QWidget;

namespace loomwright {

// The window `window` belongs to: its parent's window; none for a window of its own.
QWidget* owner(const QWidget& window);

// Whether `widget` lies in `window` or in a window standing over it: a sheet or dialog of
// it, or a window over one of those.
bool standsWithin(const QWidget& widget, const QWidget& window);

}  // namespace loomwright
