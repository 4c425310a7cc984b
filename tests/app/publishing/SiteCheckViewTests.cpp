/*
 * Checks the sheet that presents the result of a site check: its verdict, its counts, its list of
 * findings and its buttons. The base fixture supplies the model, and each test opens a project
 * before it builds the sheet on that model. The first test hands reports straight to the model and
 * reads what the sheet makes of them. The other two press buttons that start the model's own work,
 * then wait on isWorking, because that work ends later through the event loop.
 */
#include "app/publishing/SiteCheckView.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/publishing/SiteCheckFindingList.h"
#include "app/support/ModelOnProject.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The texts are derived from the id, so a row in the list can be traced to its finding: "w1" gives
// "Title w1" and "Detail w1".
SiteCheckFinding finding(const char* id, SiteCheckSeverity severity) {
    return {.id = id, .severity = severity, .title = std::string("Title ") + id, .detail = std::string("Detail ") + id};
}

template <typename W>
W* child(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The symbol's name is kept as a property on the widget, so it can be compared without looking at
// pixels. A widget without the property gives an empty string.
QString symbolOf(QWidget* widget) { return widget->property(Symbols::propertyName).toString(); }

class SiteCheckViewTest : public testing::ModelOnProject {};

TEST_F(SiteCheckViewTest, ShowsTheVerdictCountsAndSectionsOfTheReport) {
    constexpr auto error = SiteCheckSeverity::error;
    constexpr auto warning = SiteCheckSeverity::warning;
    const QColor secondary = TextStyles::secondary(QPalette());
    // Readiness depends on errors alone: three warnings still give "Ready to build", while one
    // warning beside two errors does not. The last report lists w1 before e1 and e2, so its
    // expected rows also prove that errors are moved ahead of warnings.
    const struct {
        const char* name;
        SiteCheckReport report;
        const char* summary;
        bool ready;
        const char* blocking;
        const char* review;
        QStringList rows;  // section titles and finding titles, in order
    } rows[] = {
        {"empty", {}, "No problems found.", true, "0 blocking", "0 to review", {}},
        {"warnings only",
         {{finding("w1", warning), finding("w2", warning), finding("w3", warning)}},
         "0 blocking · 3 to review",
         true,
         "0 blocking",
         "3 to review",
         {"Worth reviewing", "Title w1", "Title w2", "Title w3"}},
        {"errors and warnings",
         {{finding("w1", warning), finding("e1", error), finding("e2", error)}},
         "2 blocking · 1 to review",
         false,
         "2 blocking",
         "1 to review",
         {"Fix before publishing", "Title e1", "Title e2", "Worth reviewing", "Title w1"}},
    };
    open({testing::entryNamed("A")});
    // One sheet serves the whole table, so each row also checks that nothing of the report before
    // is left on show.
    SiteCheckView sheet(*model);
    sheet.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The sheet has to follow within this call, since no event loop runs before the first
        // comparison.
        model->setSiteCheckReport(row.report);
        EXPECT_EQ(child<QLabel>(sheet, "summary")->text(), QString::fromUtf8(row.summary));
        const char* symbol = row.ready ? "checkmark.seal.fill" : "exclamationmark.triangle.fill";
        const QColor verdict = row.ready ? TextStyles::green() : TextStyles::orange();
        EXPECT_EQ(symbolOf(child<QLabel>(sheet, "headerSymbol")), symbol);
        EXPECT_EQ(child<QLabel>(sheet, "statusSymbol")->property("symbolColour").value<QColor>(), verdict);
        EXPECT_EQ(child<QLabel>(sheet, "statusTitle")->text(),
                  row.ready ? "Ready to build" : "The site needs attention");
        EXPECT_EQ(child<QLabel>(sheet, "statusDetail")->text(),
                  row.ready ? "No blocking problems were found." : "Resolve the blocking items, then run the check again.");
        EXPECT_EQ(child<QLabel>(sheet, "footerText")->text(),
                  row.ready ? "No blocking problems found." : "Resolve the blocking problems before publishing.");
        EXPECT_EQ(child<QPushButton>(sheet, "buildSite")->isEnabled(), row.ready);

        auto* blocking = child<CapsuleLabel>(sheet, "blockingCount");
        auto* review = child<CapsuleLabel>(sheet, "reviewCount");
        EXPECT_EQ(blocking->text(), QString::fromUtf8(row.blocking));
        EXPECT_EQ(review->text(), QString::fromUtf8(row.review));
        // A count of zero falls back to the secondary colour, so in the warnings row the blocking
        // pill is grey and the review pill orange.
        EXPECT_EQ(blocking->textColour(), row.report.errors().empty() ? secondary : TextStyles::red());
        EXPECT_EQ(review->textColour(), row.report.warnings().empty() ? secondary : TextStyles::orange());

        // This needs a report without findings; warnings alone hide it, although the site is then
        // ready.
        EXPECT_EQ(child<QWidget>(sheet, "everythingLooksGood")->isVisible(), row.report.findings.empty());
        QAbstractItemModel* list = child<QListView>(sheet, "findings")->model();
        QStringList shown;
        // Section titles are rows of the same model as the findings, so the last report gives five
        // rows: two titles and three findings.
        for (int index = 0; index < list->rowCount(); ++index) shown << list->index(index, 0).data().toString();
        EXPECT_EQ(shown, row.rows);
    }
}

TEST_F(SiteCheckViewTest, CheckAgainClosesTheSheetAndRunsTheCheckThatOpensItAgain) {
    open({testing::entryNamed("A")});
    SiteCheckView sheet(*model);
    sheet.show();
    // The spy must be in place before the click, because the sheet finishes during it.
    QSignalSpy finished(&sheet, &QDialog::finished);
    child<QPushButton>(sheet, "checkAgain")->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(model->isWorking());  // the check starts once the sheet has gone
    ASSERT_TRUE(testing::waitUntil([&] { return model->isWorking(); }));
    // The outcome is read from the model, as the sheet made here by hand has already closed.
    settle();
    EXPECT_TRUE(model->showingSiteCheck());
}

TEST_F(SiteCheckViewTest, ReturnIsDoneAndBuildSiteBuildsWhileTheSheetStays) {
    open({testing::entryNamed("A")});
    SiteCheckView sheet(*model);
    sheet.show();
    // Unlike checking again, building starts inside the click and leaves the sheet open.
    child<QPushButton>(sheet, "buildSite")->click();
    EXPECT_TRUE(model->isWorking());
    EXPECT_TRUE(sheet.isVisible());
    // The build has to end before Return is pressed, so that the key is tried on an idle model.
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    settle();

    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(&sheet, Qt::Key_Return);
    // An assertion, because the next line reads the first recorded signal and needs one to exist.
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the dialog's result; Accepted tells Return apart from a dismissal with
    // Escape.
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
}

}  // namespace
}  // namespace loomwright
