#include "app/editor/MarkdownTextEditor.h"

#include <algorithm>

#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include "app/widgets/TextStyles.h"

namespace loomwright {

namespace {

// Moves `position` back to the start of the grapheme it falls in, or on to its end, so
// that no emoji or combining sequence is ever cut in two.
int graphemeEdge(const QString& text, int position, bool forward) {
    if (position <= 0 || position >= text.size()) return position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    if (finder.isAtBoundary()) return position;
    const qsizetype edge = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return edge < 0 ? position : int(edge);
}

// Up to this many inserted units are read character by character.
constexpr int typedLength = 64;

}  // namespace

MarkdownTextEditor::MarkdownTextEditor(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("markdown-text-editor"));
    setFont(TextStyles::monospaced());
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    document()->setDocumentMargin(14);
    viewport()->setAutoFillBackground(false);
    setPlainText(text);
    markSynchronized();

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!pushing_) noteChange(position, removed, added);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (pushing_ || composing_) return;
        reportEdit();
        emit selectionEdited(selection());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (pushing_ || composing_) return;
        emit selectionEdited(selection());
    });
    connect(this, &QPlainTextEdit::selectionChanged, this, [this] {
        if (pushing_ || composing_) return;
        emit selectionEdited(selection());
    });
}

QString MarkdownTextEditor::text() const {
    // toPlainText would turn no-break spaces into spaces; the raw text keeps them.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

int MarkdownTextEditor::textLength() const {
    return document()->characterCount() - 1;
}

void MarkdownTextEditor::markSynchronized() {
    synchronizedLength_ = textLength();
    pendingStart_ = -1;
    pendingRemoved_ = 0;
    pendingAdded_ = 0;
}

void MarkdownTextEditor::noteChange(int position, int removed, int added) {
    if (pendingStart_ < 0) {
        pendingStart_ = position;
        pendingRemoved_ = removed;
        pendingAdded_ = added;
        return;
    }
    // Both spans in the units of the text before this change: the span covering the two
    // (and whatever lies between them) was that much of the synchronised text and is now
    // that much plus what this change added.
    const int start = std::min(pendingStart_, position);
    const int end = std::max(pendingStart_ + pendingAdded_, position + removed);
    pendingRemoved_ = end - start - (pendingAdded_ - pendingRemoved_);
    pendingAdded_ = end - start + added - removed;
    pendingStart_ = start;
}

void MarkdownTextEditor::reportEdit() {
    if (pendingStart_ < 0) return;
    const int length = textLength();
    Edit edit{pendingStart_, pendingRemoved_, {}};
    int added = pendingAdded_;
    // The document counts the paragraph separator after the last line in some changes (a
    // change at the very start, say) on both sides; the text has no such separator.
    const int excess = edit.location + added - length;
    if (excess > 0) {
        added -= excess;
        edit.removed -= excess;
    }
    if (edit.location < 0 || added < 0 || edit.removed < 0 ||
        synchronizedLength_ - edit.removed + added != length || edit.location + edit.removed > synchronizedLength_) {
        // Changes that do not add up are reported as the whole text replaced.
        edit = {0, synchronizedLength_, text()};
    } else if (added <= typedLength) {
        // A keystroke's few characters are read one by one: a cursor would lay out the line
        // to place itself, which costs as much as the keystroke in a long paragraph.
        edit.inserted.reserve(added);
        for (int position = edit.location; position < edit.location + added; ++position) {
            const QChar character = document()->characterAt(position);
            edit.inserted += character == QChar::ParagraphSeparator ? QChar(QLatin1Char('\n')) : character;
        }
    } else {
        QTextCursor cursor(document());
        cursor.setPosition(edit.location);
        cursor.setPosition(edit.location + added, QTextCursor::KeepAnchor);
        edit.inserted = cursor.selectedText();
        edit.inserted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    markSynchronized();
    emit textEdited(edit);
}

MarkdownTextEditor::Range MarkdownTextEditor::selection() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void MarkdownTextEditor::update(const QString& newText, Range newSelection) {
    if (composing_) return;
    const QString current = text();
    if (current != newText) {
        // Replace the differing middle only: the rest keeps its layout and the scroll stays.
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(current.size(), newText.size());
        while (prefix < shorter && current[prefix] == newText[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               current[current.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
            ++suffix;
        pushing_ = true;
        QTextCursor cursor(document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(newText.mid(prefix, newText.size() - prefix - suffix));
        pushing_ = false;
        markSynchronized();
    }
    pushSelection(newSelection, int(newText.size()));
}

void MarkdownTextEditor::pushSelection(Range newSelection, int textLength) {
    if (composing_ || selection() == newSelection) return;
    if (newSelection.location < 0 || newSelection.length < 0 ||
        qint64(newSelection.location) + newSelection.length > textLength)
        return;
    applySelection(newSelection);
}

void MarkdownTextEditor::resetDocument(const QString& newText, Range newSelection) {
    if (composing_) return;
    pushing_ = true;
    if (text() != newText) setPlainText(newText);
    pushing_ = false;
    markSynchronized();
    pushSelection(newSelection, int(newText.size()));
}

void MarkdownTextEditor::applySelection(Range range) {
    const QString current = text();
    const int start = graphemeEdge(current, range.location, false);
    const int end = range.length == 0 ? start : graphemeEdge(current, range.location + range.length, true);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    pushing_ = true;
    setTextCursor(cursor);
    pushing_ = false;
}

void MarkdownTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    const bool wasComposing = composing_;
    composing_ = !event->preeditString().isEmpty();
    // The committed characters reach the owner through the ordinary change signal once
    // the composition is over; the marked text itself never does.
    QPlainTextEdit::inputMethodEvent(event);
    if (wasComposing && !composing_ && event->commitString().isEmpty()) emit selectionEdited(selection());
}

void MarkdownTextEditor::insertFromMimeData(const QMimeData* source) {
    // Styled text arrives as its characters only.
    if (source && source->hasText()) insertPlainText(source->text());
}

}  // namespace loomwright
