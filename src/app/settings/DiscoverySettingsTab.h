#pragma once

#include "app/settings/SettingsTab.h"
#include "core/model/SiteContentRecords.h"

class QLabel;
class QPlainTextEdit;

namespace loomwright {

class BraeDisclosureGroup;
class SwitchToggle;

// The Discovery tab: whether search engines may index the site, how AI systems may use it,
// the llms.txt guides, extra robots.txt rules, and a live preview of the robots.txt a build
// writes. It shows the resolved settings (the defaults while the site has none) and writes
// the whole record at the first change.
class DiscoverySettingsTab : public SettingsTab {
    Q_OBJECT

public:
    explicit DiscoverySettingsTab(AppModel& model, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    template <typename T>
    FormRow<T> discoveryRow(const char* name, T SiteDiscoverySettings::*field);

    SwitchToggle* fullText_ = nullptr;
    BraeDisclosureGroup* preview_ = nullptr;
    QLabel* robotsText_ = nullptr;
};

}  // namespace loomwright
