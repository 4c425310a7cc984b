/*
 * These tests cover the folder operations of the model, which create, rename and delete folders
 * and move entries between them, and its bulk edits of selected entries. The fixture loads a small
 * site whose entries have different dates, then a test sets the filter and selection, queues the
 * answer to the coming prompt and calls the operation. Prompts are recorded by the scripted
 * interaction, while a refused name shows up in the model's own alert state. Operations that
 * should do nothing are checked by comparing a snapshot taken before with the state after.
 */
#include <functional>
#include <optional>
#include <set>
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

// Creating and renaming show the same explanation, so both tests compare against this one text.
constexpr const char* folderPromptText =
    "Folders organise entries inside this project. They do not change the published site or its URLs.";

// An entry in `folder` (none: Unfiled), published on day `day` of January, so that the
// list, newest first, is ordered by day.
SiteEntry entryIn(std::string id, std::optional<std::string> folder, int day) {
    SiteEntry entry = entryNamed(std::move(id));
    entry.folderID = std::move(folder);
    // The day is padded to two digits, so 3 gives "2026-01-03T10:00:00Z".
    entry.publishedAt = "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00Z";
    return entry;
}

// Fixture with five entries. Newest first they are n2 (5th), p1 (4th), n1 (3rd), c1 (2nd) and u1
// (1st), and the selection checks after a delete or move rest on that order.
class AppModelFolders : public testing::ModelOnProject {
protected:
    // Posts and Pages, then Notes ("notes") and Café ("cafe").
    void SetUp() override {
        LoomwrightSite site = siteWith("Site", {entryIn("n1", "notes", 3), entryIn("n2", "notes", 5),
                                                entryIn("p1", "brae-posts", 4), entryIn("u1", std::nullopt, 1),
                                                entryIn("c1", "cafe", 2)});
        // The list already holds the two default folders at this point, so these become the third
        // and fourth.
        site.contentFolders->push_back({"notes", "Notes"});
        // The accent is a single precomposed character here; the clash tests type it as a letter
        // plus a combining accent.
        site.contentFolders->push_back({"cafe", "Caf\u00e9"});
        model->setSite(std::move(site));
    }

    // Queues one reply and must be called before the operation that asks. The button is an index
    // into the prompt's buttons, with -1 for a prompt closed without one, and the text is what was
    // typed into its field.
    void answer(int button, const std::string& text = "") {
        scripted.interaction->alertAnswers.push_back(AlertResponse{button, QString::fromStdString(text), false});
    }

    // Names in list order, so the tests also see where a folder was added or removed. A site must
    // be loaded.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const SiteContentFolder& folder : *model->site()->contentFolders) names.push_back(folder.name);
        return names;
    }

    // What must stay as it was when an operation changes nothing.
    struct Snapshot {
        // A full copy, not a reference, so a later change inside the model cannot alter what it is
        // compared with.
        LoomwrightSite site;
        int revision;
        std::optional<std::string> filter;
        std::optional<std::string> selected;
        std::set<std::string> selection;
        bool dirty;
        // The number of scheduled tasks, which catches an operation that changes no data but still
        // sets off delayed work.
        std::size_t pending;
    };
    // Needs a loaded site, since it copies it. The model's alert state is not included, so tests
    // check that separately.
    Snapshot snapshot() const {
        return {*model->site(), model->contentRevision(), model->contentFolderFilterID(), model->selectedEntryID(),
                model->selectedEntryIDs(), model->isDirty(), scripted.scheduler->pendingCount()};
    }
    void expectUnchanged(const Snapshot& before) const {
        EXPECT_EQ(*model->site(), before.site);
        EXPECT_EQ(model->contentRevision(), before.revision);
        EXPECT_EQ(model->contentFolderFilterID(), before.filter);
        EXPECT_EQ(model->selectedEntryID(), before.selected);
        EXPECT_EQ(model->selectedEntryIDs(), before.selection);
        EXPECT_EQ(model->isDirty(), before.dirty);
        EXPECT_EQ(scripted.scheduler->pendingCount(), before.pending);
    }
};

