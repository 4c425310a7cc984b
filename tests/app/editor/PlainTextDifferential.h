#pragma once

// Drives the entry editor and a plain QPlainTextEdit given the same body with the same long
// random sequence of edits, and checks after every step that the body the model stores, the
// editor's text and what the editor shows are what the plain box holds. Shared by the test
// (a fixed seed, a short run) and the benchmark program (long runs).

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QAbstractUndoItem>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/window/ContentView.h"

namespace loomwright::differential {

// The plain box's text of a body: every line break one "\n".
inline QString plainLines(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return plain;
}

// A plain box offset for an offset into a body with "\r\n" breaks.
inline int plainOffset(const QString& text, int offset) {
    int crLineFeeds = 0;
    for (int index = 0; index + 1 < offset; ++index)
        if (text[index] == QLatin1Char('\r') && text[index + 1] == QLatin1Char('\n')) ++crLineFeeds;
    return offset - crLineFeeds;
}

inline QString documentText(const QTextDocument* document) {
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Whether a drag runs here as on a desktop. The offscreen platform ends every drag at
// once; the minimal one runs Qt's own drag in the program, so that the drop reaches the
// widget under the pointer with the drag's source, as in a window.
inline bool dragsRun() {
    return QGuiApplication::platformName() == QLatin1String("minimal");
}

// Drags the selection of `box` with the mouse, as a person does: a press on a selected
// letter at `from`, a move far enough to start the drag, then a move to `to` and a release
// there, all given to the window as its platform gives them. After the drop, the release
// puts the caret where the pointer is, as in any text box. Returns whether a drag started.
inline bool dragSelection(QPlainTextEdit& box, QPoint from, QPoint to) {
    QWidget* viewport = box.viewport();
    QWindow* window = viewport->window()->windowHandle();
    const auto inWindow = [&](QPoint point) { return viewport->mapTo(viewport->window(), point); };
    const int distance = QApplication::startDragDistance() + 4;
    const QPoint start = (to - from).manhattanLength() > distance
                             ? to
                             : from + QPoint(0, from.y() > distance * 2 ? -distance * 2 : distance * 2);
    bool dropped = false;
    // The drag runs its own event loop until the release, as it does in a window.
    QTimer drop;
    drop.setSingleShot(true);
    drop.setInterval(0);
    QObject::connect(&drop, &QTimer::timeout, viewport, [&] {
        dropped = true;
        QTest::mouseMove(window, inWindow(to));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
    });
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
    drop.start();
    QTest::mouseMove(window, inWindow(start));
    if (!dropped) {
        drop.stop();
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(start));
    }
    QApplication::processEvents();
    return dropped;
}

// Whether `point` of the box's viewport is shown in its window, `margin` away from the
// edges (a drag near them scrolls the box).
inline bool isShown(QPlainTextEdit& box, QPoint point, int margin = 24) {
    const QRect near(point - QPoint(margin, margin), QSize(2 * margin, 2 * margin));
    return box.viewport()->visibleRegion().intersected(near) == QRegion(near);
}

// A point on a selected letter of `box` beside its caret, when it is shown.
inline std::optional<QPoint> selectedLetterPoint(QPlainTextEdit& box) {
    const QTextCursor shown = box.textCursor();
    if (!shown.hasSelection()) return std::nullopt;
    const bool atEnd = shown.position() == shown.selectionEnd();
    // The first letter inward from the caret that stands whole on one shown line.
    for (int step = 0; step < 8 && step < shown.selectionEnd() - shown.selectionStart(); ++step) {
        QTextCursor letter = shown;
        letter.setPosition(atEnd ? shown.position() - 1 - step : shown.position() + step);
        QTextCursor next = letter;
        next.setPosition(letter.position() + 1);
        const QRect letterRect = box.cursorRect(letter);
        const QRect nextRect = box.cursorRect(next);
        const QPoint point((letterRect.center().x() + nextRect.center().x()) / 2, letterRect.center().y());
        if (letter.block() == next.block() && nextRect.top() == letterRect.top() && isShown(box, point, 2)) return point;
    }
    return std::nullopt;
}

// Runs a formatting command as a person does: one of the bar's buttons by its name
// ("format-bold"), or an item of its heading menu ("Heading 2").
inline bool runFormattingCommand(QWidget& view, const QString& name) {
    if (name.startsWith(QLatin1String("format-"))) {
        auto* button = view.findChild<QToolButton*>(name);
        if (!button) return false;
        button->click();
    } else {
        auto* heading = view.findChild<QToolButton*>(QStringLiteral("format-heading"));
        if (!heading || !heading->menu()) return false;
        const QList<QAction*> items = heading->menu()->actions();
        const auto item = std::ranges::find(items, name, &QAction::text);
        if (item == items.end()) return false;
        (*item)->trigger();
    }
    QApplication::processEvents();
    return true;
}

// A no-op step that ends an undo step, so that nothing typed after it joins it.
class StepEnd : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

struct Counts {
    long steps = 0;
    long comparedUnits = 0;  // UTF-16 units of the stored text compared, over all steps
    long drops = 0;          // drags that dropped
};

// One body of random lines: lengths from a few units to `longest`, letters with and without
// spaces, emoji and combining marks, joined by the given line ending ("" mixes them).
inline QString randomBody(std::mt19937& random, int lines, int longest, const QString& lineEnding) {
    const int lengths[] = {0, 12, 80, 4095, 4096, 4097, 5000, 9000, longest};
    const QString endings[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    QString body;
    for (int line = 0; line < lines; ++line) {
        if (line > 0) body += lineEnding.isEmpty() ? endings[random() % 3] : lineEnding;
        const int length = lengths[random() % std::size(lengths)];
        const bool spaced = random() % 2 == 0;
        const qsizetype start = body.size();
        while (body.size() - start < length) {
            switch (random() % 20) {
            case 0: body += QStringLiteral("\U0001F600"); break;
            case 1: body += QStringLiteral("e\u0301"); break;
            case 2: body += spaced ? QStringLiteral(" ") : QStringLiteral("["); break;
            default: body += QChar(u'a' + int(random() % 26));
            }
        }
    }
    return body;
}

class Run {
public:
    Run(AppModel& model, ContentView& view, MarkdownTextEditor& editor, QPlainTextEdit& plain, std::uint32_t seed)
        : model_(model), view_(view), editor_(editor), plain_(plain), random_(seed), retaking_(~seed) {}

    // Shows `body` in both (the model's entry must be selected) and makes `steps` random
    // steps; stops at the first difference, which `failure()` names.
    Counts run(const QString& body, int steps) {
        // The body is another entry's when it is selected: a new document, without undo.
        const std::string entryID = model_.selectedEntry()->id;
        model_.updateSelectedContent(body.toStdString());
        model_.addEntry(SiteEntryKind::post);
        model_.setEntrySelection({entryID});
        QApplication::processEvents();
        plain_.setPlainText(body);
        followEditor();
        history_.clear();
        storedAt_.clear();
        Counts counts;
        if (!compare("the body shown")) return counts;
        for (int step = 0; step < steps; ++step) {
            const QString done = act();
            history_.push_back(done);
            ++counts.steps;
            counts.comparedUnits += stored().size();
            counts.drops = drops_;
            if (!compare(done)) break;
        }
        return counts;
    }

    const std::string& failure() const { return failure_; }

private:
    QString stored() const {
        const SiteEntry* entry = model_.selectedEntry();
        return QString::fromStdString(entry->markdown.value_or(entry->html));
    }

    void both(const std::function<void(QWidget*)>& action) {
        action(&editor_);
        action(&plain_);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        both([&](QWidget* widget) { QTest::keyClick(widget, key, modifiers); });
    }

    void typeText(const QString& text) {
        both([&](QWidget* widget) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(widget, &press);
        });
    }

    // The editor's selection given to the plain box, as a click or a line move leaves it
    // (those depend on the layout, which the pieces change).
    void followEditor() {
        const QString text = stored();
        const MarkdownTextEditor::Range range = editor_.selection();
        const QTextCursor shown = editor_.textCursor();
        const int start = plainOffset(text, range.location);
        const int end = plainOffset(text, range.location + range.length);
        QTextCursor cursor = plain_.textCursor();
        const bool backwards = shown.anchor() > shown.position();
        cursor.setPosition(backwards ? end : start);
        cursor.setPosition(backwards ? start : end, QTextCursor::KeepAnchor);
        plain_.setTextCursor(cursor);
    }

    // A caret or selection somewhere, often near where a long line's pieces meet.
    void select() {
        const QString text = stored();
        const auto somewhere = [&] {
            const int length = int(text.size());
            int offset = int(random_() % (length + 1));
            if (random_() % 2 == 0) {
                const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1;
                offset = int(lineStart) + 1024 * int(random_() % 8) + int(random_() % 5) - 2;
            }
            return std::clamp(offset, 0, length);
        };
        const int anchor = somewhere();
        const int position = random_() % 3 == 0 ? anchor : somewhere();
        editor_.pushSelection({std::min(anchor, position), std::abs(position - anchor)}, int(text.size()));
        followEditor();
    }

    // Runs a formatting command of the bar or its heading menu; returns its name.
    QString format() {
        static const char* const commands[] = {"format-bold", "format-italic", "format-code", "format-link",
                                               "format-quote", "format-list", "format-task", "Heading 1",
                                               "Heading 2", "Heading 3"};
        const QString name = QString::fromLatin1(commands[random_() % std::size(commands)]);
        const QString before = plainLines(stored());
        if (!runFormattingCommand(view_, name)) {
            failure_ = "the form has no command " + name.toStdString();
            return name;
        }
        // The plain box gets the change the command made as one replacement, one step of
        // its undo that nothing typed after it joins, and the command's selection.
        const QString after = plainLines(stored());
        // A command that changes nothing (a heading again) is no step at all.
        if (after == before) {
            followEditor();
            return name;
        }
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        QTextCursor cursor(plain_.document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(before.size() - suffix), QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.insertText(after.mid(prefix, after.size() - prefix - suffix));
        plain_.document()->appendUndoItem(new StepEnd);
        cursor.endEditBlock();
        followEditor();
        return name;
    }

    // Types next to the caret, or types and then selects elsewhere, runs a command, and
    // undoes and redoes it, comparing after each; returns what it did.
    QString typeFormatUndoRedo() {
        const QString typed = random_() % 2 == 0 ? QStringLiteral("de") : QStringLiteral("X");
        typeText(typed);
        QString done = QStringLiteral("type ") + typed;
        if (!compare(done)) return done;
        if (random_() % 2 == 0) {
            select();
            done += QStringLiteral(", select");
        }
        done += QStringLiteral(", ") + format();
        if (!compare(done)) return done;
        key(Qt::Key_Z, Qt::ControlModifier);
        done += QStringLiteral(", Undo");
        if (!compare(done)) return done;
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        done += QStringLiteral(", Redo");
        if (!compare(done) || random_() % 2 == 0) return done;
        key(Qt::Key_Z, Qt::ControlModifier);
        return done + QStringLiteral(", Undo");
    }

    // Drags the editor's selection with the mouse and drops it somewhere shown: on the same
    // line, another line, across a piece break or onto the selection itself. The plain box
    // gets the drop a text box makes of a drag of its own: one step from the drop point,
    // the selection moved there.
    QString drag() {
        // A selection shown with a letter to press on, and a shown place to drop it.
        std::optional<QPoint> letter;
        QPoint to;
        for (int attempt = 0; attempt < 8; ++attempt) {
            select();
            editor_.ensureCursorVisible();
            QApplication::processEvents();
            letter = selectedLetterPoint(editor_);
            if (!letter) continue;
            const QRect shownRect = editor_.viewport()->visibleRegion().boundingRect();
            to = random_() % 4 == 0 ? *letter
                                    : QPoint(shownRect.left() + int(random_() % std::max(1, shownRect.width())),
                                             shownRect.top() + int(random_() % std::max(1, shownRect.height())));
            if (isShown(editor_, to)) break;
            letter.reset();
        }
        if (!letter) return QStringLiteral("drag of no shown selection");
        const QPoint from = *letter;
        const QTextCursor shown = editor_.textCursor();
        // Where the drop lands, in the owner's text.
        const QString text = stored();
        const QTextCursor target = editor_.cursorForPosition(to);
        editor_.setTextCursor(target);
        const int landing = plainOffset(text, editor_.selection().location);
        editor_.setTextCursor(shown);
        followEditor();
        const QString dragged = plain_.textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        if (!dragSelection(editor_, from, to)) {
            failure_ = "a drag from a selected letter did not start";
            return QStringLiteral("drag");
        }
        QTextCursor selection = plain_.textCursor();
        QTextCursor insertion(plain_.document());
        insertion.setPosition(landing);
        insertion.beginEditBlock();
        selection.removeSelectedText();
        insertion.insertFragment(QTextDocumentFragment::fromPlainText(dragged));
        insertion.endEditBlock();
        ++drops_;
        // Where the release left the caret depends on how the lines wrap: the editor's, followed.
        followEditor();
        return QStringLiteral("drag %1 units to %2").arg(dragged.size()).arg(landing);
    }

    // One random step; returns what it did.
    QString act() {
        const int choice = int(random_() % 100);
        if (choice < 22) {
            static const QString typed[] = {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("["),
                                            QStringLiteral("\U0001F600"), QStringLiteral("e"),
                                            QStringLiteral("\u0301"), QStringLiteral("\u4E2D")};
            const QString text = typed[random_() % std::size(typed)];
            typeText(text);
            return QStringLiteral("type ") + text;
        }
        if (choice < 34) {
            select();
            return QStringLiteral("select");
        }
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* name;
        } keys[] = {
            {Qt::Key_Backspace, {}, "Backspace"},
            {Qt::Key_Delete, {}, "Delete"},
            {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
            {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete"},
            {Qt::Key_Left, {}, "Left"},
            {Qt::Key_Right, {}, "Right"},
            {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
            {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
            {Qt::Key_Left, Qt::ControlModifier, "Ctrl+Left"},
            {Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right"},
            {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Left"},
            {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Right"},
            {Qt::Key_Return, {}, "Return"},
            {Qt::Key_Z, Qt::ControlModifier, "Undo"},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Redo"},
            {Qt::Key_A, Qt::ControlModifier, "Select all"},
            {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
            {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+End"},
        };
        if (choice < 80) {
            const auto& chosen = keys[random_() % std::size(keys)];
            key(chosen.key, chosen.modifiers);
            QString done = QString::fromLatin1(chosen.name);
            // Now and then an editing key is taken back at once and made again (chosen apart,
            // so that the other steps stay what they were).
            const bool edits = chosen.key == Qt::Key_Backspace || chosen.key == Qt::Key_Delete ||
                               chosen.key == Qt::Key_Return;
            if (!edits || retaking_() % 2 != 0) return done;
            if (!compare(done)) return done;
            key(Qt::Key_Z, Qt::ControlModifier);
            done += QStringLiteral(", Undo");
            if (!compare(done)) return done;
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            return done + QStringLiteral(", Redo");
        }
        if (choice < 86) {
            // Keys whose place depends on how the lines wrap: the editor's, followed.
            const struct {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                const char* name;
            } laidOut[] = {{Qt::Key_Home, {}, "Home"}, {Qt::Key_End, {}, "End"},
                           {Qt::Key_Up, {}, "Up"}, {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
                           {Qt::Key_End, Qt::ShiftModifier, "Shift+End"}};
            const auto& chosen = laidOut[random_() % std::size(laidOut)];
            QTest::keyClick(&editor_, chosen.key, chosen.modifiers);
            followEditor();
            return QString::fromLatin1(chosen.name);
        }
        if (choice < 94) {
            // Cut or copy, then paste, sometimes a long line of text from elsewhere.
            const int kind = int(random_() % 3);
            if (kind == 0 || kind == 1) {
                const Qt::Key clipboardKey = kind == 0 ? Qt::Key_X : Qt::Key_C;
                QApplication::clipboard()->clear();
                QTest::keyClick(&editor_, clipboardKey, Qt::ControlModifier);
                const QString fromEditor = QApplication::clipboard()->text();
                QTest::keyClick(&plain_, clipboardKey, Qt::ControlModifier);
                if (QApplication::clipboard()->text() != fromEditor) {
                    failure_ = "the editor copied other text than the plain box";
                }
                return QString::fromLatin1(kind == 0 ? "Cut" : "Copy");
            }
            const QString pasted =
                random_() % 2 == 0 ? randomBody(random_, 1 + int(random_() % 3), 20'000, QStringLiteral("\n"))
                                   : QApplication::clipboard()->text();
            QApplication::clipboard()->setText(pasted);
            key(Qt::Key_V, Qt::ControlModifier);
            return QStringLiteral("Paste %1 units").arg(pasted.size());
        }
        if (choice < 95) return format();
        if (choice < 98 || !dragsRun()) return typeFormatUndoRedo();
        return drag();
    }

    // The stored body and the editor's text are the plain box's, up to line endings, which
    // an undo or redo gives back as they were; the selection stands where the plain box's
    // does; every block the editor shows is a line of the plain box or a piece of a line too
    // long to show whole.
    bool compare(const QString& step) {
        if (!failure_.empty()) return false;
        const QString text = stored();
        const QString plain = documentText(plain_.document());
        const auto fail = [&](const std::string& what) {
            failure_ = what + " after \"" + step.toStdString() + "\" (step " + std::to_string(history_.size()) + "; before:";
            for (std::size_t back = std::max<std::size_t>(history_.size(), 8) - 8; back + 1 < history_.size(); ++back)
                failure_ += " \"" + history_[back].toStdString() + "\"";
            failure_ += ")";
            return false;
        };
        if (plainLines(text) != plain) {
            const QString lines = plainLines(text);
            qsizetype at = 0;
            while (at < lines.size() && at < plain.size() && lines[at] == plain[at]) ++at;
            const auto around = [&](const QString& of) {
                return QString(of.mid(std::max<qsizetype>(0, at - 12), 40)).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
            };
            return fail("the stored body differs from the plain box at unit " + std::to_string(at) + " (\"" +
                        around(lines) + "\" against \"" + around(plain) + "\")");
        }
        if (editor_.text() != text) return fail("the editor's text differs from the stored body");
        const MarkdownTextEditor::Range range = editor_.selection();
        const QTextCursor cursor = plain_.textCursor();
        if (plainOffset(text, range.location) != cursor.selectionStart() ||
            plainOffset(text, range.location + range.length) != cursor.selectionEnd())
            return fail("the selection differs from the plain box's (" + std::to_string(plainOffset(text, range.location)) +
                        "+" + std::to_string(range.length) + " against " + std::to_string(cursor.selectionStart()) +
                        "-" + std::to_string(cursor.selectionEnd()) + ")");
        QTextBlock shown = editor_.document()->begin();
        for (QTextBlock block = plain_.document()->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            const std::string where = " in line " + std::to_string(block.blockNumber() + 1);
            if (line.size() <= MarkdownTextEditor::longLine) {
                if (!shown.isValid() || shown.text() != line) return fail("the editor shows another line" + where);
                shown = shown.next();
                continue;
            }
            for (qsizetype at = 0; at < line.size(); shown = shown.next()) {
                const QString piece = shown.isValid() ? shown.text() : QString();
                if (piece.isEmpty() || piece.size() > MarkdownTextEditor::longLine ||
                    QStringView(line).mid(at, piece.size()) != piece)
                    return fail("the editor shows other pieces" + where);
                at += piece.size();
            }
        }
        if (shown.isValid()) return fail("the editor shows more lines than the plain box");
        // Undo and redo give back the body exactly as it stood when the plain box was last at
        // that point of its undo with that text, its line endings included.
        const int undoState = plain_.document()->availableUndoSteps();
        if (step.endsWith(QLatin1String("Undo")) || step.endsWith(QLatin1String("Redo"))) {
            const auto before = storedAt_.find(undoState);
            if (before != storedAt_.end() && before->second != text && plainLines(before->second) == plain)
                return fail("the stored body's line endings are not what they were at that point of the undo");
        }
        storedAt_[undoState] = text;
        return true;
    }

    AppModel& model_;
    ContentView& view_;
    MarkdownTextEditor& editor_;
    QPlainTextEdit& plain_;
    std::mt19937 random_;
    std::mt19937 retaking_;
    std::vector<QString> history_;
    // The stored body after the last step that left the plain box at each point of its undo.
    std::map<int, QString> storedAt_;
    std::string failure_;
    long drops_ = 0;
};

}  // namespace loomwright::differential
