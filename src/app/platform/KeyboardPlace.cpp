#include "app/platform/KeyboardPlace.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace loomwright {
namespace {

bool samePlace(const QWidget& widget, const QString& className, const QString& objectName) {
    return QString::fromLatin1(widget.metaObject()->className()) == className && widget.objectName() == objectName;
}

// The child widgets of `parent` that stand at the same place as `className` and `objectName`.
std::vector<QWidget*> namesakes(const QWidget& parent, const QString& className, const QString& objectName) {
    std::vector<QWidget*> found;
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && samePlace(*widget, className, objectName)) found.push_back(widget);
    }
    return found;
}

// Whether `window` stands over `below`: a sheet of it, or a window over such a sheet.
bool stands(const QWidget& window, const QWidget& below) {
    for (const QWidget* parent = window.parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->window() == &below) return true;
        parent = parent->window();
    }
    return false;
}

}  // namespace

KeyboardPlace KeyboardPlace::of(QWidget* window) {
    KeyboardPlace place;
    if (!window) return place;
    place.window_ = window->window();
    QWidget* widget = place.window_->focusWidget();
    if (!widget) return place;
    place.widget_ = widget;
    for (QWidget* at = widget; at && at != place.window_; at = at->parentWidget()) {
        const QString className = QString::fromLatin1(at->metaObject()->className());
        const std::vector<QWidget*> siblings = namesakes(*at->parentWidget(), className, at->objectName());
        const int index = int(std::ranges::find(siblings, at) - siblings.begin());
        place.path_.push_back({className, at->objectName(), index});
    }
    std::ranges::reverse(place.path_);
    place.caret_ = caretOf(*widget);
    return place;
}

KeyboardPlace KeyboardPlace::ofActiveWindow() { return of(QApplication::activeWindow()); }

QWidget* KeyboardPlace::widgetAtPlace() const {
    if (widget_) return widget_;
    if (!window_ || path_.empty()) return nullptr;
    QWidget* at = window_;
    for (const Step& step : path_) {
        // Only the widget made last at a place is shown: an earlier one waits to be deleted.
        const std::vector<QWidget*> siblings = namesakes(*at, step.className, step.objectName);
        if (step.index >= int(siblings.size())) return nullptr;
        at = siblings[std::size_t(step.index)];
    }
    return at;
}

bool KeyboardPlace::restore() const {
    if (!window_ || !window_->isVisible()) return false;
    // A closed sheet or chooser leaves no window active, or still the closed one, or the
    // desktop activates the one it stood over, which may be blocked by the sheet the
    // keyboard came from: the window it came from is the one to go on in.
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible() || (active != window_ && stands(*window_, *active))) window_->activateWindow();
    QWidget* widget = widgetAtPlace();
    if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
    widget->setFocus(Qt::OtherFocusReason);
    if (caret_) giveCaret(*widget, *caret_, widget != widget_);
    return true;
}

std::optional<KeyboardPlace::Caret> KeyboardPlace::caretOf(QWidget& widget) {
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        // A date or number field's text is its own: it chooses the part the keyboard is in.
        if (qobject_cast<QAbstractSpinBox*>(field->parentWidget())) return std::nullopt;
        const int position = field->cursorPosition();
        if (!field->hasSelectedText()) return Caret{position, position, field->text()};
        const int start = field->selectionStart();
        return Caret{position == start ? field->selectionEnd() : start, position, field->text()};
    }
    const auto ofCursor = [](const QTextCursor& cursor, QString text) {
        return Caret{cursor.anchor(), cursor.position(), std::move(text)};
    };
    if (auto* field = qobject_cast<QPlainTextEdit*>(&widget)) return ofCursor(field->textCursor(), field->toPlainText());
    if (auto* field = qobject_cast<QTextEdit*>(&widget)) return ofCursor(field->textCursor(), field->toPlainText());
    return std::nullopt;
}

void KeyboardPlace::giveCaret(QWidget& widget, const Caret& caret, bool madeAnew) {
    const std::optional<Caret> now = caretOf(widget);
    if (!now || (!madeAnew && now->text != caret.text)) return;
    const int length = int(now->text.size());
    const int anchor = std::clamp(caret.anchor, 0, length);
    const int position = std::clamp(caret.position, 0, length);
    if (now->anchor == anchor && now->position == position) return;
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        if (anchor == position) field->setCursorPosition(position);
        else field->setSelection(anchor, position - anchor);
        return;
    }
    const auto withCaret = [&](QTextCursor cursor) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        return cursor;
    };
    if (auto* field = qobject_cast<QPlainTextEdit*>(&widget)) return field->setTextCursor(withCaret(field->textCursor()));
    if (auto* field = qobject_cast<QTextEdit*>(&widget)) field->setTextCursor(withCaret(field->textCursor()));
}

}  // namespace loomwright
