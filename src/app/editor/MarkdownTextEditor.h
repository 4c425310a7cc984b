#pragma once

#include <optional>
#include <vector>

#include <QPlainTextEdit>
#include <QTextCursor>

class QTextDocument;

namespace loomwright {

// The writing surface of the entry form: plain text in a fixed-width font, wrapped at the
// width. It knows nothing of entries: its owner pushes the text and selection in with
// `update` and hears back through `textEdited` and `selectionEdited`. Ranges count UTF-16
// code units of the owner's text, as `QString` does. A change is reported as the range it
// replaced and what replaced it, so that a keystroke in a long text never copies the whole.
//
// Laying out one line costs the text engine more than its length: a line without a break
// opportunity, the square of it (a megabyte of "[" takes minutes), and even a line that
// breaks anywhere is laid out whole after every keystroke. So the editor keeps two
// documents. The text document holds the text exactly as a plain text box would, with its
// undo; every edit (keys, input methods, the clipboard, drops, undo and redo) is made there,
// by the same text cursor operations a plain box makes, so it means and undoes exactly what
// it would there. The shown document is what is painted and clicked: the same text, but a
// line longer than `longLine` cut into pieces of about `pieceLength` units, each a block of
// its own. After every change of the text document the pieces it touched are cut again, so
// the pieces are never part of the text: no key, edit, word move or copy meets them.
//
// Line breaks are "\n", "\r\n" or a lone "\r" in the owner's text, one break each in the
// documents; the owner's text keeps the breaks it was given and every position maps
// between the two. A break the editor writes is "\n". Each step of the text document's
// undo has beside it the changes it made to the owner's text, exactly as made; undone or
// redone, the step gives the owner those back, never what the document holds.
class MarkdownTextEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int longLine = 4096;
    static constexpr int pieceLength = 1024;

    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    // The units [location, location + removed) of the text before the change were replaced
    // by `inserted`.
    struct Edit {
        int location = 0;
        int removed = 0;
        QString inserted;
        bool operator==(const Edit&) const = default;
    };

    explicit MarkdownTextEditor(const QString& text = {}, QWidget* parent = nullptr);

    // The owner's text as it stands after every edit reported (no-break spaces and line
    // breaks kept as they are).
    QString text() const { return text_; }
    Range selection() const;
    // Whether an input method's composition is under way: its marked text is shown, or it
    // went while the events now waiting are handled, among which a commit may still follow it.
    bool isComposing() const { return compositionOpen_; }
    // Whether an input method's marked text is shown: no other text can be pushed in then.
    bool hasMarkedText() const { return composing_; }
    // The text's length in UTF-16 code units.
    int textLength() const { return int(text_.size()); }
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

    // Brings the owner's text and selection in. Nothing is pushed while an input method
    // composes; equal text is left alone, so the caret, scroll position and undo survive;
    // a selection reaching past the end of the text is ignored. Changed text replaces only
    // the part that differs, as one step of the editor's own undo that no typing joins;
    // undone, it gives back the text exactly as it was, line breaks included.
    void update(const QString& text, Range selection);
    // Selects `selection` when it differs and ends within a text of `textLength` units.
    void pushSelection(Range selection, int textLength);
    // Starts a new document (another entry): its text, the caret at `selection`, and no undo,
    // even where the text is the one shown.
    void resetDocument(const QString& text, Range selection);

public slots:
    // The editor's own undo, redo and clipboard steps, made in the text document.
    void undo();
    void redo();
    void cut();
    void paste();

signals:
    // The user changed the text; `selectionEdited` follows. Applying every edit in turn to
    // the text last pushed in or reported gives the editor's text.
    void textEdited(const loomwright::MarkdownTextEditor::Edit& edit);
    void selectionEdited(Range selection);
    // An input method's marked text went away, before anything it commits with it goes in:
    // the owner pushes in now what it held back while the marked text showed, and the commit
    // goes in at the caret as that text moved it.
    void markedTextRemoved();
    // An input method ended its composition, committed or cancelled, once the events that
    // came with its end were handled: input methods hide the marked text and commit in
    // either order, or in one event.
    void compositionEnded();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An edit of the text document: `change` is handed a cursor holding the shown
    // selection, makes its change with it and leaves it where the caret goes afterwards.
    template <typename Change> void editText(Change&& change);
    // Moves the caret by a word in the text document, where no piece stops it.
    void moveByWord(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode);
    // Moves the caret by a character in the shown document, over a piece boundary as over
    // any wrap.
    void moveByCharacter(QKeyEvent* event);
    void deleteSelection();
    // Takes the input method's marked text away and lets the owner push its text in.
    void removeMarkedText();
    // Ends the composition when no marked text came back since it went.
    void settleComposition();
    // Input methods that hide the marked text and commit the word as two messages hand them
    // to the editor in two turns of the event loop: the end settles in between, and a
    // formatting command waiting for it may run. The commit that follows, before any other
    // input, is the composition's own: it goes in where the marked text stood, as the
    // command's change moved that place, and leaves what the command selected as it is.
    void awaitLateCommit();
    void stopAwaitingLateCommit();
    void commitLate(QInputMethodEvent* event);

