#pragma once

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace loomwright {

class AppModel;
class DeploymentHistoryList;

// The Published Versions sheet: the deployments Cloudflare holds for the site's project,
// the current one marked, each other one with "Restore…". It keeps no state: the loading
// panel, the empty state or the list follow the model's deployment properties.
class DeploymentHistoryView : public QDialog {
    Q_OBJECT

public:
    DeploymentHistoryView(AppModel& model, QWidget* parent = nullptr);

private:
    QWidget* makeHeader();
    QWidget* makeLoadingPanel();
    QWidget* makeList();
    void refresh();

    AppModel& model_;
    QLabel* projectName_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* loadingActivity_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QLabel* statusActivity_ = nullptr;
    QListView* list_ = nullptr;
    DeploymentHistoryList* rows_ = nullptr;
};

}  // namespace loomwright
