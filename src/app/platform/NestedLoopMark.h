#pragma once

#include <QObject>

class QWidget;

namespace loomwright {

// Marks, for as long as it lives, an event loop that code on the main thread waits in: an
// alert or a panel run from a button's slot. The slot is still on the stack under it, so
// whatever that slot belongs to must outlive the mark: see deleteOnceUnwound.
class NestedLoopMark final : public QObject {
    Q_OBJECT

public:
    NestedLoopMark();
};

// Deletes `object` once every marked loop running now has returned, and the code that ran
// it with it; at the next turn of events when none runs. Deleting it any sooner, even
// with deleteLater from inside such a loop, ends the loop and returns into a slot of a
// deleted object.
void deleteOnceUnwound(QObject& object);

// Whether a marked loop runs: deleting a view outright now may pull it from under a slot.
bool nestedLoopRuns();

// Hides `widget` at once and takes along the windows standing over it (its alerts and
// panels, answered as their Cancel); the widget itself goes once unwound.
void retireOnceUnwound(QWidget& widget);

}  // namespace loomwright
