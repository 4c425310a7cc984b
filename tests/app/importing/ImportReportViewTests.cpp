/*
 * Checks what the import summary dialog shows for a site without an import record, for a full
 * record, for a sparse one and for a record that changes while the dialog is open. A test hands a
 * report to its Fixture, which stores it in the model's site first and then creates the dialog on
 * that model. The checks find widgets by object name and judge visibility relative to the dialog,
 * so a panel the dialog hides counts as absent. One shared sample record fills in the details, and
 * a test that needs less clears fields on its own copy.
 */
#include "app/importing/ImportReportView.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

// The order of the members matters: the model is built from the services and the dialog works on
// the model, so each is created after what it needs and destroyed before it.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    std::unique_ptr<ImportReportView> sheet;

    void show(std::optional<SiteImportReport> report) {
        LoomwrightSite site = testing::siteWith("Harbour", {});
        site.importReport = std::move(report);
        model.setSite(site);
        sheet = std::make_unique<ImportReportView>(model);
        sheet->show();
    }

    QStringList texts(const char* objectName = nullptr) const {
        QStringList result;
        // Without a name the search starts at the dialog itself. A name that matches nothing gives
        // an empty list.
        QWidget* root = objectName ? sheet->findChild<QWidget*>(QString::fromLatin1(objectName)) : sheet.get();
        if (!root) return result;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(sheet.get()) && !label->text().isEmpty()) result << label->text();
        return result;
    }

    bool visible(const char* objectName) const {
        auto* widget = sheet->findChild<QWidget*>(QString::fromLatin1(objectName));
        // False means either that no such widget exists or that it, or a parent below the dialog,
        // is hidden.
        return widget && widget->isVisibleTo(sheet.get());
    }
};

// The six counts all differ, so a card that reads the wrong field of the record shows a wrong
// number.
SiteImportReport report() {
    SiteImportReport made;
    made.source = SiteImportSource::wordpress;
    made.importedAt = Date(std::chrono::milliseconds(1'780'000'000'000));
    made.sourceFilename = "harbour.xml";
    made.posts = 12;
    made.pages = 3;
    made.drafts = 2;
    made.scheduled = 1;
    made.restricted = 4;
    made.remoteImages = 7;
    made.notes = {"Check the menus.", "Check the menus."};
    return made;
}

TEST(ImportReportView, aSiteMadeHereHasNoSummary) {
    Fixture fixture;
    fixture.show(std::nullopt);
    EXPECT_EQ(fixture.sheet->minimumSize(), QSize(720, 500));
    EXPECT_EQ(fixture.sheet->size(), QSize(780, 600));
    EXPECT_TRUE(fixture.visible("noImportSummary"));
    EXPECT_TRUE(fixture.texts().contains("No Import Summary"));
    EXPECT_TRUE(fixture.texts().contains("This site was not created from a Ghost or WordPress import."));
    EXPECT_FALSE(fixture.visible("report"));
}

TEST(ImportReportView, showsTheRecordWithItsCountsNotesAndReminders) {
    Fixture fixture;
    fixture.show(report());
    EXPECT_TRUE(fixture.visible("report"));
    EXPECT_EQ(fixture.sheet->findChild<QLabel*>("source")->text(), "Imported from WordPress");
    // Only the file name and the separator are compared; what follows them is left open.
    EXPECT_TRUE(fixture.sheet->findChild<QLabel*>("origin")->text().startsWith("harbour.xml · "));
    const struct {
        const char* title;
        const char* count;
    } cards[] = {{"Posts", "12"}, {"Pages", "3"}, {"Drafts", "2"}, {"Scheduled", "1"}, {"Restricted", "4"}};
    for (const auto& card : cards) {
        SCOPED_TRACE(card.title);
        // A card's object name is its title, while the label "count" has the same name in each
        // card, so the search for it has to start at the card.
        auto* widget = fixture.sheet->findChild<QWidget*>(card.title);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->findChild<QLabel*>("count")->text(), card.count);
    }
    EXPECT_TRUE(fixture.visible("restrictedBanner"));
    EXPECT_TRUE(fixture.texts().contains("Restricted or members-only content remains restricted and is excluded from "
                                         "Build and Publish."));
    // Equal notes both appear; the empty-notes line does not.
    EXPECT_EQ(fixture.texts("reviewNotes").count("Check the menus."), 2);
    EXPECT_FALSE(fixture.texts().contains("No additional import notes."));
    // The 7 is the record's remoteImages.
    EXPECT_TRUE(fixture.texts().contains(
        "7 images still use web addresses. Media Housekeeping can copy them into the project."));
}

// Starts from the full record and empties just the fields that call for an optional part, so a
// part that still appears cannot be explained by the data.
TEST(ImportReportView, leavesOutWhatTheRecordDoesNotCallFor) {
    Fixture fixture;
    SiteImportReport quiet = report();
    quiet.source = SiteImportSource::ghost;
    quiet.restricted = 0;
    quiet.remoteImages = 0;
    quiet.notes.clear();
    fixture.show(quiet);
    EXPECT_EQ(fixture.sheet->findChild<QLabel*>("source")->text(), "Imported from Ghost");
    EXPECT_FALSE(fixture.visible("restrictedBanner"));
    EXPECT_FALSE(fixture.visible("webImagesNote"));
    EXPECT_TRUE(fixture.texts("reviewNotes").contains("No additional import notes."));

    // A note added to the site's record shows at once.
    fixture.model.updateSite([](LoomwrightSite& site) { site.importReport->notes.push_back("3 images could not be copied."); });
    // No events are processed and show() is not called again after the update, so the dialog has
    // to rebuild its notes while updateSite runs.
    EXPECT_TRUE(fixture.texts("reviewNotes").contains("3 images could not be copied."));
    EXPECT_FALSE(fixture.texts("reviewNotes").contains("No additional import notes."));
}

TEST(ImportReportView, returnClosesIt) {
    Fixture fixture;
    fixture.show(report());
    QTest::keyClick(fixture.sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(fixture.sheet->isVisible());
    // A QDialog's result starts as Rejected, so Accepted shows that Return accepted the dialog and
    // did not merely hide it.
    EXPECT_EQ(fixture.sheet->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace loomwright
