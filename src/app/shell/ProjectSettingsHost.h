#pragma once

#include <QPointer>
#include <QWidget>

#include "app/settings/SettingsView.h"

namespace loomwright {

class AppController;
class AppModel;

// The settings window. It follows the active project window: a settings view made for that
// window's model (a new one for each model, so a closed window's model is never kept), on
// the tab chosen last, or "No Project Window" at 560 by 300 points while there is none.
// Escape and Ctrl+W close it. While it shows a project window's site it acts for that
// window: the project's alerts and panels come up over it when the person works here.
class ProjectSettingsHost : public QWidget {
    Q_OBJECT

public:
    explicit ProjectSettingsHost(AppController& controller, QWidget* parent = nullptr);

    bool showsPlaceholder() const;
    // The view of the active model; null while the placeholder shows.
    SettingsView* settingsView() const { return view_; }

private:
    void refresh();
    // Drops the view of a model no longer active; not from under an alert run from it.
    void retireView();

    void rememberSelectedTab();
    // The project window whose model it is; none for a model without a window.
    const QWidget* windowShowing(const AppModel* model) const;

    AppController& controller_;
    QWidget* placeholder_ = nullptr;
    QPointer<SettingsView> view_;
    SettingsView::Tab selectedTab_ = SettingsView::Tab::general;
};

}  // namespace loomwright