    // Positions in the shown document, the text document and the owner's text, and back.
    int shownPosition(int position) const;     // at the start of a piece
    int shownEndPosition(int position) const;  // at the end of the piece before
    int textPositionOfShown(int shown) const;
    int ownerOffset(int position) const;
    int textPositionOfOwner(int offset) const;
    // The owner's text of the text document's [from, to).
    QString ownerText(int from, int to) const;
    QTextCursor textCursorOfSelection() const;
    enum class Scroll { toCaret, keep };
    void showTextCursor(const QTextCursor& cursor, Scroll scroll = Scroll::toCaret);

    // A change of the text document: the pieces it touched cut again, the owner told.
    void textDocumentChanged(int position, int removed, int added);
    // A change the shown document made on its own (a drag moved out, say): made in the text
    // document too, and told to the owner.
    void shownDocumentChanged(int position, int removed, int added);
    // Shows again [position, removedEnd) of the text document as it was before a change
    // that made it `delta` units longer, cutting the pieces of that stretch anew.
    void showRange(int position, int removedEnd, int delta);
    void reportOwnerEdit(int position, int removed, int added);
    void rebuildShownDocument();
    // Turns the lone "\r" breaks right before `edit` into "\n" when the edit puts a "\n"
    // after them.
    void turnCarriageReturnsBefore(Edit& edit) const;
    // Makes `edit` in the owner's text, keeps the "\r\n" positions in step and tells the
    // owner of it with the operation.
    void replaceOwnerText(const Edit& edit);
    // Notes an edit of the owner's text, made by the writer, in the step of the text
    // document's undo that the edit made or joined.
    void recordOwnerChange(int location, QString removed, QString inserted);
    // Undoes or redoes a step of the text document and gives the owner's text back as the
    // step found it or left it.
    enum class Replay { undo, redo };
    void replayStep(QTextCursor& cursor, Replay replay);
    // Notes where the owner's text has "\r\n".
    void readLineEndings();
    void applySelection(Range selection);
    // Tells the owner the edits made and where the selection now stands.
    void finishOperation();

    // What a move gives the owner: the owner's text of what the text document holds from
    // `position` on.
    struct OwnerText {
        int position = 0;
        QString text;
    };

    // A change of the owner's text as it was made: at `location`, `removed` gave way to
    // `inserted`.
    struct OwnerChange {
        int location = 0;
        QString removed;
        QString inserted;
    };

    // The changes of the owner's text that one step of the text document's undo made, in
    // the order made, typing that joined the step included. `undoSteps` is the document's
    // count of undo commands with the step done. Undo and redo give the owner's text back
    // from these, never from the text document, which holds every line break as "\n".
    struct OwnerStep {
        int undoSteps = 0;
        std::vector<OwnerChange> changes;
    };

    // A change the text document reported: its [position, position + removed) became
    // `added` units.
    struct DocumentEdit {
        int position = 0;
        int removed = 0;
        int added = 0;
    };

    QTextDocument* textDocument_ = nullptr;
    QTextCursor cursor_;
    QString text_;
    // Text positions where a piece of a long line begins, ascending.
    std::vector<int> pieceStarts_;
    // Text positions of the line breaks that are "\r\n" in the owner's text, ascending.
    std::vector<int> crLineFeeds_;
    std::vector<Edit> pendingEdits_;
    std::optional<OwnerText> restoredText_;
    // The steps to undo, the last made last, and the steps to redo, the next one last; both
    // ascending and descending by `undoSteps` as the text document's own.
    std::vector<OwnerStep> undoSteps_;
    std::vector<OwnerStep> redoSteps_;
    // What the text document changed while undoing or redoing.
    std::vector<DocumentEdit> replayedEdits_;
    int textLength_ = 0;
    int shownLength_ = 0;
    // An input method's marked text is shown.
    bool composing_ = false;
    // A composition is under way: it started and its end is not settled yet.
    bool compositionOpen_ = false;
    bool settlePosted_ = false;
    // The marked text last shown was committed, not only hidden: no commit of it is to come.
    bool committed_ = false;
    // Where the marked text of a composition ended by its hiding alone stood, kept through
    // the changes made since, while its commit may still come; null otherwise.
    QTextCursor lateCommit_;
    // The owner has the text already.
    bool pushing_ = false;
    // The shown document is being brought in step.
    bool showing_ = false;
    // The shown document shows the change already.
    bool adopting_ = false;
    // The text document is undoing or redoing a step.
    bool replaying_ = false;
    int operations_ = 0;
};

}  // namespace loomwright
