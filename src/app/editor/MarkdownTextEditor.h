#pragma once

#include <QPlainTextEdit>

namespace loomwright {

// The writing surface of the entry form: plain text in a fixed-width font, wrapped at the
// width. It knows nothing of entries: its owner pushes the text and selection in with
// `update` and hears back through `textEdited` and `selectionEdited`. Ranges count UTF-16
// code units, as `QString` does. A change is reported as the range it replaced and what
// replaced it, so that a keystroke in a long text never copies the whole of it.
//
// Laying out one line costs the text engine more than its length: a line without a break
// opportunity, the square of it (a megabyte of "[" takes minutes). So a line longer than
// `longLine` is held in the document as pieces of about `pieceLength` units, each a block
// of its own marked as continuing the line before it: the block boundaries between the
// pieces are no part of the text, which is read, selected, copied and reported as if they
// were not there, and the caret and the keys pass over them as over any wrap.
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
    // by `inserted` (line breaks as "\n").
    struct Edit {
        int location = 0;
        int removed = 0;
        QString inserted;
        bool operator==(const Edit&) const = default;
    };

    explicit MarkdownTextEditor(const QString& text = {}, QWidget* parent = nullptr);

    // The document's text exactly as typed (no-break spaces kept; line breaks as "\n").
    QString text() const;
    Range selection() const;
    // Whether an input method is composing characters now.
    bool isComposing() const { return composing_; }
    // The text's length in UTF-16 code units.
    int textLength() const;

    // Brings the owner's text and selection in. Nothing is pushed while an input method
    // composes; equal text is left alone, so the caret, scroll position and undo survive;
    // a selection reaching past the end of the text is ignored. Changed text replaces only
    // the part that differs, as one step of the editor's own undo.
    void update(const QString& text, Range selection);
    // Selects `selection` when it differs and ends within a text of `textLength` units.
    void pushSelection(Range selection, int textLength);
    // Starts a new document (another entry): its text, the caret at `selection`, no undo.
    void resetDocument(const QString& text, Range selection);

signals:
    // The user changed the text; `selectionEdited` follows. Applying every edit in turn to
    // the text last pushed in or reported gives the editor's text.
    void textEdited(const loomwright::MarkdownTextEditor::Edit& edit);
    void selectionEdited(Range selection);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Inserts `text` at the cursor, its line breaks as blocks of their own and its long
    // lines in pieces.
    void insertShown(QTextCursor& cursor, QStringView text);
    // Whether the document may hold pieces of a long line: while not, document positions
    // are text offsets.
    bool holdsPieces() const { return holdsPieces_; }
    int piecesBefore(int position) const;
    int pieceCount() const;
    // A document position as an offset into the text, and back (at the start of a piece
    // rather than at the end of the one before it).
    int textOffset(int position) const;
    int documentPosition(int offset) const;
    // A change of the document, in its positions, as a change of the text.
    void documentChanged(int position, int removed, int added);
    void applySelection(Range selection);
    // Merges one change of the text into the edit not yet reported.
    void noteChange(int position, int removed, int added);
    // Reports the changes noted since the last report as one edit.
    void reportEdit();
    // Forgets unreported changes: the text now showing is what the owner has.
    void markSynchronized();

    bool composing_ = false;
    bool pushing_ = false;
    bool holdsPieces_ = false;
    // The text's length after the last change of the document.
    int shownLength_ = 0;
    // The text length the owner last had, and the changes made since, as one span: the
    // units [pendingStart_, pendingStart_ + pendingRemoved_) of that text are now the units
    // [pendingStart_, pendingStart_ + pendingAdded_).
    int synchronizedLength_ = 0;
    int pendingStart_ = -1;
    int pendingRemoved_ = 0;
    int pendingAdded_ = 0;
};

}  // namespace loomwright
