/*
 * Checks the entry sidebar through real widgets and a real model, with scripted services in place
 * of the user's answers. Most tests build a Fixture, which shows the whole root view, opens a site
 * and picks out the sidebar the view made for it. They then act on one side, by clicks, keys and
 * menu items or by calls on the model, and read the result on the other side. Signal spies count
 * row and selection changes, so a needless rebuild or a selection echoed back shows up as a wrong
 * number. The actions popover is reached through the sidebar's own button, while the bulk
 * selection panel is tested on a bare model.
 */
#include "app/views/EntrySidebarView.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/BulkSelectionView.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntryRowDelegate.h"
#include "app/views/SidebarActionsPopover.h"
#include "app/widgets/Symbols.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::ScriptedServices;
using testing::siteWith;

// Starts from the shared entryNamed helper and overrides only kind and status, so all other fields
// keep that helper's values. The id is what the tests later use to find the entry again.
SiteEntry entry(std::string id, SiteEntryKind kind, SiteEntryStatus status, std::string title = "") {
    SiteEntry made = entryNamed(id, title);
    made.kind = kind;
    made.status = status;
    return made;
}

// Reads the symbol's name from a dynamic property, so a test can compare icons without comparing
// pixels. An object without the property gives an empty string, which fails against any expected
// name.
QString symbolOf(const QObject* object) { return object->property(Symbols::propertyName).toString(); }

// Flattens one menu level into strings that can be compared in a single check, with a dash for
// each separator so that grouping is tested too. A submenu counts as one entry under its own text;
// its items need a separate call on its menu().
QStringList texts(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions()) result << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return result;
}

