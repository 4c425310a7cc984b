#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace loomwright {

class ActivitySpinner;
class AppModel;
class StatusPill;

// The bar across the top of the content workspace: the site's title and counts, whether
// the project is saving, edited, needs a build or is up to date, and the window's main
// actions. It keeps no state: every control follows the model's properties.
class TopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 60;

    TopBar(AppModel& model, std::function<void()> openSettings, QWidget* parent = nullptr);

    // What the workspace status shows: "Saving", "Edited", "Build needed" or "Up to date".
    QString workspaceStatus() const;

private:
    void refresh();
    void refreshStatus();
    QAction* addMoreItem(const char* text, const char* symbol, std::function<void()> action);

    AppModel& model_;
    std::function<void()> openSettings_;
    QLabel* title_ = nullptr;
    QLabel* statusText_ = nullptr;
    QWidget* saving_ = nullptr;
    StatusPill* pill_ = nullptr;
    QToolButton* buildWarnings_ = nullptr;
    QToolButton* design_ = nullptr;
    QToolButton* review_ = nullptr;
    QToolButton* build_ = nullptr;
    QToolButton* preview_ = nullptr;
    QToolButton* more_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QAction* revealBuild_ = nullptr;
    QAction* importSummary_ = nullptr;
    QAction* publishedVersions_ = nullptr;
    QPushButton* publish_ = nullptr;
};

}  // namespace loomwright
