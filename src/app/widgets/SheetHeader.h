#pragma once

#include <string_view>

#include <QString>

class QDialog;
class QWidget;

namespace loomwright {

// The header of a sheet, 64 high on the bar's background: its symbol and title (17 points,
// bold), an optional secondary line beside them, and "Done", the default button (Return),
// which accepts the sheet.
QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title,
                         const QString& subtitle = {});

}  // namespace loomwright
