#include "app/editor/MarkdownTextEditor.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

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

// Where a run of a line longer than `longLine` is cut into pieces: after a space near the
// end of a piece when there is one, else between two graphemes.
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

// The number of the first `count` entries for which `before` holds, when it holds for a
// leading run of them.
template <typename Predicate> int countWhile(int count, Predicate before) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle)) low = middle + 1;
        else high = middle;
    }
    return low;
}

// The text of [from, to) of a document, its block boundaries as "\n".
QString documentText(QTextDocument* document, int from, int to) {
    if (from >= to) return {};
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Typed characters a plain text box takes as text, as it decides.
bool isTypedText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format) return true;
    if (event->modifiers() == Qt::ControlModifier || event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse) return true;
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) return true;
    return first == QLatin1Char('\t');
}

// The keys that move the caret in a plain text box, which the shown document answers.
bool movesCaret(const QKeyEvent* event) {
    static const QKeySequence::StandardKey moves[] = {
        QKeySequence::SelectStartOfLine,   QKeySequence::SelectEndOfLine,     QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,    QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectPreviousLine,  QKeySequence::SelectNextLine,      QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfBlock,  QKeySequence::MoveToNextLine,      QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToStartOfLine,   QKeySequence::MoveToEndOfLine,     QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::MoveToPreviousPage,  QKeySequence::MoveToNextPage,
        QKeySequence::SelectPreviousPage,  QKeySequence::SelectNextPage,      QKeySequence::SelectAll,
        QKeySequence::Copy,
    };
    return std::ranges::any_of(moves, [&](QKeySequence::StandardKey move) { return event->matches(move); });
}

// The text document's layout: none. Nothing of that document is ever drawn, and laying out
// its long lines is what the shown document's pieces avoid; the document tells of its
// changes only while it has a layout.
class UnlaidLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// A change as a document reports it, made to add up from `lengthBefore` to `lengthAfter`:
// some changes (one at the very start, say) count the paragraph separator after the last
// line on both sides, which the text does not have, and a change that still does not add
// up is taken as the whole text replaced.
struct DocumentChange {
    int position = 0;
    int removed = 0;
    int added = 0;
};

DocumentChange soundChange(DocumentChange change, int lengthBefore, int lengthAfter) {
    const int excess = change.position + change.added - lengthAfter;
    if (excess > 0) {
        change.added -= excess;
        change.removed -= excess;
    }
    if (change.removed < 0 || change.added < 0 || lengthBefore - change.removed + change.added != lengthAfter)
        return {0, lengthBefore, lengthAfter};
    return change;
}

// A command of the text document's undo that changes nothing: at the end of a step, it
// keeps typing after the step from joining it.
class StepEnd : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

// The text with each line break one "\n", as the documents hold it.
QString withLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// How many units at the start and at the end of a change stayed as they were, at most
// `keepBefore` and `keepAfter`: the text before the change and after it, each break one "\n".
// A surrogate pair is never cut.
struct Unchanged {
    int before = 0;
    int after = 0;
};

// Turns the run of lone "\r" breaks that ends `text` into "\n" breaks, as a "\n" is to
// follow them: a "\r" and a "\n" side by side would be one break where the window shows two.
void turnEndingCarriageReturns(QString& text) {
    for (qsizetype at = text.size(); at > 0 && text[at - 1] == QLatin1Char('\r'); --at) text[at - 1] = QLatin1Char('\n');
}

// Whether `owner` is the text of a document whose raw text is `document`, each line break of
// `owner` one block boundary there.
bool holdsLinesOf(QStringView owner, QStringView document) {
    qsizetype at = 0;
    for (qsizetype index = 0; index < owner.size(); ++index, ++at) {
        if (at == document.size()) return false;
        const QChar unit = owner[index];
        if (unit != QLatin1Char('\r') && unit != QLatin1Char('\n')) {
            if (unit != document[at]) return false;
            continue;
        }
        if (document[at] != QChar::ParagraphSeparator) return false;
        if (unit == QLatin1Char('\r') && index + 1 < owner.size() && owner[index + 1] == QLatin1Char('\n')) ++index;
    }
    return at == document.size();
}

Unchanged unchangedEnds(QStringView before, QStringView after, int keepBefore, int keepAfter) {
    Unchanged unchanged;
    const int shorter = int(std::min(before.size(), after.size()));
    while (unchanged.before < std::min(shorter, keepBefore) && before[unchanged.before] == after[unchanged.before])
        ++unchanged.before;
    if (unchanged.before > 0 && after[unchanged.before - 1].isHighSurrogate()) --unchanged.before;
    const int most = std::min(shorter - unchanged.before, keepAfter);
    while (unchanged.after < most && before[before.size() - 1 - unchanged.after] == after[after.size() - 1 - unchanged.after])
        ++unchanged.after;
    if (unchanged.after > 0 && after[after.size() - unchanged.after].isLowSurrogate()) --unchanged.after;
    return unchanged;
}

}  // namespace