// Matches the full text, including any ellipsis, and returns the first hit. Look items up afresh
// for each trigger rather than keeping the pointer, since a folder choice changes what the folder
// menu holds.
QAction* item(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    // Records the missing text as a test failure without stopping the test, which a helper that
    // returns a value could not do with a fatal assertion.
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// The real root view with the site open: the sidebar is the one it puts into its slot.
struct Fixture {
    // Declaration order matters here: the model is built from the services and the root view from
    // the model. Destruction runs the other way, so the widgets go before the model they refer to.
    ScriptedServices services;
    AppModel model{services.services()};
    ContentView root{model, {}};
    // Not owned: it points into the widget tree under root and is looked up once, after the site
    // is set.
    EntrySidebarView* sidebar = nullptr;

    // Showing root first matters because isVisible() is true only when all parents are shown too,
    // and several tests rely on it. The lookup comes after setSite. Throwing stops the test at
    // once if no sidebar is found, so no test body runs with a null pointer.
    explicit Fixture(LoomwrightSite site) {
        root.resize(ContentView::minimumWindowSize);
        root.show();
        model.setSite(std::move(site));
        sidebar = root.findChild<EntrySidebarView*>();
        if (!sidebar) throw std::runtime_error("no sidebar in the workspace");
    }

    // Reads the selection from the list widget and not from the model, so the two can be compared.
    // A set makes the order in which rows were selected irrelevant.
    std::set<std::string> viewSelection() const {
        std::set<std::string> ids;
        for (const QModelIndex& index : sidebar->list()->selectionModel()->selectedIndexes())
            ids.insert(index.data(EntryListModel::idRole).toString().toStdString());
        return ids;
    }

    // Gives a reference into the model's own entries, not a copy, so use it before the next change
    // that adds or removes entries. It needs an open site, and throws on an unknown id so that a
    // mistyped one cannot pass unnoticed.
    const SiteEntry& stored(const std::string& id) const {
        for (const SiteEntry& each : model.site()->entries)
            if (each.id == id) return each;
        throw std::runtime_error("no entry " + id);
    }
};

// The mix gives each filter a known answer: two posts, two pages, two drafts and one scheduled
// entry. The order A, B, C, D matters as well, because some tests reach entries by index, such as
// entries[1] for B.
LoomwrightSite fourEntries() {
    LoomwrightSite site = siteWith("Site", {entry("A", SiteEntryKind::post, SiteEntryStatus::published),
                                            entry("B", SiteEntryKind::post, SiteEntryStatus::draft),
                                            entry("C", SiteEntryKind::page, SiteEntryStatus::scheduled),
                                            entry("D", SiteEntryKind::page, SiteEntryStatus::draft)});
    site.contentFolders = std::vector<SiteContentFolder>{{"F1", "Essays"}, {"F2", "Notes"}};
    return site;
}

TEST(EntrySidebarView, sitsInTheWorkspaceAndShowsItsHeaderTexts) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    EXPECT_EQ(sidebar.parentWidget()->objectName(), QStringLiteral("contentSidebar"));
    EXPECT_EQ(sidebar.addButton()->toolTip(), QStringLiteral("Add Content"));
    EXPECT_EQ(symbolOf(sidebar.addButton()), QStringLiteral("plus.circle.fill"));
    EXPECT_EQ(texts(sidebar.addMenu()), (QStringList{"New Post", "New Page", "—", "New Folder…"}));
    QStringList filters;
    // The order is part of the check: the position of an item is what the picker reports when it
    // is activated, so Pages has to stay at index 2 for the binding test further down.
    for (int index = 0; index < sidebar.filterPicker()->count(); ++index) filters << sidebar.filterPicker()->itemText(index);
    EXPECT_EQ(filters, (QStringList{"All Content", "Posts", "Pages", "Drafts", "Scheduled", "Restricted"}));
    EXPECT_EQ(sidebar.searchField()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(sidebar.actionsButton()->text(), QStringLiteral("Actions"));
    EXPECT_EQ(sidebar.actionsButton()->toolTip(), QStringLiteral("Use Ctrl-click to select more than one entry"));
}

// Each case builds its own Fixture, so no search text or filter carries over. The cases cover an
// empty site, a search without a hit, and a filter without a hit, the last both with and without
// blanks in the search field.
TEST(EntrySidebarView, showsThePlaceholderThatFitsAnEmptyList) {
    struct Case {
        const char* name;
        std::vector<SiteEntry> entries;
        std::string search;
        AppModel::ContentFilter filter;
        const char* symbol;
        const char* title;
        const char* description;
    };
    // The "spaces only" case shows that symbol and text are chosen by different rules. Three
    // spaces are enough to bring up the magnifying glass, but they do not count as a search for
    // the wording, which falls back to the filter's "No Matching Content".
    const std::vector<Case> cases{
        {"no entries", {}, "", AppModel::ContentFilter::all, "line.3.horizontal.decrease.circle", "No Content Yet",
         "Use the add button to create a post or page."},
        {"no match", {entryNamed("A")}, "zebra", AppModel::ContentFilter::all, "magnifyingglass", "No Search Results",
         "Try another title or URL name."},
        {"spaces only", {entryNamed("A")}, "   ", AppModel::ContentFilter::pages, "magnifyingglass",
         "No Matching Content", "Choose another content filter."},
        {"filter", {entryNamed("A")}, "", AppModel::ContentFilter::pages, "line.3.horizontal.decrease.circle",
         "No Matching Content", "Choose another content filter."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Fixture fixture(siteWith("Site", each.entries));
        EntrySidebarView& sidebar = *fixture.sidebar;
        fixture.model.setContentFilter(each.filter);
        sidebar.searchField()->setText(QString::fromStdString(each.search));
        // The text reaches the model unchanged, so the three spaces of the blank case are still
        // three spaces there and are not trimmed on the way.
        EXPECT_EQ(fixture.model.searchText(), each.search);
        EXPECT_TRUE(sidebar.placeholder()->isVisible());
        EXPECT_FALSE(sidebar.list()->isVisible());
        EXPECT_EQ(symbolOf(sidebar.placeholderSymbol()), QString::fromUtf8(each.symbol));
        EXPECT_EQ(sidebar.placeholderTitle()->text(), QString::fromUtf8(each.title));
        EXPECT_EQ(sidebar.placeholderDescription()->text(), QString::fromUtf8(each.description));
        // The count is of rows shown, not of entries in the site: three of the cases hold entry A
        // and still read "0 entries".
        EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("0 entries"));
        EXPECT_FALSE(sidebar.actionsButton()->isEnabled());
    }
}

TEST(EntrySidebarView, paintsOneUniformRowPerEntry) {
    LoomwrightSite site = fourEntries();
    // Blanks the title of B, so that its row has to fall back to "Untitled".
    site.entries[1].title = "";
    Fixture fixture(site);
    EntrySidebarView& sidebar = *fixture.sidebar;
    EntryListModel& rows = *sidebar.listModel();
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_TRUE(sidebar.list()->uniformItemSizes());
    EXPECT_EQ(rows.index(rows.rowOf("B")).data().toString(), QStringLiteral("Untitled"));
    EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("4 entries"));
    EXPECT_STREQ(EntryRowDelegate::kindSymbol(SiteEntryKind::page), "doc.fill");
    EXPECT_STREQ(EntryRowDelegate::kindSymbol(SiteEntryKind::post), "doc.text.fill");
    const QPalette palette = sidebar.palette();
    // Only the published symbol is expected to take the palette's highlight colour, so it follows
    // the theme; the scheduled one must differ from it.
    EXPECT_EQ(EntryRowDelegate::symbolColor(SiteEntryStatus::published, palette), palette.color(QPalette::Highlight));
    EXPECT_NE(EntryRowDelegate::symbolColor(SiteEntryStatus::scheduled, palette), palette.color(QPalette::Highlight));
    EXPECT_EQ(EntryRowDelegate::dotColor(SiteEntryStatus::published), EntryRowDelegate::dotColor(SiteEntryStatus::published));
    EXPECT_NE(EntryRowDelegate::dotColor(SiteEntryStatus::published), EntryRowDelegate::dotColor(SiteEntryStatus::scheduled));
    // Draft and scheduled share one dot colour, so the dot only sets published entries apart, and
    // the status text has to tell the other two from each other.
    EXPECT_EQ(EntryRowDelegate::dotColor(SiteEntryStatus::draft), EntryRowDelegate::dotColor(SiteEntryStatus::scheduled));
    EXPECT_EQ(EntryListModel::statusText(SiteEntryStatus::scheduled), QStringLiteral("Scheduled"));
    // Every row is as high as the first: two lines of title and the status line.
    EXPECT_EQ(sidebar.list()->visualRect(rows.index(0)).height(), EntryRowDelegate::rowHeight());
    EXPECT_EQ(sidebar.list()->visualRect(rows.index(3)).height(), EntryRowDelegate::rowHeight());
    // Painting a row of each status runs through the delegate without a fault.
    EXPECT_FALSE(sidebar.list()->grab().isNull());
}

