#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace loomwright {

class AppModel;
class CapsuleLabel;

// The sheet that confirms a publication: the site's public address, the entries and
// files of the build that went up, and the new, changed and removed files of the comparison
// made before. It reads the model at every change and keeps nothing; Open Website opens
// the address in the browser and closes the sheet (Return), Done closes it (Escape). The
// address's link opens it too, and the sheet stays.
class PublishResultView : public QDialog {
    Q_OBJECT

public:
    PublishResultView(AppModel& model, QWidget* parent = nullptr);

    // The text a link to the address shows: its host, or the whole address without one.
    static QString linkText(const std::string& address);

private:
    QWidget* makeMetrics();
    QWidget* makePills();
    void refresh();
    void openWebsite();

    AppModel& model_;
    QLabel* link_ = nullptr;
    QWidget* metrics_ = nullptr;
    QLabel* publishedEntries_ = nullptr;
    QLabel* uploadedFiles_ = nullptr;
    CapsuleLabel* added_ = nullptr;
    CapsuleLabel* changed_ = nullptr;
    CapsuleLabel* removed_ = nullptr;
    QPushButton* openWebsite_ = nullptr;
};

}  // namespace loomwright