MarkdownTextEditor::MarkdownTextEditor(const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), textDocument_(new QTextDocument(this)), cursor_(textDocument_) {
    setObjectName(QStringLiteral("markdown-text-editor"));
    setFont(TextStyles::monospaced());
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // The undo is the text document's; the shown one only follows it.
    setUndoRedoEnabled(false);
    setTabChangesFocus(false);
    document()->setDocumentMargin(14);
    viewport()->setAutoFillBackground(false);

    textDocument_->setDocumentLayout(new UnlaidLayout(textDocument_));
    connect(textDocument_, &QTextDocument::contentsChange, this, &MarkdownTextEditor::textDocumentChanged);
    connect(document(), &QTextDocument::contentsChange, this, &MarkdownTextEditor::shownDocumentChanged);
    // A new command of the document's undo ends what it could redo, whether it changed the
    // owner's text or not (a drop onto its own selection).
    connect(textDocument_, &QTextDocument::undoCommandAdded, this, [this] {
        if (!replaying_) redoSteps_.clear();
    });
    const auto selectionMoved = [this] {
        if (operations_ > 0 || showing_ || pushing_ || composing_) return;
        emit selectionEdited(selection());
    };
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, selectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, selectionMoved);
    resetDocument(text, {});
}

bool MarkdownTextEditor::isUndoAvailable() const {
    return textDocument_->isUndoAvailable();
}

bool MarkdownTextEditor::isRedoAvailable() const {
    return textDocument_->isRedoAvailable();
}

// Positions ------------------------------------------------------------------------------

int MarkdownTextEditor::shownPosition(int position) const {
    return position + int(std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), position) - pieceStarts_.begin());
}

int MarkdownTextEditor::shownEndPosition(int position) const {
    return position + int(std::lower_bound(pieceStarts_.begin(), pieceStarts_.end(), position) - pieceStarts_.begin());
}

int MarkdownTextEditor::textPositionOfShown(int shown) const {
    // The boundary before piece k stands at shown position pieceStarts_[k] + k; a position
    // past it is one further on than in the text.
    return shown - countWhile(int(pieceStarts_.size()), [&](int k) { return pieceStarts_[k] + k < shown; });
}

int MarkdownTextEditor::ownerOffset(int position) const {
    return position + int(std::lower_bound(crLineFeeds_.begin(), crLineFeeds_.end(), position) - crLineFeeds_.begin());
}

int MarkdownTextEditor::textPositionOfOwner(int offset) const {
    // A "\r\n" at text position c spans owner offsets c + k and c + k + 1; an offset between
    // its two characters falls before it.
    return offset - countWhile(int(crLineFeeds_.size()), [&](int k) { return crLineFeeds_[k] + k + 1 < offset; });
}

QTextCursor MarkdownTextEditor::textCursorOfSelection() const {
    const QTextCursor shown = textCursor();
    QTextCursor cursor(textDocument_);
    cursor.setPosition(textPositionOfShown(shown.anchor()));
    cursor.setPosition(textPositionOfShown(shown.position()), QTextCursor::KeepAnchor);
    return cursor;
}

void MarkdownTextEditor::showTextCursor(const QTextCursor& cursor, Scroll scroll) {
    QTextCursor shown(document());
    shown.setPosition(shownPosition(cursor.anchor()));
    shown.setPosition(shownPosition(cursor.position()), QTextCursor::KeepAnchor);
    setTextCursor(shown);
    if (scroll == Scroll::toCaret) ensureCursorVisible();
}

MarkdownTextEditor::Range MarkdownTextEditor::selection() const {
    const QTextCursor shown = textCursor();
    const int start = ownerOffset(textPositionOfShown(shown.selectionStart()));
    return {start, ownerOffset(textPositionOfShown(shown.selectionEnd())) - start};
}

// Owner's text in, selection out ----------------------------------------------------------

void MarkdownTextEditor::readLineEndings() {
    crLineFeeds_.clear();
    for (qsizetype found = text_.indexOf(u"\r\n"); found >= 0; found = text_.indexOf(u"\r\n", found + 2))
        crLineFeeds_.push_back(int(found) - int(crLineFeeds_.size()));
}