// Separates two kinds of update. If the same entries stay in the list, the rows report dataChanged
// and the view keeps its state; if the set of entries changes, the model resets.
TEST(EntrySidebarView, refreshesRowsInPlaceWhenTheyKeepTheirEntries) {
    Fixture fixture(fourEntries());
    EntryListModel& rows = *fixture.sidebar->listModel();
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    // The bulk call takes no ids and works on the current selection, so B has to be selected
    // first. B starts as a draft, which makes the change to published a real one.
    fixture.model.setEntrySelection({"B"});
    fixture.model.bulkSetStatus(SiteEntryStatus::published);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    // The role carries the status as an int, hence the cast back to the enum before comparing.
    EXPECT_EQ(SiteEntryStatus(rows.index(rows.rowOf("B")).data(EntryListModel::statusRole).toInt()),
              SiteEntryStatus::published);
    // A new entry changes the rows: the list is read again and the new one selected.
    fixture.model.addEntry(SiteEntryKind::post);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.rowCount(), 5);
    // A model reset clears a view's selection, so this holds only if the sidebar puts the model's
    // selection back after the rows are read again.
    EXPECT_EQ(fixture.viewSelection(), fixture.model.selectedEntryIDs());
}

// Guards the cost of a keystroke in the body text: such an edit must not touch the rows or the
// folder menu, however often it happens. Changes that can alter either of them must still get
// through.
TEST(EntrySidebarView, typingInAnEntryReadsNoRowAndRebuildsNoMenu) {
    Fixture fixture(fourEntries());
    EntryListModel& rows = *fixture.sidebar->listModel();
    fixture.model.setEntrySelection({"B"});
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy refreshes(&rows, &EntryListModel::refreshed);
    // Kept only to compare addresses later: if the menu were cleared and filled again, its first
    // action would be a different object even with the same text.
    const QAction* firstFolderItem = fixture.sidebar->folderMenu()->actions().front();
    // Covers both ways of editing the body, a replacement at a position and a new full text. An
    // entry has to be selected, as both calls act on the selected one and its markdown is
    // dereferenced.
    const auto typeInto = [&](const char* text) {
        fixture.model.replaceSelectedContent(0, 0, text);
        fixture.model.updateSelectedContent(*fixture.model.selectedEntry()->markdown + text);
    };
    typeInto("typed ");
    // Adding the three counts lets one check prove that neither a reset, a data change nor a
    // refresh took place.
    EXPECT_EQ(resets.count() + changes.count() + refreshes.count(), 0);
    EXPECT_EQ(fixture.sidebar->folderMenu()->actions().front(), firstFolderItem);
    EXPECT_EQ(rows.rowCount(), 4);

    // The search reads titles and slugs: a body that matches it adds no row, a title does.
    fixture.model.setSearchText("typed");
    // B's body already contains "typed" from the call above, so zero rows here shows that the body
    // is not searched.
    ASSERT_EQ(rows.rowCount(), 0);
    resets.clear();
    typeInto("typed ");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rows.rowCount(), 0);
    // "Typed title" matches the search "typed" although the case differs, so B comes into the
    // list. Going from no rows to one is a change of rows and costs exactly one reset.
    fixture.model.updateEntry([](SiteEntry& edited) { edited.title = "Typed title"; });
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.idAt(0), "B");
    EXPECT_EQ(resets.count(), 1);

    // Any other change of the site reads the list and the folders again.
    changes.clear();
    fixture.model.setSearchText("");
    // Renames the first folder, Essays, which leaves the entries as they are. The menu must still
    // pick up "Letters", in the same place.
    fixture.model.updateSite([](LoomwrightSite& site) { site.contentFolders->at(0).name = "Letters"; });
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(texts(fixture.sidebar->folderMenu()),
              (QStringList{"All Folders", "Unfiled", "—", "Letters", "Notes", "—", "New Folder…"}));
}

