#include "widgets/AlertWidth.h"

#include <QLabel>
#include <QMessageBox>

void loomwright::giveAlertReadingWidth(QMessageBox& box) {
    // The box takes its width from its layout's minimum; the message label's minimum
    // counts even where the box tells the label to ignore its own size hints.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) message->setMinimumWidth(alertReadingWidth);
}
