#pragma once

#include <string_view>

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace loomwright::SettingsControls {

// A button with its symbol and title ("Add Link").
QPushButton* labelledButton(const QString& title, std::string_view symbol, const char* objectName, QWidget* parent);
// A button shown as its symbol alone, its title as tooltip and accessible name.
QToolButton* iconButton(const QString& title, std::string_view symbol, const char* objectName, QWidget* parent);
// The secondary-coloured text of an empty list ("No links").
QLabel* emptyText(const QString& text, const char* objectName, QWidget* parent);
// The header row of a list section: a caption (or a headline title), room, then buttons.
QWidget* headerRow(QLabel* title, std::initializer_list<QWidget*> buttons, QWidget* parent);

}  // namespace loomwright::SettingsControls