TEST(EntrySidebarView, aTitleTypedInTheFormShowsInItsRowAlone) {
    Fixture fixture(fourEntries());
    EntryListModel& rows = *fixture.sidebar->listModel();
    // The title field belongs to the form for a single entry, so B is selected before the field is
    // looked up.
    fixture.model.setEntrySelection({"B"});
    auto* title = fixture.root.findChild<QLineEdit*>(QStringLiteral("title-field"));
    ASSERT_NE(title, nullptr);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    title->setFocus();
    // With the old title selected, the first key replaces it in one edit. Typing "Tide" therefore
    // makes exactly four edits, one for each key, and four data changes are expected below.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Tide"));
    EXPECT_EQ(fixture.stored("B").title, "Tide");
    EXPECT_EQ(rows.index(rows.rowOf("B")).data(Qt::DisplayRole).toString(), QStringLiteral("Tide"));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 4);
    for (const QList<QVariant>& change : changes) {
        // Arguments 0 and 1 of dataChanged are the first and last index of the changed range. Both
        // being B's row means no other row was repainted for the edit.
        EXPECT_EQ(change.at(0).toModelIndex().row(), rows.rowOf("B"));
        EXPECT_EQ(change.at(1).toModelIndex().row(), rows.rowOf("B"));
    }
}

