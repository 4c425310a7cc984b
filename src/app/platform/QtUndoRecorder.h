#pragma once

#include <functional>
#include <string>

#include "app/model/UndoRecorder.h"

class QUndoStack;

namespace loomwright {

// The model's undo steps on a window's QUndoStack. Each registration outside an undo or
// redo pushes one command; the registrations the command's own actions make while it runs
// become its other direction. The steps refer to the recorder: it lives as long as the stack.
class QtUndoRecorder : public UndoRecorder {
public:
    explicit QtUndoRecorder(QUndoStack& stack);

    void registerUndo(std::function<void()> undo, const std::string& actionName,
                      std::function<bool()> stillApplies) override;

    // Takes every step whose next way (back or forward, as it stands) no longer applies
    // out of the history; the others keep their order and their side of the current step.
    // Runs no step. Meant for after each change to what the steps act on; does nothing
    // while a step runs, whose own change is the one its new way is recorded against.
    void dropOvertakenSteps();

private:
    class Step;
    struct Way {
        std::function<void()> action;
        std::function<bool()> stillApplies;
    };

    QUndoStack& stack_;
    // The registration of the step that is running now goes here, not onto the stack.
    Way* capture_ = nullptr;
    // Set while dropOvertakenSteps walks the history: the steps it passes do not run.
    bool sifting_ = false;
};

}  // namespace loomwright
