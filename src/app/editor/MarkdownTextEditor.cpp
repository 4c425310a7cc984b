#include "app/editor/MarkdownTextEditor.h"

#include <algorithm>
#include <vector>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include "app/widgets/TextStyles.h"

namespace loomwright {

namespace {

// Moves `position` back to the start of the grapheme it falls in, or on to its end, so
// that no emoji or combining sequence is ever cut in two. Only the text around it is
// read: a grapheme is never that long, and a long text is not gone through for one caret.
int graphemeEdge(QStringView text, int position, bool forward) {
    if (position <= 0 || position >= text.size()) return position;
    constexpr int reach = 64;
    const int start = std::max(0, position - reach);
    const QStringView around = text.mid(start, std::min<qsizetype>(text.size() - start, 2 * reach));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    finder.setPosition(position - start);
    if (finder.isAtBoundary()) return position;
    const qsizetype edge = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return edge < 0 ? position : start + int(edge);
}

// Up to this many inserted units are read character by character.
constexpr int typedLength = 64;

// The block property that marks a block as continuing the line of the block before it.
constexpr int continuesLine = QTextFormat::UserProperty + 1;

bool continuesLineBefore(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().boolProperty(continuesLine);
}

// Where a line longer than `longLine` is cut into pieces: after a space near the end of a
// piece when there is one, else between two graphemes.
std::vector<int> pieceEnds(QStringView line) {
    std::vector<int> ends;
    if (line.size() <= MarkdownTextEditor::longLine) return ends;
    int start = 0;
    while (line.size() - start > MarkdownTextEditor::pieceLength) {
        int end = start + MarkdownTextEditor::pieceLength;
        int space = end;
        while (space > end - MarkdownTextEditor::pieceLength / 4 && !line[space - 1].isSpace()) --space;
        if (space > end - MarkdownTextEditor::pieceLength / 4) {
            end = space;
        } else {
            end = graphemeEdge(line, end, false);
            if (end <= start) end = graphemeEdge(line, start + MarkdownTextEditor::pieceLength, true);
        }
        ends.push_back(end);
        start = end;
    }
    return ends;
}

bool hasLongLine(QStringView text) {
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        if (end - start > MarkdownTextEditor::longLine) return true;
        start = end + 1;
    }
    return false;
}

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
    resetDocument(text, {});

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!pushing_) documentChanged(position, removed, added);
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
    if (!holdsPieces()) {
        // toPlainText would turn no-break spaces into spaces; the raw text keeps them.
        QString raw = document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return raw;
    }
    QString text;
    text.reserve(textLength());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && !continuesLineBefore(block)) text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

int MarkdownTextEditor::pieceCount() const {
    return holdsPieces() ? piecesBefore(document()->characterCount()) : 0;
}

int MarkdownTextEditor::piecesBefore(int position) const {
    if (!holdsPieces()) return 0;
    int pieces = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid() && block.position() <= position;
         block = block.next())
        pieces += continuesLineBefore(block) ? 1 : 0;
    return pieces;
}

int MarkdownTextEditor::textLength() const {
    return document()->characterCount() - 1 - pieceCount();
}

int MarkdownTextEditor::textOffset(int position) const {
    return position - piecesBefore(position);
}

int MarkdownTextEditor::documentPosition(int offset) const {
    if (!holdsPieces()) return offset;
    int passed = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
        // The boundary before this block lies at its position less one, in the document.
        if (block.position() - 1 - passed > offset) break;
        if (!continuesLineBefore(block)) continue;
        // The end of the piece before and the start of this one are the same offset.
        if (block.position() - 1 - passed == offset) return block.position();
        ++passed;
    }
    return offset + passed;
}

void MarkdownTextEditor::markSynchronized() {
    synchronizedLength_ = textLength();
    shownLength_ = synchronizedLength_;
    pendingStart_ = -1;
    pendingRemoved_ = 0;
    pendingAdded_ = 0;
}

