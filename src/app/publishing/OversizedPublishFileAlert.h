#pragma once

class QMessageBox;
class QWidget;

namespace loomwright {

class AppModel;

// The window's alert for a file the host refused as too large: "Show in File Manager",
// "Publish Without This File" and "Cancel". Opened window-modal over `parent` and deleted
// when closed; each button closes it, lowers the model's flag and then does its part.
QMessageBox* presentOversizedPublishFileAlert(AppModel& model, QWidget* parent);

}  // namespace loomwright
