#pragma once

#include <string_view>

#include <QColor>
#include <QIcon>

class QAbstractButton;
class QAction;
class QLabel;
class QWidget;

namespace loomwright::Symbols {

// The widget property that keeps the symbol a control shows, so that tests and
// accessibility tools can tell which one it is whatever icon theme draws it.
inline constexpr const char* propertyName = "symbol";

// The icon for a symbol name of the interface ("hammer", "folder"): the matching icon of
// the freedesktop theme when the theme has it, else the program's own drawing of the
// symbol. Null only for a name the program does not know.
QIcon icon(std::string_view symbol);

// The program's own drawing of the symbol, drawn at whatever size it is asked for in the
// palette's text colour; null for a name the program does not know.
QIcon drawn(std::string_view symbol);

// Shows the symbol on the control and records its name in `propertyName`.
void apply(QAbstractButton* button, std::string_view symbol);
void apply(QAction* action, std::string_view symbol);
void apply(QLabel* label, std::string_view symbol, int size);
// The same in one colour: the states that a symbol's colour tells (green for ready, orange
// for attention, red for blocking).
void apply(QLabel* label, std::string_view symbol, int size, const QColor& colour);
void apply(QAbstractButton* button, std::string_view symbol, int size, const QColor& colour);

}  // namespace loomwright::Symbols
