#pragma once

#include <functional>

#include "app/settings/SettingsTab.h"

class QLabel;
class QPushButton;

namespace loomwright {

class BraeDisclosureGroup;

// The Services tab: the site's Cloudflare Pages target with its connection status, the
// three service keys, and the portable copy that carries the site and its keys to another
// computer. The Cloudflare fields edit the site at every keystroke; a key typed here serves
// this window at once and reaches the keyring only through "Save Token" or "Save Key".
// Whether the project holds a credential file is read from the disk at each refresh.
class ServicesSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    // `showCloudflareSetup` opens the Cloudflare connection sheet over the settings.
    ServicesSettingsTab(AppModel& model, std::function<void()> showCloudflareSetup, QWidget* parent = nullptr);

    static constexpr const char* unsplashDeveloperAddress = "https://unsplash.com/developers";
    static constexpr const char* pexelsAPIAddress = "https://www.pexels.com/api/";

protected:
    void refresh() override;
    bool event(QEvent* event) override;

private:
    void makeCloudflareSection();
    void makeKeySection(const QString& title, const char* objectName, const char* fieldName, const QString& fieldTitle,
                        FormRow<std::string> key, const QString& help, const char* address,
                        void (AppModel::*save)());
    void makeMovingSection();

    std::function<void()> showCloudflareSetup_;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusDetail_ = nullptr;
    QPushButton* setupButton_ = nullptr;
    BraeDisclosureGroup* advanced_ = nullptr;
    QLabel* credentialSymbol_ = nullptr;
    QLabel* credentialText_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
};

}  // namespace loomwright
