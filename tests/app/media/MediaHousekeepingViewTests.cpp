/*
 * Drives the media housekeeping dialog through a model whose media report the tests set by hand.
 * The report appears as a tree of two levels, sections with their rows below them, which the
 * Fixture flattens into lists of texts for comparison. Other tests follow an action out of the
 * dialog, to the clipboard or to the scripted interaction that records the confirmation, or watch
 * the cover that follows the model's loading flag. The dialog is already open when a test changes
 * the model, so the checks also cover its live updates.
 */
#include "app/media/MediaHousekeepingView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

// Services, model and dialog are declared in the order in which each needs the one before;
// destruction runs the other way, so the dialog goes first.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    MediaHousekeepingView sheet{model};
    Fixture() { sheet.show(); }

    QAbstractItemModel* list() { return sheet.findChild<QTreeView*>("mediaReport")->model(); }
    QPushButton* button(const char* name) { return sheet.findChild<QPushButton*>(name); }

    // Each section: its header, then its rows' texts.
    std::vector<QStringList> sections() {
        std::vector<QStringList> result;
        for (int section = 0; section < list()->rowCount(); ++section) {
            // A header is a top-level index, and passing it as the parent reaches the rows below
            // it. A section with two missing files comes out as {"Missing Files · 2",
            // "/assets/a.png", "/assets/b.png"}.
            const QModelIndex header = list()->index(section, 0);
            QStringList texts{header.data().toString()};
            for (int row = 0; row < list()->rowCount(header); ++row) texts << list()->index(row, 0, header).data().toString();
            result.push_back(texts);
        }
        return result;
    }
};