void MarkdownTextEditor::update(const QString& newText, Range newSelection) {
    if (composing_) return;
    if (text_ != newText) {
        // Replace the differing middle only: the rest keeps its layout and the scroll stays.
        // A "\r\n" is one line break, never cut in two.
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(text_.size(), newText.size());
        while (prefix < shorter && text_[prefix] == newText[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && text_[text_.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
            ++suffix;
        const auto lineFeedAt = [](const QString& text, qsizetype at) {
            return at >= 0 && at < text.size() && text[at] == QLatin1Char('\n');
        };
        const auto carriageReturnAt = [](const QString& text, qsizetype at) {
            return at >= 0 && at < text.size() && text[at] == QLatin1Char('\r');
        };
        if (carriageReturnAt(text_, prefix - 1) && (lineFeedAt(text_, prefix) || lineFeedAt(newText, prefix))) --prefix;
        if (lineFeedAt(text_, text_.size() - suffix) && suffix > 0 &&
            (carriageReturnAt(text_, text_.size() - suffix - 1) || carriageReturnAt(newText, newText.size() - suffix - 1)))
            --suffix;
        QTextCursor cursor(textDocument_);
        cursor.setPosition(textPositionOfOwner(int(prefix)));
        cursor.setPosition(textPositionOfOwner(int(text_.size() - suffix)), QTextCursor::KeepAnchor);
        // The selection moves with the text around it, as in a plain text box.
        const QTextCursor kept = textCursorOfSelection();
        QString before = text_.mid(prefix, text_.size() - suffix - prefix);
        QString after = newText.mid(prefix, newText.size() - prefix - suffix);
        pushing_ = true;
        // One step of the undo of its own, which no typing before or after it joins: the
        // command that ends it is not an insertion the document could lengthen.
        cursor.beginEditBlock();
        cursor.insertText(after);
        textDocument_->appendUndoItem(new StepEnd);
        cursor.endEditBlock();
        showTextCursor(kept, Scroll::keep);
        pushing_ = false;
        text_ = newText;
        readLineEndings();
        recordOwnerChange(int(prefix), std::move(before), std::move(after));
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
    // Another text: no word of the last one's composition goes into it.
    stopAwaitingLateCommit();
    if (newText == text_) {
        // Nothing to lay out again, but the history is the last document's: undone here, it
        // would write that document's typing into this one.
        textDocument_->clearUndoRedoStacks();
        pendingEdits_.clear();
        undoSteps_.clear();
        redoSteps_.clear();
        return pushSelection(newSelection, int(newText.size()));
    }
    pushing_ = true;
    adopting_ = true;
    textDocument_->setPlainText(newText);
    adopting_ = false;
    pushing_ = false;
    text_ = newText;
    textLength_ = textDocument_->characterCount() - 1;
    readLineEndings();
    pendingEdits_.clear();
    undoSteps_.clear();
    redoSteps_.clear();
    rebuildShownDocument();
    pushSelection(newSelection, int(newText.size()));
}

void MarkdownTextEditor::rebuildShownDocument() {
    QString shown;
    shown.reserve(textLength_ + textLength_ / pieceLength + 1);
    pieceStarts_.clear();
    for (QTextBlock block = textDocument_->begin(); block.isValid(); block = block.next()) {
        if (block != textDocument_->begin()) shown += QLatin1Char('\n');
        const QString line = block.text();
        int from = 0;
        for (const int end : pieceEnds(line)) {
            shown += QStringView(line).mid(from, end - from);
            shown += QLatin1Char('\n');
            pieceStarts_.push_back(block.position() + end);
            from = end;
        }
        shown += QStringView(line).mid(from);
    }
    showing_ = true;
    setPlainText(shown);
    showing_ = false;
    shownLength_ = document()->characterCount() - 1;
}

void MarkdownTextEditor::applySelection(Range range) {
    const int start = graphemeEdge(text_, range.location, false);
    const int end = range.length == 0 ? start : graphemeEdge(text_, range.location + range.length, true);
    QTextCursor cursor(document());
    cursor.setPosition(shownPosition(textPositionOfOwner(start)));
    cursor.setPosition(shownPosition(textPositionOfOwner(end)), QTextCursor::KeepAnchor);
    pushing_ = true;
    setTextCursor(cursor);
    pushing_ = false;
}

// Changes of the two documents ---------------------------------------------------------------

void MarkdownTextEditor::textDocumentChanged(int position, int removed, int added) {
    if (adopting_ && pushing_) return;
    const int length = textDocument_->characterCount() - 1;
    const DocumentChange change = soundChange({position, removed, added}, textLength_, length);
    if (!adopting_) showRange(change.position, change.position + change.removed, change.added - change.removed);
    if (replaying_) replayedEdits_.push_back({change.position, change.removed, change.added});
    else if (!pushing_) reportOwnerEdit(change.position, change.removed, change.added);
    textLength_ = length;
}

void MarkdownTextEditor::showRange(int position, int removedEnd, int delta) {
    // The pieces holding the change, from the boundary before it to the boundary after it,
    // are cut again; a line no longer long is shown whole.
    const QTextBlock first = textDocument_->findBlock(position);
    const QTextBlock last = textDocument_->findBlock(removedEnd + delta);
    const int lineEnd = last.position() + last.length() - 1 - delta;
    int start = first.position();
    const auto before = std::lower_bound(pieceStarts_.begin(), pieceStarts_.end(), position);
    if (before != pieceStarts_.begin() && *(before - 1) > start) start = *(before - 1);
    const auto after = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), removedEnd);
    int end = after != pieceStarts_.end() && *after < lineEnd ? *after : lineEnd;
    if (first.length() - 1 <= longLine) start = first.position();
    if (last.length() - 1 <= longLine) end = lineEnd;
    // Lines without pieces before or after the change take just the change, as typing
    // into a paragraph replaces nothing of it in a plain text box.
    const bool hadPieces = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), first.position()) !=
                           std::lower_bound(pieceStarts_.begin(), pieceStarts_.end(), lineEnd);
    bool longNow = false;
    for (QTextBlock line = first; line.isValid() && !longNow; line = line.next()) {
        longNow = line.length() - 1 > longLine;
        if (line == last) break;
    }
    if (!hadPieces && !longNow) {
        start = position;
        end = removedEnd;
    }

    const int shownStart = shownPosition(start);
    const int shownEnd = shownEndPosition(end);
    const QString region = documentText(textDocument_, start, end + delta);
    QString shown;
    shown.reserve(region.size() + region.size() / pieceLength + 1);
    std::vector<int> starts;
    for (qsizetype lineStart = 0; lineStart <= region.size();) {
        qsizetype lineFinish = region.indexOf(QLatin1Char('\n'), lineStart);
        if (lineFinish < 0) lineFinish = region.size();
        const QStringView line = QStringView(region).mid(lineStart, lineFinish - lineStart);
        const int at = start + int(lineStart);
        int from = 0;
        if (textDocument_->findBlock(at).length() - 1 > longLine) {
            for (const int pieceEnd : pieceEnds(line)) {
                shown += line.mid(from, pieceEnd - from);
                shown += QLatin1Char('\n');
                starts.push_back(at + pieceEnd);
                from = pieceEnd;
            }
        }
        shown += line.mid(from);
        if (lineFinish == region.size()) break;
        shown += QLatin1Char('\n');
        lineStart = lineFinish + 1;
    }

    const auto firstGone = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), start);
    const auto firstKept = std::lower_bound(firstGone, pieceStarts_.end(), end);
    for (auto kept = firstKept; kept != pieceStarts_.end(); ++kept) *kept += delta;
    pieceStarts_.insert(pieceStarts_.erase(firstGone, firstKept), starts.begin(), starts.end());

    QTextCursor cursor(document());
    cursor.setPosition(shownStart);
    cursor.setPosition(shownEnd, QTextCursor::KeepAnchor);
    showing_ = true;
    if (cursor.hasSelection() || !shown.isEmpty()) cursor.insertText(shown);
    showing_ = false;
    shownLength_ = document()->characterCount() - 1;
}

