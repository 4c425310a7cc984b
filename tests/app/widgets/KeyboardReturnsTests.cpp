#include "app/widgets/KeyboardReturns.h"

#include <functional>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

using testing::waitUntil;

// The writer is in a field, moves with Tab onto a bar of buttons, and the bar goes while one
// of its buttons has the keyboard, however it goes: the keyboard is back in the field, with
// nothing selected, and the next letters are added where the caret was.
TEST(KeyboardReturns, aControlThatGoesWithTheKeyboardGivesItBackToTheFieldBeforeWithNothingSelected) {
    const struct {
        const char* way;
        std::function<void(QWidget&)> remove;
    } ways[] = {
        {"hidden", [](QWidget& bar) { bar.hide(); }},
        {"deleted", [](QWidget& bar) { delete &bar; }},
        {"deleted later", [](QWidget& bar) { bar.deleteLater(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new QLineEdit(QStringLiteral("Un extrait qui compte."), &window);
        column->addWidget(field);
        QPointer<QWidget> bar = new QWidget(&window);
        auto* row = new QHBoxLayout(bar);
        for (const char* title : {"Add Redirect", "Change Without Redirect"}) {
            auto* button = new QPushButton(QString::fromLatin1(title), bar);
            button->setFocusPolicy(Qt::TabFocus);
            row->addWidget(button);
        }
        column->addWidget(bar);
        column->addWidget(new QLineEdit(QStringLiteral("After"), &window));
        new KeyboardReturns(window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Keys as a person sends them: to the window, which hands them to the widget with the keyboard.
        QWindow* keys = window.windowHandle();
        field->setFocus();
        QTest::keyClick(keys, Qt::Key_End);
        QTest::keyClick(keys, Qt::Key_Tab);
        QTest::keyClick(keys, Qt::Key_Tab);
        ASSERT_TRUE(bar->isAncestorOf(QApplication::focusWidget()));

        way.remove(*bar);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        EXPECT_FALSE(field->hasSelectedText());
        for (const char letter : {'O', 'u', 'i'}) QTest::keyClick(keys, letter);
        EXPECT_EQ(field->text(), QStringLiteral("Un extrait qui compte.Oui"));
    }
}

}  // namespace
}  // namespace loomwright
