/*
 * Builds the small widgets that settings sections share: a titled button, a symbol-only button,
 * the text of an empty list and a header row. The functions are stateless, and each result belongs
 * to the given parent; object names are set so a widget can be found by name.
 */
#include "app/settings/SettingsControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

QPushButton* SettingsControls::labelledButton(const QString& title, std::string_view symbol, const char* objectName,
                                              QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    Symbols::apply(button, symbol);
    // In a dialog, Return would otherwise press an auto-default button while the user types in a
    // field.
    button->setAutoDefault(false);
    return button;
}

QToolButton* SettingsControls::iconButton(const QString& title, std::string_view symbol, const char* objectName,
                                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    // Tab reaches the button, but a click leaves the keyboard focus in the field being edited.
    button->setFocusPolicy(Qt::TabFocus);
    Symbols::apply(button, symbol);
    return button;
}

QLabel* SettingsControls::emptyText(const QString& text, const char* objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    TextStyles::setSecondary(label);
    return label;
}

QWidget* SettingsControls::headerRow(QLabel* title, std::initializer_list<QWidget*> buttons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title->setParent(row);
    // The title takes all spare width, which pushes the buttons to the far end.
    layout->addWidget(title, 1);
    for (QWidget* button : buttons) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

}  // namespace loomwright