QString MarkdownTextEditor::ownerText(int from, int to) const {
    if (from >= to) return {};
    const int start = ownerOffset(from);
    return text_.mid(start, ownerOffset(to) - start);
}

void MarkdownTextEditor::reportOwnerEdit(int position, int removed, int added) {
    // A move says what the owner's text of what it wrote is, with the "\r\n" and lone "\r"
    // breaks of the text it passed over. Text the document reports as changed while it
    // stayed the same keeps the owner's breaks: a paste at the start of a line reports the
    // whole line, a drop onto its own selection the text it put back.
    std::optional<OwnerText> restored = std::exchange(restoredText_, std::nullopt);
    QString restoredLineFeeds;
    int keepBefore = added;
    int keepAfter = added;
    if (restored) {
        restoredLineFeeds = withLineFeeds(restored->text);
        const int restoredEnd = restored->position + int(restoredLineFeeds.size());
        if (restored->position < 0 || restoredEnd > textDocument_->characterCount() - 1) {
            restored.reset();
        } else {
            // Text around the change is the same before and after it: the edit may take it in.
            const int before = std::max(0, position - restored->position);
            const int after = std::max(0, restoredEnd - (position + added));
            position -= before;
            removed += before + after;
            added += before + after;
            keepBefore = restored->position - position;
            keepAfter = position + added - restoredEnd;
        }
    }
    QString inserted = documentText(textDocument_, position, position + added);
    const QString replaced = withLineFeeds(ownerText(position, position + removed));
    const Unchanged unchanged = replaced.size() == removed ? unchangedEnds(replaced, inserted, keepBefore, keepAfter)
                                                           : Unchanged{};
    position += unchanged.before;
    removed -= unchanged.before + unchanged.after;
    added -= unchanged.before + unchanged.after;
    if (removed == 0 && added == 0) return;
    inserted = inserted.mid(unchanged.before, added);

    Edit edit{ownerOffset(position), 0, std::move(inserted)};
    edit.removed = ownerOffset(position + removed) - edit.location;
    if (restored) {
        const qsizetype offset = restored->position - position;
        if (offset >= 0 && offset + restoredLineFeeds.size() <= edit.inserted.size() &&
            QStringView(edit.inserted).mid(offset, restoredLineFeeds.size()) == restoredLineFeeds)
            edit.inserted.replace(offset, restoredLineFeeds.size(), restored->text);
    }
    // A move may end the text it wrote with the lone "\r" of the text it passed over.
    const qsizetype next = edit.location + edit.removed;
    if (next < text_.size() && text_[next] == QLatin1Char('\n')) turnEndingCarriageReturns(edit.inserted);
    turnCarriageReturnsBefore(edit);
    QString removedText = text_.mid(edit.location, edit.removed);
    replaceOwnerText(edit);
    if (!replaying_) recordOwnerChange(edit.location, std::move(removedText), edit.inserted);
}

