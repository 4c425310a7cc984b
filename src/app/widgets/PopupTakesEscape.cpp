#include "app/widgets/PopupTakesEscape.h"

#include <QApplication>
#include <QKeyEvent>

namespace loomwright {

PopupTakesEscape::PopupTakesEscape(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

PopupTakesEscape::~PopupTakesEscape() { qApp->removeEventFilter(this); }

bool PopupTakesEscape::eventFilter(QObject* watched, QEvent* event) {
    // Every key is offered to the shortcuts as an override first, the popup's widget seeing
    // it before the shortcuts do. Taken here, no shortcut answers it; the popup still sees
    // the override and then the key, and closes on either as it always does.
    if (event->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Cancel)) key->accept();
    return QObject::eventFilter(watched, event);
}

}  // namespace loomwright
