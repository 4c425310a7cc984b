#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/UndoRecorder.h"

namespace loomwright::testing {

// An undo history in the manner of a window's: two stacks of named steps, where what a
// step registers while it runs lands on the other stack, and a new registration outside
// them clears the redo steps.
class RecordingUndoRecorder : public UndoRecorder {
public:
    struct Step {
        std::string name;
        std::function<void()> action;
        std::function<bool()> stillApplies;
    };

    std::vector<Step> undoSteps;
    std::vector<Step> redoSteps;

    void registerUndo(std::function<void()> undo, const std::string& actionName,
                      std::function<bool()> stillApplies) override {
        Step step{actionName, std::move(undo), std::move(stillApplies)};
        if (state_ == State::undoing) {
            redoSteps.push_back(std::move(step));
        } else {
            if (state_ == State::idle) redoSteps.clear();
            undoSteps.push_back(std::move(step));
        }
    }

    // The name the Edit menu would show after "Undo"; empty when there is nothing to undo.
    std::string undoActionName() const { return undoSteps.empty() ? std::string() : undoSteps.back().name; }

    void undo() { run(undoSteps, State::undoing); }
    void redo() { run(redoSteps, State::redoing); }

private:
    enum class State { idle, undoing, redoing };

    void run(std::vector<Step>& steps, State state) {
        if (steps.empty()) return;
        Step step = std::move(steps.back());
        steps.pop_back();
        state_ = state;
        step.action();
        state_ = State::idle;
    }

    State state_ = State::idle;
};

}  // namespace loomwright::testing