void MarkdownTextEditor::turnCarriageReturnsBefore(Edit& edit) const {
    // A lone "\r" followed by a "\n" would be one break where the window shows two: the
    // "\r" becomes a "\n" of its own, and so does each lone "\r" right before it, which
    // would otherwise meet that "\n" in turn.
    if (edit.location == 0 || text_[edit.location - 1] != QLatin1Char('\r')) return;
    const qsizetype next = edit.location + edit.removed;
    const QChar following = !edit.inserted.isEmpty() ? edit.inserted.front()
                            : next < text_.size()    ? text_[next]
                                                     : QChar();
    if (following != QLatin1Char('\n')) return;
    int count = 1;
    while (count < edit.location && text_[edit.location - count - 1] == QLatin1Char('\r')) ++count;
    edit.location -= count;
    edit.removed += count;
    edit.inserted.prepend(QString(count, QLatin1Char('\n')));
}

void MarkdownTextEditor::replaceOwnerText(const Edit& edit) {
    // The edit starts and ends between line breaks, never inside a "\r\n".
    const int from = textPositionOfOwner(edit.location);
    const int to = textPositionOfOwner(edit.location + edit.removed);
    std::vector<int> written;
    for (qsizetype found = edit.inserted.indexOf(u"\r\n"); found >= 0; found = edit.inserted.indexOf(u"\r\n", found + 2))
        written.push_back(from + int(found) - int(written.size()));
    const int added = int(edit.inserted.size()) - int(written.size());
    const auto firstGone = std::lower_bound(crLineFeeds_.begin(), crLineFeeds_.end(), from);
    const auto firstKept = std::lower_bound(firstGone, crLineFeeds_.end(), to);
    for (auto kept = firstKept; kept != crLineFeeds_.end(); ++kept) *kept += added - (to - from);
    crLineFeeds_.insert(crLineFeeds_.erase(firstGone, firstKept), written.begin(), written.end());
    text_.replace(edit.location, edit.removed, edit.inserted);
    pendingEdits_.push_back(edit);
}

void MarkdownTextEditor::recordOwnerChange(int location, QString removed, QString inserted) {
    // A new step, or one the document lengthened (typing after a drop, say): the count of
    // its commands stays as it was when the document joins a change to its last command.
    redoSteps_.clear();
    const int steps = textDocument_->availableUndoSteps();
    if (undoSteps_.empty() || undoSteps_.back().undoSteps != steps) {
        undoSteps_.push_back({steps, {{location, std::move(removed), std::move(inserted)}}});
        return;
    }
    OwnerChange& last = undoSteps_.back().changes.back();
    if (removed.isEmpty() && last.location + last.inserted.size() == location) {
        last.inserted += inserted;
        return;
    }
    undoSteps_.back().changes.push_back({location, std::move(removed), std::move(inserted)});
}

void MarkdownTextEditor::shownDocumentChanged(int reportedPosition, int reportedRemoved, int reportedAdded) {
    if (showing_) return;
    const int length = document()->characterCount() - 1;
    const DocumentChange change = soundChange({reportedPosition, reportedRemoved, reportedAdded}, shownLength_, length);
    const int position = change.position;
    const int removed = change.removed;
    const int added = change.added;
    shownLength_ = length;
    const int from = textPositionOfShown(position);
    const int to = textPositionOfShown(position + removed);
    const QString inserted = documentText(document(), position, position + added);
    // A block laid out anew (an input method's marked text, say) is reported as changed
    // while its text is what it was.
    const auto firstGone = pieceStarts_.begin() + countWhile(int(pieceStarts_.size()), [&](int k) {
                               return pieceStarts_[k] + k < position;
                           });
    const auto firstKept = pieceStarts_.begin() + countWhile(int(pieceStarts_.size()), [&](int k) {
                               return pieceStarts_[k] + k < position + removed;
                           });
    if (removed == added) {
        QString shown = documentText(textDocument_, from, to);
        for (auto piece = firstKept; piece != firstGone;) {
            --piece;
            shown.insert(*piece - from, QLatin1Char('\n'));
        }
        if (shown == inserted) return;
    }
    // Piece boundaries it removed are gone; what it wrote has none.
    const int delta = int(inserted.size()) - (to - from);
    for (auto kept = firstKept; kept != pieceStarts_.end(); ++kept) *kept += delta;
    pieceStarts_.erase(firstGone, firstKept);

    QTextCursor cursor(textDocument_);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    adopting_ = true;
    cursor.insertText(inserted);
    adopting_ = false;
    if (operations_ == 0) finishOperation();
}

// Edits ------------------------------------------------------------------------------------

template <typename Change> void MarkdownTextEditor::editText(Change&& change) {
    ++operations_;
    cursor_ = textCursorOfSelection();
    change(cursor_);
    showTextCursor(cursor_);
    --operations_;
    if (operations_ == 0) finishOperation();
}

