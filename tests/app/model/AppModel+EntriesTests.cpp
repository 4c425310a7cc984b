/*
 * Exercises how AppModel adds, duplicates, deletes and translates the entries of a site. A test
 * puts a site into the model, sets the selection, calls an operation and reads back the entries,
 * the selection, the dirty flag and the content revision. Dialogs run through
 * scripted.interaction: answers are queued in alertAnswers before the call, and the alerts raised
 * are read from alerts after it. Tests for operations that must do nothing take a copy of the site
 * and its revision first and compare afterwards.
 */
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// The length is checked besides the parse, so only the 36-character form passes. The case check
// rejects letters of the other case, so digits and hyphens satisfy both settings. The character is
// taken as unsigned char because isupper and islower are undefined for negative values.
bool isUUIDText(const std::string& text, bool lowerCase) {
    if (text.size() != 36 || !UUID::parse(text)) return false;
    return std::ranges::none_of(text, [&](unsigned char character) {
        return lowerCase ? std::isupper(character) : std::islower(character);
    });
}

class AppModelEntries : public testing::ModelOnProject {
protected:
    // Whatever an operation must not have done: the site, the selection and the flags as
    // they were.
    void expectNothingChanged(const LoomwrightSite& before, int revision) {
        // Callers take the copy and the revision after their own setup and clear the dirty flag
        // first, since the flag is compared with false and not with an earlier value.
        EXPECT_EQ(*model->site(), before);
        EXPECT_EQ(model->contentRevision(), revision);
        EXPECT_FALSE(model->isDirty());
        // A change that was rolled back could still leave delayed work behind, so the scheduler
        // has to be empty too.
        EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    }
};

// The selection is set although there is no site, so deletion must stop before it asks: an alert
// about "A" would fail the test.
TEST_F(AppModelEntries, WithoutASiteNothingHappens) {
    model->setSelectedEntryIDs({"A"});
    model->addEntry(SiteEntryKind::post);
    model->duplicateSelectedEntry();
    model->deleteSelectedEntries();
    model->createTranslation(entryNamed("A"), "de");
    EXPECT_FALSE(model->site());
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelEntries, NewEntriesAreBlankDraftsWithUniqueSlugsAcrossKinds) {
    model->setSite(siteWith("Site", {}));
    model->addEntry(SiteEntryKind::post);
    model->addEntry(SiteEntryKind::post);
    model->addEntry(SiteEntryKind::page);
    // The page takes the slug that the next post would otherwise get. With new-post, new-post-2
    // and new-post-3 all in use, the fourth entry has to become new-post-4, which shows that slugs
    // are compared across kinds.
    model->updateSite([](LoomwrightSite& site) { site.entries.back().slug = "new-post-3"; });
    model->addEntry(SiteEntryKind::post);

    const std::vector<SiteEntry>& entries = model->site()->entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].slug, "new-post");
    EXPECT_EQ(entries[1].slug, "new-post-2");
    EXPECT_EQ(entries[3].slug, "new-post-4");
    EXPECT_EQ(entries[2].title, "New Page");
    EXPECT_EQ(entries[2].kind, SiteEntryKind::page);

    // Comparing a whole entry also catches a field that was set without being listed here. Only
    // the id is copied from the result, because it is generated; its form is checked separately
    // below.
    SiteEntry expected;
    expected.id = entries[0].id;
    expected.title = "New Post";
    expected.slug = "new-post";
    expected.kind = SiteEntryKind::post;
    expected.status = SiteEntryStatus::draft;
    expected.visibility = "public";
    expected.markdown = "";
    expected.topicIDs = std::vector<std::string>{};
    expected.folderID = "brae-posts";  // a new site holds the default folders
    EXPECT_EQ(entries[0], expected);
    EXPECT_TRUE(isUUIDText(entries[0].id, false)) << entries[0].id;
    // The default folder follows the kind of the entry: the posts went to brae-posts, the page
    // goes here.
    EXPECT_EQ(entries[2].folderID, "brae-pages");

    // The entry added last replaces the earlier selection, both as the single selection and as the
    // sole member of the set.
    EXPECT_EQ(model->selectedEntryID(), entries[3].id);
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{entries[3].id});
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
}

