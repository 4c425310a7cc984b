#include <functional>
#include <map>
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
        undo.registerUndo([this, old] { set(old); }, "Convert to Markdown", {});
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
    recorder.registerUndo([&] { ++runs; }, "Convert to Markdown", {});
    stack.undo();
    stack.redo();
    EXPECT_EQ(runs, 1);
}

// Fields whose setters record their own way back, which applies while the field holds
// what the change left in it.
struct Fields {
    UndoRecorder& undo;
    std::map<std::string, std::string> values;
    int runs = 0;

    void set(const std::string& field, const std::string& next) {
        const std::string old = values[field];
        values[field] = next;
        undo.registerUndo([this, field, old] {
            ++runs;
            set(field, old);
        }, field,
                          [this, field, next] { return values[field] == next; });
    }
};

TEST(QtUndoRecorder, OvertakenStepsLeaveTheHistoryOnEitherSideWithoutRunning) {
    QUndoStack stack;
    QtUndoRecorder recorder(stack);
    Fields fields{recorder};
    for (const char* field : {"a", "b", "c", "d", "e"}) fields.set(field, "set");
    stack.undo();
    stack.undo();
    fields.runs = 0;
    recorder.dropOvertakenSteps();
    EXPECT_EQ(stack.count(), 5);  // nothing overtaken, nothing dropped

    // Typed on since: "a" and "c" below the current step, "e" above it.
    for (const char* field : {"a", "c", "e"}) fields.values[field] = "typed";
    recorder.dropOvertakenSteps();
    EXPECT_EQ(fields.runs, 0);
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(stack.text(0), "b");
    EXPECT_EQ(stack.text(1), "d");

    // The steps kept go both ways as before; the typed fields are left alone.
    stack.redo();
    EXPECT_EQ(fields.values["d"], "set");
    stack.undo();
    stack.undo();
    EXPECT_EQ(fields.values["b"], "");
    EXPECT_FALSE(stack.canUndo());
    for (const char* field : {"a", "c", "e"}) EXPECT_EQ(fields.values[field], "typed") << field;
}

}  // namespace
}  // namespace loomwright