TEST(MediaHousekeepingView, aSiteWithoutProblemsSaysNoneThreeTimes) {
    Fixture fixture;
    EXPECT_EQ(fixture.sheet.minimumSize(), QSize(760, 540));
    EXPECT_EQ(fixture.sheet.size(), QSize(840, 650));
    // An empty section still has one child, the "None" row, so the number in a header counts the
    // problems and not the rows.
    EXPECT_EQ(fixture.sections(), (std::vector<QStringList>{{"Missing Files · 0", "None"},
                                                            {"Web Images · 0", "None"},
                                                            {"Unused Local Images · 0", "None"}}));
    // The inner index is the first section, the outer one its first row.
    const QModelIndex none = fixture.list()->index(0, 0, fixture.list()->index(0, 0));
    EXPECT_EQ(none.data(MediaReportList::symbolRole).toString(), "checkmark.circle.fill");
    // The placeholder is not a file, so it must stay out of any selection.
    EXPECT_FALSE(none.flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(fixture.button("copyWebImages")->isEnabled());
    EXPECT_FALSE(fixture.button("moveUnusedToTrash")->isEnabled());
    EXPECT_EQ(fixture.button("moveUnusedToTrash")->text(), "Move Unused to Trash…");
    EXPECT_EQ(fixture.sheet.findChild<QLabel*>("note")->text(),
              "Only unused images are eligible for Trash. Missing files are never removed automatically.");
}

TEST(MediaHousekeepingView, listsTheReportWithCountsAndEnablesTheActions) {
    Fixture fixture;
    // The first section gets two items and the others one each, and each path appears in one list
    // only, so a list shown under the wrong header fails the comparison.
    fixture.model.setMediaReport({.unusedLocalImages = {"/assets/spare.png"},
                                  .missingLocalImages = {"/assets/a.png", "/assets/b.png"},
                                  .externalImages = {"https://example.com/photo.jpg?w=800&h=600"}});
    EXPECT_EQ(fixture.sections(),
              (std::vector<QStringList>{{"Missing Files · 2", "/assets/a.png", "/assets/b.png"},
                                        {"Web Images · 1", "https://example.com/photo.jpg?w=800&h=600"},
                                        {"Unused Local Images · 1", "/assets/spare.png"}}));
    // Section 1 holds the web images; its symbol differs from the checkmark of an empty section.
    EXPECT_EQ(fixture.list()->index(0, 0, fixture.list()->index(1, 0)).data(MediaReportList::symbolRole).toString(),
              "network");
    EXPECT_TRUE(fixture.button("copyWebImages")->isEnabled());
    EXPECT_TRUE(fixture.button("moveUnusedToTrash")->isEnabled());

    // A web address is copied whole.
    auto* view = fixture.sheet.findChild<QTreeView*>("mediaReport");
    // Selecting through the selection model needs no row positions, so this test does not have to
    // wait for the layout.
    view->selectionModel()->select(fixture.list()->index(0, 0, fixture.list()->index(1, 0)),
                                   QItemSelectionModel::Select);
    // The action belongs to the tree view and is triggered directly here; the test for long
    // addresses goes through the key press instead.
    auto* copy = view->findChild<QAction*>("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://example.com/photo.jpg?w=800&h=600");

    // The buttons ask the model; Trash asks first.
    testing::TemporaryFolder project;
    fixture.model.setProjectURL(project.path());
    // The answer has to be queued before the click, because the question is asked while click()
    // runs: the recorded alert is checked straight after it, without a wait.
    fixture.services.interaction->alertAnswers = {{.button = 1}};
    fixture.button("moveUnusedToTrash")->click();
    ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
    // One unused image gives the singular "image" in the question.
    EXPECT_EQ(fixture.services.interaction->alerts[0].message, "Move 1 unused image to Trash?");
}

// A web address is shown whole: a long one wraps onto as many lines as it needs, and the
// row grows to hold them; a short one keeps the list's one-line row.
TEST(MediaHousekeepingView, showsALongAddressWholeOnWrappedLines) {
    Fixture fixture;
    // The 260 equal letters offer no place to break between words, so the address fits a row only
    // if the text may wrap at any character.
    const QString longAddress = QStringLiteral("https://images.example.com/uploads/2024/05/") +
                                QString(260, QLatin1Char('h')) + QStringLiteral("/harbour-at-dawn.jpg?w=1600&fit=max");
    fixture.model.setMediaReport({.unusedLocalImages = {"/assets/spare.png"},
                                  .externalImages = {longAddress.toStdString()}});
    auto* view = fixture.sheet.findChild<QTreeView*>("mediaReport");
    // Row rectangles mean something only after the window has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.sheet));
    const QModelIndex address = fixture.list()->index(0, 0, fixture.list()->index(1, 0));
    const QModelIndex spare = fixture.list()->index(0, 0, fixture.list()->index(2, 0));
    // The short path gives the height of a one-line row, which the long address is then measured
    // against.
    EXPECT_EQ(view->visualRect(spare).height(), 28);

    // Wrapped anywhere at the row's width, the text needs at least these lines.
    const auto needed = [&] {
        // The row is measured anew on each call, so the same lambda serves both widths. The icon
        // takes its share of the row and is subtracted; the height of 100000 is only a bound the
        // text never reaches. Other padding is not subtracted, so the result is a lower limit and
        // the checks use "at least".
        const QRect row = view->visualRect(address);
        return QFontMetrics(view->font())
            .boundingRect(QRect(0, 0, row.width() - view->iconSize().width(), 100000), Qt::TextWrapAnywhere,
                          longAddress)
            .height();
    };
    const int narrowHeight = view->visualRect(address).height();
    EXPECT_GT(narrowHeight, 28);
    EXPECT_GE(narrowHeight, needed());

    // Wider, it takes fewer lines.
    fixture.sheet.resize(1400, 650);
    // The resize reaches the tree's layout through events, so these must run before the row is
    // measured again.
    QApplication::processEvents();
    const int wideHeight = view->visualRect(address).height();
    // Without this check, a row that kept its old narrow height would pass, since that height is
    // more than enough for the wider row.
    EXPECT_LT(wideHeight, narrowHeight);
    EXPECT_GE(wideHeight, needed());

    // And it is copied whole.
    view->selectionModel()->select(address, QItemSelectionModel::ClearAndSelect);
    view->setFocus();
    // The key goes to the tree, which was given the focus first, so this covers the shortcut as
    // well as the copying.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), longAddress);
}

// Switches the loading flag by hand, so no real scan has to be caught while it runs.
TEST(MediaHousekeepingView, coversItselfWhileAScanRuns) {
    Fixture fixture;
    auto* cover = fixture.sheet.findChild<QWidget*>("loadingCover");
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible());
    fixture.model.setIsLoadingMediaLibrary(true);
    EXPECT_TRUE(cover->isVisible());
    // The cover has to fill the whole dialog, or controls beside it would stay within reach during
    // a scan.
    EXPECT_EQ(cover->geometry(), fixture.sheet.rect());
    QStringList texts;
    for (QLabel* label : cover->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Inspecting media…"));
    fixture.model.setIsLoadingMediaLibrary(false);
    // Clearing the flag has to hide the cover at once; no events are processed in between.
    EXPECT_FALSE(cover->isVisible());
}

TEST(MediaHousekeepingView, returnClosesIt) {
    Fixture fixture;
    // The key is sent to the dialog itself, so closing does not depend on which control has the
    // focus.
    QTest::keyClick(&fixture.sheet, Qt::Key_Return);
    EXPECT_FALSE(fixture.sheet.isVisible());
}

}  // namespace
}  // namespace loomwright