TEST_F(AppModelEntries, ANewEntryGoesIntoTheFolderTheListShows) {
    // An empty filter means that all folders are listed, while an empty expected value means that
    // the new entry has no folder.
    struct Case {
        const char* name;
        std::optional<std::string> filter;
        bool defaultFolders;
        std::optional<std::string> expected;
    };
    // A filter naming a folder is used as it stands, even when the site has no such folder, as
    // "gone" shows. The default folder counts only when no filter is set, and then only if the
    // site holds it.
    const Case cases[] = {
        {"unfiled", std::string(AppModel::unfiledFolderID), true, std::nullopt},
        {"a folder", "F1", true, "F1"},
        {"a folder not in the list", "gone", false, "gone"},
        {"all folders", std::nullopt, true, "brae-posts"},
        {"all folders, no default folder", std::nullopt, false, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = siteWith("Site", {});
        // Leaving F1 as the only folder takes brae-posts away, so a post added without a filter
        // has no default to go to.
        if (!row.defaultFolders) site.contentFolders = std::vector<SiteContentFolder>{{"F1", "Notes"}};
        model->setSite(site);
        model->setContentFolderFilterID(row.filter);
        model->addEntry(SiteEntryKind::post);
        EXPECT_EQ(model->site()->entries.back().folderID, row.expected);
    }
}

TEST_F(AppModelEntries, ADuplicateIsASelectedDraftAfterTheOthers) {
    // A title of blanks counts as missing, so the copy is called "Untitled Copy" and not blanks
    // followed by "Copy". The featured flag and the publishing date are set so that their absence
    // from the copy proves they were reset, while the folder must carry over.
    SiteEntry source = entryNamed("A", "   ");
    source.featured = true;
    source.publishedAt = "2026-01-01T00:00:00Z";
    source.folderID = "F1";
    model->setSite(siteWith("Site", {source, entryNamed("B")}));
    select("A");

    model->duplicateSelectedEntry();

    // This refers into the model's own list, so it may be used only until the next operation that
    // could grow that list. Being last of three, the copy stands after B and not beside its source
    // A.
    const SiteEntry& copy = model->site()->entries.back();
    EXPECT_EQ(model->site()->entries.size(), 3u);
    EXPECT_EQ(copy.title, "Untitled Copy");
    EXPECT_EQ(copy.slug, "entry-A-copy");
    EXPECT_EQ(copy.status, SiteEntryStatus::draft);
    EXPECT_FALSE(copy.featured);
    EXPECT_EQ(copy.publishedAt, std::nullopt);
    EXPECT_EQ(copy.folderID, "F1");
    EXPECT_TRUE(isUUIDText(copy.id, false));
    EXPECT_EQ(model->selectedEntryID(), copy.id);
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{copy.id});
    EXPECT_TRUE(model->isDirty());

    // No entry has this id, so there is nothing to copy and the revision must stay as it is.
    select("none");
    const int revision = model->contentRevision();
    model->duplicateSelectedEntry();
    EXPECT_EQ(model->contentRevision(), revision);
}

TEST_F(AppModelEntries, DeletingAsksAndOnlyTheFirstButtonDeletes) {
    struct Case {
        std::set<std::string> selection;
        std::string message;
    };
    const Case cases[] = {
        {{"B"}, "Delete 1 selected entry?"},
        {{"B", "C", "D"}, "Delete 3 selected entries?"},
    };
    for (const Case& row : cases) {
        // 1 is the position of Cancel; -1 is no position in the button list at all. Neither may
        // delete.
        for (const int button : {1, -1}) {
            SCOPED_TRACE(row.message + " answered " + std::to_string(button));
            model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B"), entryNamed("C"), entryNamed("D")}));
            model->setSelectedEntryID("B");
            // The set decides what is deleted, not the single selection: with B as the single
            // selection, the second case still asks about 3 entries.
            model->setSelectedEntryIDs(row.selection);
            // expectNothingChanged needs the flag to be false before the call.
            model->setIsDirty(false);
            // Without this, alerts from an earlier pass would spoil the count and alerts[0] would
            // be an old one.
            scripted.interaction->alerts.clear();
            scripted.interaction->alertAnswers = {{.button = button}};
            const LoomwrightSite before = *model->site();
            const int revision = model->contentRevision();

            model->deleteSelectedEntries();

            ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
            const AlertRequest& alert = scripted.interaction->alerts[0];
            EXPECT_EQ(alert.style, AlertRequest::Style::warning);
            EXPECT_EQ(alert.message.toStdString(), row.message);
            EXPECT_EQ(alert.informativeText.toStdString(),
                      "Only the selected local content is removed. The published website stays unchanged until "
                      "the next Publish.");
            // Scripted answers are positions in this list, so its order decides which answer
            // deletes: 0 is "Delete Selected".
            EXPECT_EQ(alert.buttons, (QStringList{"Delete Selected", "Cancel"}));
            expectNothingChanged(before, revision);
            EXPECT_EQ(model->selectedEntryIDs(), row.selection);
        }
    }
}

