/*
 * These tests drive external editing of an entry's Markdown: the model writes the text to a file
 * in the project's ".External Editing" folder, opens it in another program and polls the file for
 * changes. The usual path is open() with a site, openSelectedEntryInExternalEditor(), a write to
 * the file, then virtual time moved on until the poll runs. The session remembers the text last
 * agreed between file and entry, and that baseline decides whether a difference came from outside,
 * from inside or from both. Scripted services record opened files, alerts and pending polls, so
 * order matters: an answer must be queued before the poll that asks for it.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QUrl>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;

SiteEntry entryWith(std::string id, std::string markdown) {
    SiteEntry entry = entryNamed(std::move(id));
    entry.markdown = std::move(markdown);
    return entry;
}

// An id longer than eight characters is cut to its first eight, and a shorter one such as "XY" is
// used whole. Replacement counts characters, not UTF-8 bytes: "日本" is six bytes but gives two
// dashes, and the separator before the id makes the third. Dots and underscores survive, and an
// empty slug becomes "entry".
TEST(AppModelExternalEditingFile, TheFileIsNamedAfterTheSlugAndTheIdentifiersStart) {
    struct Case {
        std::string slug;
        std::string id;
        std::string name;
    };
    const Case cases[] = {
        {"mein-schöner-tag", "0123456789abcdef", "mein-sch-ner-tag-01234567.md"},
        {"", "0123456789abcdef", "entry-01234567.md"},
        {"a b/c_d.e", "XY", "a-b-c_d.e-XY.md"},
        {"日本", "ABCDEFGHIJ", "---ABCDEFGH.md"},
    };
    for (const Case& row : cases) {
        SiteEntry entry;
        entry.slug = row.slug;
        entry.id = row.id;
        EXPECT_EQ(AppModel::externalEditingFileName(entry), row.name) << row.slug;
    }
}

class AppModelExternalEditing : public testing::ModelOnProject {
protected:
    // The name is worked out from the stored entry, so this works only while the entry is still in
    // the site.
    fs::path fileOf(const std::string& id) const {
        return folder / ".External Editing" / AppModel::externalEditingFileName(stored(id));
    }

    // Another editor saving the file, then the next poll.
    void saveOutside(const std::string& id, const std::string& text) {
        testing::writeFile(fileOf(id), text);
        advance(AppModel::externalEditingPollInterval);
    }

    // The placeholder keeps an entry without Markdown apart from one whose Markdown is an empty
    // string.
    std::string markdownOf(const std::string& id) const { return stored(id).markdown.value_or("(none)"); }
};

TEST_F(AppModelExternalEditing, TheEntryIsWrittenToItsFileAndOpenedInTheDefaultEditor) {
    open({entryWith("A", "Hello *there*"), entryNamed("B")}, "A");

    model->openSelectedEntryInExternalEditor(false);

    // The path is taken from the same naming function the first test pins down, so this test
    // checks the folder and the content rather than the spelling of the name.
    const fs::path file = fileOf("A");
    EXPECT_EQ(testing::readFile(file), "Hello *there*");
    // This has to stop the test on failure, because the next check indexes the first element.
    ASSERT_EQ(scripted.workspace->openedURLs.size(), 1u);
    // Going back through QUrl compares decoded paths, so it does not matter how the space in the
    // folder name is escaped in the URL.
    EXPECT_EQ(QUrl(QString::fromStdString(scripted.workspace->openedURLs[0])).toLocalFile().toStdString(),
              file.string());
    ASSERT_TRUE(model->externalEditingSession());
    // The baseline starts as the text just written, so the first poll sees an untouched file as
    // unchanged.
    EXPECT_EQ(*model->externalEditingSession(), (AppModel::ExternalEditingSession{"A", file, "Hello *there*", {}}));
    // Opening also schedules the first poll, half a second ahead.
    EXPECT_EQ(scripted.scheduler->nextDelay(), 0.5);
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelExternalEditing, TheSiblingEditorIsUsedOnlyWhenWantedAndInstalled) {
    open({entryWith("A", "Text")}, "A");
    // Wanting the sibling editor without having it falls back to the default one, which shows as a
    // URL and not as a file paired with an application.
    model->openSelectedEntryInExternalEditor(true);  // not installed
    EXPECT_EQ(scripted.workspace->openedURLs.size(), 1u);
    EXPECT_TRUE(scripted.workspace->openedFiles.empty());

    const fs::path penrill = "/usr/share/applications/com.brae.penrill.desktop";
    // An entry in this map is what makes the application count as installed from here on.
    scripted.workspace->applications["com.brae.penrill"] = penrill;
    // Installed but not wanted still takes the default route, so the URL count goes from 1 to 2.
    model->openSelectedEntryInExternalEditor(false);
    EXPECT_EQ(scripted.workspace->openedURLs.size(), 2u);
    model->openSelectedEntryInExternalEditor(true);
    ASSERT_EQ(scripted.workspace->openedFiles.size(), 1u);
    EXPECT_EQ(scripted.workspace->openedFiles[0].first, std::vector<fs::path>{fileOf("A")});
    EXPECT_EQ(scripted.workspace->openedFiles[0].second, penrill);
    // The count staying at 2 shows that the sibling editor replaces the default one and does not
    // open beside it.
    EXPECT_EQ(scripted.workspace->openedURLs.size(), 2u);
}

// With HTML but no Markdown there is no text to hand out. The request ends before any side effect:
// no folder, no session, no opened file, no scheduled poll and no alert.
TEST_F(AppModelExternalEditing, AnHTMLOnlyBodyIsNotHandedOut) {
    SiteEntry imported = entryNamed("H");
    imported.html = "<p>Imported</p>";
    open({imported}, "H");
    model->openSelectedEntryInExternalEditor(false);
    EXPECT_FALSE(fs::exists(folder / ".External Editing"));
    EXPECT_FALSE(model->externalEditingSession());
    EXPECT_TRUE(scripted.workspace->openedURLs.empty());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

TEST_F(AppModelExternalEditing, AFolderThatCannotBeMadeIsReportedAndNothingIsOpened) {
    open({entryWith("A", "Text")}, "A");
    // A plain file under the folder's name makes creating the directory fail.
    testing::writeFile(folder / ".External Editing", "in the way");
    model->openSelectedEntryInExternalEditor(false);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not open Markdown editor");
    EXPECT_FALSE(model->alertMessage().empty());
    // A failed start must leave no session, or later polls would watch a file that was never
    // written.
    EXPECT_FALSE(model->externalEditingSession());
    EXPECT_TRUE(scripted.workspace->openedURLs.empty());
}

TEST_F(AppModelExternalEditing, ASaveInTheOtherEditorIsTakenIntoTheEntryAtTheNextPoll) {
    open({entryWith("A", "First"), entryWith("B", "Other")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    select("B");  // the session follows its entry, not the selection

    testing::writeFile(fileOf("A"), "Second");
    // 0.4 seconds falls short of the 0.5 second interval, so the change is on disk but not yet
    // noticed. The further 0.1 completes the interval and the poll runs.
    advance(0.4);
    EXPECT_EQ(markdownOf("A"), "First");
    advance(0.1);

    EXPECT_EQ(markdownOf("A"), "Second");
    // This counter goes up when outside text is taken into the entry: 1 here, 2 after "Third".
    EXPECT_EQ(model->externalEditingRevision(), 1);
    // The baseline moves along with the entry. If it stayed at "First", the following poll would
    // see the same save as a new change.
    EXPECT_EQ(model->externalEditingSession()->lastSynchronizedContent, "Second");
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    // The preview is marked for A, the entry that changed, although B is selected.
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::entry("A"));
    EXPECT_TRUE(scripted.interaction->alerts.empty());

    // Polling goes on, and an unchanged file changes nothing.
    const int revision = model->contentRevision();
    // 1.5 seconds spans three poll intervals.
    advance(1.5);
    EXPECT_EQ(model->contentRevision(), revision);
    saveOutside("A", "Third");
    EXPECT_EQ(markdownOf("A"), "Third");
    EXPECT_EQ(model->externalEditingRevision(), 2);
}

// A conflict needs the file and the entry both to differ from the baseline and from each other.
// The steps share one session, so each starts from the baseline the previous one left.
TEST_F(AppModelExternalEditing, BothSidesChangedAsksWhichVersionToKeep) {
    open({entryWith("A", "Start")}, "A");
    model->openSelectedEntryInExternalEditor(false);

    // The same text on both sides needs no question.
    model->updateSelectedContent("Same");
    saveOutside("A", "Same");
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    // Agreement still moves the baseline from "Start" to "Same"; the next conflict is measured
    // from there.
    EXPECT_EQ(model->externalEditingSession()->lastSynchronizedContent, "Same");

    // Keep Loomwright Version: the file gets the program's text, the entry stays.
    model->updateSelectedContent("Inside");
    // The number is an index into the alert's buttons, so 1 is "Keep Loomwright Version" and 0 is
    // "Use External Version".
    scripted.interaction->alertAnswers = {{.button = 1}};
    const int editRevision = model->externalEditingRevision();
    saveOutside("A", "Outside");
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& alert = scripted.interaction->alerts[0];
    EXPECT_EQ(alert.style, AlertRequest::Style::warning);
    EXPECT_EQ(alert.message.toStdString(), "This article changed in two editors");
    EXPECT_EQ(alert.informativeText.toStdString(),
              "Choose which version Loomwright should keep. Neither version has been discarded yet.");
    EXPECT_EQ(alert.buttons, (QStringList{"Use External Version", "Keep Loomwright Version"}));
    EXPECT_EQ(markdownOf("A"), "Inside");
    EXPECT_EQ(testing::readFile(fileOf("A")), "Inside");
    // Keeping the inside text takes nothing from the file, so the counter stays.
    EXPECT_EQ(model->externalEditingRevision(), editRevision);
    // The file now holds what the model wrote to it, and the next poll must not mistake that for
    // an outside save.
    advance(0.5);
    EXPECT_EQ(scripted.interaction->alerts.size(), 1u);

    // Closed without an answer: nothing is decided, and the polls after it ask nothing,
    // however the entry goes on changing; the other editor's next save asks again.
    model->updateSelectedContent("Inside 2");
    const int revision = model->contentRevision();
    saveOutside("A", "Outside 2");
    EXPECT_EQ(scripted.interaction->alerts.size(), 2u);
    EXPECT_EQ(model->contentRevision(), revision);
    // An undecided conflict leaves the file alone as well, so both versions still exist.
    EXPECT_EQ(testing::readFile(fileOf("A")), "Outside 2");
    model->updateSelectedContent("Inside 3");
    // Two seconds is four poll intervals. The file still holds "Outside 2", which has been asked
    // about already, so typing in the entry does not bring the question back.
    advance(2);
    EXPECT_EQ(scripted.interaction->alerts.size(), 2u);
    EXPECT_EQ(markdownOf("A"), "Inside 3");

    // Use External Version.
    scripted.interaction->alertAnswers = {{.button = 0}};
    saveOutside("A", "Outside 3");
    EXPECT_EQ(scripted.interaction->alerts.size(), 3u);
    EXPECT_EQ(markdownOf("A"), "Outside 3");
    // Just one more than before the first conflict: neither the kept version nor the unanswered
    // alert counted.
    EXPECT_EQ(model->externalEditingRevision(), editRevision + 1);
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::entry("A"));
}

// Answers like the scripted interaction, but lets virtual time run while the alert is open,
// as the event loop of a modal dialog does.
class InteractionWithTimeRunning : public testing::ScriptedUserInteraction {
public:
    // Run while an alert counts as open, before its answer is given; empty means no time passes.
    std::function<void()> whileOpen;
    AlertResponse runAlert(const AlertRequest& request) override {
        // The depth limit ends a runaway recursion. If polls were not held back, time running here
        // would open a nested alert, which would run time again; the third level no longer does,
        // so the test fails on its alert count instead of overflowing the stack.
        if (whileOpen && ++depth_ < 3) whileOpen();
        --depth_;
        return ScriptedUserInteraction::runAlert(request);
    }

private:
    int depth_ = 0;
};

TEST_F(AppModelExternalEditing, AnOpenConflictAlertHoldsTheNextPollBack) {
    auto interaction = std::make_shared<InteractionWithTimeRunning>();
    AppServices services = scripted.services();
    services.interaction = interaction;
    // The fixture's model was built with the plain scripted interaction, so it is replaced by one
    // built on the changed services before a project is opened.
    model = std::make_unique<AppModel>(services);
    open({entryWith("A", "Start")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    model->updateSelectedContent("Inside");
    // Five seconds would be ten polls, with the conflict still undecided during each of them.
    interaction->whileOpen = [&] { scripted.scheduler->advance(5); };
    interaction->alertAnswers = {{.button = 1}};

    saveOutside("A", "Outside");

    EXPECT_EQ(interaction->alerts.size(), 1u);
    EXPECT_EQ(testing::readFile(fileOf("A")), "Inside");

    // Polling resumed after the answer.
    interaction->whileOpen = nullptr;
    // Since the answer, file and entry both hold "Inside", so only the outside differs now and the
    // text is taken without a second alert.
    testing::writeFile(fileOf("A"), "Later");
    advance(6);
    EXPECT_EQ(markdownOf("A"), "Later");
    EXPECT_EQ(interaction->alerts.size(), 1u);
}

TEST_F(AppModelExternalEditing, AFileThatIsNotUTF8IsRefusedOnceAndNeverStored) {
    open({entryWith("A", "Start")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    const int revision = model->contentRevision();

    // The byte E9 opens a three-byte sequence in UTF-8, but a space follows it, so the text cannot
    // be decoded.
    saveOutside("A", "Caf\xE9 in Latin-1");

    EXPECT_EQ(markdownOf("A"), "Start");
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not read Markdown editor changes");
    EXPECT_NE(model->alertMessage().find("UTF-8"), std::string::npos);
    // Found by the poll, while the person may be typing.
    EXPECT_TRUE(model->alertArrivesUnasked());

    // With the alert dismissed, two more polls meet the same bad bytes. They must stay silent, or
    // the person would get an alert every half second.
    model->setShowingAlert(false);
    advance(1);
    EXPECT_FALSE(model->showingAlert());

    // The refusal does not end the session: the next readable save is taken as usual.
    saveOutside("A", "Café in UTF-8");
    EXPECT_EQ(markdownOf("A"), "Café in UTF-8");
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelExternalEditing, AFileDeletedWhileWatchedEndsTheSessionQuietly) {
    open({entryWith("A", "Start")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    fs::remove(fileOf("A"));
    advance(0.5);
    EXPECT_FALSE(model->externalEditingSession());
    // No poll is left waiting, so watching has really stopped and is not just finding nothing.
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(scripted.interaction->alerts.empty());

    // A file put back later is not watched any more.
    testing::writeFile(fileOf("A"), "Back");
    advance(1);
    EXPECT_EQ(markdownOf("A"), "Start");
}

TEST_F(AppModelExternalEditing, OpeningAnotherEntryReplacesTheSession) {
    open({entryWith("A", "Alpha"), entryWith("B", "Beta")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    select("B");
    model->openSelectedEntryInExternalEditor(false);
    EXPECT_EQ(model->externalEditingSession()->entryID, "B");
    EXPECT_EQ(scripted.scheduler->pendingCount(), 1u);  // one poll, not two

    // A's file is changed as well, to show that its session is gone and not merely paused behind
    // B's.
    testing::writeFile(fileOf("A"), "Alpha changed");
    saveOutside("B", "Beta changed");
    EXPECT_EQ(markdownOf("A"), "Alpha");
    EXPECT_EQ(markdownOf("B"), "Beta changed");
}

TEST_F(AppModelExternalEditing, ADeletedEntryKeepsItsSessionWithoutTakingChanges) {
    open({entryWith("A", "Alpha"), entryWith("B", "Beta")}, "A");
    model->openSelectedEntryInExternalEditor(false);
    model->updateSite([](LoomwrightSite& site) { site.entries.erase(site.entries.begin()); });
    // The path is spelled out because fileOf() looks the entry up, and it has just been erased.
    const fs::path file = folder / ".External Editing" / "entry-A-A.md";
    testing::writeFile(file, "Changed");
    // Read after the deletion, so that only what the poll does is measured.
    const int revision = model->contentRevision();
    advance(0.5);
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_TRUE(model->externalEditingSession());
}

}  // namespace
}  // namespace loomwright
