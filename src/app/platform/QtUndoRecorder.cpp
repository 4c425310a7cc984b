#include "app/platform/QtUndoRecorder.h"

#include <utility>

#include <QScopedValueRollback>
#include <QUndoCommand>
#include <QUndoStack>

namespace loomwright {

class QtUndoRecorder::Step : public QUndoCommand {
public:
    Step(QtUndoRecorder& recorder, Way undo, const std::string& actionName)
        : recorder_(recorder), undo_(std::move(undo)) {
        setText(QString::fromStdString(actionName));
    }

    void undo() override {
        // Passed over while the history is sifted: an overtaken step is marked, and the
        // stack deletes it as it steps past.
        if (recorder_.sifting_) {
            if (overtaken()) setObsolete(true);
            return;
        }
        run(undo_, redo_);
        done_ = false;
    }

    void redo() override {
        // The stack calls redo() when the step is pushed: the change has been made already.
        if (pushed_) {
            pushed_ = false;
            return;
        }
        if (recorder_.sifting_) return;
        run(redo_, undo_);
        done_ = true;
    }

    // Whether the way this step would take next no longer applies.
    bool overtaken() const {
        const Way& next = done_ ? undo_ : redo_;
        return next.stillApplies && !next.stillApplies();
    }

private:
    // Runs one direction; what it registers is the way back, replacing the old one. A
    // direction that registers nothing (its entry is gone) leaves nothing to go back to.
    void run(const Way& way, Way& back) {
        Way registered;
        Way* const outer = recorder_.capture_;
        recorder_.capture_ = &registered;
        if (way.action) way.action();
        recorder_.capture_ = outer;
        back = std::move(registered);
    }

    QtUndoRecorder& recorder_;
    Way undo_;
    Way redo_;
    // Whether the change is made, so that the step's next way is its undo.
    bool done_ = true;
    bool pushed_ = true;
};

QtUndoRecorder::QtUndoRecorder(QUndoStack& stack) : stack_(stack) {}

void QtUndoRecorder::registerUndo(std::function<void()> undo, const std::string& actionName,
                                  std::function<bool()> stillApplies) {
    Way way{std::move(undo), std::move(stillApplies)};
    if (capture_) {
        *capture_ = std::move(way);
        return;
    }
    stack_.push(new Step(*this, std::move(way), actionName));
}

void QtUndoRecorder::dropOvertakenSteps() {
    if (capture_ || sifting_) return;
    const int current = stack_.index();
    int keptBelowCurrent = 0;
    bool anyOvertaken = false;
    for (int index = 0; index < stack_.count(); ++index) {
        const auto* step = dynamic_cast<const Step*>(stack_.command(index));
        if (step && step->overtaken()) anyOvertaken = true;
        else if (index < current) ++keptBelowCurrent;
    }
    if (!anyOvertaken) return;
    // A QUndoStack lets go of a step only as it undoes one marked obsolete: the history is
    // walked up to its top and down to its bottom without running a step, dropping the
    // overtaken ones, and back up to where it stood among the steps kept.
    const QScopedValueRollback sifting(sifting_, true);
    stack_.setIndex(stack_.count());
    while (stack_.canUndo()) stack_.undo();
    stack_.setIndex(keptBelowCurrent);
}

}  // namespace loomwright
