/*
 * Makes a sunken horizontal line, owned by the parent when given.
 */
#include "app/widgets/Divider.h"

#include <QFrame>

QFrame* loomwright::Divider::horizontal(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
