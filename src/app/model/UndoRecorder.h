#pragma once

#include <functional>
#include <string>

namespace loomwright {

// The window's undo history as the model records into it. An action registered while an
// undo runs becomes the redo of that step, and one registered while a redo runs becomes
// its undo again, so an operation that records its own way back gets undo and redo by
// registering in one place. The program keeps the steps on a QUndoStack; tests record them.
class UndoRecorder {
public:
    virtual ~UndoRecorder() = default;

    // Records `undo` as the way back from the change just made, under `actionName` (the
    // text after "Undo" in the Edit menu).
    virtual void registerUndo(std::function<void()> undo, const std::string& actionName) = 0;
};

}  // namespace loomwright
