#pragma once

#include <QPointer>
#include <QWidget>

#include "app/model/UserInteraction.h"

namespace loomwright {

// The program's UserInteraction: QMessageBox alerts and Qt's own file dialogs, modal, over
// the window given at construction (or none), or over the window that acts for it while
// the person works there (see alertWindow).
//
// Alerts show their buttons left to right in the request's order, the first one the
// default; Escape presses a button titled "Cancel", or, without one among several buttons,
// closes the alert unanswered. An alert that arrives unasked leaves the keys to the text
// being typed until the person turns to it (see UnaskedAlertKeys). An alert or panel shows
// over the sheet in front of that window, if one is open, and goes with it should the sheet
// close first. The file dialogs are Qt's widgets rather than the desktop's, since only those
// can show the request's message above the files.
class QtUserInteraction final : public UserInteraction {
public:
    explicit QtUserInteraction(QWidget* parent);

    AlertResponse runAlert(const AlertRequest& request) override;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override;

    // Object names of the widgets an alert and a panel add, for finding them.
    static constexpr const char* alertTextFieldName = "alertTextField";
    static constexpr const char* alertSecondTextFieldName = "alertSecondTextField";
    static constexpr const char* alertFieldStackName = "alertFieldStack";
    static constexpr const char* panelMessageName = "panelMessage";

private:
    QPointer<QWidget> parent_;
};

}  // namespace loomwright
