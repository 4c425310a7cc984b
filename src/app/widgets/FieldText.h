#pragma once

#include <string>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QString>

#include "app/widgets/QtText.h"

namespace loomwright {

// Shows the model's value in a one-line field without echoing it back as an edit, and only
// when it differs, so the caret of a field being typed in stays where it is. A field without
// the focus that is given another text shows its start, as a person reads it, not its end;
// one whose text only grew at the caret (typing, as the model echoes it) keeps the caret there.
inline void showFieldText(QLineEdit* field, const std::string& text) {
    const QString value = qstring(text);
    const QString old = field->text();
    if (old == value) return;
    const bool typedAtEnd = !old.isEmpty() && field->cursorPosition() == old.size() && value.startsWith(old);
    const QSignalBlocker block(field);
    field->setText(value);
    if (!field->hasFocus() && !typedAtEnd) field->setCursorPosition(0);
}

// Shows the text of another record (an entry, a theme, an item picked in a list) as a fresh
// start: set even when equal, so the field's undo holds nothing typed for the last record,
// which Ctrl+Z would otherwise write into this one.
inline void startFieldText(QLineEdit* field, const std::string& text) {
    const QSignalBlocker block(field);
    field->setText(qstring(text));
    if (!field->hasFocus()) field->setCursorPosition(0);
}

// The many-line field says it changed, so that what fits its size to the text does so; a
// caller that writes the field's text back guards against this echo itself.
inline void startFieldText(QPlainTextEdit* field, const std::string& text) { field->setPlainText(qstring(text)); }

// Shows the model's value in a many-line field only when it differs, so that typing keeps its
// caret and undo. Says it changed, as `startFieldText` does.
inline void showFieldText(QPlainTextEdit* field, const std::string& text) {
    const QString value = qstring(text);
    if (field->toPlainText() != value) field->setPlainText(value);
}

// Whether a field shows the record it showed last (the model echoing an edit of it) or
// another one, which starts the field afresh.
enum class ShownRecord { same, another };

template <typename Field> void showFieldText(Field* field, const std::string& text, ShownRecord record) {
    if (record == ShownRecord::another) startFieldText(field, text);
    else showFieldText(field, text);
}

}  // namespace loomwright
