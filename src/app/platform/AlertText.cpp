#include "app/platform/AlertText.h"

#include <QLabel>
#include <QMessageBox>

void loomwright::giveAlertReadingWidth(QMessageBox& box) {
    // The box takes its width from its layout's minimum; the message label's minimum
    // counts even where the box tells the label to ignore its own size hints.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) message->setMinimumWidth(alertReadingWidth);
}

void loomwright::showPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // Qt gives the informative text a label of its own, which does not follow the box's format.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}
