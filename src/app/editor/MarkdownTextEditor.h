#pragma once

#include <QPlainTextEdit>

namespace loomwright {

// The writing surface of the entry form: plain text in a fixed-width font, wrapped at the
// width. It knows nothing of entries: its owner pushes the text and selection in with
// `update` and hears back through `textEdited` and `selectionEdited`. Ranges count UTF-16
// code units, as `QString` does.
class MarkdownTextEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    explicit MarkdownTextEditor(const QString& text = {}, QWidget* parent = nullptr);

    // The document's text exactly as typed (no-break spaces kept; line breaks as "\n").
    QString text() const;
    Range selection() const;
    // Whether an input method is composing characters now.
    bool isComposing() const { return composing_; }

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
    // The whole text after the user changed it; `selectionEdited` follows.
    void textEdited(const QString& text);
    void selectionEdited(Range selection);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applySelection(Range selection);

    bool composing_ = false;
    bool pushing_ = false;
};

}  // namespace loomwright
