#pragma once

#include <QPointer>

#include "app/settings/SettingsView.h"
#include <QWidget>

namespace loomwright {

class AppController;
class AppModel;

// The settings window. It follows the active project window: a settings view made for that
// window's model (a new one for each model, so a closed window's model is never kept), or
// "No Project Window" at 560 by 300 points while there is none.
class ProjectSettingsHost : public QWidget {
    Q_OBJECT

public:
    explicit ProjectSettingsHost(AppController& controller, QWidget* parent = nullptr);

    bool showsPlaceholder() const;
    // The view of the active model; null while the placeholder shows.
    SettingsView* settingsView() const { return view_; }

private:
    void refresh();

    AppController& controller_;
    QWidget* placeholder_ = nullptr;
    QPointer<SettingsView> view_;
};

}  // namespace loomwright
