#pragma once

#include <string_view>

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace loomwright {

// The header of a sheet, 64 high on the bar's background: its symbol and title (17 points,
// bold), an optional secondary line beside them, and "Done", the default button (Return),
// which accepts the sheet.
QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title,
                         const QString& subtitle = {});

struct SheetHeaderOptions {
    // The secondary line beside the title. With a name, the line is shown even while empty,
    // takes the row's spare width and is found by that name, for a sheet that sets it later.
    QString subtitle;
    QString subtitleName;
    // A button before "Done", which the sheet connects.
    QPushButton* trailingButton = nullptr;
    // Otherwise Done is no default button and closes the sheet as Escape does (rejected).
    bool doneIsDefault = true;
};

QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title,
                         const SheetHeaderOptions& options);

}  // namespace loomwright
