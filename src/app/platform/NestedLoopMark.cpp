#include "app/platform/NestedLoopMark.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace loomwright {
namespace {

// The marks hang under the application object: they are found wherever a view is deleted,
// and each leaves the list as its loop's caller returns.
QList<NestedLoopMark*> runningMarks() {
    return QCoreApplication::instance()->findChildren<NestedLoopMark*>(Qt::FindDirectChildrenOnly);
}

}  // namespace

NestedLoopMark::NestedLoopMark() : QObject(QCoreApplication::instance()) {}

bool nestedLoopRuns() { return !runningMarks().isEmpty(); }

void deleteOnceUnwound(QObject& object) {
    const QList<NestedLoopMark*> marks = runningMarks();
    if (marks.isEmpty()) {
        object.deleteLater();
        return;
    }
    // The first mark is the outermost loop: every other one returns before it. Posted as its
    // caller returns, the deletion waits until that caller's own event has been handled.
    QObject::connect(marks.front(), &QObject::destroyed, &object, &QObject::deleteLater);
}

void retireOnceUnwound(QWidget& widget) {
    widget.hide();
    const QList<QWidget*> children = widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow()) delete child;
    }
    widget.setAttribute(Qt::WA_DeleteOnClose, false);
    deleteOnceUnwound(widget);
}

}  // namespace loomwright