TEST_F(AppModelFolders, CreatingAFolderAsksForItsNameAndShowsTheNewFolder) {
    // Something has to be selected first, or the empty selection checked below would prove
    // nothing.
    model->setEntrySelection({"n1"});
    // Spaces, tab and line break around the name are trimmed, which leaves "Essays".
    answer(0, " \t Essays \n");
    model->createContentFolder();

    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& prompt = scripted.interaction->alerts[0];
    EXPECT_EQ(prompt.style, AlertRequest::Style::informational);
    EXPECT_EQ(prompt.message, "New Folder");
    EXPECT_EQ(prompt.informativeText, folderPromptText);
    EXPECT_EQ(prompt.buttons, QStringList({"Create Folder", "Cancel"}));
    EXPECT_EQ(prompt.textField, (AlertRequest::TextField{"Folder name", "", 320, false}));

    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Posts", "Pages", "Notes", "Caf\u00e9", "Essays"}));
    // New folders go to the end of the list, so the last one is the one just created.
    const std::string id = model->site()->contentFolders->back().id;
    const std::optional<UUID> parsed = UUID::parse(id);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), id);  // upper case, as the platform prints it
    // The filter moves to the new folder. Nothing is in it yet, so the list is empty and the old
    // selection of n1 has to go.
    EXPECT_EQ(model->contentFolderFilterID(), id);
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
    EXPECT_TRUE(model->filteredEntries().empty());
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_FALSE(model->showingAlert());
}

// Names are compared after trimming, without regard to case and with accents in a common form.
// "CAFE" plus a combining accent therefore clashes with the stored "Café", although the bytes
// differ.
TEST_F(AppModelFolders, CreatingAFolderChangesNothingWhenCancelledBlankOrTaken) {
    const struct {
        const char* why;
        int button;
        std::string typed;
        bool clash;
    } rows[] = {
        {"Cancel", 1, "Essays", false},
        {"closed without a button", -1, "Essays", false},
        {"only white space, no-break space included", 0, " \u00a0\n ", false},
        {"a default folder in another case", 0, "posts", true},
        {"the same name with a decomposed accent", 0, "CAFE\u0301", true},
        {"the same name padded", 0, "  NOTES ", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // The alert state outlives a row, so it is cleared here; otherwise the alert of one clash
        // would still show in the next row.
        model->setShowingAlert(false);
        model->setAlertTitle("");
        model->setAlertMessage("");
        const Snapshot before = snapshot();
        answer(row.button, row.typed);
        model->createContentFolder();
        // Even a clash must leave the site, filter and selection alone; its only trace is the
        // alert checked next.
        expectUnchanged(before);
        EXPECT_EQ(model->showingAlert(), row.clash);
        EXPECT_EQ(model->alertTitle(), row.clash ? "Folder already exists" : "");
        EXPECT_EQ(model->alertMessage(), row.clash ? "Choose a different folder name." : "");
    }
}

TEST_F(AppModelFolders, RenamingActsOnTheFilteredFolderOnly) {
    // Three filters that name no real folder: no filter, the built-in Unfiled view, and an id
    // missing from the list.
    const std::optional<std::string> filters[] = {std::nullopt, std::string(AppModel::unfiledFolderID), "gone"};
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter.value_or("all folders"));
        model->setContentFolderFilterID(filter);
        const Snapshot before = snapshot();
        // This answer should stay unused. It is there so that a prompt shown by mistake would be
        // accepted and change the site.
        answer(0, "Elsewhere");
        model->renameCurrentContentFolder();
        model->deleteCurrentContentFolder();
        expectUnchanged(before);
        // Throws away the unused answer before the next round.
        scripted.interaction->alertAnswers.clear();
    }
    // Checked once after the loop, as the recorded alerts add up over all three filters.
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

