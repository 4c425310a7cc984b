#pragma once

// Drives the entry editor and a plain QPlainTextEdit given the same body with the same long
// random sequence of edits, and checks after every step that the body the model stores, the
// editor's text and what the editor shows are what the plain box holds. Shared by the test
// (a fixed seed, a short run) and the benchmark program (long runs).

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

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

struct Counts {
    long steps = 0;
    long comparedUnits = 0;  // UTF-16 units of the stored text compared, over all steps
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
        : model_(model), view_(view), editor_(editor), plain_(plain), random_(seed) {}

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
        Counts counts;
        if (!compare("the body shown")) return counts;
        for (int step = 0; step < steps; ++step) {
            const QString done = act();
            history_.push_back(done);
            ++counts.steps;
            counts.comparedUnits += stored().size();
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

    void format() {
        static const char* const buttons[] = {"format-bold", "format-italic", "format-code", "format-link",
                                              "format-quote", "format-list", "format-task"};
        const char* name = buttons[random_() % std::size(buttons)];
        auto* button = view_.findChild<QToolButton*>(QString::fromLatin1(name));
        if (!button) return;
        const QString before = plainLines(stored());
        button->click();
        QApplication::processEvents();
        // The plain box gets the change the command made, as one replacement, and its selection.
        const QString after = plainLines(stored());
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        QTextCursor cursor(plain_.document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(before.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(after.mid(prefix, after.size() - prefix - suffix));
        followEditor();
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
            return QString::fromLatin1(chosen.name);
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
        format();
        return QStringLiteral("format");
    }

    // The stored body and the editor's text are the plain box's, up to line endings; the
    // selection stands where the plain box's does; every block the editor shows is a line of
    // the plain box or a piece of a line too long to show whole.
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
        if (plainLines(text) != plain) return fail("the stored body differs from the plain box");
        if (editor_.text() != text) return fail("the editor's text differs from the stored body");
        const MarkdownTextEditor::Range range = editor_.selection();
        const QTextCursor cursor = plain_.textCursor();
        if (plainOffset(text, range.location) != cursor.selectionStart() ||
            plainOffset(text, range.location + range.length) != cursor.selectionEnd())
            return fail("the selection differs from the plain box's");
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
        return true;
    }

    AppModel& model_;
    ContentView& view_;
    MarkdownTextEditor& editor_;
    QPlainTextEdit& plain_;
    std::mt19937 random_;
    std::vector<QString> history_;
    std::string failure_;
};

}  // namespace loomwright::differential
