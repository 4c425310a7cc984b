/*
 * Checks the publication overview sheet against the model: its counts, colours, notices, switches,
 * review overlay and follow-up buttons. Some tests set an overview on the model directly, while
 * others open a project and let the model's own review fill it in. Work the model starts may
 * finish later, so those tests look at the state in between first and then call settle() or
 * waitUntil() before checking the outcome. One sheet is often kept through several changes, which
 * shows that it drops old state as well as taking on new.
 */
#include "app/publishing/PublicationOverviewView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// ADD_FAILURE notes a missing widget without ending the test, as ASSERT cannot be used in a
// function that returns a value. The caller is then handed null.
template <typename W>
W* child(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// Reads the colour from the label's palette, so it sees colours set through the palette and not
// ones set by a style sheet.
QColor textColour(QWidget* label) { return label->palette().color(QPalette::WindowText); }

// The title label of a count or switch row.
QLabel* rowTitle(QWidget& sheet, const char* row) {
    // Every row uses the same inner names, "title" and "value", so the search has to start at the
    // row and not at the sheet.
    return child<QWidget>(sheet, row)->findChild<QLabel*>(QStringLiteral("title"));
}
QString rowValue(QWidget& sheet, const char* row) {
    return child<QWidget>(sheet, row)->findChild<QLabel*>(QStringLiteral("value"))->text();
}

class PublicationOverviewViewTest : public testing::ModelOnProject {};

TEST_F(PublicationOverviewViewTest, ShowsTheCountsInTheirColoursWithTheNoticesTheyCallFor) {
    // Taken from a default palette, so the comparisons below hold as long as the sheet derives its
    // grey from the same colours.
    const QColor secondary = TextStyles::secondary(QPalette());
    const struct {
        const char* name;
        SitePublicationOverview overview;
        // Warnings have no column here because their colour follows from the count: orange above
        // zero, otherwise grey.
        QColor blocking, unused, excluded;
        bool scheduledNotice, restrictedNotice, canBuild;
    } rows[] = {
        {"all zero", {}, secondary, secondary, secondary, false, false, true},
        {"one blocking problem", {.blockingProblems = 1}, TextStyles::red(), secondary, secondary, false, false, false},
        {"unused images and excluded entries stay grey",
         {.excludedFromDiscovery = 5, .unusedImages = 3},
         secondary, secondary, secondary, false, false, true},
        {"scheduled and restricted",
         {.published = 7, .drafts = 2, .scheduled = 1, .restricted = 4, .warnings = 2},
         secondary, secondary, secondary, true, true, true},
    };
    open({testing::entryNamed("A")});
    PublicationOverviewView sheet(*model);
    sheet.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same sheet serves all the rows, so each one also checks that the last one's state is
        // gone. After the blocking problem has disabled Build Site, for example, the next row
        // needs it enabled again.
        model->setPublicationOverview(row.overview);
        const SitePublicationOverview& shown = row.overview;
        EXPECT_EQ(child<QLabel>(sheet, "publishedValue")->text(), QString::number(shown.published));
        EXPECT_EQ(child<QLabel>(sheet, "draftsValue")->text(), QString::number(shown.drafts));
        EXPECT_EQ(child<QLabel>(sheet, "scheduledValue")->text(), QString::number(shown.scheduled));
        EXPECT_EQ(child<QLabel>(sheet, "restrictedValue")->text(), QString::number(shown.restricted));
        EXPECT_EQ(rowValue(sheet, "blockingProblems"), QString::number(shown.blockingProblems));
        EXPECT_EQ(rowValue(sheet, "warnings"), QString::number(shown.warnings));
        EXPECT_EQ(rowValue(sheet, "unusedImages"), QString::number(shown.unusedImages));
        EXPECT_EQ(rowValue(sheet, "excludedFromDiscovery"), QString::number(shown.excludedFromDiscovery));
        EXPECT_EQ(textColour(rowTitle(sheet, "blockingProblems")), row.blocking);
        EXPECT_EQ(textColour(rowTitle(sheet, "warnings")), shown.warnings > 0 ? TextStyles::orange() : secondary);
        EXPECT_EQ(textColour(rowTitle(sheet, "unusedImages")), row.unused);
        EXPECT_EQ(textColour(rowTitle(sheet, "excludedFromDiscovery")), row.excluded);
        EXPECT_EQ(child<QWidget>(sheet, "scheduledNotice")->isVisible(), row.scheduledNotice);
        EXPECT_EQ(child<QWidget>(sheet, "restrictedNotice")->isVisible(), row.restrictedNotice);
        // Only a blocking problem stops a build. The last row has 2 warnings and 4 restricted
        // entries and may still be built.
        EXPECT_EQ(child<QPushButton>(sheet, "buildSite")->isEnabled(), row.canBuild);
        EXPECT_TRUE(child<QPushButton>(sheet, "detailedSiteCheck")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(sheet, "mediaHousekeeping")->isEnabled());
    }
}

