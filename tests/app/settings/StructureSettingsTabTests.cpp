/*
 * Drives the structure settings tab through its own widgets, with clicks and key presses, and then
 * reads the site back from the model to see what was stored. Each test first calls the fixture's
 * show(), which puts entries and site values in place and only then builds the tab; widgets are
 * afterwards found by object name. The list tests hold on to a field's pointer while rows are
 * added, moved, sorted or removed around it. Finding that same pointer in the new position proves
 * that the row was kept, not rebuilt, so caret and undo history live on.
 */
#include "app/settings/StructureSettingsTab.h"

#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;

// A missing widget is recorded as a failure without ending the test, and null comes back. Callers
// mostly use the result at once, so after a renamed object the "no ..." message is the clue to the
// crash that follows.
template <typename W>
W* child(QWidget* root, const char* name) {
    W* found = root->findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The defaults describe a page the homepage picker offers; a test overrides one argument to get a
// page that is left out for that single reason.
SiteEntry page(std::string id, std::string title, std::string visibility = "public",
               SiteEntryStatus status = SiteEntryStatus::published) {
    SiteEntry entry = entryNamed(std::move(id));
    entry.title = std::move(title);
    entry.kind = SiteEntryKind::page;
    entry.visibility = std::move(visibility);
    entry.status = status;
    return entry;
}

// The tab on a real project folder, opened through the model.
class StructureTab : public testing::ModelOnProject {
protected:
    // The order matters: arrange edits a copy of the site, setSite hands it back, and the tab is
    // built last, so its first display already reflects the arranged values.
    void show(std::vector<SiteEntry> entries, const std::function<void(LoomwrightSite&)>& arrange = {}) {
        open(std::move(entries));
        if (arrange) {
            LoomwrightSite site = *model->site();
            arrange(site);
            model->setSite(site);
        }
        tab = std::make_unique<StructureSettingsTab>(*model);
        tab->resize(680, 560);
        tab->show();
    }

    QWidget* section(const char* name) { return child<QWidget>(tab.get(), name); }
    // Only direct children count, so widgets nested inside a row are not mistaken for rows, and
    // hidden ones are skipped. Sorting by y gives the order on screen, which the order of child
    // objects need not follow after a move. The list is a snapshot: fetch it again after a change.
    QList<QWidget*> rowsOf(QWidget* list, const QString& prefix) {
        QList<QWidget*> rows;
        for (QWidget* widget : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (widget->objectName().startsWith(prefix) && !widget->isHidden()) rows << widget;
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return rows;
    }

    // Built on a reference to the model. As a member of the derived class it is destroyed before
    // the members of the base class.
    std::unique_ptr<StructureSettingsTab> tab;
};

TEST_F(StructureTab, theHomepagePickerOffersPublicPagesAndTheStepperShowsClampedCounts) {
    // Only p1 and p2 qualify: p3 is a draft, p4 is for members, and the last entry is not offered
    // either. The empty title of p2 appears as "Untitled".
    show({page("p1", "About"), page("p2", ""), page("p3", "Draft", "public", SiteEntryStatus::draft),
          page("p4", "Members", "members"), entryNamed("post")},
         [](LoomwrightSite& site) {
             site.homepagePageID = std::nullopt;
             site.homepageEntryLimit = std::nullopt;
             site.archivePageSize = 250;
         });
    auto* picker = child<QComboBox>(tab.get(), "homepagePage");
    QStringList items;
    for (int index = 0; index < picker->count(); ++index) items << picker->itemText(index);
    // The blank item at index 1 takes up a place, so "About" is index 2, the number activated
    // below.
    EXPECT_EQ(items, (QStringList{"Latest posts", "", "About", "Untitled"}));
    EXPECT_EQ(picker->currentIndex(), 0);
    auto* limit = child<QSpinBox>(tab.get(), "homepageEntryLimit");
    EXPECT_EQ(limit->value(), 12);
    EXPECT_EQ(child<QSpinBox>(tab.get(), "archivePageSize")->value(), 100);
    // Showing the default of 12 must not write it to the site; the first step stores 13.
    EXPECT_FALSE(model->site()->homepageEntryLimit.has_value());
    limit->stepUp();
    EXPECT_EQ(model->site()->homepageEntryLimit, 13);

    // Emits the signal of a user's choice directly, since setCurrentIndex would not emit
    // activated.
    picker->activated(2);
    EXPECT_EQ(model->site()->homepagePageID, "p1");
    EXPECT_FALSE(limit->isEnabled());
    QStringList notes;
    for (QLabel* label : tab->findChildren<QLabel*>()) notes << label->text();
    EXPECT_TRUE(notes.contains(
        QStringLiteral("The selected page becomes the site root. Posts keep their individual addresses.")));
    picker->activated(0);
    EXPECT_FALSE(model->site()->homepagePageID.has_value());
    EXPECT_TRUE(limit->isEnabled());

    // A stored page that is not offered stays stored and keeps the row disabled.
    model->setHomepagePage("p3");
    // No selection, rather than index 0, which would claim that the latest posts are shown.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_FALSE(limit->isEnabled());
}

TEST_F(StructureTab, linkRowsKeepTheirFieldsWhileTheListChangesAroundThem) {
    show({}, [](LoomwrightSite& site) {
        site.navigation = {};
        site.secondaryNavigation = {};
    });
    QWidget* header = section("headerNavigation");
    EXPECT_TRUE(child<QLabel>(header, "noLinks")->isVisibleTo(tab.get()));
    child<QPushButton>(header, "addLink")->click();
    EXPECT_FALSE(child<QLabel>(header, "noLinks")->isVisibleTo(tab.get()));
    auto* label = child<QLineEdit>(header, "linkLabel");
    EXPECT_EQ(label->text(), QStringLiteral("New link"));
    label->setFocus();
    // End drops any selection and puts the caret last, so the "s" is appended instead of replacing
    // the text.
    QTest::keyClick(label, Qt::Key_End);
    QTest::keyClicks(label, QStringLiteral("s"));
    EXPECT_EQ(model->site()->navigation[0].label, "New links");

    // Two more links, then the first moves down: its row, field, caret and undo stay.
    child<QPushButton>(header, "addLink")->click();
    child<QPushButton>(header, "addLink")->click();
    QList<QWidget*> rows = rowsOf(header, "link-");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->findChild<QLineEdit*>(QStringLiteral("linkLabel")), label);
    // The first row cannot go up and the last cannot go down; only the middle one has both.
    const struct {
        int row;
        bool up, down;
    } enabled[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& row : enabled) {
        EXPECT_EQ(rows[row.row]->findChild<QToolButton*>(QStringLiteral("moveLinkUp"))->isEnabled(), row.up);
        EXPECT_EQ(rows[row.row]->findChild<QToolButton*>(QStringLiteral("moveLinkDown"))->isEnabled(), row.down);
    }
    rows[0]->findChild<QToolButton*>(QStringLiteral("moveLinkDown"))->click();
    rows = rowsOf(header, "link-");
    EXPECT_EQ(rows[1]->findChild<QLineEdit*>(QStringLiteral("linkLabel")), label);
    EXPECT_EQ(model->site()->navigation[1].label, "New links");
    EXPECT_TRUE(label->isUndoAvailable());
    // "New links" has nine characters, so the caret is still at the end.
    EXPECT_EQ(label->cursorPosition(), 9);
    EXPECT_TRUE(model->site()->secondaryNavigation.empty());

    // The rows were fetched before the first click, so removing one link must leave the widgets of
    // the others alive.
    for (QWidget* row : rows) row->findChild<QToolButton*>(QStringLiteral("removeLink"))->click();
    EXPECT_TRUE(model->site()->navigation.empty());
    EXPECT_TRUE(child<QLabel>(header, "noLinks")->isVisibleTo(tab.get()));
}

// An edit that looked its link up by identifier alone would land on "One", the first match; typing
// in the second row must change index 1 only.
TEST_F(StructureTab, twoLinksWithOneIdentifierEachShowAndEditTheirOwn) {
    const UUID shared = UUID::random();
    show({}, [&](LoomwrightSite& site) {
        site.navigation = {{shared, "One", "/1/"}, {shared, "Two", "/2/"}};
    });
    QList<QWidget*> rows = rowsOf(section("headerNavigation"), "link-");
    ASSERT_EQ(rows.size(), 2);
    auto* second = rows[1]->findChild<QLineEdit*>(QStringLiteral("linkLabel"));
    EXPECT_EQ(second->text(), QStringLiteral("Two"));
    QTest::keyClick(second, Qt::Key_End);
    QTest::keyClicks(second, QStringLiteral("!"));
    EXPECT_EQ(model->site()->navigation[0].label, "One");
    EXPECT_EQ(model->site()->navigation[1].label, "Two!");
}

TEST_F(StructureTab, redirectRowsSurviveAnImportAndItsSort) {
    show({}, [](LoomwrightSite& site) { site.redirects = std::nullopt; });
    QWidget* redirects = section("redirects");
    EXPECT_TRUE(child<QLabel>(redirects, "noRedirects")->isVisibleTo(tab.get()));
    child<QPushButton>(redirects, "addRedirect")->click();
    auto* from = child<QLineEdit>(redirects, "redirectFrom");
    from->setFocus();
    // Typing replaces whatever text the new row starts with.
    from->selectAll();
    QTest::keyClicks(from, QStringLiteral("zz-old"));
    EXPECT_EQ((*model->site()->redirects)[0].from, "zz-old");

    const std::filesystem::path file = temporary.path() / "rules.csv";
    // The temporary stream closes at the end of this statement, so the rules are on disk before
    // the import reads them.
    std::ofstream(file) << "a-first,/x/\nb-second,/y/\n";
    // Queued before the click, because the import takes its file from this answer.
    scripted.interaction->openPanelAnswers.push_back({file});
    child<QPushButton>(redirects, "importRedirects")->click();
    ASSERT_EQ(model->site()->redirects->size(), 3u);
    QList<QWidget*> rows = rowsOf(redirects, "redirect-");
    ASSERT_EQ(rows.size(), 3);
    // Both imported names sort before "zz-old", so its row goes from index 0 to 2 with the same
    // field widget.
    EXPECT_EQ(rows[2]->findChild<QLineEdit*>(QStringLiteral("redirectFrom")), from);
    EXPECT_EQ(rows[0]->findChild<QLineEdit*>(QStringLiteral("redirectFrom"))->text(), QStringLiteral("a-first"));
    // Typed without End or a new focus: the "!" lands last only if the import left the caret
    // alone.
    QTest::keyClicks(from, QStringLiteral("!"));
    EXPECT_EQ((*model->site()->redirects)[2].from, "zz-old!");
    EXPECT_TRUE(from->isUndoAvailable());
    rows[0]->findChild<QToolButton*>(QStringLiteral("removeRedirect"))->click();
    EXPECT_EQ((*model->site()->redirects)[0].from, "b-second");
}

TEST_F(StructureTab, topicsTagsAndAuthorsAreAddedEditedAndRemovedByIdentifier) {
    show({}, [](LoomwrightSite& site) {
        site.topics = std::nullopt;
        site.tags = {};
        site.authors = {};
    });
    QWidget* topics = section("topics");
    QWidget* tags = section("tags");
    QWidget* authors = section("authors");
    EXPECT_TRUE(child<QLabel>(tags, "noRecords")->isVisibleTo(tab.get()));
    child<QPushButton>(topics, "addTopic")->click();
    child<QPushButton>(topics, "addTopic")->click();
    ASSERT_EQ(model->site()->topics->size(), 2u);
    // Two topics added in a row share the name "New Topic", but the second gets a slug of its own.
    EXPECT_EQ((*model->site()->topics)[1].slug, "topic-2");
    QList<QWidget*> rows = rowsOf(topics, "record-");
    ASSERT_EQ(rows.size(), 2);
    auto* name = rows[1]->findChild<QLineEdit*>(QStringLiteral("recordName"));
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" X"));
    EXPECT_EQ((*model->site()->topics)[1].name, "New Topic X");
    rows[0]->findChild<QToolButton*>(QStringLiteral("removeRecord"))->click();
    ASSERT_EQ(rowsOf(topics, "record-").size(), 1);
    // With the first topic gone, the edited row moves up to index 0 and keeps its field.
    EXPECT_EQ(rowsOf(topics, "record-")[0]->findChild<QLineEdit*>(QStringLiteral("recordName")), name);

    child<QPushButton>(authors, "addAuthor")->click();
    auto* website = child<QLineEdit>(authors, "recordWebsite");
    EXPECT_EQ(website->placeholderText(), QStringLiteral("Optional"));
    QTest::keyClicks(website, QStringLiteral("h"));
    EXPECT_EQ(model->site()->authors[0].website, "h");
    QTest::keyClick(website, Qt::Key_Backspace);
    // Deleting the only character must clear the optional value, not store an empty string.
    EXPECT_FALSE(model->site()->authors[0].website.has_value());
    QTest::keyClicks(child<QPlainTextEdit>(authors, "recordText"), QStringLiteral("Bio"));
    EXPECT_EQ(model->site()->authors[0].bio, "Bio");
}

}  // namespace
}  // namespace loomwright
