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

    void registerUndo(std::function<void()> undo, const std::string& actionName) override;

private:
    class Step;

    QUndoStack& stack_;
    // The registration of the step that is running now goes here, not onto the stack.
    std::function<void()>* capture_ = nullptr;
};

}  // namespace loomwright
