#pragma once

class QWidget;

namespace loomwright {

// A window that acts for a project window: the settings window, while it shows that
// window's site. An alert or panel of the project's model, asked for while the person works
// in such a window (or in a sheet over it), shows over it rather than over the project
// window behind.

// Marks `standIn` as acting for `window`; none: for no window.
void setActsForWindow(QWidget& standIn, const QWidget* window);

// The window an alert or panel of `window`'s project shows over: the window the person
// works in (see WorkingWindow; the active window where `window` is not followed) when it is
// a sheet of `window` or stands over one, or when it, or a window it belongs to, acts for
// `window`; otherwise `window` itself. Of that window, the sheet or dialog open in front of
// it, if any: the only one that takes keys while it is open.
QWidget* alertWindow(QWidget* window);

}  // namespace loomwright