TEST_F(PublicationOverviewViewTest, TheSwitchesAndTheImportSummaryFollowTheOpenSite) {
    // The sheet is made before a project is open, so the values further down can only arrive by
    // following the model.
    PublicationOverviewView sheet(*model);
    sheet.show();
    // No site: zeros, both switches off, no import summary, no overlay.
    EXPECT_EQ(child<QLabel>(sheet, "publishedValue")->text(), "0");
    EXPECT_EQ(rowValue(sheet, "searchIndexing"), "Off");
    EXPECT_EQ(rowValue(sheet, "siteGuide"), "Off");
    EXPECT_FALSE(child<QPushButton>(sheet, "importSummary")->isVisible());
    EXPECT_FALSE(child<QWidget>(sheet, "reviewingSite")->isVisible());

    open({testing::entryNamed("A")});
    model->updateSite([](LoomwrightSite& site) {
        SiteDiscoverySettings discovery;
        // The two switches get opposite values, so a row wired to the wrong setting would show.
        discovery.searchIndexing = true;
        discovery.generatesLLMSText = false;
        site.discovery = discovery;
        // An empty report is enough, since the button depends on there being a report and not on
        // what it holds.
        site.importReport = SiteImportReport{};
    });
    EXPECT_EQ(rowValue(sheet, "searchIndexing"), "Enabled");
    EXPECT_EQ(textColour(child<QWidget>(sheet, "searchIndexing")->findChild<QLabel*>("value")), TextStyles::green());
    EXPECT_EQ(rowValue(sheet, "siteGuide"), "Off");
    EXPECT_TRUE(child<QPushButton>(sheet, "importSummary")->isVisible());
}

TEST_F(PublicationOverviewViewTest, AnOverlayCoversTheWholeSheetWhileTheSiteIsReviewed) {
    SiteEntry scheduled = testing::entryNamed("B");
    scheduled.status = SiteEntryStatus::scheduled;
    open({testing::entryNamed("A"), scheduled});
    // The review starts before the sheet exists and is still under way when the first checks run.
    // That is why the overlay is up and the scheduled count is still 0, although an entry is
    // already scheduled.
    model->openPublicationOverview();
    PublicationOverviewView sheet(*model);
    sheet.show();
    auto* overlay = child<QWidget>(sheet, "reviewingSite");
    EXPECT_TRUE(overlay->isVisible());
    // geometry() is relative to the parent and rect() starts at 0,0, so they match only if the
    // overlay begins at the sheet's own corner and has its full size.
    EXPECT_EQ(overlay->geometry(), sheet.rect());  // the header and its Done button included
    EXPECT_EQ(child<QLabel>(sheet, "scheduledValue")->text(), "0");

    settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(child<QLabel>(sheet, "scheduledValue")->text(), "1");
    EXPECT_TRUE(child<QWidget>(sheet, "scheduledNotice")->isVisible());
}

TEST_F(PublicationOverviewViewTest, FollowUpsCloseTheSheetFirstAndBuildSiteLeavesItOpen) {
    open({testing::entryNamed("A")});
    model->updateSite([](LoomwrightSite& site) { site.importReport = SiteImportReport{}; });
    const struct {
        const char* button;
        // Says whether the button's follow-up has begun, read from the model because the sheet is
        // closed by then.
        std::function<bool()> followedUp;
    } rows[] = {
        {"detailedSiteCheck", [&] { return model->isWorking(); }},
        {"mediaHousekeeping", [&] { return model->showingMediaHousekeeping(); }},
        {"importSummary", [&] { return model->showingImportReport(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // Each button closes its sheet, so each row needs a new one.
        PublicationOverviewView sheet(*model);
        sheet.show();
        QSignalSpy finished(&sheet, &QDialog::finished);
        child<QPushButton>(sheet, row.button)->click();
        // click() runs its handlers before it returns, so the sheet has closed by now, while the
        // follow-up is left for a later turn of the event loop.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(row.followedUp());  // only once the sheet has gone
        ASSERT_TRUE(testing::waitUntil(row.followedUp));
        // Lets the work the follow-up began come to an end before the flags are cleared, so that
        // nothing it sets late carries over into the next row.
        settle();
        model->setShowingSiteCheck(false);
        model->setShowingMediaHousekeeping(false);
        model->setShowingImportReport(false);
    }

    PublicationOverviewView sheet(*model);
    sheet.show();
    child<QPushButton>(sheet, "buildSite")->click();
    // Unlike the follow-ups, the build starts within the click itself, as the sheet does not have
    // to go first.
    EXPECT_TRUE(model->isWorking());
    EXPECT_TRUE(sheet.isVisible());
    // The build is waited for so that it does not outlive the sheet and the test's project.
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    settle();
}

}  // namespace
}  // namespace loomwright
