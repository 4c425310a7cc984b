#include "widgets/QtText.h"

#include <QLabel>
#include <QMessageBox>

namespace loomwright {

QLabel* showingPlainText(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

void showPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // Qt gives the informative text a label of its own, which does not follow the box's format.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

}  // namespace loomwright
