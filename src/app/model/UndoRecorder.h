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
    // text after "Undo" in the Edit menu). `stillApplies` tells whether taking that way
    // would give back this change alone; once it says no (the text the change made has
    // been typed on since), the step leaves the history, so that no undo or redo throws
    // away what came after it. Empty: the way back always applies.
    virtual void registerUndo(std::function<void()> undo, const std::string& actionName,
                              std::function<bool()> stillApplies) = 0;
};

}  // namespace loomwright