TEST_F(AppModelEntries, DeletingKeepsTheRestInOrderAndSelectsTheSitesFirstEntry) {
    LoomwrightSite site = siteWith("Site", {entryNamed("A"), entryNamed("B"), entryNamed("C")});
    // The redirect names the slug of entry A, which is deleted below, and must outlast it.
    site.redirects = std::vector<SiteRedirect>{{"old", "entry-A", {}}};
    model->setSite(site);
    model->setSelectedEntryID("C");
    // "unknown" matches no entry but is still counted, so the question speaks of 3 entries while
    // only A and C go.
    model->setSelectedEntryIDs({"A", "C", "unknown"});
    scripted.interaction->alertAnswers = {{.button = 0}};

    model->deleteSelectedEntries();

    EXPECT_EQ(scripted.interaction->alerts.at(0).message.toStdString(), "Delete 3 selected entries?");
    ASSERT_EQ(model->site()->entries.size(), 1u);
    EXPECT_EQ(model->site()->entries[0].id, "B");
    EXPECT_EQ(model->site()->redirects, site.redirects);
    // C was the single selection and is gone, so the selection moves to the first entry left, B.
    EXPECT_EQ(model->selectedEntryID(), "B");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"B"});
    EXPECT_TRUE(model->isDirty());

    // Deleting the last one leaves nothing selected; the single selection alone deletes nothing.
    scripted.interaction->alertAnswers = {{.button = 0}};
    model->deleteSelectedEntries();
    EXPECT_TRUE(model->site()->entries.empty());
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
    // The site is empty by now, so its entries can't show whether the call went ahead; an
    // unchanged number of alerts shows that it stopped before asking.
    const std::size_t asked = scripted.interaction->alerts.size();
    model->setSelectedEntryID("B");
    model->deleteSelectedEntries();
    EXPECT_EQ(scripted.interaction->alerts.size(), asked);
}

TEST_F(AppModelEntries, ALanguageVersionJoinsANewGroupWithItsSource) {
    SiteEntry about = entryNamed("A", "About");
    about.slug = "about";
    about.status = SiteEntryStatus::published;
    about.markdown = "Hello";
    about.tagIDs = {"T"};
    model->setSite(siteWith("Site", {about}));

    // The source passed in is a local copy, so the new group has to be written to the site's entry
    // with the same id. The region is dropped: "de_DE" is stored as "de" and named German in the
    // title.
    model->createTranslation(about, "de_DE");

    const std::vector<SiteEntry>& entries = model->site()->entries;
    ASSERT_EQ(entries.size(), 2u);
    const SiteEntry& version = entries[1];
    ASSERT_TRUE(entries[0].translationGroupID);
    // Group ids and the ids of language versions are in lower case, whereas added and duplicated
    // entries get upper-case ids.
    EXPECT_TRUE(isUUIDText(*entries[0].translationGroupID, true));
    EXPECT_EQ(version.translationGroupID, entries[0].translationGroupID);
    EXPECT_TRUE(isUUIDText(version.id, true)) << version.id;
    EXPECT_EQ(version.title, "About — German");
    EXPECT_EQ(version.slug, "about-2");
    EXPECT_EQ(version.status, SiteEntryStatus::draft);
    EXPECT_EQ(version.languageCode, "de");
    EXPECT_EQ(version.markdown, "Hello");
    EXPECT_EQ(version.tagIDs, std::vector<std::string>{"T"});
    EXPECT_EQ(model->selectedEntryID(), version.id);
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{version.id});
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelEntries, ALanguageTheGroupHoldsAlreadyChangesNothing) {
    SiteEntry about = entryNamed("A", "About");
    SiteEntry german = entryNamed("B", "Über");
    german.languageCode = "de";
    german.translationGroupID = "group";
    about.translationGroupID = "group";
    SiteEntry loose = entryNamed("C", "Loose");
    model->setSite(siteWith("Site", {about, german, loose}));  // the site's locale is en_US
    model->setIsDirty(false);

    // A language is compared without its region and without regard to case, so "DE_at" meets the
    // German entry. The source has no language code of its own and counts as "en" through the
    // site's locale.
    const std::pair<SiteEntry, std::string> requests[] = {
        {about, "de"},
        {about, "DE_at"},
        {about, "en"},  // the source's own language
        {loose, "en"},  // no group yet: none is written either
    };
    for (const auto& [source, code] : requests) {
        SCOPED_TRACE(source.id + " " + code);
        // Selecting A again on each pass lets the last check notice a jump to the existing German
        // version.
        select("A");
        const LoomwrightSite before = *model->site();
        const int revision = model->contentRevision();
        model->createTranslation(source, code);
        expectNothingChanged(before, revision);
        EXPECT_EQ(model->selectedEntryID(), "A");
    }
}

TEST_F(AppModelEntries, ASourceTakenFromTheSiteItselfStaysValidWhileTheListGrows) {
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 8; ++index) entries.push_back(entryNamed(std::to_string(index)));
    LoomwrightSite site = siteWith("Site", entries);
    // Asking for no spare capacity makes it likely that adding a ninth entry moves the other eight
    // in memory.
    site.entries.shrink_to_fit();
    model->setSite(site);
    // The argument is an element of the very list that the call extends. A source read through its
    // old address after the list has moved would be dangling, and the title below would not come
    // out right.
    model->createTranslation(model->site()->entries[3], "fr");
    EXPECT_EQ(model->site()->entries.back().title, "Entry 3 — French");
}

}  // namespace
}  // namespace loomwright
