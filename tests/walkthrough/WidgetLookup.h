#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QWidget>

namespace loomwright::testing {

// The child of `root` called `name`; the test fails when there is none.
template <typename Widget>
Widget* named(QObject* root, const QString& name) {
    auto* found = root ? root->findChild<Widget*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The alert on screen that says `text`, if one is.
inline QMessageBox* visibleMessageBox(const QString& text) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text() == text) return box;
    }
    return nullptr;
}

}  // namespace loomwright::testing
