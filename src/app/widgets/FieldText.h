#pragma once

#include <string>

#include <QLineEdit>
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

}  // namespace loomwright
