#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "support/TestSupport.h"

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

    // A real project of the site in a folder of its own, opened with `selected` selected. An
    // earlier build's replaced output may still be going away in the background: its folder
    // is left alone.
    void openSite(const LoomwrightSite& site, const std::string& selected) {
        folder = temporary.path() / ("Site-" + std::to_string(++projectsOpened) + ".loomwright");
        StaticSiteGenerator::preview(testing::writeProject(folder, site), folder);
        testing::openAndSettle(*model, folder);
        select(selected);
    }

    // Saves and builds; the `_redirects` the build wrote, empty when it wrote none.
    std::string builtRedirects() {
        bool built = false;
        model->saveAndBuild([&] { built = true; });
        EXPECT_TRUE(testing::waitUntil([&] { return built || model->showingAlert(); }));
        EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
        settle();
        const std::filesystem::path file = folder / "Build" / "_redirects";
        return std::filesystem::exists(file) ? testing::readFile(file) : std::string();
    }
    std::string builtPage(const std::string& route) const {
        const std::filesystem::path page = folder / "Build" / route / "index.html";
        return std::filesystem::exists(page) ? testing::readFile(page) : std::string();
    }
    int projectsOpened = 0;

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
    // The redirect that led to the old address leads where the entry lives now.
    const std::vector<SiteRedirect> expected{{"team", "about-us", {}}, {"about", "about-us", scripted.clock->now()}};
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

// Another entry took the old address while the offer waited: the offer goes, no answer
// redirects that entry's readers or returns to its address, and the build keeps its page.
TEST_F(AppModelSlugs, AnOfferWhoseOldAddressAnotherEntryTookGoes) {
    SiteEntry about = entryNamed("A", "About");
    about.slug = "about";
    SiteEntry team = entryNamed("T", "Team");
    team.slug = "team";
    const LoomwrightSite original = siteWith("Site", {about, team, entryLinking("L", "/about/")});
    const struct {
        const char* name;
        bool aboutAnsweredFirst;
        Answer teamAnswer;
        Answer aboutAnswer;
        std::string built;
    } rows[] = {
        {"About's offer waits, then Add Redirect", false, Answer::addRedirect, Answer::addRedirect,
         "/team/ /about/ 301\n"},
        {"About's offer waits, then Cancel Change", false, Answer::changeWithoutRedirect, Answer::cancelChange, ""},
        {"About's offer waits, then Change Without Redirect", false, Answer::changeWithoutRedirect,
         Answer::changeWithoutRedirect, ""},
        {"About's redirect added before Team came", true, Answer::changeWithoutRedirect, Answer::addRedirect, ""},
        {"About's redirect added before Team came, Team redirected", true, Answer::addRedirect, Answer::addRedirect,
         "/team/ /about/ 301\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSite(original, "A");
        editSlug("about-us");
        EXPECT_EQ(shownText(), offeredForAboutUs);
        if (row.aboutAnsweredFirst) model->answerSlugChange(Answer::addRedirect);

        select("T");
        editSlug("about");
        ASSERT_NE(model->selectedSlugChangeOffer(), nullptr);
        model->answerSlugChange(row.teamAnswer);

        select("A");
        settle();
        EXPECT_EQ(model->slugChangeOffer("A"), nullptr);
        EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);
        model->answerSlugChange(row.aboutAnswer);
        EXPECT_EQ(stored("A").slug, "about-us");
        EXPECT_EQ(stored("T").slug, "about");

        EXPECT_EQ(builtRedirects(), row.built);
        EXPECT_NE(builtPage("about").find("Team"), std::string::npos);
        EXPECT_NE(builtPage("about-us").find("About"), std::string::npos);
    }
}

// The count the offer shows is taken again when its entry is shown again after other
// entries changed: a link fixed meanwhile no longer counts.
TEST_F(AppModelSlugs, TheCountShownIsTheCurrentOne) {
    editSlug("about-us");
    EXPECT_EQ(shownText(), offeredForAboutUs);

    select("L");
    model->updateSelectedContent("See [there](/about-us/).");
    select("A");
    settle();
    EXPECT_EQ(shownText(), "Add a permanent redirect from /about/ to /about-us/ so bookmarks and links continue to work.");

    select("L");
    model->updateSelectedContent("See [there](/about/) and [here](/about/).");
    select("A");
    EXPECT_EQ(model->selectedSlugChangeOffer(), nullptr);  // not a count of another site
    settle();
    EXPECT_EQ(shownText(), offeredForAboutUs);
}