TEST(EntrySidebarView, handsSelectionToTheModelAndShowsTheModelsWithoutLooping) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    EntryListModel& rows = *sidebar.listModel();
    // Counts each change the model announces. The running totals 1, 2 and 3 below allow one signal
    // for each step, so a selection handed back and announced again would break them.
    QSignalSpy selectionChanges(&fixture.model, &AppModel::selectedEntryIDsChanged);

    // A click in the list.
    const QRect rowB = sidebar.list()->visualRect(rows.index(rows.rowOf("B")));
    // The event goes to the viewport, not the list, because visualRect gives viewport coordinates.
    QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {}, rowB.center());
    EXPECT_EQ(fixture.model.selectedEntryIDs(), (std::set<std::string>{"B"}));
    EXPECT_EQ(fixture.model.selectedEntryID(), std::optional<std::string>("B"));
    EXPECT_EQ(selectionChanges.count(), 1);
    // The label has two uses: the number selected while there is a selection, and the number of
    // rows once it is empty, as the last checks of this test show.
    EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("1 selected"));
    EXPECT_TRUE(sidebar.actionsButton()->isEnabled());

    // Control-click adds a row.
    const QRect rowD = sidebar.list()->visualRect(rows.index(rows.rowOf("D")));
    QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowD.center());
    EXPECT_EQ(fixture.model.selectedEntryIDs(), (std::set<std::string>{"B", "D"}));
    EXPECT_EQ(selectionChanges.count(), 2);
    EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("2 selected"));

    // The model's selection shows in the list, and is not handed back.
    fixture.model.setEntrySelection({"A", "C"});
    EXPECT_EQ(fixture.viewSelection(), (std::set<std::string>{"A", "C"}));
    EXPECT_EQ(selectionChanges.count(), 3);
    fixture.model.setEntrySelection({});
    EXPECT_TRUE(fixture.viewSelection().empty());
    EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("4 entries"));
    EXPECT_FALSE(sidebar.actionsButton()->isEnabled());
}

TEST(EntrySidebarView, bindsTheSearchFieldAndTheFilterBothWays) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    // Types real keys, so the text reaches the model through the field's own signals. The step
    // after it goes the other way: clearing the search in the model must empty the field.
    QTest::keyClicks(sidebar.searchField(), QStringLiteral("Entry A"));
    EXPECT_EQ(fixture.model.searchText(), "Entry A");
    EXPECT_EQ(sidebar.listModel()->rowCount(), 1);
    fixture.model.setSearchText("");
    EXPECT_EQ(sidebar.searchField()->text(), QString());
    EXPECT_EQ(sidebar.listModel()->rowCount(), 4);

    // Emits the picker's signal directly, as if the user had chosen index 2, "Pages". C and D are
    // the pages, hence two rows.
    sidebar.filterPicker()->activated(2);
    EXPECT_EQ(fixture.model.contentFilter(), AppModel::ContentFilter::pages);
    EXPECT_EQ(sidebar.listModel()->rowCount(), 2);
    fixture.model.setContentFilter(AppModel::ContentFilter::drafts);
    EXPECT_EQ(sidebar.filterPicker()->currentText(), QStringLiteral("Drafts"));
}

