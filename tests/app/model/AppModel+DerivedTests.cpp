/*
 * Checks the values AppModel derives from its site, its list controls and its selection: the
 * filtered list, the status text, folder names, word counts, preview addresses and whether
 * publishing is possible. Each test builds its own ScriptedServices and then an AppModel on them,
 * gives the model a site through setSite or by opening a project where one is needed, and reads
 * the derived values back. What the model asks of the workspace is answered and recorded by the
 * scripted services. Several tests share listSite, whose entry ids A to F serve as the expected
 * results.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::ScriptedServices;
using testing::siteWith;

std::vector<std::string> idsOf(const std::vector<const SiteEntry*>& entries) {
    std::vector<std::string> ids;
    for (const SiteEntry* entry : entries) ids.push_back(entry->id);
    return ids;
}

// Starts from entryNamed and overrides the fields that filtering, sorting and the status text look
// at. The slug stays as entryNamed made it, which the search for entry-c and the preview folder
// entry-B depend on.
SiteEntry entry(std::string id, std::string title, SiteEntryKind kind, SiteEntryStatus status,
                std::string visibility, std::optional<std::string> folder, std::optional<std::string> publishedAt) {
    SiteEntry made = entryNamed(std::move(id), std::move(title));
    made.kind = kind;
    made.status = status;
    made.visibility = std::move(visibility);
    made.folderID = std::move(folder);
    made.publishedAt = std::move(publishedAt);
    return made;
}

// Six entries that each stand out in one way, in stored order.
LoomwrightSite listSite() {
    using enum SiteEntryKind;
    using enum SiteEntryStatus;
    // The stored order is not the date order: by publication time it runs D, F, A, E, B, and C has
    // no date. A list that came back unsorted would therefore differ from the expected one. E is
    // spelled Public with a capital, and C and F lie in no folder.
    return siteWith("Harbour Notes",
                    {
                        entry("A", "Tide Tables", post, published, "public", "brae-posts", "2025-03-01T08:00:00Z"),
                        entry("B", "About the Harbour", page, published, "public", "brae-pages", "2025-01-01T08:00:00Z"),
                        entry("C", "Storm Draft", post, draft, "public", std::nullopt, std::nullopt),
                        entry("D", "Winter Boats", post, scheduled, "public", "winter", "2026-01-01T08:00:00Z"),
                        entry("E", "Members' Tides", post, published, "Public", "brae-posts", "2025-02-01T08:00:00Z"),
                        entry("F", "Crème Brûlée Boats", post, published, "members", std::nullopt,
                              "2025-04-01T08:00:00Z"),
                    });
}

TEST(AppModelDerived, WithoutASiteEverythingIsEmpty) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    EXPECT_TRUE(model.contentFolders().empty());
    EXPECT_TRUE(model.filteredEntries().empty());
    EXPECT_EQ(model.selectedContentFolderName(), "All Folders");
    model.setContentFolderFilterID(std::string(AppModel::unfiledFolderID));
    EXPECT_EQ(model.selectedContentFolderName(), "Unfiled");
    model.setSelectedEntryID("A");
    EXPECT_FALSE(model.selectedEntryIndex());
    EXPECT_EQ(model.selectedEntry(), nullptr);
    EXPECT_EQ(model.selectedWordCount(), 0);
    EXPECT_FALSE(model.selectedContentLooksLikeHTML());
    EXPECT_FALSE(model.canPublish());
    EXPECT_EQ(model.statusText(), "No site open");
    EXPECT_FALSE(model.previewURL());
    EXPECT_FALSE(model.sitePreviewURL());
    EXPECT_FALSE(model.builtSiteURL());
    EXPECT_FALSE(model.siteLogoPreviewURL());
}

// Kind and visibility play no part in the counts. In listSite A, B, E and F are published,
// although B is a page and F is for members, which makes 4; D is the one scheduled entry and C the
// one draft.
TEST(AppModelDerived, StatusTextCountsByStatusAlone) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(listSite());
    EXPECT_EQ(model.statusText(), "4 published · 1 scheduled · 1 drafts");
    model.setSite(siteWith("One of each", {entry("A", "a", SiteEntryKind::post, SiteEntryStatus::published, "members",
                                                 std::nullopt, std::nullopt),
                                           entry("B", "b", SiteEntryKind::page, SiteEntryStatus::scheduled, "public",
                                                 std::nullopt, std::nullopt),
                                           entry("C", "c", SiteEntryKind::post, SiteEntryStatus::draft, "public",
                                                 std::nullopt, std::nullopt)}));
    EXPECT_EQ(model.statusText(), "1 published · 1 scheduled · 1 drafts");
    model.setSite(siteWith("Empty", {}));
    EXPECT_EQ(model.statusText(), "0 published · 0 scheduled · 0 drafts");
}

// Each row gives the three list controls and the ids expected from them, in order. The controls
// narrow the list together: in the last row posts leaves D, F, A, E, C, the folder brae-posts
// leaves A and E, and tides is found in Members' Tides but not in Tide Tables, so only E remains.
TEST(AppModelDerived, FilteredEntriesFollowFilterFolderAndSearchNewestFirst) {
    using enum AppModel::ContentFilter;
    const std::string unfiled(AppModel::unfiledFolderID);
    const struct {
        const char* name;
        AppModel::ContentFilter filter;
        std::optional<std::string> folder;
        std::string search;
        std::vector<std::string> ids;
    } rows[] = {
        {"everything, newest first, undated last", all, std::nullopt, "", {"D", "F", "A", "E", "B", "C"}},
        {"posts", posts, std::nullopt, "", {"D", "F", "A", "E", "C"}},
        {"pages", pages, std::nullopt, "", {"B"}},
        {"drafts", drafts, std::nullopt, "", {"C"}},
        {"scheduled", scheduled, std::nullopt, "", {"D"}},
        {"restricted: capital Public counts", restricted, std::nullopt, "", {"F", "E"}},
        {"unfiled", all, unfiled, "", {"F", "C"}},
        {"one folder", all, "brae-posts", "", {"A", "E"}},
        {"a folder that no longer exists", all, "gone", "", {}},
        {"search ignores case", all, std::nullopt, "TIDE", {"A", "E"}},
        {"only spaces is no search", all, std::nullopt, "  \t\n", {"D", "F", "A", "E", "B", "C"}},
        {"inner space is kept", all, std::nullopt, " winter boats ", {"D"}},
        {"words apart do not match", all, std::nullopt, "winter  boats", {}},
        {"slug matches", all, std::nullopt, "entry-c", {"C"}},
        {"non-ASCII ignores case", all, std::nullopt, "BRÛLÉE", {"F"}},
        {"all three at once", posts, "brae-posts", "tides", {"E"}},
    };
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(listSite());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One model serves all rows, so each row sets all three controls; one left out would keep
        // its value from the row before.
        model.setContentFilter(row.filter);
        model.setContentFolderFilterID(row.folder);
        model.setSearchText(row.search);
        EXPECT_EQ(idsOf(model.filteredEntries()), row.ids);
    }
}

// The sort key is publishedAt, and updatedAt only where publishedAt is missing. P was updated in
// December but published in January, so it comes last; U has only its update in June and comes
// first.
TEST(AppModelDerived, SortingUsesPublicationThenUpdateTimeAndKeepsTiesInOrder) {
    SiteEntry updatedOnly = entryNamed("U");
    updatedOnly.updatedAt = "2025-06-01T00:00:00Z";
    SiteEntry both = entryNamed("P");
    both.publishedAt = "2025-01-01T00:00:00Z";
    both.updatedAt = "2025-12-01T00:00:00Z";
    SiteEntry tieFirst = entryNamed("T1");
    tieFirst.publishedAt = "2025-03-01T00:00:00Z";
    SiteEntry tieSecond = entryNamed("T2");
    tieSecond.publishedAt = "2025-03-01T00:00:00Z";
    ScriptedServices scripted;
    AppModel model(scripted.services());
    // T1 and T2 share a time and are stored with U between them. They must come out as T1, T2,
    // which needs a sort that keeps the stored order of equal keys.
    model.setSite(siteWith("Times", {both, tieFirst, updatedOnly, tieSecond}));
    EXPECT_EQ(idsOf(model.filteredEntries()), (std::vector<std::string>{"U", "T1", "T2", "P"}));
}

TEST(AppModelDerived, TheListIsMemoisedUntilTheSiteOrAListControlChanges) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(listSite());
    // Both the vector's address and that of its elements are kept: a list rebuilt in place would
    // have the same vector address but could have new storage.
    const auto* first = &model.filteredEntries();
    const auto* firstData = model.filteredEntries().data();
    model.setSelectedEntryID("C");
    EXPECT_EQ(model.filteredEntries().data(), firstData);  // the selection does not invalidate
    EXPECT_EQ(&model.filteredEntries(), first);

    model.setSearchText("tide");
    EXPECT_EQ(idsOf(model.filteredEntries()), (std::vector<std::string>{"A", "E"}));
    model.setSearchText("tide ");  // the same trimmed query
    EXPECT_EQ(idsOf(model.filteredEntries()), (std::vector<std::string>{"A", "E"}));

    // The site is changed on a copy and handed back through setSite, and that must discard the
    // remembered list although the query is the same. C now matches tide and, having no date,
    // joins at the end.
    LoomwrightSite renamed = *model.site();
    renamed.entries[2].title = "Tide Draft";
    model.setSite(renamed);
    EXPECT_EQ(idsOf(model.filteredEntries()), (std::vector<std::string>{"A", "E", "C"}));
}

// Posts and Pages lead wherever they are stored. The others compare without regard to case and
// with digits read as numbers, so folder 9 comes before Folder 10 and zebra is last. Same and same
// are equal in that order and keep their stored order, w1 then w2.
TEST(AppModelDerived, FoldersComePostsPagesThenByNameAsAFileBrowserOrdersThem) {
    LoomwrightSite site = siteWith("Folders", {});
    site.contentFolders = std::vector<SiteContentFolder>{
        {"x", "zebra"}, {"brae-pages", "Pages"}, {"y", "Folder 10"}, {"brae-posts", "Posts"},
        {"z", "folder 9"}, {"w1", "Same"},       {"w2", "same"},
    };
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(site);
    std::vector<std::string> ids;
    for (const SiteContentFolder& folder : model.contentFolders()) ids.push_back(folder.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"brae-posts", "brae-pages", "z", "y", "w1", "w2", "x"}));

    const struct {
        std::optional<std::string> filter;
        std::string name;
    } rows[] = {{std::nullopt, "All Folders"}, {std::string(AppModel::unfiledFolderID), "Unfiled"},
                {"y", "Folder 10"},            {"gone", "All Folders"}};
    for (const auto& row : rows) {
        model.setContentFolderFilterID(row.filter);
        EXPECT_EQ(model.selectedContentFolderName(), row.name);
    }
}

// Choosing a folder also fits the selection to the new list. A selection that stays listed is left
// alone, one that is hidden gives way to the first listed entry, and an empty list leaves nothing
// selected.
TEST(AppModelDerived, ChoosingAFolderKeepsAVisibleSelectionOrSelectsTheFirstEntry) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(listSite());
    model.setEntrySelection({"A", "E"});

    model.selectContentFolder("brae-posts");  // both stay visible
    EXPECT_EQ(model.selectedEntryIDs(), (std::set<std::string>{"A", "E"}));

    model.selectContentFolder(std::string(AppModel::unfiledFolderID));  // hides both
    EXPECT_EQ(model.selectedEntryID(), "F");
    EXPECT_EQ(model.selectedEntryIDs(), std::set<std::string>{"F"});

    model.selectContentFolder("gone");  // an empty list
    EXPECT_EQ(model.selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model.selectedEntryIDs().empty());

    model.selectContentFolder(std::nullopt);  // an empty selection is kept
    EXPECT_TRUE(model.selectedEntryIDs().empty());
}

// Of several selected entries one is the edited entry, which selectedEntryID names. Adding to the
// selection moves the editor to the entry added, and narrowing it to one moves the editor there.
TEST(AppModelDerived, TheSelectionEditsAnEntryJustAdded) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(listSite());
    model.setEntrySelection({"B"});
    EXPECT_EQ(model.selectedEntryID(), "B");
    // The index counts in the site's stored entries, not in the sorted list, where B would be at
    // 4.
    EXPECT_EQ(model.selectedEntryIndex(), 1u);
    EXPECT_EQ(model.selectedEntry()->title, "About the Harbour");
    model.setEntrySelection({"B", "D"});
    EXPECT_EQ(model.selectedEntryID(), "D");
    model.setEntrySelection({"B"});
    EXPECT_EQ(model.selectedEntryID(), "B");
    model.setEntrySelection({});
    EXPECT_EQ(model.selectedEntryID(), std::nullopt);
    model.setSelectedEntryID("nobody");
    EXPECT_EQ(model.selectedEntry(), nullptr);
}

TEST(AppModelDerived, WordCountAndTheHTMLTestReadTheEditedEntry) {
    SiteEntry markdown = entryNamed("M");
    markdown.markdown = "Tide  tables\n\nfor *the* harbour";
    SiteEntry html = entryNamed("H");
    html.html = "<p>Old <strong>imported</strong> post</p>";
    // Markdown that is present but empty still wins over the HTML, so this entry counts no words
    // and does not look like HTML.
    SiteEntry emptyMarkdown = entryNamed("E");
    emptyMarkdown.html = "<p>Kept</p>";
    emptyMarkdown.markdown = "";
    SiteEntry signedOff = entryNamed("S");
    signedOff.markdown = "Tide tables\n\n{{block:sign-off}}";
    SiteEntry missing = entryNamed("G");
    missing.markdown = "Gone {{block:gone}}";
    LoomwrightSite site = siteWith("Words", {markdown, html, emptyMarkdown, signedOff, missing});
    site.reusableBlocks =
        std::vector<SiteReusableBlock>{{.id = "sign-off", .name = "Sign-off", .markdown = "Signed, the editors."}};
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(site);

    // The words a reader sees: a block's count where its marker stands, a marker naming
    // no block none.
    const struct {
        std::string id;
        int words;
        bool looksLikeHTML;
    } rows[] = {{"M", 5, false}, {"H", 3, true}, {"E", 0, false}, {"S", 5, false}, {"G", 1, false}};
    // M renders to Tide tables for the harbour, five words with the double space and the asterisks
    // ignored. S has two words of its own and three from its block (Signed, the editors), which
    // also makes five.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        model.setSelectedEntryID(row.id);
        EXPECT_EQ(model.selectedWordCount(), row.words);
        // A short body is read at once.
        ASSERT_NE(model.selectedPlainText(), nullptr);
        EXPECT_EQ(model.selectedPlainText()->wordCount, row.words);
        EXPECT_EQ(model.selectedContentLooksLikeHTML(), row.looksLikeHTML);
    }

    // A change of the block is a change of the text of the body that names it.
    model.setSelectedEntryID("S");
    ASSERT_NE(model.selectedPlainText(), nullptr);
    // This changes only the test's copy; the model sees it through setSite. The text read before
    // must not be reused although the entry's own Markdown is the same: the count falls from 5 to
    // 3.
    site.reusableBlocks->front().markdown = "Signed.";
    model.setSite(site);
    model.setSelectedEntryID("S");
    EXPECT_EQ(model.selectedWordCount(), 3);
    ASSERT_NE(model.selectedPlainText(), nullptr);
    EXPECT_EQ(model.selectedPlainText()->text, "Tide tables Signed.");
}

// A body the parser library renders slowly is read off the main thread and comes back
// through the event loop; a window closed while it is read drops it.
TEST(AppModelDerived, ALongBodyIsReadOffTheMainThread) {
    SiteEntry slow = entryNamed("S");
    // The loop adds nine bytes at a time until the body reaches 270 * 1024 = 276,480 bytes, which
    // takes 30,720 repeats. Each is emphasis around a link, which renders to a single word.
    slow.markdown = "Harbour ";
    while (slow.markdown->size() < 270 * 1024) *slow.markdown += "*[a](b)* ";
    ScriptedServices scripted;
    auto model = std::make_unique<AppModel>(scripted.services());
    model->setSite(siteWith("Words", {slow}));
    model->setSelectedEntryID("S");
    int returned = 0;
    QObject::connect(model.get(), &AppModel::selectedPlainTextChanged, [&] { ++returned; });

    // Null here means not read yet. The result can arrive only while events are processed, which
    // happens in waitUntil, so this check does not race with the worker.
    EXPECT_EQ(model->selectedPlainText(), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return returned == 1; }));
    const AppModel::SelectedPlainText* read = model->selectedPlainText();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->wordCount, model->selectedWordCount());
    EXPECT_TRUE(read->text.starts_with("Harbour ")) << read->text.substr(0, 40);

    // Editing the body makes the text just read out of date, so the model gives null again instead
    // of the old words.
    model->updateSelectedContent(*slow.markdown + "more");
    EXPECT_EQ(model->selectedPlainText(), nullptr);
    model.reset();
    // The order matters: the worker must finish first, and then the event loop must deliver
    // whatever it posted. Only after both does the unchanged count show that the late result was
    // dropped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(returned, 1);
}

TEST(AppModelDerived, PreviewAndBuildAddresses) {
    testing::TemporaryFolder folder;
    const fs::path project = folder / "Harbour.loomwright";
    LoomwrightSite site = listSite();
    site.logoURL = "/assets/site-logo.png";
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setSite(site);
    model.setProjectURL(project);

    EXPECT_EQ(model.previewURL(), project / ".Preview" / "index.html");
    model.setSelectedEntryID("B");
    EXPECT_EQ(model.previewURL(), project / ".Preview" / "entry-B" / "index.html");
    EXPECT_EQ(model.sitePreviewURL(), project / ".Preview" / "index.html");
    // A logo address under /assets/ is mapped to the project's Assets folder. No icon is set, so
    // there is no icon address.
    EXPECT_EQ(model.siteLogoPreviewURL(), project / "Assets" / "site-logo.png");
    EXPECT_FALSE(model.siteIconPreviewURL());

    fs::create_directories(project / "Build");
    EXPECT_FALSE(model.builtSiteURL());  // the folder alone is no build
    // builtSiteURL looks at the disk when asked: its answer changes here although nothing was set
    // on the model.
    testing::writeFile(project / "Build" / "index.html", "<html></html>");
    EXPECT_EQ(model.builtSiteURL(), project / "Build" / "index.html");
}

// The preview pane, "Open in Browser" and the Theme Studio's article page all show the page
// the build wrote for the edited entry: a language version's lies under its language's code.
TEST(AppModelDerived, ThePreviewOfAnEntryIsWhereTheBuildWroteItsPage) {
    testing::TemporaryFolder temporary;
    const fs::path project = temporary / "Tide.loomwright";
    SiteEntry tide = entryNamed("tide", "Tide");
    tide.slug = "tide";
    tide.translationGroupID = "tides";
    SiteEntry tideHe = entryNamed("tide-he", "Tide in Hebrew");
    tideHe.slug = "tide-he";
    tideHe.languageCode = "he";
    tideHe.translationGroupID = "tides";
    LoomwrightSite site = siteWith("Tide", {tide, tideHe});
    site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"}, {.code = "he", .name = "Hebrew"}};
    testing::writeProject(project, site);

    ScriptedServices scripted;
    AppModel model(scripted.services());
    testing::openAndSettle(model, project);
    model.saveAndBuild();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isWorking(); }));
    ASSERT_FALSE(model.showingAlert()) << model.alertMessage();

    const struct {
        const char* id;
        fs::path page;
    } rows[] = {
        {"tide", project / ".Preview" / "tide" / "index.html"},
        {"tide-he", project / ".Preview" / "he" / "tide-he" / "index.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        model.setSelectedEntryID(row.id);
        ASSERT_EQ(model.previewURL(), row.page);
        // The address is checked against the page the build really wrote, so the model's rule and
        // the generator's cannot drift apart unnoticed.
        EXPECT_TRUE(fs::is_regular_file(row.page));
        model.openPreviewInBrowser();
        EXPECT_EQ(scripted.workspace->openedURLs.back(), "file://" + row.page.string());
    }

    // An entry whose route trims to nothing has its page under the generator's fallback name.
    LoomwrightSite unnamed = *model.site();
    // A slug of one slash trims to nothing. The language code is removed as well, so the page
    // would lie directly under the preview folder. Nothing is built again; only the address is
    // checked.
    unnamed.entries[1].slug = "/";
    unnamed.entries[1].languageCode.reset();
    model.setSite(unnamed);
    model.setSelectedEntryID("tide-he");
    EXPECT_EQ(model.previewURL(), project / ".Preview" / "untitled" / "index.html");
}

// Only an empty value counts as unset; values are not trimmed, so a single space passes. Work in
// progress blocks publishing even when all three are there.
TEST(AppModelDerived, PublishingNeedsASiteTheCloudflareProjectAndAToken) {
    const struct {
        const char* name;
        std::string account, project, token;
        bool working;
        bool canPublish;
    } rows[] = {
        {"all set", "acc", "site", "token", false, true},
        {"working", "acc", "site", "token", true, false},
        {"no account", "", "site", "token", false, false},
        {"no project", "acc", "", "token", false, false},
        {"no token", "acc", "site", "", false, false},
        {"spaces count as set", " ", " ", " ", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServices scripted;
        AppModel model(scripted.services());
        LoomwrightSite site = listSite();
        site.cloudflare.accountID = row.account;
        site.cloudflare.projectName = row.project;
        model.setSite(site);
        model.setCloudflareAPIToken(row.token);
        model.setIsWorking(row.working);
        EXPECT_EQ(model.canPublish(), row.canPublish);
    }
}

// Availability is asked of the workspace on each call, so an application registered after the
// first call is found by the second.
TEST(AppModelDerived, TheSiblingEditorIsFoundThroughTheWorkspace) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    EXPECT_FALSE(model.isPenrillAvailable());
    scripted.workspace->applications["com.brae.penrill"] = "/usr/share/applications/com.brae.penrill.desktop";
    EXPECT_TRUE(model.isPenrillAvailable());
}

}  // namespace
}  // namespace loomwright
