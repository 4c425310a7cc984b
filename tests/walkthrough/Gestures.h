#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include "core/project/ProjectHistoryStore.h"
#include "support/TestSupport.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/WidgetLookup.h"

// What a person does in the walk-throughs, with the mouse and the keys, on real widgets.
namespace loomwright::testing {

// Brings `window` to the front, as a click on it would: keys and shortcuts go to the active window.
inline void activate(QWidget& window) {
    window.raise();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Clicks the button titled `title` of `box`; the test fails when there is none.
inline void clickButtonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() != title) continue;
        QTest::mouseClick(candidate, Qt::LeftButton);
        return;
    }
    ADD_FAILURE() << "no alert button " << title.toStdString();
}

// Clicks the button titled `button` of the next alert that says `text`; `beforeClick`, when
// given, looks at the alert first.
inline std::unique_ptr<WhenShown> answerNextAlert(const QString& text, const QString& button,
                                                  std::function<void(QMessageBox&)> beforeClick = {}) {
    return std::make_unique<WhenShown>([text] { return visibleMessageBox(text); },
                                       [button, beforeClick](QWidget* widget) {
                                           auto* box = static_cast<QMessageBox*>(widget);
                                           if (beforeClick) beforeClick(*box);
                                           clickButtonTitled(box, button);
                                       });
}

// Types `path` into the next file panel, the next one titled `title` when given, and
// presses Return.
inline std::unique_ptr<WhenShown> typeIntoNextFilePanel(const std::filesystem::path& path, const QString& title = {}) {
    return std::make_unique<WhenShown>(
        [title] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return panel && (title.isEmpty() || panel->windowTitle() == title) ? panel : nullptr;
        },
        [path](QWidget* widget) {
            auto* field = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!field) {
                ADD_FAILURE() << "the file panel has no name field";
                return static_cast<QDialog*>(widget)->reject();
            }
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromStdString(path.string()));
            QTest::keyClick(field, Qt::Key_Return);
        });
}

// Clicks the tab titled `title` of `tabs`; false when there is none.
[[nodiscard]] inline bool clickTabTitled(QTabWidget& tabs, const QString& title) {
    for (int index = 0; index < tabs.count(); ++index) {
        if (tabs.tabText(index) != title) continue;
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
        return true;
    }
    return false;
}

// The menu that is open, if one is.
inline QMenu* openMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Clicks the item titled `title` of the next menu to open.
inline std::unique_ptr<WhenShown> chooseFromNextMenu(const QString& title) {
    return std::make_unique<WhenShown>([] { return openMenu(); },
                                       [title](QWidget* widget) {
                                           auto* menu = static_cast<QMenu*>(widget);
                                           for (QAction* action : menu->actions()) {
                                               if (action->text() != title) continue;
                                               QTest::mouseClick(menu, Qt::LeftButton, {},
                                                                 menu->actionGeometry(action).center());
                                               return;
                                           }
                                           ADD_FAILURE() << "no menu item " << title.toStdString();
                                           menu->close();
                                       });
}

// How many snapshots the project's history holds.
inline std::size_t historyCount(const std::filesystem::path& project) {
    std::error_code error;
    std::size_t count = 0;
    for (auto item = std::filesystem::directory_iterator(project / ProjectHistoryStore::historyDirectoryName, error);
         !error && item != std::filesystem::directory_iterator(); item.increment(error))
        ++count;
    return count;
}

}  // namespace loomwright::testing
