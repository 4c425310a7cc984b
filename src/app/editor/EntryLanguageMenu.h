#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QToolButton>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

namespace loomwright {

class AppModel;

// The entry form's "Language version" menu: the entry's language as its label, one item per
// language of the site (the current one marked, an existing version to open, or a draft to
// create) and "Manage Languages…". It is rebuilt from the model each time it opens.
class EntryLanguageMenu : public QToolButton {
    Q_OBJECT

public:
    // What a language offers for an entry, shared by the menu and the Language Versions sheet.
    struct Choice {
        enum class Kind { current, open, create };
        Kind kind = Kind::create;
        std::string code;  // normalised
        std::string name;
        std::string versionID;  // the version to open
        bool operator==(const Choice&) const = default;
    };

    // The first of the entry's versions (itself included) written in `languageCode`.
    static std::optional<SiteEntry> translation(const SiteEntry& entry, const std::string& languageCode,
                                                const LoomwrightSite& site);
    // The name the site gives the entry's language, else its code in capitals.
    static std::string languageName(const SiteEntry& entry, const LoomwrightSite& site);
    // One choice per resolved language of the site, in the site's order.
    static std::vector<Choice> choices(const SiteEntry& entry, const LoomwrightSite& site);
    // "Deutsch (current)", "Open Deutsch", "Create Deutsch Draft", as a menu item's text.
    static QString menuText(const Choice& choice);
    // Runs a choice: opens the version or creates the draft; nothing for the current one.
    static void perform(AppModel& model, const SiteEntry& entry, const Choice& choice);

    // `manageLanguages` raises the Language Versions sheet.
    EntryLanguageMenu(AppModel& model, std::function<void()> manageLanguages, QWidget* parent = nullptr);

    // Re-reads the label from the selected entry.
    void refresh();

private:
    void fill();

    AppModel& model_;
    std::function<void()> manageLanguages_;
};

}  // namespace loomwright