void MarkdownTextEditor::finishOperation() {
    const std::vector<Edit> edits = std::exchange(pendingEdits_, {});
    for (const Edit& edit : edits) emit textEdited(edit);
    if (!composing_) emit selectionEdited(selection());
}

void MarkdownTextEditor::undo() {
    editText([this](QTextCursor& cursor) { replayStep(cursor, Replay::undo); });
}

void MarkdownTextEditor::redo() {
    editText([this](QTextCursor& cursor) { replayStep(cursor, Replay::redo); });
}

void MarkdownTextEditor::replayStep(QTextCursor& cursor, Replay replay) {
    const int before = textDocument_->availableUndoSteps();
    const int lengthBefore = textLength_;
    replayedEdits_.clear();
    replaying_ = true;
    if (replay == Replay::undo) textDocument_->undo(&cursor);
    else textDocument_->redo(&cursor);
    replaying_ = false;
    const int after = textDocument_->availableUndoSteps();
    const QString textBefore = text_;
    const std::vector<int> crLineFeedsBefore = crLineFeeds_;
    const std::size_t editsBefore = pendingEdits_.size();
    std::vector<OwnerStep> replayed;
    if (replay == Replay::undo) {
        while (!undoSteps_.empty() && undoSteps_.back().undoSteps > after) {
            replayed.push_back(std::move(undoSteps_.back()));
            undoSteps_.pop_back();
            const std::vector<OwnerChange>& changes = replayed.back().changes;
            for (auto change = changes.rbegin(); change != changes.rend(); ++change)
                replaceOwnerText({change->location, int(change->inserted.size()), change->removed});
        }
    } else {
        while (!redoSteps_.empty() && redoSteps_.back().undoSteps > before && redoSteps_.back().undoSteps <= after) {
            replayed.push_back(std::move(redoSteps_.back()));
            redoSteps_.pop_back();
            for (const OwnerChange& change : replayed.back().changes)
                replaceOwnerText({change.location, int(change.removed.size()), change.inserted});
        }
    }
    std::vector<OwnerStep>& other = replay == Replay::undo ? redoSteps_ : undoSteps_;
    if (holdsLinesOf(text_, textDocument_->toRawText())) {
        std::ranges::move(replayed, std::back_inserter(other));
        return;
    }
    // The document's undo is not always the inverse of what was made: it joins commands by
    // where their text lies in its store, so one Undo can take back part of one edit and
    // part of another. The owner is then told what the document holds, as after an edit,
    // and the steps replayed are let go.
    text_ = textBefore;
    crLineFeeds_ = crLineFeedsBefore;
    pendingEdits_.resize(editsBefore);
    const std::vector<DocumentEdit> edits = std::exchange(replayedEdits_, {});
    const DocumentEdit whole{0, lengthBefore, textLength_};
    replaying_ = true;
    for (const DocumentEdit& edit : edits.size() == 1 ? edits : std::vector<DocumentEdit>{whole})
        reportOwnerEdit(edit.position, edit.removed, edit.added);
    replaying_ = false;
}

void MarkdownTextEditor::cut() {
    if (isReadOnly() || !textCursor().hasSelection()) return;
    copy();
    deleteSelection();
}

void MarkdownTextEditor::paste() {
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) insertFromMimeData(data);
}

void MarkdownTextEditor::deleteSelection() {
    editText([](QTextCursor& cursor) { cursor.removeSelectedText(); });
}

void MarkdownTextEditor::moveByWord(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    ++operations_;
    QTextCursor cursor = textCursorOfSelection();
    cursor.setVisualNavigation(true);
    cursor.movePosition(operation, mode);
    showTextCursor(cursor);
    --operations_;
    emit selectionEdited(selection());
}

void MarkdownTextEditor::moveByCharacter(QKeyEvent* event) {
    const int before = textCursor().position();
    const int from = textPositionOfShown(before);
    QPlainTextEdit::keyPressEvent(event);
    // A step that only crossed the boundary between two pieces takes one more.
    const int after = textCursor().position();
    if (after != before && textPositionOfShown(after) == from) QPlainTextEdit::keyPressEvent(event);
}