// A language version lives below its language's folder: the offer names, counts and
// redirects that address, and the build writes the redirect.
TEST_F(AppModelSlugs, ALanguageVersionsOfferRedirectsItsRealAddress) {
    SiteEntry french = entryNamed("F", "À propos");
    french.slug = "a-propos";
    french.languageCode = "fr";
    LoomwrightSite site = siteWith("Site", {french, entryLinking("M", "/fr/a-propos/"), entryLinking("N", "/a-propos/")});
    site.languages = std::vector<SiteLanguage>{{"en", "English"}, {"fr", "French"}};
    openSite(site, "F");

    editSlug("qui-suis-je");
    EXPECT_EQ(shownText(), "1 other entry links to /fr/a-propos/. Add a redirect so those links continue to work.");
    model->answerSlugChange(Answer::addRedirect);
    const std::vector<SiteRedirect> expected{{"fr/a-propos", "fr/qui-suis-je", scripted.clock->now()}};
    EXPECT_EQ(redirects(), expected);

    EXPECT_EQ(builtRedirects(), "/fr/a-propos/ /fr/qui-suis-je/ 301\n");
    EXPECT_NE(builtPage("fr/qui-suis-je").find("propos"), std::string::npos);
}

// After any sequence of changes and answers every address a redirect was added for leads
// where the entry lives now: none starts at the address it holds, none loops, however the
// address was written, and the build writes every one of them.
TEST_F(AppModelSlugs, RedirectsFollowTheEntryThroughEveryChange) {
    using Step = std::pair<std::string, Answer>;
    const struct {
        const char* name;
        std::string firstSlug;
        std::vector<Step> steps;
        std::string firstOffer;
        std::string built;
    } rows[] = {
        {"away and back", "about",
         {{"b-two", Answer::addRedirect}, {"c-three", Answer::addRedirect}, {"b-two", Answer::addRedirect}},
         "1 other entry links to /about/. Add a redirect so those links continue to work.",
         "/about/ /b-two/ 301\n/c-three/ /b-two/ 301\n"},
        {"back to the first address", "about", {{"b-two", Answer::addRedirect}, {"about", Answer::addRedirect}},
         "1 other entry links to /about/. Add a redirect so those links continue to work.", "/b-two/ /about/ 301\n"},
        {"moved on without a redirect", "about",
         {{"b-two", Answer::addRedirect}, {"c-three", Answer::changeWithoutRedirect}},
         "1 other entry links to /about/. Add a redirect so those links continue to work.", "/about/ /c-three/ 301\n"},
        {"one address written two ways", "/about-us/",
         {{"one", Answer::addRedirect}, {"about-us", Answer::addRedirect}, {"two", Answer::addRedirect}},
         "Add a permanent redirect from /about-us/ to /one/ so bookmarks and links continue to work.",
         "/one/ /two/ 301\n/about-us/ /two/ 301\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry about = entryNamed("A", "About");
        about.slug = row.firstSlug;
        LoomwrightSite site = siteWith("Site", {about, entryLinking("L", "/about/")});
        // Kept from an earlier version, written with its slashes.
        if (row.firstSlug == "/about-us/") site.redirects = std::vector<SiteRedirect>{{"/one/", "/elsewhere/", {}}};
        openSite(site, "A");
        for (std::size_t index = 0; index < row.steps.size(); ++index) {
            editSlug(row.steps[index].first);
            if (index == 0) {
                EXPECT_EQ(shownText(), row.firstOffer);
            }
            ASSERT_NE(model->selectedSlugChangeOffer(), nullptr);
            model->answerSlugChange(row.steps[index].second);
        }
        EXPECT_EQ(builtRedirects(), row.built);
        EXPECT_NE(builtPage(row.steps.back().first).find("About"), std::string::npos);
    }
}

}  // namespace
}  // namespace loomwright
