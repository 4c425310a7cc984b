/*
 * Checks the Markdown editor widget, first alone and then inside the entry form with the model
 * behind it. Text, selections and edits are exchanged in UTF-16 units of the body, while the
 * widget shows a document in which long lines are cut into pieces and a line break takes one
 * position whatever its form in the body. Each change goes out as an edit that an owner applies to
 * its own copy, so the tests keep comparing that copy, the model's text or a plain text box with
 * what the editor holds. Undo, compositions and drags must keep them equal too.
 */
#include "app/editor/MarkdownTextEditor.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/PlainTextDifferential.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/support/StandInInputMethod.h"
#include "app/window/ContentView.h"
#include "core/markdown/MarkdownFormatting.h"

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
    // If the font had no width for the letter, the equality below would hold for two zeros and
    // prove nothing.
    EXPECT_GT(metrics.horizontalAdvance(QLatin1Char('i')), 0);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    // The text is a single block of 2,000 characters, so more lines than blocks means that it
    // really wrapped.
    EXPECT_GT(editor.document()->lineCount(), editor.document()->blockCount());

    // Styled text arrives as its characters; no-break spaces survive the round trip.
    editor.resetDocument({}, {});
    QMimeData styled;
    styled.setHtml(QStringLiteral("<b>bold</b>"));
    // The HTML and the plain form differ on purpose. The no-break space must come back from text()
    // as it is, whereas QPlainTextEdit's own toPlainText would turn it into an ordinary space.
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
    // In emojiText the emoji takes units 3 and 4, "e" is unit 6, its accent unit 7 and the end is
    // 9. The rows build on one another: {1, 50} runs past the end and is ignored, so the selection
    // that shows is still {6, 2} from the row before.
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
    // Unit 5 is right behind the emoji. The edit carries the place, the number of units removed
    // and the text put in, and is reported once for the one key.
    EXPECT_EQ(texts.last().at(0).value<Edit>(), (Edit{5, 0, QStringLiteral("x")}));
    EXPECT_EQ(editor.text(), QStringLiteral("Hi \U0001F44Bx e\u0301!"));
    EXPECT_EQ(selections.last().at(0).value<Range>(), (Range{6, 0}));
}

TEST(MarkdownTextEditor, equalTextKeepsCaretScrollAndUndo) {
    const QString text = QStringLiteral("line\n").repeated(500);
    MarkdownTextEditor editor(text);
    editor.resize(300, 200);
    editor.show();
    // Each line is five units long, so 2000 is the start of a line, and after two typed letters
    // the caret stands at 2002.
    editor.update(text, {2000, 0});
    QTest::keyClicks(&editor, QStringLiteral("ab"));
    const QString typed = editor.text();
    // Scrolls away from where the caret made the view stand. An update that set an equal text or
    // caret again would bring the caret back into view and show up as a changed scroll value.
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    const int scroll = editor.verticalScrollBar()->value();

    editor.update(typed, {2002, 0});
    EXPECT_EQ(editor.selection(), (Range{2002, 0}));
    EXPECT_EQ(editor.verticalScrollBar()->value(), scroll);
    // The typing must still be undoable after the update with equal text. The loop does not depend
    // on whether the two letters were joined into one step.
    ASSERT_TRUE(editor.isUndoAvailable());
    while (editor.isUndoAvailable()) editor.undo();
    EXPECT_EQ(editor.text(), text);

    // A changed text replaces only what differs, as one undoable step.
    editor.update(QStringLiteral("**line**\n") + text.mid(5), {2, 4});
    // The first line "line" with its break is five units, which is why the rest is taken from unit
    // 5. The pushed selection {2, 4} covers the word between the asterisks, and a single undo must
    // bring back the whole old text.
    EXPECT_EQ(editor.selection(), (Range{2, 4}));
    editor.undo();
    EXPECT_EQ(editor.text(), text);

    // Another document starts without the old one's undo.
    editor.resetDocument(QStringLiteral("other"), {0, 0});
    EXPECT_FALSE(editor.isUndoAvailable());
}