void MarkdownTextEditor::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly() || composing_ || movesCaret(event)) return QPlainTextEdit::keyPressEvent(event);
    event->accept();
    using Key = QKeySequence;
    if (event->matches(Key::MoveToNextWord)) return moveByWord(QTextCursor::WordRight, QTextCursor::MoveAnchor);
    if (event->matches(Key::MoveToPreviousWord)) return moveByWord(QTextCursor::WordLeft, QTextCursor::MoveAnchor);
    if (event->matches(Key::SelectNextWord)) return moveByWord(QTextCursor::WordRight, QTextCursor::KeepAnchor);
    if (event->matches(Key::SelectPreviousWord)) return moveByWord(QTextCursor::WordLeft, QTextCursor::KeepAnchor);
    if (event->matches(Key::MoveToNextChar) || event->matches(Key::MoveToPreviousChar) ||
        event->matches(Key::SelectNextChar) || event->matches(Key::SelectPreviousChar))
        return moveByCharacter(event);

    // The editing keys, each the text cursor operation a plain text box makes for it.
    // Backspace and Delete take the selection, or the character (a line break, say) before or
    // after the caret.
    const auto backspace = [](QTextCursor& cursor) { cursor.deletePreviousChar(); };
    const auto deleteForward = [](QTextCursor& cursor) { cursor.deleteChar(); };
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier)))
        return editText(backspace);
    if (event->matches(Key::InsertParagraphSeparator)) {
        return editText([](QTextCursor& cursor) {
            // Return on an empty line first resets its formats, as a plain text box does:
            // that is a step of its own to undo.
            if (cursor.block().text().isEmpty()) {
                cursor.setBlockFormat({});
                cursor.setCharFormat({});
            }
            cursor.insertBlock({}, {});
        });
    }
    if (event->matches(Key::InsertLineSeparator))
        return editText([](QTextCursor& cursor) { cursor.insertText(QString(QChar::LineSeparator)); });
    if (event->matches(Key::Undo)) return undo();
    if (event->matches(Key::Redo)) return redo();
    if (event->matches(Key::Cut)) return cut();
    if (event->matches(Key::Paste)) return paste();
    if (event->matches(Key::Delete)) return editText(deleteForward);
    if (event->matches(Key::Backspace)) return editText(backspace);
    if (event->matches(Key::DeleteEndOfWord) || event->matches(Key::DeleteStartOfWord)) {
        const auto word = event->matches(Key::DeleteEndOfWord) ? QTextCursor::NextWord : QTextCursor::PreviousWord;
        return editText([word](QTextCursor& cursor) {
            if (!cursor.hasSelection()) cursor.movePosition(word, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    }
    if (event->matches(Key::DeleteEndOfLine)) {
        return editText([](QTextCursor& cursor) {
            const QTextBlock block = cursor.block();
            if (cursor.position() == block.position() + block.length() - 2)
                cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
            else
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    }
    if (event->matches(Key::DeleteCompleteLine)) {
        return editText([](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    }
    if (isTypedText(event)) {
        const QString typed = event->text();
        return editText([&typed](QTextCursor& cursor) { cursor.insertText(typed); });
    }
    event->ignore();
    QPlainTextEdit::keyPressEvent(event);
}

void MarkdownTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    const bool marks = !event->preeditString().isEmpty();
    if (!lateCommit_.isNull()) {
        if (commits && !composing_ && !isReadOnly()) return commitLate(event);
        // Another composition begins: what it commits is typed at the caret.
        if (marks) stopAwaitingLateCommit();
    }
    // The marked text goes before what is committed comes in, so that the owner can show
    // what it held back meanwhile and the commit lands where that leaves the caret.
    if (composing_ && (commits || !marks) && !isReadOnly()) removeMarkedText();
    const QTextCursor shown = textCursor();
    const bool input = commits || event->preeditString() != shown.block().layout()->preeditAreaText();
    composing_ = marks;
    if (isReadOnly() || !input || (!commits && !shown.hasSelection())) {
        // The marked text itself is the shown document's alone and never reaches the owner.
        QPlainTextEdit::inputMethodEvent(event);
    } else {
        // The committed characters are an edit like typed ones; what is still being composed
        // is shown as before.
        editText([event](QTextCursor& cursor) {
            // The replaced units count from the caret once the selection is gone; they may
            // reach before it (a break the input method takes back, say) or past it.
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
                QTextCursor replaced = cursor;
                replaced.setPosition(replaced.position() + event->replacementStart());
                replaced.setPosition(replaced.position() + event->replacementLength(), QTextCursor::KeepAnchor);
                replaced.insertText(event->commitString());
            }
            cursor.endEditBlock();
        });
        QInputMethodEvent composition(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&composition);
        event->accept();
    }
    if (commits) committed_ = true;
    else if (marks) committed_ = false;
    if (composing_) {
        compositionOpen_ = true;
    } else if (compositionOpen_ && !settlePosted_) {
        // The end is settled once the events waiting now are handled: the commit that may
        // follow a hidden marked text, or the hiding that may follow a commit, is among them.
        settlePosted_ = true;
        QMetaObject::invokeMethod(this, &MarkdownTextEditor::settleComposition, Qt::QueuedConnection);
    }
}

void MarkdownTextEditor::removeMarkedText() {
    QInputMethodEvent removal;
    QPlainTextEdit::inputMethodEvent(&removal);
    composing_ = false;
    // Nothing was told while the marked text showed: a selection taken away when it began.
    emit selectionEdited(selection());
    emit markedTextRemoved();
}

void MarkdownTextEditor::settleComposition() {
    settlePosted_ = false;
    if (composing_ || !compositionOpen_) return;
    compositionOpen_ = false;
    if (!std::exchange(committed_, false) && !isReadOnly()) awaitLateCommit();
    emit selectionEdited(selection());
    emit compositionEnded();
}

void MarkdownTextEditor::awaitLateCommit() {
    const bool awaiting = !lateCommit_.isNull();
    lateCommit_ = textCursorOfSelection();
    lateCommit_.clearSelection();
    // A command's text put in right there goes after the word, as it would have had the word
    // come first.
    lateCommit_.setKeepPositionOnInsert(true);
    // Any key, click or touch of the writer's, anywhere, comes after the composition's end.
    if (!awaiting) QCoreApplication::instance()->installEventFilter(this);
}

void MarkdownTextEditor::stopAwaitingLateCommit() {
    if (lateCommit_.isNull()) return;
    lateCommit_ = QTextCursor();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool MarkdownTextEditor::eventFilter(QObject* watched, QEvent* event) {
    if (!lateCommit_.isNull()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            stopAwaitingLateCommit();
            break;
        default:
            break;
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void MarkdownTextEditor::commitLate(QInputMethodEvent* event) {
    const int at = lateCommit_.position();
    stopAwaitingLateCommit();
    // The selection is a cursor of the same document: one ending at the word's place grows over
    // it, as the command's would have on the text with the word; one starting there moves after
    // it.
    editText([this, event, at](QTextCursor&) {
        const auto clamped = [this](int position) { return std::clamp(position, 0, textLength_); };
        QTextCursor replaced(textDocument_);
        replaced.setPosition(clamped(at + event->replacementStart()));
        replaced.setPosition(clamped(at + event->replacementStart() + event->replacementLength()),
                             QTextCursor::KeepAnchor);
        replaced.beginEditBlock();
        replaced.insertText(event->commitString());
        replaced.endEditBlock();
    });
    event->accept();
    if (!event->preeditString().isEmpty()) {
        // A new composition begun with the commit: shown at the caret as any other.
        QInputMethodEvent composition(event->preeditString(), event->attributes());
        inputMethodEvent(&composition);
    }
}

void MarkdownTextEditor::insertFromMimeData(const QMimeData* source) {
    // Styled text arrives as its characters only.
    if (isReadOnly() || !source) return;
    const QString inserted = source->text();
    if (inserted.isNull()) return;
    editText([&inserted](QTextCursor& cursor) {
        cursor.insertFragment(QTextDocumentFragment::fromPlainText(inserted));
    });
}

QMimeData* MarkdownTextEditor::createMimeDataFromSelection() const {
    // The selected text as the writer wrote it, no-break spaces kept.
    auto* data = new QMimeData;
    data->setText(QTextDocumentFragment(textCursorOfSelection()).toRawText().replace(QChar::ParagraphSeparator,
                                                                                     QLatin1Char('\n')));
    return data;
}

void MarkdownTextEditor::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (isReadOnly() || !data || !data->hasText()) return QPlainTextEdit::dropEvent(event);
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    // A drag out of this editor is started by its viewport, as in any text box.
    const bool moving = (event->source() == viewport() || event->source() == this) &&
                        event->dropAction() == Qt::MoveAction;
    const int at = textPositionOfShown(cursorForPosition(event->position().toPoint()).position());
    const QString inserted = data->text();
    editText([&](QTextCursor& cursor) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // The document tells of a move as one change from its first end to its last: the
        // text the move passes over keeps its line breaks.
        if (moving && start < end && (at < start || at > end)) {
            QString passed = at > end ? ownerText(end, at) : ownerText(at, start);
            const QString written = withLineFeeds(inserted);
            if (at > end && written.startsWith(QLatin1Char('\n'))) turnEndingCarriageReturns(passed);
            restoredText_ = OwnerText{std::min(start, at), at > end ? passed + written : written + passed};
        }
        // The step a plain text box makes of a drop: undone or redone, the caret goes where
        // it leaves it.
        QTextCursor insertion(textDocument_);
        insertion.setPosition(at);
        insertion.beginEditBlock();
        if (moving) cursor.removeSelectedText();
        insertion.insertFragment(QTextDocumentFragment::fromPlainText(inserted));
        insertion.endEditBlock();
        restoredText_.reset();
        cursor = insertion;
    });
    event->acceptProposedAction();
}

void MarkdownTextEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's editing steps are the editor's own, made in the text document.
    QMenu* menu = createStandardContextMenu(event->pos());
    const struct {
        const char* name;
        void (MarkdownTextEditor::*step)();
        bool (MarkdownTextEditor::*available)() const;
    } steps[] = {
        {"edit-undo", &MarkdownTextEditor::undo, &MarkdownTextEditor::isUndoAvailable},
        {"edit-redo", &MarkdownTextEditor::redo, &MarkdownTextEditor::isRedoAvailable},
        {"edit-cut", &MarkdownTextEditor::cut, nullptr},
        {"edit-paste", &MarkdownTextEditor::paste, nullptr},
        {"edit-delete", &MarkdownTextEditor::deleteSelection, nullptr},
    };
    for (QAction* action : menu->actions()) {
        for (const auto& step : steps) {
            if (action->objectName() != QLatin1String(step.name)) continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, step.step);
            if (step.available) action->setEnabled(!isReadOnly() && (this->*step.available)());
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace loomwright