// Runs through the three kinds of folder filter: none, unfiled, and a real folder. Rename and
// Delete are offered only for a real folder, since the other two have nothing to rename or delete.
TEST(EntrySidebarView, folderMenuFollowsTheFolderFilter) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    EXPECT_EQ(texts(sidebar.folderMenu()),
              (QStringList{"All Folders", "Unfiled", "—", "Essays", "Notes", "—", "New Folder…"}));
    EXPECT_EQ(symbolOf(sidebar.folderSymbol()), QStringLiteral("tray.full"));
    EXPECT_EQ(sidebar.folderName()->text(), QStringLiteral("All Folders"));

    item(sidebar.folderMenu(), "Unfiled")->trigger();
    // Unfiled is held as a reserved id in the same optional that otherwise holds a folder's id. An
    // empty optional means All Folders, so the two must not be mixed up.
    EXPECT_EQ(fixture.model.contentFolderFilterID(), std::optional<std::string>("__BRAE_UNFILED__"));
    EXPECT_EQ(symbolOf(sidebar.folderSymbol()), QStringLiteral("folder"));
    EXPECT_EQ(sidebar.folderName()->text(), QStringLiteral("Unfiled"));
    EXPECT_FALSE(texts(sidebar.folderMenu()).contains("Rename Folder…"));

    item(sidebar.folderMenu(), "Notes")->trigger();
    EXPECT_EQ(fixture.model.contentFolderFilterID(), std::optional<std::string>("F2"));
    EXPECT_EQ(sidebar.folderName()->text(), QStringLiteral("Notes"));
    const QStringList withFolder = texts(sidebar.folderMenu());
    // Takes the last three items. With Notes chosen the menu has nine, so mid(6) leaves New,
    // Rename and Delete.
    EXPECT_EQ(withFolder.mid(withFolder.size() - 3), (QStringList{"New Folder…", "Rename Folder…", "Delete Folder…"}));
    EXPECT_EQ(item(sidebar.folderMenu(), "Delete Folder…")->property("role").toString(), QStringLiteral("destructive"));

    item(sidebar.folderMenu(), "All Folders")->trigger();
    EXPECT_EQ(fixture.model.contentFolderFilterID(), std::nullopt);
    EXPECT_FALSE(texts(sidebar.folderMenu()).contains("Delete Folder…"));
}

TEST(EntrySidebarView, withoutFoldersMenusOfferUnfiledAlone) {
    LoomwrightSite site = siteWith("Site", {entryNamed("A")});
    // An absent folder list differs from an empty one in the data, and the menus must cope with
    // it: the folder group and its separator drop out.
    site.contentFolders = std::nullopt;
    Fixture fixture(site);
    EntrySidebarView& sidebar = *fixture.sidebar;
    EXPECT_EQ(texts(sidebar.folderMenu()), (QStringList{"All Folders", "Unfiled", "—", "New Folder…"}));
    QMenu* move = item(sidebar.rowMenu(), "Move to Folder")->menu();
    EXPECT_EQ(texts(move), (QStringList{"Unfiled"}));
}

TEST(EntrySidebarView, rowMenuActsOnTheSelectionNotOnTheRowUnderIt) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    EXPECT_EQ(texts(sidebar.rowMenu()), (QStringList{"Duplicate", "Move to Folder", "—", "Delete…"}));
    // D is left out on purpose: it is the row pressed below, so a menu that acted on the row under
    // the pointer would change D and fail the checks.
    fixture.model.setEntrySelection({"A", "B", "C"});
    // A right press on the fourth row leaves the selection alone.
    EntryListModel& rows = *sidebar.listModel();
    const QRect rowD = sidebar.list()->visualRect(rows.index(rows.rowOf("D")));
    QTest::mousePress(sidebar.list()->viewport(), Qt::RightButton, {}, rowD.center());
    QTest::mouseRelease(sidebar.list()->viewport(), Qt::RightButton, {}, rowD.center());
    EXPECT_EQ(fixture.model.selectedEntryIDs(), (std::set<std::string>{"A", "B", "C"}));

    item(item(sidebar.rowMenu(), "Move to Folder")->menu(), "Essays")->trigger();
    for (const char* id : {"A", "B", "C"}) EXPECT_EQ(fixture.stored(id).folderID, std::optional<std::string>("F1")) << id;
    EXPECT_NE(fixture.stored("D").folderID, std::optional<std::string>("F1"));

    // The answer is queued before the trigger because the question is asked during it; the alert
    // is already recorded on the next line. The count in the message comes from the selection,
    // here three.
    fixture.services.interaction->alertAnswers.push_back({.button = 1});
    item(sidebar.rowMenu(), "Delete…")->trigger();
    ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
    EXPECT_EQ(fixture.services.interaction->alerts[0].message, QStringLiteral("Delete 3 selected entries?"));
}