TEST_F(AppModelFolders, WithoutASiteNoFolderOperationAsks) {
    model->setSite(std::nullopt);
    // Naming a folder leaves the missing site as the reason for rename and delete to do nothing.
    model->setContentFolderFilterID("notes");
    answer(0, "Essays");
    model->createContentFolder();
    model->renameCurrentContentFolder();
    model->deleteCurrentContentFolder();
    model->moveSelectedEntries("notes");
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelFolders, RenamingReplacesTheNameAndKeepsFilterAndSelection) {
    const struct {
        const char* why;
        int button;
        std::string typed;
        std::optional<std::string> stored;  // none: nothing changes
        bool clash;
    } rows[] = {
        {"a new name, trimmed", 0, "  Journal ", "Journal", false},
        {"its own name in another case", 0, "NOTES", "NOTES", false},
        {"another folder's name", 0, "pages", std::nullopt, true},
        {"another folder's name, decomposed", 0, "Cafe\u0301", std::nullopt, true},
        {"blank", 0, "   ", std::nullopt, false},
        {"Cancel", 1, "Journal", std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Loads the fixture's site again for each row. Without it, "Journal" from the first row
        // would still be the folder's name in the second.
        SetUp();
        // Each row looks at its own prompt as the first and only one recorded.
        scripted.interaction->alerts.clear();
        model->setShowingAlert(false);
        model->selectContentFolder("notes");
        model->setEntrySelection({"n1"});
        // Reset last, so that a dirty flag seen afterwards comes from the rename and not from
        // preparing the row.
        model->setIsDirty(false);
        const Snapshot before = snapshot();
        answer(row.button, row.typed);
        model->renameCurrentContentFolder();

        ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
        const AlertRequest& prompt = scripted.interaction->alerts[0];
        EXPECT_EQ(prompt.message, "Rename Folder");
        EXPECT_EQ(prompt.informativeText, folderPromptText);
        EXPECT_EQ(prompt.buttons, QStringList({"Rename", "Cancel"}));
        // The field starts with the current name, where the prompt for a new folder starts empty.
        EXPECT_EQ(prompt.textField, (AlertRequest::TextField{"Folder name", "Notes", 320, false}));
        EXPECT_EQ(model->showingAlert(), row.clash);
        if (row.clash) {
            EXPECT_EQ(model->alertTitle(), "Folder already exists");
            EXPECT_EQ(model->alertMessage(), "Choose a different folder name.");
        }
        // Rows without a stored name cover the clashes, blank input and Cancel. They end here, as
        // the checks below expect a rename.
        if (!row.stored) {
            expectUnchanged(before);
            continue;
        }
        // The new name takes the old one's place in the list, between Pages and Café.
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"Posts", "Pages", *row.stored, "Caf\u00e9"}));
        // The filter holds the folder's id, which a rename does not touch, so the same folder
        // stays shown.
        EXPECT_EQ(model->contentFolderFilterID(), "notes");
        EXPECT_EQ(model->selectedEntryID(), "n1");
        EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"n1"});
        EXPECT_TRUE(model->isDirty());
    }
}

TEST_F(AppModelFolders, DeletingAFolderAsksThenMovesItsEntriesToUnfiled) {
    model->selectContentFolder("notes");
    model->setEntrySelection({"n2"});
    // Button 0 is "Delete Folder".
    answer(0);
    model->deleteCurrentContentFolder();

    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& alert = scripted.interaction->alerts[0];
    EXPECT_EQ(alert.style, AlertRequest::Style::warning);
    EXPECT_EQ(alert.message, "Delete \u201CNotes\u201D folder?");
    // The count comes from n1 and n2, the two entries in the folder.
    EXPECT_EQ(alert.informativeText, "2 entries will move to Unfiled. No content or published URLs will be deleted.");
    EXPECT_EQ(alert.buttons, QStringList({"Delete Folder", "Cancel"}));
    EXPECT_FALSE(alert.textField);

    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Posts", "Pages", "Caf\u00e9"}));
    // The entries themselves survive and only lose their folder, while c1 in another folder is
    // untouched.
    EXPECT_EQ(stored("n1").folderID, std::nullopt);
    EXPECT_EQ(stored("n2").folderID, std::nullopt);
    EXPECT_EQ(stored("c1").folderID, "cafe");
    // The deleted folder can no longer be shown, so the view moves to where its entries went.
    EXPECT_EQ(model->contentFolderFilterID(), AppModel::unfiledFolderID);
    // Unfiled, newest first: n2 (5th), n1 (3rd), u1 (1st).
    std::vector<std::string> listed;
    for (const SiteEntry* entry : model->filteredEntries()) listed.push_back(entry->id);
    EXPECT_EQ(listed, (std::vector<std::string>{"n2", "n1", "u1"}));
    EXPECT_EQ(model->selectedEntryID(), "n2");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"n2"});
    EXPECT_TRUE(model->isDirty());
}

