/*
 * Remembers when a typed digit moved the field to its next part, and swallows a separator typed
 * directly after; a click or new focus forgets the move.
 */
#include "app/widgets/DateTimeField.h"

#include <utility>

#include <QKeyEvent>
#include <QLineEdit>

namespace loomwright {
namespace {

bool typesDigit(const QKeyEvent& event) { return event.text().size() == 1 && event.text().front().isDigit(); }

}  // namespace

DateTimeField::DateTimeField(QWidget* parent) : QDateTimeEdit(parent) {}

void DateTimeField::keyPressEvent(QKeyEvent* event) {
    // The exchange clears the mark on each key, so only the very next key can be swallowed.
    if (std::exchange(movedOnByItself_, false) && typesSeparatorJustPassed(*event)) {
        event->accept();
        return;
    }
    const int part = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(event);
    movedOnByItself_ = typesDigit(*event) && currentSectionIndex() == part + 1;
}

void DateTimeField::mousePressEvent(QMouseEvent* event) {
    movedOnByItself_ = false;
    QDateTimeEdit::mousePressEvent(event);
}

void DateTimeField::focusInEvent(QFocusEvent* event) {
    movedOnByItself_ = false;
    QDateTimeEdit::focusInEvent(event);
}

bool DateTimeField::typesSeparatorJustPassed(const QKeyEvent& event) const {
    if (event.text().size() != 1 || typesDigit(event)) return false;
    const QLineEdit* text = lineEdit();
    // With the month selected in "2027-01-06", the part starts at 5 and the character before it is
    // "-".
    const int partStart = text->hasSelectedText() ? text->selectionStart() : text->cursorPosition();
    return partStart > 0 && text->text().at(partStart - 1) == event.text().front();
}

}  // namespace loomwright
