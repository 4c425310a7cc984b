/*
 * Photographs the settings window as it gains content: first with no active model, then with a
 * model that has no site, then with a full site on each tab. One ProjectSettingsHost stays open
 * throughout and follows the AppController's active model. Once the site is set, the test works on
 * the SettingsView inside the host to change tabs and scroll, while the pictures are still taken
 * of the host.
 */
#include <filesystem>
#include <string>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/widgets/BraeDisclosureStyle.h"

// The settings window at its own sizes, every tab with a site, the window without a
// project and without a site, and the Structure tab with long lists of links and redirects,
// saved as PNGs in the build folder for a person to look at.
namespace loomwright {
namespace {


// Builds a site with something in each list the tabs show: long ones for links and redirects,
// short ones for topics, tags and authors.
LoomwrightSite settingsSite() {
    SiteEntry about = testing::entryNamed("about", "About the walks");
    about.kind = SiteEntryKind::page;
    LoomwrightSite site = testing::siteWith("Field Notes", {about, testing::entryNamed("post")});
    site.description = "Walks along the rivers and canals of the north, one towpath at a time.";
    site.baseURL = "https://fieldnotes.example.com";
    site.announcement = SiteAnnouncement{true, "The winter walking guide is out now.", "Read it", "/guide/"};
    // Drops whatever links siteWith may have supplied, so that the lists hold exactly the eight
    // and two added below.
    site.navigation.clear();
    site.secondaryNavigation.clear();
    for (int link = 1; link <= 8; ++link)
        site.navigation.push_back({UUID::random(), "Section " + std::to_string(link), "/section-" + std::to_string(link) + "/"});
    site.secondaryNavigation = {{UUID::random(), "Privacy", "/privacy/"}, {UUID::random(), "Contact", "https://example.com/contact"}};
    // The list must exist before the loop reaches into it through the arrow, so it starts as an
    // empty vector.
    site.redirects = std::vector<SiteRedirect>{};
    // Rule 1 leads from "old/post-1" to "/walks/post-1/". Twenty-four of them make the list long
    // enough to show how the tab copes.
    for (int rule = 1; rule <= 24; ++rule)
        site.redirects->push_back({"old/post-" + std::to_string(rule), "/walks/post-" + std::to_string(rule) + "/", {}});
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Rivers", .slug = "rivers", .description = "Water, weirs and bridges."},
                                       {.id = "t2", .name = "Canals", .slug = "canals"}};
    site.tags = {{.id = "g1", .name = "Herons", .slug = "herons"}};
    site.authors = {{.id = "a1", .name = "Ann Walker", .slug = "ann", .bio = "Walks too far.", .website = "https://ann.example"}};
    return site;
}

// Lets pending layout and painting finish, then grabs the widget itself. `name` is the file name
// without its ending, and it also labels a failure.
void save(QWidget* widget, const std::string& name) {
    QApplication::processEvents();
    QTest::qWait(100);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((out / (name + ".png")).string()))) << name;
}

// Scrolls the tab's form until the named section stands at its top.
void scrollTo(SettingsView& view, const char* section) {
    // After the layout has taken what was just opened or filled in.
    QApplication::processEvents();
    QTest::qWait(100);
    auto* form = view.currentForm()->findChild<QScrollArea*>();
    // Looks the section up by object name within the current tab, so the right tab has to be
    // selected before the call. A missing one ends this helper but not the test.
    QWidget* target = view.currentForm()->findChild<QWidget*>(QString::fromLatin1(section));
    ASSERT_NE(target, nullptr) << section;
    // Subtracting 30 keeps a little of what stands above the section in view: a section at 500
    // scrolls to 470.
    form->verticalScrollBar()->setValue(target->mapTo(form->widget(), QPoint(0, 0)).y() - 30);
}

TEST(Screenshots, settingsWindow) {
    testing::ScriptedServices services;
    // The controller gets its services from this callback, which uses `services` by reference;
    // that is why `services` is declared first and outlives it.
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    host.show();
    save(&host, "settings-no-project-560x300");

    AppModel model(services.services());
    // Making the model active is what moves the open window on from its state without a project;
    // the model has no site yet.
    controller.setActiveModel(&model);
    save(&host, "settings-no-site-680x360");

    model.setSite(settingsSite());
    SettingsView& view = *host.settingsView();
    // Pairs each tab with the word for its file name, as in "settings-general-680x590". The sizes
    // in the names are plain text and not measured from the window.
    const struct {
        SettingsView::Tab tab;
        const char* name;
    } tabs[] = {{SettingsView::Tab::general, "general"},     {SettingsView::Tab::structure, "structure"},
                {SettingsView::Tab::discovery, "discovery"}, {SettingsView::Tab::services, "services"},
                {SettingsView::Tab::about, "about"}};
    for (const auto& tab : tabs) {
        view.setSelectedTab(tab.tab);
        save(&host, std::string("settings-") + tab.name + "-680x590");
    }
    // The loop ends on the About tab, so Structure has to be chosen again before its sections can
    // be found.
    view.setSelectedTab(SettingsView::Tab::structure);
    scrollTo(view, "navigationSection");
    save(&host, "settings-structure-navigation-680x590");
    scrollTo(view, "redirectsSection");
    save(&host, "settings-structure-redirects-680x590");
    scrollTo(view, "taxonomySection");
    save(&host, "settings-structure-topics-680x590");
    view.setSelectedTab(SettingsView::Tab::discovery);
    // Asks for a disclosure group without a name and so takes the first one found in this tab;
    // another group placed ahead of it would be opened instead.
    view.currentForm()->findChild<BraeDisclosureGroup*>()->header()->click();
    scrollTo(view, "robotsSection");
    save(&host, "settings-discovery-robots-680x590");
}

}  // namespace
}  // namespace loomwright