TEST(EntrySidebarView, addMenuCreatesAndSelectsTheNewEntry) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    item(sidebar.addMenu(), "New Page")->trigger();
    ASSERT_EQ(fixture.model.site()->entries.size(), 5u);
    // A new entry is appended, so back() is the one just made. Its id is generated, which is why
    // the test reads it from here and does not expect a fixed value.
    const SiteEntry& added = fixture.model.site()->entries.back();
    EXPECT_EQ(added.kind, SiteEntryKind::page);
    EXPECT_EQ(fixture.viewSelection(), (std::set<std::string>{added.id}));
    EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("1 selected"));
}

TEST(SidebarActionsPopover, togglesFromTheActionsButtonAndChangesTheSelection) {
    LoomwrightSite site = fourEntries();
    // With no topics list, the topic menu is filled from the site's tags, so "Birds" is expected
    // under No Topic below.
    site.topics = std::nullopt;
    site.tags = {SiteTag{.id = "T1", .name = "Birds"}};
    site.authors = {SiteAuthor{.id = "U1", .name = "Ada"}};
    // Gives B two topics beforehand, to show that a bulk choice replaces the list and does not add
    // to it: B must end with T1 alone.
    site.entries[1].topicIDs = {"X", "Y"};
    Fixture fixture(site);
    EntrySidebarView& sidebar = *fixture.sidebar;
    fixture.model.setEntrySelection({"B", "D"});

    sidebar.actionsButton()->click();
    SidebarActionsPopover* popover = sidebar.actionsPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(fixture.root.showingSidebarActions);
    EXPECT_EQ(popover->countLabel()->text(), QStringLiteral("2"));
    // Duplicate works on a single entry, so it is off while two are selected; the next test finds
    // it on with one.
    EXPECT_FALSE(popover->duplicateButton()->isEnabled());
    using Menu = SidebarActionsPopover::Menu;
    EXPECT_EQ(popover->menuButton(Menu::status)->text(), QStringLiteral("Choose…"));
    EXPECT_EQ(texts(popover->menu(Menu::status)), (QStringList{"Draft", "Published", "Scheduled"}));
    EXPECT_EQ(texts(popover->menu(Menu::topic)), (QStringList{"No Topic", "Birds"}));
    EXPECT_EQ(texts(popover->menu(Menu::author)), (QStringList{"No Author", "Ada"}));
    EXPECT_EQ(texts(popover->menu(Menu::access)), (QStringList{"Public", "Restricted"}));
    EXPECT_EQ(texts(popover->menu(Menu::folder)), (QStringList{"Unfiled", "Essays", "Notes"}));

    // These four go one after another through the open popover, each on the same selection. None
    // of them may close it or drop the selection, or the later ones would miss B and D.
    item(popover->menu(Menu::status), "Published")->trigger();
    item(popover->menu(Menu::topic), "Birds")->trigger();
    item(popover->menu(Menu::access), "Restricted")->trigger();
    item(popover->menu(Menu::author), "Ada")->trigger();
    for (const char* id : {"B", "D"}) {
        SCOPED_TRACE(id);
        const SiteEntry& changed = fixture.stored(id);
        EXPECT_EQ(changed.status, SiteEntryStatus::published);
        EXPECT_EQ(changed.topicIDs, std::optional<std::vector<std::string>>(std::vector<std::string>{"T1"}));
        // The stored value differs from the menu's wording: "Restricted" is saved as "members". A,
        // which was not selected, keeps "public".
        EXPECT_EQ(changed.visibility, "members");
        EXPECT_EQ(changed.authorIDs, std::vector<std::string>{"U1"});
    }
    EXPECT_EQ(fixture.stored("A").visibility, "public");
    // Menu choices leave it open; the button closes it again.
    EXPECT_TRUE(popover->isVisible());
    sidebar.actionsButton()->click();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(fixture.root.showingSidebarActions);
}