TEST(MarkdownTextEditor, reportsEachChangeAsTheEditThatMakesItsText) {
    PastingEditor editor(emojiText + QStringLiteral("\nsecond\u00a0line"));
    editor.resize(300, 200);
    editor.show();
    // Stands for the owner of the text. After this it changes only by the reported edits, so an
    // edit that is missing, doubled or misplaced leaves it different from the editor.
    QString owner = editor.text();
    QSignalSpy edits(&editor, &MarkdownTextEditor::textEdited);
    // Sets the anchor first and then moves the position while keeping it, which leaves a
    // selection; without an anchor both calls go to the same place. The numbers are document
    // positions, which match the text's units here because the lines are short.
    const auto caretAt = [&](int position, int anchor = -1) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    };
    QMimeData lines;
    lines.setText(QStringLiteral("pasted\n\nlines\u00a0\U0001F600"));
    // The rows run in order on one editor, each on the text the one before it left. That is why
    // undo and redo follow the paste, and typing into the empty text follows the deletion of
    // everything.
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
        // One action may be reported as several edits. Each is measured against the text as the
        // earlier ones left it, so they must be applied in order, and the bounds are checked
        // before the replacement.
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
    // Ten thousand opening brackets in a row and then " tail", so the cut cannot rely on spaces or
    // words.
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
    // A freshly set document keeps its blocks within pieceLength. After edits the rows below allow
    // blocks up to longLine, so the pieces need not be cut anew at each key. Cutting must not
    // leave anything to undo either.
    EXPECT_LE(longestBlock(), MarkdownTextEditor::pieceLength);
    EXPECT_FALSE(editor.isUndoAvailable());

    QString owner = editor.text();
    QSignalSpy edits(&editor, &MarkdownTextEditor::textEdited);
    // Works in units of the text, unlike shownCaretAt below. With an anchor the caret is first put
    // there and then the whole range is pushed: caretAt(5000, 100) ends as the selection {100,
    // 4900}.
    const auto caretAt = [&](int offset, int anchor = -1) {
        editor.pushSelection({anchor < 0 ? offset : anchor, 0}, editor.textLength());
        if (anchor >= 0) editor.pushSelection({std::min(anchor, offset), std::abs(offset - anchor)}, editor.textLength());
    };
    // Where the long line's first piece ends and its second begins, as it is cut now: the
    // same offset of the text, two places in the shown document.
    const auto firstPiece = [&] { return editor.document()->findBlockByNumber(1); };
    // The long line starts at unit 6, after "intro" and its break. Adding the first piece's length
    // without its separator gives the offset at which the cut lies in the text.
    const auto boundary = [&] { return 6 + firstPiece().length() - 1; };
    // Takes a position in the shown document. The two sides of a cut are one offset in the text,
    // so only a document position can say on which side the caret stands, and the keys must act
    // alike on both.
    const auto shownCaretAt = [&](int position) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        editor.setTextCursor(cursor);
    };
    const auto atPieceEnd = [&] { shownCaretAt(firstPiece().position() + firstPiece().length() - 1); };
    const auto atPieceStart = [&] { shownCaretAt(firstPiece().next().position()); };
    QMimeData pasted;
    pasted.setText(QStringLiteral("one\n") + QString(5'000, QLatin1Char('x')) + QStringLiteral("\ntwo"));
    // The rows run in order on one document. caret gets the boundary as it was before the action
    // and may be null where the caret is not checked. Typing over units 100 to 5000 leaves the
    // caret at 101, and pasting 5,008 units at 50 leaves it at 5058.
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<int(int)> caret;  // where the caret stands after, from the boundary before
        bool changesText = true;
    } rows[] = {
        {"typing at the boundary", [&] { caretAt(boundary()); QTest::keyClicks(&editor, QStringLiteral("ab")); }, [](int at) { return at + 2; }},
        {"backspace at the boundary", [&] { atPieceStart(); QTest::keyClick(&editor, Qt::Key_Backspace); }, [](int at) { return at - 1; }},
        {"delete at the boundary", [&] { atPieceEnd(); QTest::keyClick(&editor, Qt::Key_Delete); }, [](int at) { return at; }},
        {"left over the boundary", [&] { atPieceStart(); QTest::keyClick(&editor, Qt::Key_Left); }, [](int at) { return at - 1; }, false},
        {"right over the boundary", [&] { atPieceEnd(); QTest::keyClick(&editor, Qt::Key_Right); }, [](int at) { return at + 1; }, false},
        {"a new line at the boundary", [&] { atPieceEnd(); QTest::keyClick(&editor, Qt::Key_Return); }, [](int at) { return at + 1; }},
        {"typing over a selection across pieces", [&] { caretAt(5000, 100); QTest::keyClicks(&editor, QStringLiteral("z")); }, [](int) { return 101; }},
        {"pasting a long line", [&] { caretAt(50); editor.insertFromMimeData(&pasted); }, [&](int) { return 50 + int(pasted.text().size()); }},
        {"undo", [&] { editor.undo(); }, nullptr},
        {"redo", [&] { editor.redo(); }, nullptr},
        {"select all and delete", [&] { editor.selectAll(); QTest::keyClick(&editor, Qt::Key_Delete); }, [](int) { return 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edits.clear();
        // Measured before the action, since the edit may cut the line at other places.
        const int at = boundary();
        row.act();
        // Moving over a cut must not be reported as a change, though the caret crosses a block
        // separator in the shown document.
        EXPECT_EQ(edits.count() > 0, row.changesText);
        for (const QList<QVariant>& signal : edits) {
            const Edit edit = signal.at(0).value<Edit>();
            ASSERT_LE(edit.location + edit.removed, owner.size());
            owner.replace(edit.location, edit.removed, edit.inserted);
        }
        EXPECT_EQ(owner, editor.text());
        EXPECT_EQ(editor.textLength(), owner.size());
        if (row.caret) {
            EXPECT_EQ(editor.selection(), (Range{row.caret(at), 0}));
        }
        EXPECT_LE(longestBlock(), MarkdownTextEditor::longLine);
    }

    // A copy across pieces is the text between its ends.
    editor.resetDocument(original, {});
    // Twenty units, ten on each side of the cut. The shown document has a block break in the
    // middle of them, which must not come out as a line break in the copy.
    caretAt(boundary() + 10, boundary() - 10);
    // The caller owns the returned object, so it is deleted below.
    QMimeData* copied = editor.createMimeDataFromSelection();
    EXPECT_EQ(copied->text(), original.mid(boundary() - 10, 20));
    delete copied;
}

TEST(MarkdownTextEditor, leavesACompositionAloneUntilItEnds) {
    MarkdownTextEditor editor(QStringLiteral("abc"));
    editor.show();
    editor.update(QStringLiteral("abc"), {3, 0});
    QSignalSpy texts(&editor, &MarkdownTextEditor::textEdited);

    // A preedit text without a commit: the widget shows it, but it does not belong to the text,
    // which stays "abc" and reports no edit.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QApplication::sendEvent(&editor, &compose);
    EXPECT_TRUE(editor.isComposing());
    // Both ways of pushing a text are ignored while the composition runs. They are not kept for
    // later either: after the commit below the text is "abc" with the new character, not
    // "replaced".
    editor.update(QStringLiteral("replaced"), {0, 0});
    editor.resetDocument(QStringLiteral("replaced"), {0, 0});
    EXPECT_EQ(editor.text(), QStringLiteral("abc"));
    EXPECT_EQ(texts.count(), 0);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(&editor, &commit);
    EXPECT_FALSE(editor.hasMarkedText());
    // Ended once the events that came with the commit are handled.
    QApplication::processEvents();
    EXPECT_FALSE(editor.isComposing());
    // The committed characters, reported as a change of the line they went into.
    ASSERT_EQ(texts.count(), 1);
    const Edit edit = texts.last().at(0).value<Edit>();
    // The edit is applied to the old text instead of being compared directly, because it may cover
    // more of the line than the one character.
    EXPECT_EQ(QStringLiteral("abc").replace(edit.location, edit.removed, edit.inserted), QStringLiteral("abc\u4f60"));
    EXPECT_EQ(editor.text(), QStringLiteral("abc\u4f60"));

    editor.update(QStringLiteral("replaced"), {0, 0});
    EXPECT_EQ(editor.text(), QStringLiteral("replaced"));
}


// The entry form with its editor, as the window shows it, over one entry whose body the
// model stores; beside it a plain text box given the same body and, through `keys`, `type`,
// `paste`, `compose` and `dropText`, the same steps.
struct EntryForm {
    // The order of the members matters: the model is built from the services and the view from the
    // model, and destruction runs the other way round, so the view goes before the model it uses.
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};
    MarkdownTextEditor* editor = nullptr;
    QPlainTextEdit plain;
    // Whether the plain box has had every step the editor had.
    bool mirrored = true;

    explicit EntryForm(const QString& body) {
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        // The plain box gets the body with its line breaks in one form, as it cannot hold "\r\n"
        // and a lone "\r" apart. Comparisons with it are therefore made up to line endings.
        plain.setPlainText(differential::plainLines(body));
        view.resize(ContentView::minimumWindowSize);
        view.show();
        SiteEntry entry = testing::entryNamed("a");
        entry.markdown = body.toStdString();
        model.setSite(testing::siteWith("Site", {entry}));
        model.setSelectedEntryIDs({"a"});
        model.setSelectedEntryID("a");
        // The editor is looked up after the events that followed the new selection have run.
        QApplication::processEvents();
        editor = view.findChild<MarkdownTextEditor*>();
        editor->setFocus();
    }
    QString stored() const { return QString::fromStdString(model.selectedEntry()->markdown.value_or("")); }
    // A tall window with the form scrolled to the editor, so that a drag has room.
    void showEditorAtTop() {
        view.resize(ContentView::minimumWindowSize.width(), 1400);
        QApplication::processEvents();
        // Walks up to the nearest enclosing scroll area and scrolls it to the editor's place
        // within the area's content. The events are run first, because that place is right only
        // once the new window size has been laid out.
        for (QWidget* parent = editor->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(parent)) {
                area->verticalScrollBar()->setValue(editor->mapTo(area->widget(), QPoint()).y());
                break;
            }
        }
        QApplication::processEvents();
    }
    // Each press goes to both boxes before the next one, so the two stay in step and can be
    // compared at the end.
    void keys(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = {}) {
        for (int time = 0; time < times; ++time) {
            QTest::keyClick(editor, key, modifiers);
            QTest::keyClick(&plain, key, modifiers);
        }
    }
    void type(const QString& text) {
        QTest::keyClicks(editor, text);
        QTest::keyClicks(&plain, text);
    }
    // The context menu's Paste of `text`.
    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        editor->paste();
        plain.paste();
    }
    // An input method's commit of `text` in place of `replaced` units from `from` units
    // after the caret.
    void compose(const QString& text, int from, int replaced) {
        // Each box gets an event of its own. A negative start reaches back from the caret:
        // compose("X", -1, 1) puts "X" in place of the one unit before it.
        QInputMethodEvent editorCommit;
        editorCommit.setCommitString(text, from, replaced);
        QApplication::sendEvent(editor, &editorCommit);
        QInputMethodEvent plainCommit;
        plainCommit.setCommitString(text, from, replaced);
        QApplication::sendEvent(&plain, &plainCommit);
    }
    // A drop of `text` from another program at unit `at` of the body.
    void dropText(const QString& text, int at) {
        QMimeData data;
        data.setText(text);
        const QString body = stored();
        const QTextCursor selected = editor->textCursor();
        // The caret is moved to the target only to learn which point on the screen belongs to it.
        // The selection is then restored, so that the drop meets the editor as the test left it.
        editor->pushSelection({at, 0}, editor->textLength());
        const QPointF to = editor->cursorRect().center();
        editor->setTextCursor(selected);
        QTextCursor target(plain.document());
        // The body's unit has to be converted, since a "\r\n" takes two units of the body but one
        // position in the plain box's document.
        target.setPosition(differential::plainOffset(body, at));
        dropOn(editor->viewport(), to, data);
        dropOn(plain.viewport(), plain.cursorRect(target).center(), data);
    }
    // A drag from elsewhere comes in over `viewport` and is dropped at `to`.
    static void dropOn(QWidget* viewport, QPointF to, const QMimeData& data) {
        // A drop is preceded by an enter event in a real drag, and Qt widgets decide there whether
        // they take the data at all.
        QDragEnterEvent enter(to.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(to, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
    }
    // Runs a formatting command, which the plain box does not have.
    void format(const QString& name) {
        // From this step on the plain box is behind, so the comparison with it is skipped for the
        // whole row.
        mirrored = false;
        differential::runFormattingCommand(view, name);
    }
    QString plainText() const { return differential::documentText(plain.document()); }
};

// What is stored is what the window shows, which is what was typed: around the pieces of a
// long line, and in bodies whose lines end in "\r\n" or a lone "\r".
TEST(MarkdownTextEditor, storesExactlyWhatWasTypedAroundLongLinesAndCarriageReturns) {
    const QString x5000(5000, QLatin1Char('x'));
    const auto xs = [](int count) { return QString(count, QLatin1Char('x')); };
    const struct {
        const char* name;
        QString body;
        std::function<void(EntryForm&)> act;
        QString stored;
    } rows[] = {
        {"delete from a piece's start into the next line", x5000 + QStringLiteral("\nnext line"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // Going one past unit 1024 and back again makes the caret arrive from the right, at
             // the start of a piece and not at the end of the one before. The selection then runs
             // to two units before the end, so "ne" stays and "Z" goes in front of it.
             form.keys(Qt::Key_Right, 1025);
             form.keys(Qt::Key_Left);
             form.keys(Qt::Key_End, 1, Qt::ControlModifier | Qt::ShiftModifier);
             form.keys(Qt::Key_Left, 2, Qt::ShiftModifier);
             form.keys(Qt::Key_Delete);
             form.type(QStringLiteral("Z"));
         },
         xs(1024) + QStringLiteral("Zne")},
        {"bold over a selection from a piece's start", x5000 + QStringLiteral("\nnext line"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // The selection starts at unit 1024 and ends five units before the end, after "next".
             // The markers therefore enclose the other 3,976 letters, the break and that word.
             form.keys(Qt::Key_Right, 1025);
             form.keys(Qt::Key_Left);
             form.keys(Qt::Key_End, 1, Qt::ControlModifier | Qt::ShiftModifier);
             form.keys(Qt::Key_Left, 5, Qt::ShiftModifier);
             form.format(QStringLiteral("format-bold"));
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.type(QStringLiteral("Z"));
         },
         xs(1024) + QStringLiteral("**") + xs(3976) + QStringLiteral("\nnext** lineZ")},
        {"typing over a selection from a long line's start", QStringLiteral("intro\n") + x5000,
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             // Selects 1,034 letters from the start of the long line, which reaches over a cut.
             // 5,000 less 1,034 leaves the 3,966 expected.
             form.keys(Qt::Key_Right, 1034, Qt::ShiftModifier);
             form.type(QStringLiteral("Q"));
         },
         QStringLiteral("intro\nQ") + xs(3966)},
        {"deleting a selection from a long line's start", QStringLiteral("intro\n") + x5000,
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             form.keys(Qt::Key_Right, 1034, Qt::ShiftModifier);
             form.keys(Qt::Key_Delete);
         },
         QStringLiteral("intro\n") + xs(3966)},
        {"return over a selection across pieces", x5000,
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // Units 1020 to 1030 lie on both sides of a cut. Return must remove the ten letters
             // and put in one break, without the cut turning into a break as well.
             form.keys(Qt::Key_Right, 1020);
             form.keys(Qt::Key_Right, 10, Qt::ShiftModifier);
             form.keys(Qt::Key_Return);
             form.type(QStringLiteral("R"));
         },
         xs(1020) + QStringLiteral("\nR") + xs(3970)},
        {"return over everything", x5000,
         [](EntryForm& form) {
             // With everything selected, a single break is left, however many pieces the line was
             // held in.
             form.keys(Qt::Key_A, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Return);
         },
         QStringLiteral("\n")},
        {"typing at the end after a \\r\\n", QStringLiteral("line one\r\nline two"),
         [](EntryForm& form) {
             // The body has one unit more than the document has positions, because of the "\r\n".
             // An edit given in document positions would put the "Z" one unit too early.
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.type(QStringLiteral("Z"));
         },
         QStringLiteral("line one\r\nline twoZ")},
        {"typing at the end after a long line between \\r\\n", QStringLiteral("intro\r\n") + x5000 + QStringLiteral("\r\nlast"),
         [](EntryForm& form) {
             // Two breaks of two units and the cuts of the long line lie before the caret, and
             // they shift its place in opposite directions: a break makes the body longer than the
             // document, a cut makes it shorter.
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.type(QStringLiteral("Z"));
         },
         QStringLiteral("intro\r\n") + x5000 + QStringLiteral("\r\nlastZ")},
        {"typing at the end after a lone \\r", xs(3000) + QStringLiteral("\r") + QString(3000, QLatin1Char('y')),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.type(QStringLiteral("Z"));
         },
         xs(3000) + QStringLiteral("\r") + QString(3000, QLatin1Char('y')) + QStringLiteral("Z")},
        // Undo gives back a removed break as the body had it, "\r\n" or a lone "\r"; one
        // Undo takes back what one takes back in a plain text box.
        {"undoing Delete over a selection across a \\r\\n", QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Right, 2);
             // Four steps of the caret select "e", the break, "t" and "w", which are five units of
             // the body.
             form.keys(Qt::Key_Right, 4, Qt::ShiftModifier);
             form.keys(Qt::Key_Delete);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo\r\nthree")},
        {"undoing, redoing and undoing Backspace over a selection across \\r\\n breaks",
         QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             // Nine steps back cover "three", the break before it and "two". The break inside the
             // selection must come back as "\r\n" after each of the two undos.
             form.keys(Qt::Key_Left, 9, Qt::ShiftModifier);
             form.keys(Qt::Key_Backspace);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo\r\nthree")},
        {"undoing and redoing Backspace at the start of a line after a \\r\\n", QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             form.keys(Qt::Key_Backspace);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
             // After the redo the caret must stand where the lines were joined, since "Z" is typed
             // there without another move. The second break was not touched and stays "\r\n".
             form.type(QStringLiteral("Z"));
         },
         QStringLiteral("oneZtwo\r\nthree")},
        {"undoing Backspace at the start of a line after a \\r\\n", QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             form.keys(Qt::Key_Backspace);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo\r\nthree")},
        {"undoing Delete at the end of a line before a lone \\r", QStringLiteral("one\rtwo\rthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_End);
             // Delete at the end of the line removes the break alone, so Undo has to remember that
             // it was a lone "\r".
             form.keys(Qt::Key_Delete);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo\rthree")},
        {"undoing ctrl+backspace at the start of a line after a \\r\\n", QStringLiteral("one\r\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             // Backspace with Ctrl at the start of a line takes away the break before it, by
             // another command than the plain key does, so it is checked separately.
             form.keys(Qt::Key_Backspace, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo")},
        {"undoing a cut of everything between lone \\r and \\r\\n breaks", QStringLiteral("a\rb\r\nc\r"),
         [](EntryForm& form) {
             form.keys(Qt::Key_A, 1, Qt::ControlModifier);
             // The breaks differ within the one text cut out, so Undo must give each of them back
             // in its own form, the last one at the end of the body included.
             form.keys(Qt::Key_X, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("a\rb\r\nc\r")},
        {"undoing typing over a selection across a \\r\\n takes the typing back whole",
         QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Right, 2);
             // Down with Shift extends the selection from "e" over the break to behind "tw". The
             // three letters typed over it and the removal are one step, so one Undo must restore
             // the body.
             form.keys(Qt::Key_Down, 1, Qt::ShiftModifier);
             form.type(QStringLiteral("QRS"));
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo\r\nthree")},
        {"undoing Return over a selection across a lone \\r", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // The selection holds "e", the lone "\r" and "t". Return writes a break of its own in
             // their place, which must not be mistaken for the old one on Undo.
             form.keys(Qt::Key_Right, 2);
             form.keys(Qt::Key_Right, 3, Qt::ShiftModifier);
             form.keys(Qt::Key_Return);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        {"undoing Delete from a long line's last piece across a \\r\\n", x5000 + QStringLiteral("\r\ntail"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             // Selects the "\r\n" and the last two letters of the long line, so the removed range
             // ends a piece and a line at once.
             form.keys(Qt::Key_Left, 3, Qt::ShiftModifier);
             form.keys(Qt::Key_Delete);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         x5000 + QStringLiteral("\r\ntail")},
        // Text written at the very start of a body keeps the breaks after it, and a drop from
        // another program is written as a paste is.
        {"a paste at the very start of a body of \\r\\n breaks", QStringLiteral("intro\r\nabc\r\ndef"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // Pasting with the keys sends the press to each box, whereas the next row uses the
             // paste call. Both ways must leave the breaks behind the "X" as they are.
             QApplication::clipboard()->setText(QStringLiteral("X"));
             form.keys(Qt::Key_V, 1, Qt::ControlModifier);
         },
         QStringLiteral("Xintro\r\nabc\r\ndef")},
        {"the menu's Paste at the very start of a body of lone \\r breaks", QStringLiteral("intro\rabc\rdef"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.paste(QStringLiteral("X"));
         },
         QStringLiteral("Xintro\rabc\rdef")},
        {"a drop from another program at the very start", QStringLiteral("intro\r\nabc\r\ndef"),
         [](EntryForm& form) { form.dropText(QStringLiteral("X"), 0); },
         QStringLiteral("Xintro\r\nabc\r\ndef")},
        {"pasting lines at the very start, then Undo", QStringLiteral("intro\r\nabc\rdef"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // The body mixes "\r\n" and a lone "\r". The pasted text brings a "\n" in front of
             // them, and Undo must remove that one and leave the others in their places.
             form.paste(QStringLiteral("X\nY"));
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("intro\r\nabc\rdef")},
        // An input method that takes back the break before the caret, undone.
        {"undoing a commit that replaced a \\r\\n before the caret", QStringLiteral("one\r\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             // The input method counts the break before the caret as one unit, though the body
             // holds two there. Both must be replaced by "X" and both must return on Undo.
             form.compose(QStringLiteral("X"), -1, 1);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\ntwo")},
        {"undoing a commit that replaced a lone \\r before the caret", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             form.compose(QStringLiteral("X"), -1, 1);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        // A "\n" written right after a lone "\r" turns it into a "\n" of its own, and so every
        // lone "\r" right before it; Undo gives them back.
        {"Return after two lone \\r", QStringLiteral("one\r\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             // If the lone "\r" stayed, it would join the new "\n" into one "\r\n", and the body
             // would have a line less than the window shows. So three breaks are stored as three
             // "\n".
             form.keys(Qt::Key_Return);
         },
         QStringLiteral("one\n\n\ntwo")},
        {"undoing Return after two lone \\r", QStringLiteral("one\r\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             form.keys(Qt::Key_Return);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\r\rtwo")},
        {"undoing, redoing and undoing Return after a lone \\r", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             form.keys(Qt::Key_Return);
             // Return also rewrote the "\r" before it. Undo must reverse that change along with
             // the new break, and the second Undo must do so again after the redo.
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        {"undoing a paste of \\n after a lone \\r", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             form.paste(QStringLiteral("\n"));
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        {"undoing a drop of \\n after a lone \\r", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             // Unit 4 of the body is the place right after the lone "\r", so the dropped "\n"
             // meets it just as a typed one does.
             form.dropText(QStringLiteral("\n"), 4);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        {"undoing Return over the text after a lone \\r", QStringLiteral("one\rtwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Home);
             // Selects "tw", so Return removes letters and rewrites the "\r" before them in one
             // step.
             form.keys(Qt::Key_Right, 2, Qt::ShiftModifier);
             form.keys(Qt::Key_Return);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rtwo")},
        {"undoing Delete of the letter between a lone \\r and a \\n", QStringLiteral("one\rX\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             // Without the "X" the "\r" and the "\n" would touch and read as one break. Undo has
             // to bring back the letter together with the "\r" as it was.
             form.keys(Qt::Key_Delete);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rX\ntwo")},
        {"undoing Backspace of the letter between a lone \\r and a \\n", QStringLiteral("one\rX\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             form.keys(Qt::Key_Right);
             form.keys(Qt::Key_Backspace);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rX\ntwo")},
        {"two Deletes of the letters between a lone \\r and a \\n are one step, as in a plain box",
         QStringLiteral("one\rXY\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             // The first Delete leaves a letter between the breaks and the second brings them
             // together. The change to the "\r" must not split the two deletions into separate
             // steps.
             form.keys(Qt::Key_Delete, 2);
             form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
         },
         QStringLiteral("one\rXY\ntwo")},
        {"word moves pass over pieces", x5000,
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             // One word move must reach the start of all 5,000 letters, not just the start of the
             // last piece. "A" then becomes part of the word, and the move back goes to its far
             // end.
             form.keys(Qt::Key_Left, 1, Qt::ControlModifier);
             form.type(QStringLiteral("A"));
             form.keys(Qt::Key_Right, 1, Qt::ControlModifier);
             form.type(QStringLiteral("B"));
         },
         QStringLiteral("A") + x5000 + QStringLiteral("B")},
        {"ctrl+delete deletes the whole word", x5000 + QStringLiteral(" y"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             // The command takes the word and the space after it, which leaves "y".
             form.keys(Qt::Key_Delete, 1, Qt::ControlModifier);
         },
         QStringLiteral("y")},
        {"ctrl+backspace deletes the whole word", QStringLiteral("y ") + x5000,
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Backspace, 1, Qt::ControlModifier);
         },
         QStringLiteral("y ")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window, model and plain box for each row, so no undo history or caret carries
        // over.
        EntryForm form(row.body);
        ASSERT_NE(form.editor, nullptr);
        row.act(form);
        // The model's text and the editor's are compared separately: the editor could show the
        // right text and still have reported a wrong edit to the model.
        EXPECT_EQ(form.stored(), row.stored);
        EXPECT_EQ(form.editor->text(), row.stored);
        if (form.mirrored) {
            EXPECT_EQ(differential::plainLines(form.stored()), form.plainText());
        }
    }
}

// Every command of the formatting bar and its heading menu is one step of the undo of its
// own: one Undo takes it back and nothing more, Redo brings it again, whatever was typed
// just before it and whatever line breaks the body has.
TEST(MarkdownTextEditor, aFormattingCommandIsOneUndoStepOfItsOwn) {
    // The first eight characters of a name are not special: a name is either a button of the bar
    // or the text of an item in the heading menu, and the helper is given both in the same way.
    const struct {
        const char* name;
        MarkdownFormatStyle style;
    } commands[] = {
        {"format-bold", MarkdownFormatStyle::bold},       {"format-italic", MarkdownFormatStyle::italic},
        {"format-code", MarkdownFormatStyle::inlineCode}, {"format-link", MarkdownFormatStyle::link},
        {"format-quote", MarkdownFormatStyle::quote},     {"format-list", MarkdownFormatStyle::unorderedList},
        {"format-task", MarkdownFormatStyle::task},       {"Heading 1", MarkdownFormatStyle::heading(1)},
        {"Heading 2", MarkdownFormatStyle::heading(2)},   {"Heading 3", MarkdownFormatStyle::heading(3)},
    };
    const QString letters(6000, QLatin1Char('x'));
    // Selections count units of the body. "line one\r\nline two\r\n\r\nthree" has 8 + 2 + 8 + 2 +
    // 2 + 5 = 27 of them, and in the last row the caret after the "t" of "two" is at 6 because the
    // first break counts twice.
    const struct {
        const char* name;
        QString body;
        std::function<void(EntryForm&)> act;  // what comes before the command
        QString acted;                        // the body then
        Range selection;                      // the selection then
    } rows[] = {
        {"typing \"de\" at the end", QStringLiteral("abc"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             QTest::keyClicks(form.editor, QStringLiteral("de"));
         },
         QStringLiteral("abcde"), {5, 0}},
        {"typing \"XY\" at unit 1020 of a long line", letters,
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Right, 1020);
             QTest::keyClicks(form.editor, QStringLiteral("XY"));
         },
         letters.left(1020) + QStringLiteral("XY") + letters.mid(1020), {1022, 0}},
        {"typing, then a selection elsewhere", QStringLiteral("one\ntwo"),
         [](EntryForm& form) {
             form.keys(Qt::Key_End, 1, Qt::ControlModifier);
             QTest::keyClicks(form.editor, QStringLiteral("s"));
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Right, 2, Qt::ShiftModifier);
         },
         QStringLiteral("one\ntwos"), {0, 2}},
        {"everything selected in a body of \\r\\n breaks", QStringLiteral("line one\r\nline two\r\n\r\nthree"),
         [](EntryForm& form) { form.keys(Qt::Key_A, 1, Qt::ControlModifier); },
         QStringLiteral("line one\r\nline two\r\n\r\nthree"), {0, 27}},
        {"a caret in the middle of a body of \\r\\n breaks", QStringLiteral("one\r\ntwo\r\nthree"),
         [](EntryForm& form) {
             form.keys(Qt::Key_Home, 1, Qt::ControlModifier);
             form.keys(Qt::Key_Down);
             form.keys(Qt::Key_Right);
         },
         QStringLiteral("one\r\ntwo\r\nthree"), {6, 0}},
    };
    for (const auto& row : rows) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(row.name) + ", " + command.name);
            EntryForm form(row.body);
            ASSERT_NE(form.editor, nullptr);
            row.act(form);
            ASSERT_EQ(form.stored(), row.acted);
            // The expected result is computed from the listed selection, so a different one in the
            // editor would make the checks below meaningless. That is why this ends the test.
            ASSERT_EQ(form.editor->selection(), row.selection);
            // Works out the expected text with the same function on plain strings, without a
            // widget, so what is checked is how the result gets into the editor, the model and the
            // undo history.
            const MarkdownFormatResult formatted =
                MarkdownFormatting::apply(command.style, row.acted.toStdString(),
                                          {std::size_t(row.selection.location), std::size_t(row.selection.length)});
            ASSERT_TRUE(differential::runFormattingCommand(form.view, QString::fromLatin1(command.name)));
            EXPECT_EQ(form.stored().toStdString(), formatted.text);
            // The person clicks into the body again and undoes.
            form.editor->setFocus();
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
            EXPECT_EQ(form.stored(), row.acted);
            EXPECT_EQ(form.editor->text(), row.acted);
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(form.stored().toStdString(), formatted.text);
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
            EXPECT_EQ(form.stored(), row.acted);
            // The typing before it is a step of its own, undone next.
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
            EXPECT_EQ(form.stored(), row.body);
        }
    }
}

// A formatting command clicked while an input method composes waits for the composition to
// end, in whichever order the input method hides and commits, or cancelled: the command's
// result holds the word committed, at the caret as it stood, and keeps its selection, even where
// the word comes in a turn of the event loop after the hiding; the body shows the stored text at
// every step, and Undo and Redo keep the two the same.
TEST(MarkdownTextEditor, aFormattingCommandDuringACompositionRunsOnTheTextItCommits) {
    const QString body = QStringLiteral("Alpha line one.\nAlpha line two.");
    const struct {
        const char* button;
        MarkdownFormatStyle style;
    } commands[] = {
        {"format-quote", MarkdownFormatStyle::quote},   {"format-list", MarkdownFormatStyle::unorderedList},
        {"format-task", MarkdownFormatStyle::task},     {"format-bold", MarkdownFormatStyle::bold},
        {"format-italic", MarkdownFormatStyle::italic}, {"format-code", MarkdownFormatStyle::inlineCode},
        {"format-link", MarkdownFormatStyle::link},
    };
    // Each way a composition can end is combined with each command, on a new form.
    for (const auto& ending : testing::compositionEnds) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.button) + ", the composition " + ending.name);
            EntryForm form(body);
            ASSERT_NE(form.editor, nullptr);
            // Compares the model with the editor's own account of its text and with the text read
            // from its document. The two could differ if the mapping between them went wrong.
            const auto showsWhatIsStored = [&](const std::string& step) {
                SCOPED_TRACE(step);
                EXPECT_EQ(form.editor->text().toStdString(), form.stored().toStdString());
                EXPECT_EQ(differential::documentText(form.editor->document()).toStdString(),
                          form.stored().toStdString());
            };
            form.keys(Qt::Key_End, 1, Qt::ControlModifier);
            const testing::StandInInputMethod inputMethod{form.editor};
            inputMethod.compose(QStringLiteral("kana"));
            ASSERT_TRUE(form.editor->isComposing());
            auto* button = form.view.findChild<QToolButton*>(QString::fromLatin1(command.button));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            showsWhatIsStored("clicked");
            // The click alone must leave the body as it was, as the command is still waiting for
            // the composition.
            EXPECT_EQ(form.stored(), body);

            inputMethod.end(ending.end, QStringLiteral("kana"));
            ASSERT_FALSE(form.editor->isComposing());
            const QString withWord = body + testing::StandInInputMethod::committed(ending.end, QStringLiteral("kana"));
            // The expected text comes from formatting the body with whatever this ending commits,
            // and the caret behind it. This holds as well for the ending in which the word arrives
            // after the command has run.
            const MarkdownFormatResult formatted = MarkdownFormatting::apply(
                command.style, withWord.toStdString(), {std::size_t(withWord.size()), 0});
            EXPECT_EQ(form.stored().toStdString(), formatted.text);
            showsWhatIsStored("composition ended");
            EXPECT_EQ(form.editor->selection(),
                      (Range{int(formatted.selection.location), int(formatted.selection.length)}));

            // What is typed next takes the place of what the command selected.
            QTest::keyClicks(form.editor, QStringLiteral("Q"));
            QString typed = QString::fromStdString(formatted.text);
            // When the command left a plain caret, the length is zero and this replacement is an
            // insertion.
            typed.replace(int(formatted.selection.location), int(formatted.selection.length), QStringLiteral("Q"));
            EXPECT_EQ(form.stored(), typed);
            showsWhatIsStored("Q typed");
            // A word committed only after the command ran on the text without it goes in as a
            // step of its own after the command's.
            const QString beforeWord = ending.end == testing::CompositionEnd::hideThenLaterCommit
                                           ? QString::fromStdString(
                                                 MarkdownFormatting::apply(command.style, body.toStdString(),
                                                                           {std::size_t(body.size()), 0})
                                                     .text)
                                           : withWord;
            // The states are listed from the newest to the oldest. Equal neighbours are merged,
            // because an undo step that changes nothing does not exist: if nothing was committed,
            // beforeWord and body are the same and one step fewer is expected.
            std::vector<QString> steps{typed, QString::fromStdString(formatted.text), beforeWord, body};
            steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
            for (std::size_t step = 1; step < steps.size(); ++step) {
                form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
                EXPECT_EQ(form.stored(), steps[step]);
                showsWhatIsStored("Ctrl+Z number " + std::to_string(step));
            }
            // Goes up the same list again, so each redo must give exactly the state that the
            // matching undo had left.
            for (std::size_t step = steps.size() - 1; step > 0; --step) {
                form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(form.stored(), steps[step - 1]);
                showsWhatIsStored("Ctrl+Shift+Z back to step " + std::to_string(step - 1));
            }
        }
    }
}

// Only the first input after a composition its hiding alone ended can be that composition's
// late commit: after a key, a click or another composition, a committed word is typed over the
// placeholder Bold selected, as a typed key is.
TEST(MarkdownTextEditor, aCommitAfterOtherInputReplacesTheSelectionAsTyping) {
    const QString body = QStringLiteral("Alpha line two.");
    // What happens between the end of the first composition and the commit under test.
    enum class Between { key, boldClickedAfterTheEnd, anotherComposition };
    const struct {
        const char* name;
        Between between;
    } rows[] = {
        {"a key pressed", Between::key},
        {"Bold clicked after the composition ended", Between::boldClickedAfterTheEnd},
        {"another composition", Between::anotherComposition},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EntryForm form(body);
        ASSERT_NE(form.editor, nullptr);
        form.keys(Qt::Key_End, 1, Qt::ControlModifier);
        auto* bold = form.view.findChild<QToolButton*>(QStringLiteral("format-bold"));
        ASSERT_NE(bold, nullptr);
        const testing::StandInInputMethod inputMethod{form.editor};
        inputMethod.compose(QStringLiteral("ka"));
        // In two rows Bold is clicked while "ka" is being composed and has to wait; in the other
        // it is clicked once the composition has ended. In each case the body then holds an
        // empty-handed first composition, as it is cancelled.
        if (row.between != Between::boldClickedAfterTheEnd) QTest::mouseClick(bold, Qt::LeftButton);
        inputMethod.end(testing::CompositionEnd::cancelled, {});
        switch (row.between) {
        case Between::key:
            // Shift changes no text, but it is a key event and so must count as input after the
            // composition.
            QTest::keyClick(form.editor, Qt::Key_Shift);
            break;
        case Between::boldClickedAfterTheEnd:
            QTest::mouseClick(bold, Qt::LeftButton);
            break;
        case Between::anotherComposition:
            inputMethod.compose(QStringLiteral("kana"));
            break;
        }
        if (row.between != Between::anotherComposition) {
            const MarkdownFormatResult bolded = MarkdownFormatting::apply(MarkdownFormatStyle::bold, body.toStdString(),
                                                                          {std::size_t(body.size()), 0});
            EXPECT_EQ(form.stored().toStdString(), bolded.text);
        }
        // This commit must be taken as new typing. Taken for the late commit of the first
        // composition, it would have gone in beside the bold placeholder instead of over it.
        inputMethod.end(testing::CompositionEnd::oneEvent, QStringLiteral("kana"));
        EXPECT_EQ(form.stored(), body + QStringLiteral("**kana**"));
        EXPECT_EQ(form.editor->text(), form.stored());
        EXPECT_EQ(differential::documentText(form.editor->document()), form.stored());
        // The body has 15 units; two asterisks and the four letters of the word put the caret at
        // 21, in front of the closing asterisks.
        EXPECT_EQ(form.editor->selection(), (Range{int(body.size()) + 6, 0}));
    }
}

// A body changed elsewhere while an input method composes (an image added, say) is shown
// once the composition ends, with what it committed.
TEST(MarkdownTextEditor, aBodyChangedDuringACompositionIsShownWhenItEnds) {
    EntryForm form(QStringLiteral("Bravo body"));
    ASSERT_NE(form.editor, nullptr);
    form.keys(Qt::Key_End, 1, Qt::ControlModifier);
    QInputMethodEvent compose(QStringLiteral("kana"), {});
    QApplication::sendEvent(form.editor, &compose);
    // The model's body changes while the editor may not be updated, so for a while the two differ.
    form.model.appendMarkdown("![Harbour](/assets/harbour.jpg)");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("kana"));
    QApplication::sendEvent(form.editor, &commit);

    // No event loop runs after the commit, so the result must stand as soon as the event has been
    // handled. The word goes behind "body", where it was composed, and the image stays after it.
    EXPECT_EQ(form.stored().toStdString(), "Bravo bodykana\n\n![Harbour](/assets/harbour.jpg)\n");
    EXPECT_EQ(form.editor->text().toStdString(), form.stored().toStdString());
    EXPECT_EQ(differential::documentText(form.editor->document()).toStdString(), form.stored().toStdString());
    // One more key shows that the editor's edits fit the model's text again and that the two have
    // not drifted apart.
    QTest::keyClicks(form.editor, QStringLiteral("Q"));
    EXPECT_EQ(form.editor->text().toStdString(), form.stored().toStdString());
}

// A selection dragged within the body moves there, as in a plain text box: the drag is
// made with the mouse and carried out by the platform, so the drop reaches the editor
// with the drag's own source.
TEST(MarkdownTextEditor, movesADraggedSelectionAsAPlainTextBoxDoes) {
    if (!differential::dragsRun()) GTEST_SKIP() << "drags run on the minimal platform (ctest app.editorDrags)";
    // The first line is 11 units and 100 words of 5, so its break is unit 511. The selection {400,
    // 200} thus runs over it to unit 600.
    QString twoLines = QStringLiteral("first line ");
    for (int word = 0; word < 100; ++word) twoLines += QStringLiteral("a%1 ").arg(word, 3, 10, QLatin1Char('0'));
    twoLines += QStringLiteral("\nsecond line ");
    for (int word = 0; word < 100; ++word) twoLines += QStringLiteral("b%1 ").arg(word, 3, 10, QLatin1Char('0'));
    const QString longLine = QStringLiteral("intro\n") + QStringLiteral("word ").repeated(1400);
    // Four lines of 7 units put the start of "one" at 28. The selection {28, 7} is "one\r\ntw", so
    // unit 31 lies inside it and 35 is its end.
    const QString crLineFeedLines = QStringLiteral("intro\r\n").repeated(4) + QStringLiteral("one\r\ntwo\r\nthree");
    const struct {
        const char* name;
        QString body;
        Range selection;
        int dropAt;          // the unit of the body the drop lands on
        // Stays a null string in the rows that do not give it, which is how the check below tells
        // them apart.
        QString expected{};  // the body after the move, when not just the text moved
    } rows[] = {
        {"across the line break, down", twoLines, {400, 200}, 742},
        {"across the line break, up", twoLines, {400, 200}, 250},
        {"within one line", longLine, {106, 40}, 300},
        {"from across a piece break of a long line", longLine, {1000, 60}, 1300},
        {"across a piece break, back", longLine, {1040, 30}, 960},
        {"onto the selection itself", twoLines, {400, 200}, 500},
        {"past lines ending in \\r\\n", QStringLiteral("one\r\ntwo\r\nthree\r\nfour"), {0, 3}, 15},
        {"back past lines ending in \\r\\n or \\r", QStringLiteral("one\r\ntwo\rthree\r\nfour"), {16, 4}, 6},
        // A drop that moves nothing changes nothing, the breaks of the selection included.
        {"onto its own selection holding a \\r\\n", crLineFeedLines, {28, 7}, 31},
        {"at its own edge, a selection holding a \\r\\n", crLineFeedLines, {28, 7}, 35},
        // A lone "\r" the move sets before a "\n" turns into a "\n" of its own, so that the
        // body keeps the lines the window shows.
        {"back, leaving a lone \\r before a \\n", QStringLiteral("intro\nqq ab\rXY\ncd"), {12, 2}, 9,
         QStringLiteral("intro\nqq XYab\n\ncd")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EntryForm form(row.body);
        ASSERT_NE(form.editor, nullptr);
        form.showEditorAtTop();
        MarkdownTextEditor& editor = *form.editor;
        editor.pushSelection(row.selection, editor.textLength());
        // The scrolling has to be finished before any point is measured, since the points are
        // places on the screen and a later scroll would make them wrong.
        editor.ensureCursorVisible();
        QApplication::processEvents();
        // Where the drop lands: the caret's place at that unit.
        const QTextCursor selected = editor.textCursor();
        editor.pushSelection({row.dropAt, 0}, editor.textLength());
        const QPoint to = editor.cursorRect().center();
        editor.setTextCursor(selected);
        const std::optional<QPoint> from = differential::selectedLetterPoint(editor);
        // A drag starts only from a selected letter, and the target must be in view. The
        // conditions end the test early, so that a bad setup is not taken for a bad move.
        ASSERT_TRUE(from.has_value());
        ASSERT_TRUE(differential::isShown(editor, to));
        ASSERT_EQ(editor.selection(), row.selection);

        ASSERT_TRUE(differential::dragSelection(editor, *from, to));
        QString moved = row.body;
        const QString dragged = moved.mid(row.selection.location, row.selection.length);
        const int end = row.selection.location + row.selection.length;
        // A drop on the selection or at either edge moves nothing. Otherwise the text is taken out
        // first, and a target behind it slides back by its length: a drop at 742 of 200 units from
        // 400 goes in at 542.
        if (row.dropAt < row.selection.location || row.dropAt > end) {
            moved.remove(row.selection.location, row.selection.length);
            moved.insert(row.dropAt > end ? row.dropAt - row.selection.length : row.dropAt, dragged);
        }
        // Replaces the computed body in the one row where the move also changes a break.
        if (!row.expected.isNull()) moved = row.expected;
        EXPECT_EQ(form.stored().toStdString(), moved.toStdString());
        EXPECT_EQ(editor.text().toStdString(), moved.toStdString());
        // One Undo takes the move back, and Redo makes it again.
        form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
        EXPECT_EQ(form.stored().toStdString(), row.body.toStdString());
        form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form.stored().toStdString(), moved.toStdString());
    }
}

// Typing right after a drop joins the drop's undo step, as in a plain text box: Undo takes
// both back and Redo makes both again, every line break of the body as it was, whether the
// text the move passed over comes before the typing or after it.
TEST(MarkdownTextEditor, movesADraggedSelectionAndTheTypingAfterItUndoneAndRedoneWithTheBodysBreaks) {
    if (!differential::dragsRun()) GTEST_SKIP() << "drags run on the minimal platform (ctest app.editorDrags)";
    const struct {
        const char* name;
        QString separator;
    } breaks[] = {
        {"a lone \\r", QStringLiteral("\r")},
        {"\\r\\n", QStringLiteral("\r\n")},
        {"\\n", QStringLiteral("\n")},
        {"a line separator", QStringLiteral("\u2028")},
    };
    // One move carries text from after the break to before it, the other from before it to after
    // it, so the break lies on either side of the typing that follows.
    const struct {
        const char* name;
        QString dragged;
        QString dropAfter;
    } moves[] = {
        {"back over the break", QStringLiteral("jkl"), QStringLiteral("ab")},
        {"on over the break", QStringLiteral("def"), QStringLiteral("mno")},
    };
    for (const auto& lineBreak : breaks) {
        for (const auto& move : moves) {
            SCOPED_TRACE(std::string(move.name) + ", " + lineBreak.name);
            const QString body = QStringLiteral("abc def") + lineBreak.separator + QStringLiteral("ghi jkl mno pqr");
            // The offsets are searched for in the body, because a "\r\n" shifts what lies behind
            // it by one unit more than the other breaks.
            const Range selection{int(body.indexOf(move.dragged)), int(move.dragged.size())};
            const int dropAt = int(body.indexOf(move.dropAfter) + move.dropAfter.size());
            QString moved = body;
            moved.remove(selection.location, selection.length);
            // The end of the moved text in the new body. With "\n", "def" is at 4 and dropped at
            // 19; it goes in at 16 and ends at 19. "jkl" is dropped at 2 and ends at 5.
            const int movedEnd = (dropAt > selection.location ? dropAt - selection.length : dropAt) + selection.length;
            moved.insert(movedEnd - selection.length, move.dragged);
            moved.insert(movedEnd, QLatin1Char('Q'));

            EntryForm form(body);
            ASSERT_NE(form.editor, nullptr);
            form.showEditorAtTop();
            MarkdownTextEditor& editor = *form.editor;
            // The target point is measured with the caret there, and then the real selection is
            // set. The other order would leave a bare caret with nothing to drag.
            editor.pushSelection({dropAt, 0}, editor.textLength());
            const QPoint to = editor.cursorRect().center();
            editor.pushSelection(selection, editor.textLength());
            const std::optional<QPoint> from = differential::selectedLetterPoint(editor);
            ASSERT_TRUE(from.has_value());
            ASSERT_TRUE(differential::dragSelection(editor, *from, to));
            // The caret after the moved text, where the drop leaves it, whatever the release
            // did with it.
            editor.pushSelection({movedEnd, 0}, editor.textLength());
            QTest::keyClicks(&editor, QStringLiteral("Q"));
            ASSERT_EQ(form.stored().toStdString(), moved.toStdString());

            form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
            // One Undo has to take back both the letter and the move. A step more would mean that
            // the typing had not joined the drop.
            EXPECT_EQ(form.stored().toStdString(), body.toStdString());
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(form.stored().toStdString(), moved.toStdString());
            EXPECT_EQ(editor.text().toStdString(), moved.toStdString());
            form.keys(Qt::Key_Z, 1, Qt::ControlModifier);
            EXPECT_EQ(form.stored().toStdString(), body.toStdString());
        }
    }
}

// Long random sequences of edits give the body the model stores, and what the editor shows,
// exactly what a plain text box holds after the same keys (up to how lines end), and undo
// and redo give back the line endings the body had.
TEST(MarkdownTextEditor, editsAsAPlainTextBoxDoesWhateverTheLinesAndTheirEndings) {
    // The null line ending belongs to the row with mixed endings. The last row has few steps but a
    // very long line, so it tests length more than variety.
    const struct {
        const char* name;
        int lines;
        int longest;
        QString lineEnding;
        int steps;
    } bodies[] = {
        {"line feeds", 8, 20'000, QStringLiteral("\n"), 1000},
        {"carriage return and line feed", 8, 20'000, QStringLiteral("\r\n"), 1000},
        {"lone carriage returns", 8, 20'000, QStringLiteral("\r"), 700},
        {"mixed line endings", 8, 20'000, QString(), 700},
        {"a line of 300,000 units", 3, 300'000, QStringLiteral("\n"), 80},
    };
    // One form serves all the bodies, which are set one after another, so a body must also start
    // well in an editor that has been used before.
    EntryForm form(QString{});
    form.showEditorAtTop();
    QPlainTextEdit plain;
    // The plain box never wraps: laying out a long line without a break opportunity in
    // wrapped lines is what the editor's pieces exist to avoid.
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    // The seed is fixed and std::mt19937 gives the same numbers everywhere, so a failure can be
    // repeated. Each row draws two seeds from it in turn, so adding, removing or moving a row
    // changes those of the rows after it.
    std::mt19937 random(73);
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.name);
        differential::Run run(form.model, form.view, *form.editor, plain, std::uint32_t(random()));
        // The body's shape has a generator of its own, so it does not depend on how many numbers
        // the run draws.
        std::mt19937 shaping{std::uint32_t(random())};
        const differential::Counts counts =
            run.run(differential::randomBody(shaping, body.lines, body.longest, body.lineEnding), body.steps);
        EXPECT_EQ(run.failure(), "");
        // An empty failure text would also come from a run that did nothing, so the number of
        // steps is checked as well.
        EXPECT_EQ(counts.steps, body.steps);
        if (differential::dragsRun()) {
            // Where drags can run, at least one must have been made, or the moves would go
            // untested without notice.
            EXPECT_GT(counts.drops, 0);
        }
    }
}

}  // namespace
}  // namespace loomwright
