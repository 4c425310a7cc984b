#include "app/editor/MarkdownTextEditor.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Range = MarkdownTextEditor::Range;
using Edit = MarkdownTextEditor::Edit;

// "Hi 👋" then "e" and a combining acute accent: the emoji is two UTF-16 units.
const QString emojiText = QStringLiteral("Hi \U0001F44B e\u0301!");

// Lets the test paste without a clipboard.
struct PastingEditor : MarkdownTextEditor {
    using MarkdownTextEditor::MarkdownTextEditor;
    using MarkdownTextEditor::insertFromMimeData;
    using MarkdownTextEditor::createMimeDataFromSelection;
};

TEST(MarkdownTextEditor, isAPlainFixedWidthEditorThatWrapsAtItsWidth) {
    PastingEditor editor(QStringLiteral("word ").repeated(400));
    editor.resize(300, 200);
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Letters of one width as a person sees them, whatever the installed fonts call themselves.
    const QFontMetricsF metrics(editor.font());
    EXPECT_GT(metrics.horizontalAdvance(QLatin1Char('i')), 0);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_TRUE(editor.isUndoRedoEnabled());
    EXPECT_GT(editor.document()->lineCount(), editor.document()->blockCount());

    // Styled text arrives as its characters; no-break spaces survive the round trip.
    editor.setPlainText({});
    QMimeData styled;
    styled.setHtml(QStringLiteral("<b>bold</b>"));
    styled.setText(QStringLiteral("bold\u00a0\"text\" -- x"));
    editor.insertFromMimeData(&styled);
    EXPECT_EQ(editor.text(), QStringLiteral("bold\u00a0\"text\" -- x"));
}

TEST(MarkdownTextEditor, exchangesTextAndSelectionInUTF16Units) {
    MarkdownTextEditor editor;
    QSignalSpy texts(&editor, &MarkdownTextEditor::textEdited);
    editor.update(emojiText, {3, 2});
    EXPECT_EQ(editor.text(), emojiText);
    EXPECT_EQ(editor.selection(), (Range{3, 2}));
    EXPECT_EQ(texts.count(), 0);  // pushed text is not reported back

    struct Case {
        Range pushed;
        Range shown;
    };
    const Case cases[] = {
        {{int(emojiText.size()), 0}, {int(emojiText.size()), 0}},  // the end exactly is applied
        {{4, 0}, {3, 0}},                                          // inside the emoji: moved to its start
        {{3, 1}, {3, 2}},                                          // half the emoji: the whole emoji
        {{6, 1}, {6, 2}},                                          // the accent goes with its letter
        {{1, 50}, {6, 2}},                                         // past the end: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushed.location);
        editor.update(emojiText, c.pushed);
        EXPECT_EQ(editor.selection(), c.shown);
    }

    // Typing reports what it inserted where, then the caret after it.
    editor.update(emojiText, {5, 0});
    QSignalSpy selections(&editor, &MarkdownTextEditor::selectionEdited);
    QTest::keyClicks(&editor, QStringLiteral("x"));
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.last().at(0).value<Edit>(), (Edit{5, 0, QStringLiteral("x")}));
    EXPECT_EQ(editor.text(), QStringLiteral("Hi \U0001F44Bx e\u0301!"));
    EXPECT_EQ(selections.last().at(0).value<Range>(), (Range{6, 0}));
}