// The wording has three forms: singular for Café with its one entry, a different sentence for a
// folder with none, and the plural seen in the test above.
TEST_F(AppModelFolders, DeletionWordsTheCountAndCancelChangesNothing) {
    LoomwrightSite site = *model->site();
    site.contentFolders->push_back({"empty", "Empty"});
    model->setSite(site);
    const struct {
        const char* folder;
        const char* message;
        const char* text;
    } rows[] = {
        {"cafe", "Delete \u201CCaf\u00e9\u201D folder?",
         "1 entry will move to Unfiled. No content or published URLs will be deleted."},
        {"empty", "Delete \u201CEmpty\u201D folder?", "The empty project folder will be removed."},
    };
    for (const auto& row : rows) {
        // Pressing Cancel and closing the alert without a button must both leave everything as it
        // was.
        for (const int button : {1, -1}) {
            SCOPED_TRACE(std::string(row.folder) + " answered " + std::to_string(button));
            scripted.interaction->alerts.clear();
            model->selectContentFolder(row.folder);
            // Taken after the folder is chosen, because choosing it changes the filter.
            const Snapshot before = snapshot();
            answer(button);
            model->deleteCurrentContentFolder();
            ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
            EXPECT_EQ(scripted.interaction->alerts[0].message, row.message);
            EXPECT_EQ(scripted.interaction->alerts[0].informativeText, row.text);
            expectUnchanged(before);
        }
    }
}

TEST_F(AppModelFolders, DeletingTheDefaultPostsFolderIsAllowed) {
    model->selectContentFolder("brae-posts");
    answer(0);
    model->deleteCurrentContentFolder();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Pages", "Notes", "Caf\u00e9"}));
    EXPECT_EQ(stored("p1").folderID, std::nullopt);
    // Unfiled now holds p1 from the 4th and u1 from the 1st, so p1 comes first.
    EXPECT_EQ(model->selectedEntryID(), "p1");  // the newest of Unfiled
}

TEST_F(AppModelFolders, DeletingAnEmptyFolderWithNothingUnfiledClearsTheSelection) {
    // The only entry is in Posts, so Pages is empty and deleting it puts nothing into Unfiled.
    model->setSite(siteWith("Site", {entryIn("p1", "brae-posts", 1)}));
    model->selectContentFolder("brae-pages");
    answer(0);
    model->deleteCurrentContentFolder();
    EXPECT_EQ(model->contentFolderFilterID(), AppModel::unfiledFolderID);
    // The view moves to Unfiled although that is empty too, so there is no entry to fall back on
    // and the selection must be cleared.
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
}

TEST_F(AppModelFolders, MovingEntriesOutOfTheShownFolderSelectsTheFirstLeft) {
    LoomwrightSite site = *model->site();
    // A third entry in Notes, so that two can move away together and one stays behind.
    site.entries.push_back(entryIn("n3", "notes", 4));
    model->setSite(site);
    model->selectContentFolder("notes");
    model->setEntrySelection({"n2", "n3"});
    model->moveSelectedEntries("cafe");
    EXPECT_EQ(stored("n2").folderID, "cafe");
    EXPECT_EQ(stored("n3").folderID, "cafe");
    EXPECT_EQ(stored("n1").folderID, "notes");
    // Unlike deleting, moving does not follow the entries: the filter stays on Notes. The moved
    // ones drop out of the list, so the selection passes to n1.
    EXPECT_EQ(model->contentFolderFilterID(), "notes");
    EXPECT_EQ(model->selectedEntryID(), "n1");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"n1"});

    // The last one out leaves nothing to select.
    model->moveSelectedEntries(std::nullopt);
    EXPECT_EQ(stored("n1").folderID, std::nullopt);
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
}

