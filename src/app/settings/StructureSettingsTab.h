#pragma once

#include <string>
#include <vector>

#include "app/settings/SettingsTab.h"

class QLabel;
class QWidget;

namespace loomwright {

class NavigationEditor;
class RedirectsSection;
class TaxonomySection;

// The Structure tab: the home page and the number of posts on it and on archive pages, the
// header and footer links, the redirects, and the topics, tags and authors.
class StructureSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    explicit StructureSettingsTab(AppModel& model, QWidget* parent = nullptr);

protected:
    bool concerns() const override;
    void refresh() override;

private:
    void makeHomepageSection();
    // The picker's choices: "Latest posts", then the public pages; read again only when a
    // change can have touched the entries.
    std::vector<FormChoice> homepageChoices();

    std::vector<FormChoice> pageChoices_;
    bool pageChoicesStale_ = true;
    QWidget* entryLimit_ = nullptr;
    QLabel* entryLimitTitle_ = nullptr;
    QLabel* homepageNote_ = nullptr;
    NavigationEditor* header_ = nullptr;
    NavigationEditor* footer_ = nullptr;
    RedirectsSection* redirects_ = nullptr;
    std::vector<TaxonomySection*> taxonomy_;
};

}  // namespace loomwright
