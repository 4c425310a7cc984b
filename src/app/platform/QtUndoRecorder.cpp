#include "app/platform/QtUndoRecorder.h"

#include <utility>

#include <QUndoCommand>
#include <QUndoStack>

namespace loomwright {

class QtUndoRecorder::Step : public QUndoCommand {
public:
    Step(QtUndoRecorder& recorder, std::function<void()> undo, const std::string& actionName)
        : recorder_(recorder), undo_(std::move(undo)) {
        setText(QString::fromStdString(actionName));
    }

    void undo() override { run(undo_, redo_); }

    void redo() override {
        // The stack calls redo() when the step is pushed: the change has been made already.
        if (pushed_) {
            pushed_ = false;
            return;
        }
        run(redo_, undo_);
    }

private:
    // Runs one direction; what it registers is the way back, replacing the old one. A
    // direction that registers nothing (its entry is gone) leaves nothing to go back to.
    void run(const std::function<void()>& action, std::function<void()>& back) {
        std::function<void()> registered;
        std::function<void()>* const outer = recorder_.capture_;
        recorder_.capture_ = &registered;
        if (action) action();
        recorder_.capture_ = outer;
        back = std::move(registered);
    }

    QtUndoRecorder& recorder_;
    std::function<void()> undo_;
    std::function<void()> redo_;
    bool pushed_ = true;
};

QtUndoRecorder::QtUndoRecorder(QUndoStack& stack) : stack_(stack) {}

void QtUndoRecorder::registerUndo(std::function<void()> undo, const std::string& actionName) {
    if (capture_) {
        *capture_ = std::move(undo);
        return;
    }
    stack_.push(new Step(*this, std::move(undo), actionName));
}

}  // namespace loomwright