void MarkdownTextEditor::documentChanged(int position, int removed, int added) {
    if (!holdsPieces()) {
        shownLength_ += added - removed;
        return noteChange(position, removed, added);
    }
    // What is before the change is as it was; what it added is counted now, and what it
    // removed follows from the text's length before and after.
    const int start = textOffset(position);
    const int addedText = textOffset(position + added) - start;
    const int length = textLength();
    const int removedText = shownLength_ - length + addedText;
    shownLength_ = length;
    if (addedText == 0 && removedText == 0) return;  // a boundary between pieces alone
    noteChange(start, removedText, addedText);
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
        int position = documentPosition(edit.location);
        while (edit.inserted.size() < added) {
            const QChar character = document()->characterAt(position++);
            if (character != QChar::ParagraphSeparator) {
                edit.inserted += character;
            } else if (!continuesLineBefore(document()->findBlock(position))) {
                edit.inserted += QLatin1Char('\n');
            }
        }
    } else if (holdsPieces()) {
        edit.inserted = text().mid(edit.location, added);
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
    const int start = textOffset(cursor.selectionStart());
    return {start, textOffset(cursor.selectionEnd()) - start};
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
        cursor.setPosition(documentPosition(int(prefix)));
        cursor.setPosition(documentPosition(int(current.size() - suffix)), QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertShown(cursor, QStringView(newText).mid(prefix, newText.size() - prefix - suffix));
        cursor.endEditBlock();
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
    if (newText == text()) {
        markSynchronized();
        return pushSelection(newSelection, int(newText.size()));
    }
    pushing_ = true;
    // The whole text at once, the long lines cut where their pieces end; then the blocks
    // that continue a line are marked, in a step that leaves no undo behind.
    const bool undoable = document()->isUndoRedoEnabled();
    std::vector<int> continuations;  // where their blocks start
    QString shown;
    if (hasLongLine(newText)) {
        shown.reserve(newText.size() + newText.size() / MarkdownTextEditor::pieceLength + 1);
        for (qsizetype start = 0;;) {
            const qsizetype end = newText.indexOf(QLatin1Char('\n'), start);
            const QStringView line = QStringView(newText).mid(start, (end < 0 ? newText.size() : end) - start);
            int from = 0;
            for (const int pieceEnd : pieceEnds(line)) {
                shown += line.mid(from, pieceEnd - from);
                shown += QLatin1Char('\n');
                continuations.push_back(int(shown.size()));
                from = pieceEnd;
            }
            shown += line.mid(from);
            if (end < 0) break;
            shown += QLatin1Char('\n');
            start = end + 1;
        }
    }
    holdsPieces_ = !continuations.empty();
    setPlainText(holdsPieces_ ? shown : newText);
    if (holdsPieces_) {
        document()->setUndoRedoEnabled(false);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        QTextBlockFormat continuing;
        continuing.setProperty(continuesLine, true);
        for (const int position : continuations) {
            cursor.setPosition(position);
            cursor.mergeBlockFormat(continuing);
        }
        cursor.endEditBlock();
        document()->setUndoRedoEnabled(undoable);
    }
    pushing_ = false;
    markSynchronized();
    pushSelection(newSelection, int(newText.size()));
}

void MarkdownTextEditor::insertShown(QTextCursor& cursor, QStringView inserted) {
    // A new line starts a line of its own, whatever the block it is typed into continues.
    QTextBlockFormat starting = cursor.blockFormat();
    starting.clearProperty(continuesLine);
    QTextBlockFormat continuing = starting;
    continuing.setProperty(continuesLine, true);
    bool first = true;
    for (qsizetype start = 0; start <= inserted.size();) {
        qsizetype end = inserted.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = inserted.size();
        if (!first) cursor.insertBlock(starting);
        first = false;
        const QStringView line = inserted.mid(start, end - start);
        int from = 0;
        for (const int pieceEnd : pieceEnds(line)) {
            cursor.insertText(line.mid(from, pieceEnd - from).toString());
            holdsPieces_ = true;
            cursor.insertBlock(continuing);
            from = pieceEnd;
        }
        cursor.insertText(line.mid(from).toString());
        start = end + 1;
    }
}

void MarkdownTextEditor::applySelection(Range range) {
    const QString current = text();
    const int start = graphemeEdge(current, range.location, false);
    const int end = range.length == 0 ? start : graphemeEdge(current, range.location + range.length, true);
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(start));
    cursor.setPosition(documentPosition(end), QTextCursor::KeepAnchor);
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
    // Styled text arrives as its characters only, a long line of it in pieces.
    if (!source || !source->hasText()) return;
    const QString inserted = source->text();
    if (!holdsPieces() && !hasLongLine(inserted)) return insertPlainText(inserted);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertShown(cursor, inserted);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* MarkdownTextEditor::createMimeDataFromSelection() const {
    if (!holdsPieces()) return QPlainTextEdit::createMimeDataFromSelection();
    const Range range = selection();
    auto* data = new QMimeData;
    data->setText(text().mid(range.location, range.length));
    return data;
}

void MarkdownTextEditor::keyPressEvent(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    if (holdsPieces() && !composing_ && event->matches(QKeySequence::InsertParagraphSeparator) &&
        continuesLineBefore(document()->findBlock(cursor.selectionStart()))) {
        // The new line is a line of its own, not a piece of the one it was typed into.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertShown(cursor, u"\n");
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (holdsPieces() && !composing_) {
        // At a boundary between two pieces of a line the keys act on the characters on
        // either side, as at any wrap: the boundary itself is no character to delete or to
        // step over.
        const QTextBlock block = cursor.block();
        const bool atPieceStart = cursor.position() == block.position() && continuesLineBefore(block);
        const bool atPieceEnd =
            cursor.position() == block.position() + block.length() - 1 && continuesLineBefore(block.next());
        const auto step = [&](int to, bool keepAnchor) {
            cursor.setPosition(to, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
        };
        if (atPieceStart && !cursor.hasSelection() && event->key() == Qt::Key_Backspace) step(cursor.position() - 1, false);
        else if (atPieceEnd && !cursor.hasSelection() && event->key() == Qt::Key_Delete) step(cursor.position() + 1, false);
        else if (atPieceStart && event->matches(QKeySequence::MoveToPreviousChar)) step(cursor.position() - 1, false);
        else if (atPieceStart && event->matches(QKeySequence::SelectPreviousChar)) step(cursor.position() - 1, true);
        else if (atPieceEnd && event->matches(QKeySequence::MoveToNextChar)) step(cursor.position() + 1, false);
        else if (atPieceEnd && event->matches(QKeySequence::SelectNextChar)) step(cursor.position() + 1, true);
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace loomwright
