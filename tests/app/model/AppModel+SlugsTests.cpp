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

// The offer never comes up as the person types on elsewhere: it waits until they have
// pressed no key or button for a moment, then is checked again.
TEST_F(AppModelSlugs, TheOfferWaitsUntilThePersonPausesAndDropsItIfTheyTypedMeanwhile) {
    const double pause = AppModel::slugOfferPause;
    // The click that left the slug field, the answer of the link check, then moments of quiet.
    const auto leaveTheSlugField = [&](const std::string& typed) {
        model->beginSlugEditing();
        model->updateEntry([&](SiteEntry& entry) { entry.slug = typed; });
        model->noteInput();
        model->finishSlugEditing();
        settle();
    };

    leaveTheSlugField("about-us");
    EXPECT_TRUE(scripted.interaction->alerts.empty()) << "the check came back within the pause";
    advance(pause - 0.5);
    model->noteInput();  // a key that changes nothing, such as an arrow
    advance(pause - 0.1);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    advance(0.1);
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_TRUE(scripted.interaction->alerts[0].arrivesUnasked);
    EXPECT_EQ(scripted.interaction->alerts[0].informativeText.toStdString(),
              "Add a permanent redirect from /about/ to /about-us/ so bookmarks and links continue to work.");

    // Typing into another field within the pause changes the site: the offer is gone.
    scripted.interaction->alerts.clear();
    leaveTheSlugField("about-them");
    model->updateEntry([](SiteEntry& entry) { entry.excerpt = "Why this matters."; });
    advance(10 * pause);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_EQ(stored("A").excerpt, "Why this matters.");
    EXPECT_EQ(model->site()->redirects.value_or(std::vector<SiteRedirect>{}), std::vector<SiteRedirect>{});

    // Back in the slug field before the pause is over: the waiting offer goes with it.
    leaveTheSlugField("about-all");
    model->beginSlugEditing();
    model->finishSlugEditing();
    advance(10 * pause);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

}  // namespace
}  // namespace loomwright
