#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

SiteEntry entryLinking(std::string id, const std::string& to) {
    SiteEntry entry = entryNamed(std::move(id));
    entry.markdown = "See [there](" + to + ").";
    return entry;
}

class AppModelSlugs : public testing::ModelOnProject {
protected:
    void SetUp() override {
        SiteEntry about = entryNamed("A", "About");
        about.slug = "about";
        model->setSite(siteWith("Site", {about, entryNamed("B")}));
        select("A");
    }

    // The editor's slug field: focus, type, leave; then the link check comes back.
    void editSlug(const std::string& typed) {
        model->beginSlugEditing();
        model->updateEntry([&](SiteEntry& entry) { entry.slug = typed; });
        model->finishSlugEditing();
        settle();
    }

    std::vector<std::string> informativeTexts() const {
        std::vector<std::string> texts;
        for (const AlertRequest& alert : scripted.interaction->alerts) texts.push_back(alert.informativeText.toStdString());
        return texts;
    }
};

TEST_F(AppModelSlugs, NoAddressToProtectOrNoNewOneShowsNothing) {
    const std::pair<std::string, std::string> edits[] = {
        {"about", "about"},  // focus and leave without a change
        {"about", "/"},
        {"about", "   "},
        {"about", " / "},
        {"", "new"},  // the entry had no address
    };
    for (const auto& [before, typed] : edits) {
        SCOPED_TRACE("'" + before + "' to '" + typed + "'");
        model->updateEntry([&](SiteEntry& entry) { entry.slug = before; });
        editSlug(typed);
        EXPECT_TRUE(scripted.interaction->alerts.empty());
        EXPECT_EQ(model->slugBeforeEditing(), std::nullopt);
    }
    // Leaving a field that was never focused does nothing either.
    model->finishSlugEditing();
    settle();
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

TEST_F(AppModelSlugs, TheAlertCountsTheEntriesLinkingToTheOldAddress) {
    struct Case {
        std::vector<SiteEntry> others;
        std::string informative;
    };
    const Case cases[] = {
        {{}, "Add a permanent redirect from /about/ to /about-us/ so bookmarks and links continue to work."},
        {{entryLinking("L1", "/about/")}, "1 other entry links to /about/. Add a redirect so those links continue to work."},
        {{entryLinking("L1", "/about/"), entryLinking("L2", "/about/#team"), entryLinking("L3", "/about/?from=list"),
          entryLinking("X", "https://elsewhere.example/about/")},
         "3 other entries link to /about/. Add a redirect so those links continue to work."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.informative);
        SiteEntry about = entryNamed("A", "About");
        about.slug = "about";
        about.markdown = "[Myself](/about/)";  // the entry's own link does not count
        std::vector<SiteEntry> entries{about};
        entries.insert(entries.end(), row.others.begin(), row.others.end());
        model->setSite(siteWith("Site", entries));
        scripted.interaction->alerts.clear();

        editSlug("/about-us/");

        ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
        const AlertRequest& alert = scripted.interaction->alerts[0];
        EXPECT_EQ(alert.style, AlertRequest::Style::warning);
        EXPECT_EQ(alert.message.toStdString(), "The public URL changed");
        EXPECT_EQ(alert.informativeText.toStdString(), row.informative);
        EXPECT_EQ(alert.buttons, (QStringList{"Add Redirect", "Change Without Redirect", "Cancel Change"}));
    }
}

TEST_F(AppModelSlugs, AddRedirectReplacesTheRedirectFromTheSameOldSlug) {
    const SiteRedirect earlier{"about", "somewhere", {}};
    const SiteRedirect intoOld{"team", "about", {}};
    model->updateSite([&](LoomwrightSite& site) { site.redirects = std::vector<SiteRedirect>{earlier, intoOld}; });
    model->setIsDirty(false);
    scripted.interaction->alertAnswers = {{.button = 0}};

    editSlug("about-us/");

    EXPECT_EQ(stored("A").slug, "about-us/");  // the typed slug is not rewritten
    const std::vector<SiteRedirect> expected{intoOld, {"about", "about-us", scripted.clock->now()}};
    EXPECT_EQ(model->site()->redirects, expected);
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
}

TEST_F(AppModelSlugs, TheOtherAnswersKeepOrRestoreTheSlugAndAddNoRedirect) {
    for (const int button : {1, -1}) {
        SCOPED_TRACE(button);
        model->updateEntry([](SiteEntry& entry) { entry.slug = "about"; });
        scripted.interaction->alertAnswers = {{.button = button}};
        model->beginSlugEditing();
        model->updateEntry([](SiteEntry& entry) { entry.slug = "about-us"; });
        model->finishSlugEditing();
        const LoomwrightSite before = *model->site();
        const int revision = model->contentRevision();
        settle();
        EXPECT_EQ(*model->site(), before);
        EXPECT_EQ(model->contentRevision(), revision);
    }

    scripted.interaction->alertAnswers = {{.button = 2}};
    model->updateEntry([](SiteEntry& entry) { entry.slug = "about"; });
    editSlug("about-us");
    EXPECT_EQ(scripted.interaction->alerts.size(), 3u);
    EXPECT_EQ(stored("A").slug, "about");
    EXPECT_EQ(model->site()->redirects.value_or(std::vector<SiteRedirect>{}), std::vector<SiteRedirect>{});
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
}

TEST_F(AppModelSlugs, AnythingChangedWhileTheCheckRunsDropsTheOffer) {
    const std::pair<const char*, std::function<void()>> meanwhile[] = {
        {"typing into the body", [&] { model->updateSelectedContent("More text"); }},
        {"another entry selected", [&] { select("B"); }},
        {"the slug edited again", [&] { model->beginSlugEditing(); }},
    };
    for (const auto& [name, change] : meanwhile) {
        SCOPED_TRACE(name);
        select("A");
        model->updateEntry([](SiteEntry& entry) { entry.slug = "about"; });
        model->beginSlugEditing();
        model->updateEntry([](SiteEntry& entry) { entry.slug = "about-us"; });
        model->finishSlugEditing();
        change();
        settle();
        EXPECT_TRUE(scripted.interaction->alerts.empty());
    }
}

}  // namespace
}  // namespace loomwright
