#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;
using Answer = AppModel::SlugChangeAnswer;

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
        model->setSite(siteWith("Site", {about, entryNamed("B"), entryLinking("L", "/about/")}));
        select("A");
    }

    // The editor's slug field: focus, type, leave; then the link check comes back.
    void editSlug(const std::string& typed) {
        model->beginSlugEditing();
        model->updateEntry([&](SiteEntry& entry) { entry.slug = typed; });
        model->finishSlugEditing();
        settle();
    }

    std::string shownText() const {
        const AppModel::SlugChangeOffer* offer = model->selectedSlugChangeOffer();
        return offer ? AppModel::slugChangeInformativeText(*offer) : "(none)";
    }
    std::vector<SiteRedirect> redirects() const { return model->site()->redirects.value_or(std::vector<SiteRedirect>{}); }

    static constexpr const char* offeredForAboutUs =
        "1 other entry links to /about/. Add a redirect so those links continue to work.";
};

TEST_F(AppModelSlugs, NoAddressToProtectOrNoNewOneOffersNothing) {
    const std::pair<std::string, std::string> edits[] = {
        {"about", "about"},  // focus and leave without a change
        {"about", "/"},
        {"about", "   "},
        {"about", " / "},
        {"about", "/about/"},  // the same address
        {"", "new"},  // the entry had no address
    };
    for (const auto& [before, typed] : edits) {
        SCOPED_TRACE("'" + before + "' to '" + typed + "'");
        model->updateEntry([&](SiteEntry& entry) { entry.slug = before; });
        editSlug(typed);
        EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
        EXPECT_EQ(model->slugBeforeEditing(), std::nullopt);
    }
    // Leaving a field that was never focused does nothing either.
    model->finishSlugEditing();
    settle();
    EXPECT_EQ(model->slugChangeOffer("A"), nullptr);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

TEST_F(AppModelSlugs, TheOfferCountsTheEntriesLinkingToTheOldAddressAndAsksNothing) {
    struct Case {
        std::vector<SiteEntry> others;
        std::string informative;
    };
    const Case cases[] = {
        {{}, "Add a permanent redirect from /about/ to /about-us/ so bookmarks and links continue to work."},
        {{entryLinking("L1", "/about/")}, offeredForAboutUs},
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

        model->beginSlugEditing();
        model->updateEntry([&](SiteEntry& entry) { entry.slug = "/about-us/"; });
        model->finishSlugEditing();
        // Kept from the moment the field is left, and shown once the links are counted.
        ASSERT_NE(model->slugChangeOffer("A"), nullptr);
        EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
        settle();
        EXPECT_EQ(shownText(), row.informative);
        EXPECT_EQ(model->selectedSlugChangeOffer()->newSlug, "about-us");
    }
    EXPECT_EQ(AppModel::slugChangeTitle, "The public URL changed");
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

TEST_F(AppModelSlugs, AddRedirectReplacesTheRedirectFromTheSameOldSlug) {
    const SiteRedirect earlier{"about", "somewhere", {}};
    const SiteRedirect intoOld{"team", "about", {}};
    model->updateSite([&](LoomwrightSite& site) { site.redirects = std::vector<SiteRedirect>{earlier, intoOld}; });
    model->setIsDirty(false);

    editSlug("about-us/");
    model->answerSlugChange(Answer::addRedirect);

    EXPECT_EQ(stored("A").slug, "about-us/");  // the typed slug is not rewritten
    const std::vector<SiteRedirect> expected{intoOld, {"about", "about-us", scripted.clock->now()}};
    EXPECT_EQ(model->site()->redirects, expected);
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    EXPECT_EQ(model->slugChangeOffer("A"), nullptr);
}

TEST_F(AppModelSlugs, TheOtherAnswersKeepOrRestoreTheSlugAndAddNoRedirect) {
    editSlug("about-us");
    const LoomwrightSite before = *model->site();
    const int revision = model->contentRevision();
    model->answerSlugChange(Answer::changeWithoutRedirect);
    EXPECT_EQ(*model->site(), before);
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_EQ(model->slugChangeOffer("A"), nullptr);

    // The next change offers from the slug kept, the answered one being settled.
    editSlug("about-them");
    EXPECT_EQ(model->selectedSlugChangeOffer()->oldSlug, "about-us");
    model->answerSlugChange(Answer::cancelChange);
    EXPECT_EQ(stored("A").slug, "about-us");
    EXPECT_EQ(redirects(), std::vector<SiteRedirect>{});
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    EXPECT_EQ(model->slugChangeOffer("A"), nullptr);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

// What the writer does after leaving the field, before or after the links are counted,
// leaves the offer with its entry.
TEST_F(AppModelSlugs, TheOfferStaysWithItsEntryWhateverHappensMeanwhile) {
    const std::pair<const char*, std::function<void()>> meanwhile[] = {
        {"typing into the body", [&] { model->updateSelectedContent("More text"); }},
        {"typing into the excerpt", [&] { model->updateEntry([](SiteEntry& entry) { entry.excerpt = "Why"; }); }},
        {"another entry selected and edited", [&] {
             select("B");
             model->updateEntry([](SiteEntry& entry) { entry.title = "Other"; });
             EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
             select("A");
         }},
    };
    for (const bool counted : {false, true}) {
        for (const auto& [name, change] : meanwhile) {
            SCOPED_TRACE(std::string(name) + (counted ? " once counted" : " while counting"));
            model->updateEntry([](SiteEntry& entry) { entry.slug = "about"; });
            model->beginSlugEditing();
            model->updateEntry([](SiteEntry& entry) { entry.slug = "about-us"; });
            model->finishSlugEditing();
            if (counted) settle();
            change();
            advance(60);
            EXPECT_EQ(shownText(), offeredForAboutUs);
            model->answerSlugChange(Answer::changeWithoutRedirect);
        }
    }
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

// However often the field is entered and left, and a menu opened over it takes its focus
// and gives it back, the one offer redirects from the address the entry had before.
TEST_F(AppModelSlugs, ALaterChangeUpdatesTheOneOfferFromTheFirstOldAddress) {
    editSlug("about-two");
    EXPECT_EQ(shownText(), offeredForAboutUs);
    // Back in the field, the offer waits until it is left again; then it is counted anew.
    model->beginSlugEditing();
    EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
    model->updateEntry([](SiteEntry& entry) { entry.slug = "about-three"; });
    model->updateSite([](LoomwrightSite& site) { site.entries.push_back(entryLinking("M", "/about/")); });
    model->finishSlugEditing();
    settle();
    EXPECT_EQ(shownText(), "2 other entries link to /about/. Add a redirect so those links continue to work.");

    // A context menu: the field loses its focus to the menu and gets it back, before and
    // after the links were counted, then it is left.
    editSlug("about-four");
    model->beginSlugEditing();
    model->updateEntry([](SiteEntry& entry) { entry.slug = "about-five"; });
    model->finishSlugEditing();
    model->beginSlugEditing();
    model->finishSlugEditing();
    settle();
    model->beginSlugEditing();
    model->finishSlugEditing();
    settle();
    ASSERT_NE(model->selectedSlugChangeOffer(), nullptr);
    EXPECT_EQ(model->selectedSlugChangeOffer()->oldSlug, "about");
    EXPECT_EQ(model->selectedSlugChangeOffer()->newSlug, "about-five");

    model->answerSlugChange(Answer::addRedirect);
    const std::vector<SiteRedirect> expected{{"about", "about-five", scripted.clock->now()}};
    EXPECT_EQ(redirects(), expected);

    // An address emptied, left, then typed anew: the offer still starts from the address
    // readers know.
    editSlug(" / ");
    EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
    editSlug("about-six");
    ASSERT_NE(model->selectedSlugChangeOffer(), nullptr);
    EXPECT_EQ(model->selectedSlugChangeOffer()->oldSlug, "about-five");
    EXPECT_EQ(model->selectedSlugChangeOffer()->newSlug, "about-six");
}

TEST_F(AppModelSlugs, TheOfferGoesWhenItNoLongerApplies) {
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"the address typed back", [&] { editSlug(" about/"); }},
        {"the entry deleted",
         [&] {
             scripted.interaction->alertAnswers = {{.button = 0}};
             model->deleteSelectedEntries();
             ASSERT_EQ(model->site()->entries.size(), 2u);
         }},
        {"another version of the site restored", [&] {
             LoomwrightSite restored = *model->site();
             restored.entries[0].slug = "about";
             model->setSite(restored);
         }},
    };
    const LoomwrightSite original = *model->site();
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        model->setSite(original);
        select("A");
        editSlug("about-us");
        ASSERT_NE(model->selectedSlugChangeOffer(), nullptr);
        end();
        EXPECT_EQ(model->slugChangeOffer("A"), nullptr);
        EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
    }
}

}  // namespace
}  // namespace loomwright
