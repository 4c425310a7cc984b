#include "app/widgets/KeyboardStaysOnClick.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/platform/WindowOwner.h"

namespace loomwright {
namespace {

// What a person types in (a text field, a date or time field, a number field, an editable
// combo box, which is a text field with a list) takes the keyboard on a click as ever.
bool picksOrScrolls(const QWidget& widget) {
    if (const auto* box = qobject_cast<const QComboBox*>(&widget)) return !box->isEditable();
    if (const auto* button = qobject_cast<const QToolButton*>(&widget)) return button->menu() != nullptr;
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) return button->menu() != nullptr;
    return qobject_cast<const QScrollArea*>(&widget) != nullptr;
}

}  // namespace

KeyboardStaysOnClick::KeyboardStaysOnClick(QWidget& window) : QObject(&window), window_(window) {
    for (QWidget* widget : window.findChildren<QWidget*>()) apply(*widget);
    qApp->installEventFilter(this);
}

KeyboardStaysOnClick::~KeyboardStaysOnClick() { qApp->removeEventFilter(this); }

bool KeyboardStaysOnClick::eventFilter(QObject* watched, QEvent* event) {
    // Shown, a control stands in its window: whichever way it was built, it is clicked on
    // only after this.
    if (event->type() == QEvent::Show && watched->isWidgetType()) apply(*static_cast<QWidget*>(watched));
    return false;
}

void KeyboardStaysOnClick::apply(QWidget& widget) const {
    // Only a control that Tab reaches now keeps Tab; none is added to the Tab order.
    if (!(widget.focusPolicy() & Qt::TabFocus) || widget.focusPolicy() == Qt::TabFocus) return;
    if (!picksOrScrolls(widget) || widget.window()->windowType() == Qt::Popup || !standsWithin(widget, window_)) return;
    widget.setFocusPolicy(Qt::TabFocus);
}

}  // namespace loomwright
