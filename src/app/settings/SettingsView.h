#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QDialog;
class QTabWidget;

namespace loomwright {

class AppModel;

// The settings of one project window's site in five tabs: General, Structure, Discovery,
// Services and About. Only the selected tab's form exists; it is made when the tab is
// chosen and dropped when another is. While the model has no site, every tab but About
// shows "No site is open", and the view is 680 by 360 points instead of 680 by 590.
// It keeps for itself the selected tab and whether the Cloudflare connection sheet shows.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    enum class Tab { general, structure, discovery, services, about };
    // Makes the Cloudflare connection sheet for the model, as a child of the given window.
    using SheetMaker = std::function<QDialog*(AppModel& model, QWidget* parent)>;

    static constexpr int width = 680;
    static constexpr int heightWithSite = 590;
    static constexpr int heightWithoutSite = 360;

    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    // Closes the Cloudflare connection sheet: it is made for this view's model.
    ~SettingsView() override;
    // Closes the Cloudflare connection sheet now, with the alerts standing over it, answered
    // as their Cancel; the sheet itself is deleted once no alert runs under it.
    void closeSheets();

    AppModel& model() const { return model_; }
    Tab selectedTab() const;
    void setSelectedTab(Tab tab);
    // The selected tab's content: its form, or the no-site placeholder.
    QWidget* currentForm() const { return form_; }

    // Raising it presents the Cloudflare connection sheet over the settings; the sheet's
    // dismissal lowers it and leaves the Services tab selected. Without a sheet to show it
    // goes down again at once.
    bool showingCloudflareSetup() const { return showingCloudflareSetup_; }
    void setShowingCloudflareSetup(bool showing);
    void setCloudflareSetupMaker(SheetMaker maker) { makeCloudflareSetup_ = std::move(maker); }

    // "No site is open", in place of a site tab's sections.
    static QWidget* makeNoProjectSettings(QWidget* parent);

signals:
    void showingCloudflareSetupChanged();

private:
    void showSelectedTab();
    void refreshSize();

    AppModel& model_;
    QTabWidget* tabs_;
    QWidget* form_ = nullptr;
    bool showsSite_ = false;
    bool showingCloudflareSetup_ = false;
    SheetMaker makeCloudflareSetup_;
    QPointer<QDialog> cloudflareSetup_;
};

}  // namespace loomwright
