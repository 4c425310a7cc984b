/*
 * Checks the menu that moves between the language versions of an entry. The first test asks its
 * static functions what they offer for a given entry and site; the second opens a real window and
 * triggers the menu's actions, then looks at the model's selection and the stored entries.
 * Versions belong together through a shared translation group, and an entry without a language
 * counts as being in the site's own. The fixture switches the default locale for the whole process
 * and restores it afterwards.
 */
#include "app/editor/EntryLanguageMenu.h"

#include <QMenu>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

using Choice = EntryLanguageMenu::Choice;
using Kind = EntryLanguageMenu::Choice::Kind;

// An absent language means the site's own, and an absent group means that the entry has no other
// versions yet.
SiteEntry version(std::string id, std::optional<std::string> language, std::optional<std::string> group) {
    SiteEntry entry = testing::entryNamed(std::move(id));
    entry.languageCode = std::move(language);
    entry.translationGroupID = std::move(group);
    return entry;
}

// Language names come from the default locale.
struct Fixture {
    // Taken by its initializer before the constructor body switches the default, which the whole
    // process shares. The view is declared last because it uses the model, and so it is also
    // destroyed first.
    icu::Locale saved = icu::Locale::getDefault();
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};

    Fixture() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        // The site's locale is en_US; it keeps German and French, the entries an Italian
        // version the site no longer lists and a Portuguese entry of its own.
        LoomwrightSite site = testing::siteWith("Site", {version("a", std::nullopt, "g"), version("b", "de", "g"),
                                                         version("c", "it", "g"), version("d", "pt_BR", std::nullopt)});
        // French is listed with a region, "fr-FR", but the choices below carry the plain code
        // "fr".
        site.languages = std::vector<SiteLanguage>{SiteLanguage{"de", "Deutsch"}, SiteLanguage{"fr-FR", "Français"}};
        model.setSite(site);
        view.resize(ContentView::minimumWindowSize);
        view.show();
    }
    ~Fixture() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    const SiteEntry& stored(const std::string& id) const {
        for (const SiteEntry& entry : model.site()->entries)
            if (entry.id == id) return entry;
        // Throwing lets the function return a reference, and a wrong id ends the test with that id
        // as the message.
        throw std::runtime_error(id);
    }
    void select(const std::string& id) {
        model.setSelectedEntryID(id);
        model.setSelectedEntryIDs({id});
    }
    EntryLanguageMenu* menu() const { return view.findChild<EntryLanguageMenu*>(); }
    QAction* item(const QString& text) const {
        // Qt sends this signal just before it shows a menu. Sending it by hand lets the menu
        // refresh its actions without opening a popup. The result is null when no action has
        // exactly this text.
        emit menu()->menu()->aboutToShow();
        for (QAction* action : menu()->menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
};

TEST(EntryLanguageMenu, offersEachSiteLanguageAsCurrentOpenOrCreate) {
    Fixture fixture;
    const LoomwrightSite& site = *fixture.model.site();
    // "a" has no language and is therefore the current English one; "b" shares its group "g" and
    // can be opened; nothing in the group is French, so that is offered as a draft.
    EXPECT_EQ(EntryLanguageMenu::choices(fixture.stored("a"), site),
              (std::vector<Choice>{{Kind::current, "en", "English", ""},
                                   {Kind::open, "de", "Deutsch", "b"},
                                   {Kind::create, "fr", "Français", ""}}));
    EXPECT_EQ(EntryLanguageMenu::languageName(fixture.stored("a"), site), "English");
    // A version whose language the site dropped is found, but not offered.
    EXPECT_EQ(EntryLanguageMenu::translation(fixture.stored("a"), "it", site)->id, "c");
    EXPECT_EQ(EntryLanguageMenu::translation(fixture.stored("a"), "en", site)->id, "a");
    // The site has a German entry, but "d" is in no group, so "b" is not a translation of it.
    EXPECT_EQ(EntryLanguageMenu::translation(fixture.stored("d"), "de", site), std::nullopt);
    // A language the site does not list: its code in capitals, nothing current.
    EXPECT_EQ(EntryLanguageMenu::languageName(fixture.stored("d"), site), "PT");
    // "d" is Portuguese, which the site does not offer, so each choice for it is a draft to create
    // and none is current.
    for (const Choice& choice : EntryLanguageMenu::choices(fixture.stored("d"), site))
        EXPECT_EQ(choice.kind, Kind::create) << choice.code;

    EXPECT_EQ(EntryLanguageMenu::menuText({Kind::current, "en", "English", ""}), "English (current)");
    EXPECT_EQ(EntryLanguageMenu::menuText({Kind::open, "de", "Deutsch", "b"}), "Open Deutsch");
    EXPECT_EQ(EntryLanguageMenu::menuText({Kind::create, "fr", "Français", ""}), "Create Français Draft");

    // A site without stored languages still offers its own.
    LoomwrightSite plain = testing::siteWith("Plain", {version("x", std::nullopt, std::nullopt)});
    EXPECT_EQ(EntryLanguageMenu::choices(plain.entries[0], plain),
              (std::vector<Choice>{{Kind::current, "en", "English", ""}}));
}

TEST(EntryLanguageMenu, opensCreatesAndManagesVersions) {
    Fixture fixture;
    fixture.select("a");
    ASSERT_NE(fixture.menu(), nullptr);
    EXPECT_EQ(fixture.menu()->text(), "English");
    QAction* current = fixture.item(QStringLiteral("English (current)"));
    ASSERT_NE(current, nullptr);
    // The current language is listed but disabled, since choosing it would lead nowhere.
    EXPECT_FALSE(current->isEnabled());

    fixture.item(QStringLiteral("Open Deutsch"))->trigger();
    EXPECT_EQ(fixture.model.selectedEntryID(), "b");
    // The single selection and the set of selected entries are separate state in the model, and
    // both must move to the opened version.
    EXPECT_EQ(fixture.model.selectedEntryIDs(), std::set<std::string>{"b"});
    EXPECT_EQ(fixture.menu()->text(), "Deutsch");

    fixture.item(QStringLiteral("Create Français Draft"))->trigger();
    const SiteEntry* draft = fixture.model.selectedEntry();
    ASSERT_NE(draft, nullptr);
    EXPECT_NE(draft->id, "b");
    EXPECT_EQ(draft->languageCode, "fr");
    // The draft joins group "g" of the entry it was made from, which is what lets the menu find it
    // as a version later.
    EXPECT_EQ(draft->translationGroupID, "g");
    EXPECT_EQ(draft->status, SiteEntryStatus::draft);
    EXPECT_EQ(fixture.menu()->text(), "Français");

    // An entry without a group gets one with its first version.
    fixture.select("d");
    fixture.item(QStringLiteral("Create Deutsch Draft"))->trigger();
    // "d" had no group, so creating its first version must write the same new group to both
    // entries; otherwise neither would find the other.
    ASSERT_TRUE(fixture.stored("d").translationGroupID.has_value());
    EXPECT_EQ(fixture.model.selectedEntry()->translationGroupID, fixture.stored("d").translationGroupID);

    fixture.item(QStringLiteral("Manage Languages…"))->trigger();
    EXPECT_TRUE(fixture.view.showingEntryLanguages);
    ASSERT_NE(fixture.view.entryLanguagesSheet(), nullptr);
    fixture.view.setShowingEntryLanguages(false);
    // Runs the events that closing the sheet has queued while the window and the model still
    // exist.
    QApplication::processEvents();
    EXPECT_FALSE(fixture.view.showingEntryLanguages);
}

}  // namespace
}  // namespace loomwright