TEST(MarkdownTextEditor, equalTextKeepsCaretScrollAndUndo) {
    const QString text = QStringLiteral("line\n").repeated(500);
    MarkdownTextEditor editor(text);
    editor.resize(300, 200);
    editor.show();
    editor.update(text, {2000, 0});
    QTest::keyClicks(&editor, QStringLiteral("ab"));
    const QString typed = editor.text();
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    const int scroll = editor.verticalScrollBar()->value();

    editor.update(typed, {2002, 0});
    EXPECT_EQ(editor.selection(), (Range{2002, 0}));
    EXPECT_EQ(editor.verticalScrollBar()->value(), scroll);
    ASSERT_TRUE(editor.document()->isUndoAvailable());
    while (editor.document()->isUndoAvailable()) editor.undo();
    EXPECT_EQ(editor.text(), text);

    // A changed text replaces only what differs, as one undoable step.
    editor.update(QStringLiteral("**line**\n") + text.mid(5), {2, 4});
    EXPECT_EQ(editor.selection(), (Range{2, 4}));
    editor.undo();
    EXPECT_EQ(editor.text(), text);

    // Another document starts without the old one's undo.
    editor.resetDocument(QStringLiteral("other"), {0, 0});
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

TEST(MarkdownTextEditor, reportsEachChangeAsTheEditThatMakesItsText) {
    PastingEditor editor(emojiText + QStringLiteral("\nsecond\u00a0line"));
    editor.resize(300, 200);
    editor.show();
    QString owner = editor.text();
    QSignalSpy edits(&editor, &MarkdownTextEditor::textEdited);
    const auto caretAt = [&](int position, int anchor = -1) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    };
    QMimeData lines;
    lines.setText(QStringLiteral("pasted\n\nlines\u00a0\U0001F600"));
    const struct {
        const char* name;
        std::function<void()> act;
    } rows[] = {
        {"typing at the start", [&] { caretAt(0); QTest::keyClicks(&editor, QStringLiteral("ab")); }},
        {"typing after the emoji", [&] { caretAt(7); QTest::keyClicks(&editor, QStringLiteral("c")); }},
        {"backspace over the emoji", [&] { caretAt(7); QTest::keyClick(&editor, Qt::Key_Backspace); }},
        {"delete of the letter and its accent", [&] { caretAt(6); QTest::keyClick(&editor, Qt::Key_Delete); }},
        {"a new line", [&] { caretAt(3); QTest::keyClick(&editor, Qt::Key_Return); }},
        {"typing over a selection across lines", [&] { caretAt(2, 12); QTest::keyClicks(&editor, QStringLiteral("z")); }},
        {"pasting lines", [&] { caretAt(1); editor.insertFromMimeData(&lines); }},
        {"undo", [&] { editor.undo(); }},
        {"redo", [&] { editor.redo(); }},
        {"typing at the end", [&] { caretAt(int(editor.text().size())); QTest::keyClicks(&editor, QStringLiteral("!")); }},
        {"select all and delete", [&] { editor.selectAll(); QTest::keyClick(&editor, Qt::Key_Delete); }},
        {"typing into the empty text", [&] { QTest::keyClicks(&editor, QStringLiteral("new")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edits.clear();
        row.act();
        EXPECT_GE(edits.count(), 1);
        for (const QList<QVariant>& signal : edits) {
            const Edit edit = signal.at(0).value<Edit>();
            ASSERT_LE(edit.location + edit.removed, owner.size());
            owner.replace(edit.location, edit.removed, edit.inserted);
        }
        EXPECT_EQ(owner, editor.text());
    }
}

// A line far longer than a screen, without one break opportunity, is held in pieces that
// the text, the selection, the keys and the clipboard never see.
TEST(MarkdownTextEditor, aLongLineIsHeldInPiecesThatActAsOneLine) {
    const QString line = QString(10'000, QLatin1Char('[')) + QStringLiteral(" tail");
    const QString original = QStringLiteral("intro\n") + line + QStringLiteral("\nlast");
    PastingEditor editor;
    editor.resize(400, 300);
    editor.show();
    editor.resetDocument(original, {});
    QApplication::processEvents();
    EXPECT_EQ(editor.text(), original);
    EXPECT_EQ(editor.textLength(), original.size());
    const auto longestBlock = [&] {
        int longest = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        return longest;
    };
    EXPECT_LE(longestBlock(), MarkdownTextEditor::pieceLength);
    EXPECT_FALSE(editor.document()->isUndoAvailable());

    // The first piece of the long line ends here: its last "[" and the next piece's first.
    const int boundary = 6 + MarkdownTextEditor::pieceLength;
    QString owner = editor.text();
    QSignalSpy edits(&editor, &MarkdownTextEditor::textEdited);
    const auto caretAt = [&](int offset, int anchor = -1) {
        editor.pushSelection({anchor < 0 ? offset : anchor, 0}, editor.textLength());
        if (anchor >= 0) editor.pushSelection({std::min(anchor, offset), std::abs(offset - anchor)}, editor.textLength());
    };
    // The caret at the end of the long line's first piece, where the offset is the same as
    // at the start of the next.
    const auto caretAtPieceEnd = [&] {
        const QTextBlock piece = editor.document()->findBlockByNumber(1);
        QTextCursor cursor(editor.document());
        cursor.setPosition(piece.position() + piece.length() - 1);
        editor.setTextCursor(cursor);
        return int(editor.selection().location);
    };
    QMimeData pasted;
    pasted.setText(QStringLiteral("one\n") + QString(5'000, QLatin1Char('x')) + QStringLiteral("\ntwo"));
    const struct {
        const char* name;
        std::function<void()> act;
        int caret;  // where the caret stands after, as a text offset
        bool changesText = true;
    } rows[] = {
        {"typing at the boundary", [&] { caretAt(boundary); QTest::keyClicks(&editor, QStringLiteral("ab")); }, boundary + 2},
        {"backspace at the boundary", [&] { caretAt(boundary); QTest::keyClick(&editor, Qt::Key_Backspace); }, boundary - 1},
        {"delete at the boundary", [&] { EXPECT_EQ(caretAtPieceEnd(), boundary - 1); QTest::keyClick(&editor, Qt::Key_Delete); }, boundary - 1},
        {"left over the boundary", [&] { caretAt(boundary - 1); QTest::keyClick(&editor, Qt::Key_Left); }, boundary - 2, false},
        {"right over the boundary", [&] { caretAtPieceEnd(); QTest::keyClick(&editor, Qt::Key_Right); }, boundary, false},
        {"a new line at the boundary", [&] { caretAt(boundary); QTest::keyClick(&editor, Qt::Key_Return); }, boundary + 1},
        {"typing over a selection across pieces", [&] { caretAt(boundary + 3000, 100); QTest::keyClicks(&editor, QStringLiteral("z")); }, 101},
        {"pasting a long line", [&] { caretAt(50); editor.insertFromMimeData(&pasted); }, 50 + int(pasted.text().size())},
        {"undo", [&] { editor.undo(); }, -1},
        {"redo", [&] { editor.redo(); }, -1},
        {"select all and delete", [&] { editor.selectAll(); QTest::keyClick(&editor, Qt::Key_Delete); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edits.clear();
        row.act();
        EXPECT_EQ(edits.count() > 0, row.changesText);
        for (const QList<QVariant>& signal : edits) {
            const Edit edit = signal.at(0).value<Edit>();
            ASSERT_LE(edit.location + edit.removed, owner.size());
            owner.replace(edit.location, edit.removed, edit.inserted);
        }
        EXPECT_EQ(owner, editor.text());
        EXPECT_EQ(editor.textLength(), owner.size());
        if (row.caret >= 0) {
            EXPECT_EQ(editor.selection(), (Range{row.caret, 0}));
        }
        EXPECT_LE(longestBlock(), MarkdownTextEditor::longLine);
    }

    // A copy across pieces is the text between its ends.
    editor.resetDocument(original, {});
    caretAt(boundary + 10, boundary - 10);
    QMimeData* copied = editor.createMimeDataFromSelection();
    EXPECT_EQ(copied->text(), original.mid(boundary - 10, 20));
    delete copied;
}

TEST(MarkdownTextEditor, leavesACompositionAloneUntilItEnds) {
    MarkdownTextEditor editor(QStringLiteral("abc"));
    editor.show();
    editor.update(QStringLiteral("abc"), {3, 0});
    QSignalSpy texts(&editor, &MarkdownTextEditor::textEdited);

    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QApplication::sendEvent(&editor, &compose);
    EXPECT_TRUE(editor.isComposing());
    editor.update(QStringLiteral("replaced"), {0, 0});
    editor.resetDocument(QStringLiteral("replaced"), {0, 0});
    EXPECT_EQ(editor.text(), QStringLiteral("abc"));
    EXPECT_EQ(texts.count(), 0);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(&editor, &commit);
    EXPECT_FALSE(editor.isComposing());
    // The committed characters, reported as a change of the line they went into.
    ASSERT_EQ(texts.count(), 1);
    const Edit edit = texts.last().at(0).value<Edit>();
    EXPECT_EQ(QStringLiteral("abc").replace(edit.location, edit.removed, edit.inserted), QStringLiteral("abc\u4f60"));
    EXPECT_EQ(editor.text(), QStringLiteral("abc\u4f60"));

    editor.update(QStringLiteral("replaced"), {0, 0});
    EXPECT_EQ(editor.text(), QStringLiteral("replaced"));
}

}  // namespace
}  // namespace loomwright