TEST_F(AppModelFolders, MovingEntriesWhileAllFoldersShowKeepsTheSelection) {
    // No folder filter is set, so both entries stay listed wherever they are moved and the
    // selection has no reason to change.
    model->setEntrySelection({"n1", "u1"});
    model->moveSelectedEntries("no-such-folder");  // not checked against the list
    EXPECT_EQ(stored("n1").folderID, "no-such-folder");
    EXPECT_EQ(stored("u1").folderID, "no-such-folder");
    EXPECT_EQ(model->selectedEntryIDs(), (std::set<std::string>{"n1", "u1"}));
    EXPECT_TRUE(model->isDirty());
}

// Each row pairs a call on the model with the same change made by hand to one plain entry.
// Comparing whole entries then also shows that no other field was touched.
TEST_F(AppModelFolders, BulkEditsSetOneFieldOfTheSelectedEntriesOnly) {
    const struct {
        const char* why;
        std::function<void(AppModel&)> edit;
        std::function<void(SiteEntry&)> expected;
    } rows[] = {
        {"status", [](AppModel& m) { m.bulkSetStatus(SiteEntryStatus::draft); },
         [](SiteEntry& e) { e.status = SiteEntryStatus::draft; }},
        {"visibility", [](AppModel& m) { m.bulkSetVisibility("members"); },
         [](SiteEntry& e) { e.visibility = "members"; }},
        {"any visibility word", [](AppModel& m) { m.bulkSetVisibility("paid"); },
         [](SiteEntry& e) { e.visibility = "paid"; }},
        {"topic", [](AppModel& m) { m.bulkSetTopic("t9"); },
         [](SiteEntry& e) { e.topicIDs = std::vector<std::string>{"t9"}; }},
        {"no topic", [](AppModel& m) { m.bulkSetTopic(std::nullopt); },
         [](SiteEntry& e) { e.topicIDs = std::vector<std::string>{}; }},
        {"author", [](AppModel& m) { m.bulkSetAuthor("a9"); },
         [](SiteEntry& e) { e.authorIDs = {"a9"}; }},
        {"no author", [](AppModel& m) { m.bulkSetAuthor(std::nullopt); }, [](SiteEntry& e) { e.authorIDs = {}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<SiteEntry> entries = {entryIn("a", "notes", 1), entryIn("b", std::nullopt, 2),
                                          entryIn("c", "notes", 3)};
        for (SiteEntry& entry : entries) {
            // Two topics and two authors to begin with, so that replacing can be told from adding:
            // setting "t9" must give just "t9", not "t1", "t2" and "t9".
            entry.topicIDs = std::vector<std::string>{"t1", "t2"};
            entry.authorIDs = {"a1", "a2"};
        }
        model->setSite(siteWith("Site", entries));
        // Cleared after the site is loaded, so the flag checked below can only come from the edit.
        model->setIsDirty(false);
        // The unselected b sits between the two selected entries, so an edit applied to a whole
        // range would show.
        model->setEntrySelection({"a", "c"});
        const int revision = model->contentRevision();
        row.edit(*model);
        // The expected change goes into the local list after the model was given the site, at
        // positions 0 and 2, which are a and c. Entry b keeps its original values.
        row.expected(entries[0]);
        row.expected(entries[2]);
        EXPECT_EQ(model->site()->entries, entries);  // publishedAt and the rest stay
        EXPECT_GT(model->contentRevision(), revision);
        EXPECT_TRUE(model->isDirty());
        // A bulk edit leaves the selection in place, so several edits can follow each other on the
        // same entries.
        EXPECT_EQ(model->selectedEntryIDs(), (std::set<std::string>{"a", "c"}));
    }
}

}  // namespace
}  // namespace loomwright
