#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace loomwright {

class AppModel;

// The About tab of the settings window: whether an update is available, with the buttons
// that check for one and install it, and the program's name, icon and version with links
// to feedback and the product's page. It reads the model's update state, keeps none of
// its own, and shows the same with or without an open site.
class AboutSettingsTab : public QWidget {
    Q_OBJECT

public:
    AboutSettingsTab(AppModel& model, QWidget* parent);

private:
    QWidget* makeUpdatesSection();
    QWidget* makeAboutSection();
    void refresh();

    AppModel& model_;
    QLabel* updateHeadline_ = nullptr;
    QLabel* updateDetail_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;
};

}  // namespace loomwright
