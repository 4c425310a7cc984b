#pragma once

#include <QWidget>

class QStackedWidget;

namespace loomwright {

class AppController;

// The settings window. It follows the active project window: the settings of that
// window's site, or "No Project Window" while there is none.
class ProjectSettingsHost : public QWidget {
    Q_OBJECT

public:
    explicit ProjectSettingsHost(AppController& controller, QWidget* parent = nullptr);

    bool showsPlaceholder() const;

private:
    void refresh();

    AppController& controller_;
    QStackedWidget* pages_ = nullptr;
};

}  // namespace loomwright
