#include <functional>
#include <string>

#include <QUndoStack>
#include <gtest/gtest.h>

#include "app/platform/QtUndoRecorder.h"

namespace loomwright {
namespace {

// A value whose setter records its own way back, as the model's undoable operations do.
struct Recorded {
    UndoRecorder& undo;
    std::string value = "html";

    void set(const std::string& next) {
        const std::string old = value;
        value = next;
        undo.registerUndo([this, old] { set(old); }, "Convert to Markdown");
    }
};

TEST(QtUndoRecorder, AStepUndoesAndRedoesThroughItsOwnRegistrations) {
    QUndoStack stack;
    QtUndoRecorder recorder(stack);
    Recorded recorded{recorder};

    recorded.set("markdown");
    EXPECT_EQ(recorded.value, "markdown");  // pushing does not apply the change twice
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Convert to Markdown");

    stack.undo();
    EXPECT_EQ(recorded.value, "html");
    EXPECT_EQ(stack.count(), 1);  // the undo's registration became the redo, not a new step
    EXPECT_EQ(stack.redoText(), "Convert to Markdown");

    stack.redo();
    EXPECT_EQ(recorded.value, "markdown");
    stack.undo();
    EXPECT_EQ(recorded.value, "html");

    // A new change drops the step that could be redone.
    recorded.set("other");
    EXPECT_EQ(stack.count(), 1);
    EXPECT_FALSE(stack.canRedo());
}

TEST(QtUndoRecorder, AStepWhoseUndoRegistersNothingHasNothingToRedo) {
    QUndoStack stack;
    QtUndoRecorder recorder(stack);
    int runs = 0;
    recorder.registerUndo([&] { ++runs; }, "Convert to Markdown");
    stack.undo();
    stack.redo();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace loomwright
