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

}  // namespace loomwright