TEST(SidebarActionsPopover, duplicateAndDeleteCloseItBeforeActing) {
    Fixture fixture(fourEntries());
    EntrySidebarView& sidebar = *fixture.sidebar;
    fixture.model.setEntrySelection({"C"});
    sidebar.actionsButton()->click();
    SidebarActionsPopover* popover = sidebar.actionsPopover();
    ASSERT_TRUE(popover->duplicateButton()->isEnabled());
    popover->duplicateButton()->click();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(fixture.root.showingSidebarActions);
    // The copy of C brings the four entries to five; this is the starting number for the deletion
    // below.
    EXPECT_EQ(fixture.model.site()->entries.size(), 5u);

    fixture.model.setEntrySelection({"A", "B"});
    sidebar.actionsButton()->click();
    // The pointer from the first opening is used again, so the popover must be hidden and reused
    // rather than destroyed when it closes.
    EXPECT_TRUE(popover->isVisible());
    // Button 0 confirms the deletion: five entries less A and B leave three.
    fixture.services.interaction->alertAnswers.push_back({.button = 0});
    popover->deleteButton()->click();
    EXPECT_FALSE(popover->isVisible());
    ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
    EXPECT_EQ(fixture.services.interaction->alerts[0].message, QStringLiteral("Delete 2 selected entries?"));
    EXPECT_EQ(fixture.model.site()->entries.size(), 3u);
}

// Needs no window: the panel is built straight on the model. The services and the model are
// declared before it and so outlive it.
TEST(BulkSelectionView, offersTheSharedMenusForTheWholeSelection) {
    ScriptedServices services;
    AppModel model{services.services()};
    LoomwrightSite site = fourEntries();
    // Here the site has its own topics, so the menu lists "Travel" from them.
    site.topics = std::vector<SiteTag>{SiteTag{.id = "T9", .name = "Travel"}};
    model.setSite(site);
    model.setEntrySelection({"A", "C"});
    BulkSelectionView panel(model);
    using Menu = BulkSelectionView::Menu;
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("2 Entries Selected"));
    EXPECT_EQ(panel.menuButton(Menu::status)->text(), QStringLiteral("Status"));
    EXPECT_EQ(texts(panel.menu(Menu::topic)), (QStringList{"No Topic", "Travel"}));
    item(panel.menu(Menu::topic), "No Topic")->trigger();
    item(panel.menu(Menu::status), "Draft")->trigger();
    for (const char* id : {"A", "C"}) {
        // Turns the id into an index, 'C' - 'A' being 2, which works only while the entries keep
        // the order of fourEntries. "No Topic" stores an empty list, not an absent one, and the
        // comparison tells the two apart.
        EXPECT_EQ(model.site()->entries[id[0] - 'A'].topicIDs, std::optional<std::vector<std::string>>(std::vector<std::string>{}));
        EXPECT_EQ(model.site()->entries[id[0] - 'A'].status, SiteEntryStatus::draft);
    }
    // The panel already exists, so the new title shows that it follows later changes of the
    // selection and does not read it only when built.
    model.setEntrySelection({"A", "B", "C"});
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("3 Entries Selected"));
}

}  // namespace
}  // namespace loomwright
