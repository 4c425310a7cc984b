/*
 * Checks the content library sheet, where reusable blocks and shared sections are listed, edited,
 * added, deleted and inserted into entries. Most tests build a model with a site, open the sheet
 * on it and then drive real widgets with clicks and keystrokes. They compare three things that
 * have to agree: what the widgets show, which identifier the sheet holds as selected, and what the
 * model's site stores. Changes are also made straight on the model, to see that the open sheet
 * follows. The last test goes through the main window instead, where a flag in the model opens and
 * closes the sheet.
 */
#include "app/editor/ContentLibraryView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/ContentLibraryList.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/QtText.h"
#include "app/window/ContentView.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

using Area = ContentLibraryView::Area;

// The tests rely on the identifiers, order and values here. Rows 0 to 2 of the blocks are b1 to
// b3. The two sections differ in placement and in their enabled flag, so a control still showing
// the first one's values is noticed when the second is selected.
LoomwrightSite librarySite() {
    LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("A"), testing::entryNamed("B")});
    site.reusableBlocks = std::vector<SiteReusableBlock>{
        {"b1", "Sign-off", "Thanks for reading."}, {"b2", "Newsletter", "Subscribe!"}, {"b3", "Disclaimer", "None."}};
    site.globalSections = std::vector<SiteGlobalSection>{
        {"s1", "Welcome", SiteGlobalSectionPlacement::homepageTop, "Hello", true},
        {"s2", "Legal", SiteGlobalSectionPlacement::footer, "Small print", false}};
    return site;
}

// Member order matters: the model is built from the services and the sheet from the model.
// Destruction runs in reverse, so the sheet goes before the model it was given.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    std::unique_ptr<ContentLibraryView> sheet;

    // The site is set before the sheet is made, so the sheet's opening selection is worked out
    // from it. Passing an empty optional gives a model without a site.
    explicit Fixture(std::optional<LoomwrightSite> site = librarySite()) {
        model.setSite(std::move(site));
        sheet = std::make_unique<ContentLibraryView>(model);
        sheet->show();
    }

    // This accessor and the next dereference the site, so a fixture built without one must not
    // call them.
    const std::vector<SiteReusableBlock>& blocks() const { return model.site()->resolvedReusableBlocks(); }
    const std::vector<SiteGlobalSection>& sections() const { return model.site()->resolvedGlobalSections(); }
    QStringList rowNames(ContentLibraryList* list) const {
        QStringList names;
        for (int row = 0; row < list->rows().rowCount(); ++row) names << list->rows().index(row).data().toString();
        return names;
    }
    // Reads the selection from the list widget itself, not from the sheet's stored identifier, so
    // tests can compare the two. No selection gives an empty optional, which is distinct from row
    // 0.
    std::optional<int> selectedRow(ContentLibraryList* list) const {
        const QModelIndexList chosen = list->list()->selectionModel()->selectedIndexes();
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.front().row();
    }
    // Clicks a row's name, or its trash button, as the user does.
    void clickRow(ContentLibraryList* list, int row) const {
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the list. The point lies 20 pixels in from the left edge at half the row's
        // height, over the name and not the trash button.
        const QRect rect = list->list()->visualRect(list->rows().index(row));
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(20, rect.height() / 2));
    }
    void clickTrash(ContentLibraryList* list, int row) const {
        const QRect rect = list->list()->visualRect(list->rows().index(row));
        // The button's place is computed from the row's rectangle by the list class itself, so the
        // click follows its layout.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          ContentLibraryList::trashRect(rect).center());
    }
};

// The search covers nested children and hidden labels too, so the texts of a page that is not on
// show can be checked.
QStringList labelTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(ContentLibraryView, opensOnTheBlocksWithTheFirstItemOfEachAreaSelected) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    EXPECT_EQ(sheet.size(), QSize(900, 580));
    EXPECT_TRUE(labelTexts(&sheet).contains(QStringLiteral("Content Library")));
    EXPECT_EQ(sheet.area(), Area::blocks);
    // Both areas have a selection from the start, although only the blocks are on show.
    EXPECT_EQ(sheet.selectedBlockID(), std::optional<std::string>("b1"));
    EXPECT_EQ(sheet.selectedSectionID(), std::optional<std::string>("s1"));
    EXPECT_EQ(fixture.rowNames(sheet.blockList()), (QStringList{"Sign-off", "Newsletter", "Disclaimer"}));
    EXPECT_EQ(fixture.selectedRow(sheet.blockList()), 0);
    EXPECT_TRUE(sheet.blockNameField()->isVisible());
    EXPECT_EQ(sheet.blockNameField()->text(), QStringLiteral("Sign-off"));
    EXPECT_EQ(sheet.blockEditor()->text(), QStringLiteral("Thanks for reading."));
    EXPECT_EQ(sheet.blockList()->width(), 280);

    // The list column's texts and the names its buttons are known by.
    const struct {
        ContentLibraryList* list;
        const char* title;
        const char* explanation;
        const char* deleteLabel;
    } columns[] = {
        {sheet.blockList(), "Reusable Blocks",
         "Insert the same Markdown in several entries and update it in one place.", "Delete Sign-off"},
        {sheet.sectionList(), "Shared Content", "Place shared Markdown on the homepage, in entries or in the footer.",
         "Delete Welcome"},
    };
    for (const auto& column : columns) {
        SCOPED_TRACE(column.title);
        EXPECT_EQ(column.list->findChild<QLabel*>(QStringLiteral("listTitle"))->text(), column.title);
        EXPECT_EQ(column.list->findChild<QLabel*>(QStringLiteral("explanation"))->text(), column.explanation);
        EXPECT_EQ(column.list->addButton()->accessibleName(), QStringLiteral("Add ") + column.title);
        // The delete label carries the item's name, so it is read from the row's data and not from
        // a button widget.
        EXPECT_EQ(column.list->rows().index(0).data(LibraryItemList::deleteLabelRole).toString(),
                  column.deleteLabel);
    }

    // Switching area leaves each area's selection as it was.
    sheet.findChild<QToolButton*>(QStringLiteral("Shared Content"))->click();
    EXPECT_EQ(sheet.area(), Area::sections);
    EXPECT_TRUE(sheet.sectionNameField()->isVisible());
    EXPECT_FALSE(sheet.blockNameField()->isVisible());
    EXPECT_EQ(sheet.sectionNameField()->text(), QStringLiteral("Welcome"));
    EXPECT_EQ(fixture.selectedRow(sheet.sectionList()), 0);
    // Moving to the second section matters for the round trip below: s1 is the opening choice, so
    // only s2 can show that the selection was kept and not made anew.
    fixture.clickRow(sheet.sectionList(), 1);
    EXPECT_EQ(sheet.selectedSectionID(), std::optional<std::string>("s2"));
    sheet.findChild<QToolButton*>(QStringLiteral("Blocks"))->click();
    sheet.findChild<QToolButton*>(QStringLiteral("Shared Content"))->click();
    EXPECT_EQ(sheet.selectedSectionID(), std::optional<std::string>("s2"));
    EXPECT_EQ(sheet.selectedBlockID(), std::optional<std::string>("b1"));
    EXPECT_EQ(sheet.sectionNameField()->text(), QStringLiteral("Legal"));
}

TEST(ContentLibraryView, showsTheEmptyStatesWithoutItemsOrWithoutASite) {
    LoomwrightSite bare = testing::siteWith("Field Notes", {});
    // The two areas have nothing in different ways: the blocks are an absent list and the sections
    // an empty one. Both have to lead to the empty state.
    bare.reusableBlocks = std::nullopt;
    bare.globalSections = std::vector<SiteGlobalSection>{};
    for (const std::optional<LoomwrightSite>& site : {std::optional(bare), std::optional<LoomwrightSite>()}) {
        SCOPED_TRACE(site ? "no items" : "no site");
        Fixture fixture(site);
        ContentLibraryView& sheet = *fixture.sheet;
        EXPECT_EQ(sheet.selectedBlockID(), std::nullopt);
        EXPECT_EQ(sheet.selectedSectionID(), std::nullopt);
        EXPECT_EQ(sheet.blockList()->rows().rowCount(), 0);
        EXPECT_FALSE(sheet.showsBlockEditor());
        const QWidget* noBlocks = sheet.findChild<QWidget*>(QStringLiteral("noReusableBlocks"));
        EXPECT_TRUE(noBlocks->isVisible());
        EXPECT_TRUE(labelTexts(noBlocks).contains(QStringLiteral("No reusable blocks")));
        EXPECT_TRUE(labelTexts(noBlocks).contains(
            QStringLiteral("Add a block for content you use in more than one place.")));
        const QWidget* noSections = sheet.findChild<QWidget*>(QStringLiteral("noSharedContent"));
        // Only the texts are checked here, since the sheet is still on the blocks area and this
        // page is not the visible one.
        EXPECT_TRUE(labelTexts(noSections).contains(QStringLiteral("No shared content")));
        EXPECT_TRUE(labelTexts(noSections).contains(
            QStringLiteral("Add shared Markdown for content that belongs in more than one place.")));
        EXPECT_FALSE(sheet.showsSectionEditor());

        // Without a site adding does nothing and selects nothing.
        sheet.blockList()->addButton()->click();
        // Compares two truth values, so one line serves both rounds. With a site the add selects a
        // block and both sides are false; without one nothing is selected and both are true.
        EXPECT_EQ(sheet.selectedBlockID() == std::nullopt, !site);
    }
}

TEST(ContentLibraryView, addSelectsTheNewItemAndDeleteSelectsTheFirstThatRemains) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    ContentLibraryList* list = sheet.blockList();

    list->addButton()->click();
    ASSERT_EQ(fixture.blocks().size(), 4u);
    const SiteReusableBlock added = fixture.blocks().back();
    EXPECT_EQ(added.name, "New Block");
    EXPECT_EQ(added.markdown, "");
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(added.id.size(), 36u);
    EXPECT_TRUE(UUID::parse(added.id));
    EXPECT_EQ(sheet.selectedBlockID(), added.id);
    EXPECT_EQ(fixture.selectedRow(list), 3);
    EXPECT_EQ(sheet.blockNameField()->text(), QStringLiteral("New Block"));
    EXPECT_TRUE(fixture.model.isDirty());

    // Deleting a row that is not the selected one still moves the selection to the first.
    const struct {
        // The steps build on each other, so their order matters. They start from Sign-off,
        // Newsletter, Disclaimer and New Block, with New Block selected. Trashing row 2 removes
        // Disclaimer and selects b1; row 0 then removes b1 and leaves b2 first; row 1 removes New
        // Block; row 0 removes the last block and leaves no selection.
        int trashRow;
        QStringList rowsAfter;
        std::optional<std::string> selectedAfter;
    } steps[] = {
        {2, {"Sign-off", "Newsletter", "New Block"}, "b1"},
        {0, {"Newsletter", "New Block"}, "b2"},
        {1, {"Newsletter"}, "b2"},
        {0, {}, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rowsAfter.join(",").toStdString());
        fixture.clickTrash(list, step.trashRow);
        EXPECT_EQ(fixture.rowNames(list), step.rowsAfter);
        EXPECT_EQ(sheet.selectedBlockID(), step.selectedAfter);
        EXPECT_EQ(sheet.showsBlockEditor(), step.selectedAfter.has_value());
        // What remains selected is the first item, so the row is 0 after each step that leaves
        // something, and absent after the last.
        EXPECT_EQ(fixture.selectedRow(list), step.selectedAfter ? std::optional(0) : std::nullopt);
    }

    // The shared content area: a new section is placed before the content and included.
    sheet.setArea(Area::sections);
    sheet.sectionList()->addButton()->click();
    const SiteGlobalSection section = fixture.sections().back();
    EXPECT_EQ(section.name, "New Section");
    EXPECT_EQ(section.placement, SiteGlobalSectionPlacement::beforeEntry);
    EXPECT_TRUE(section.isEnabled);
    EXPECT_EQ(sheet.selectedSectionID(), section.id);
    EXPECT_EQ(sheet.placementPicker()->currentText(), QStringLiteral("Articles and pages · Before content"));
    EXPECT_TRUE(sheet.includedSwitch()->isChecked());
    // Row 2 is the section just added, behind s1 and s2. Deleting it while selected brings the
    // selection back to s1.
    fixture.clickTrash(sheet.sectionList(), 2);
    EXPECT_EQ(sheet.selectedSectionID(), std::optional<std::string>("s1"));
}

TEST(ContentLibraryView, anIdentifierThatMatchesNothingShowsTheEmptyState) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    // An unknown identifier is neither refused nor replaced by the first block: the editor closes
    // while the three rows stay listed.
    sheet.selectBlock("gone");
    EXPECT_FALSE(sheet.showsBlockEditor());
    EXPECT_EQ(fixture.selectedRow(sheet.blockList()), std::nullopt);
    EXPECT_EQ(sheet.blockList()->rows().rowCount(), 3);
    // Writes with nothing selected are ignored.
    QTest::keyClicks(sheet.blockNameField(), "x");
    // Compared with a freshly made copy of the starting data, so a write to the wrong block would
    // show as well.
    EXPECT_EQ(fixture.model.site()->reusableBlocks, librarySite().reusableBlocks);

    fixture.clickRow(sheet.blockList(), 1);
    EXPECT_EQ(sheet.selectedBlockID(), std::optional<std::string>("b2"));
    EXPECT_TRUE(sheet.showsBlockEditor());
    EXPECT_EQ(sheet.blockEditor()->text(), QStringLiteral("Subscribe!"));

    // The selected block vanishing from the site shows the empty state; the identifier stays.
    fixture.model.deleteReusableBlock("b2");
    // Deleting through the model differs from clicking the trash button: no other block is chosen,
    // although b1 and b3 are still there.
    EXPECT_FALSE(sheet.showsBlockEditor());
    EXPECT_EQ(sheet.selectedBlockID(), std::optional<std::string>("b2"));
}

TEST(ContentLibraryView, typingWritesEachKeystrokeAndKeepsFocusAndCaret) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    sheet.activateWindow();
    // A widget has the keyboard focus only while its window is active, so the focus checks below
    // mean nothing unless this wait succeeds. That is why it ends the test on failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    QLineEdit* name = sheet.blockNameField();
    name->setFocus();
    name->setCursorPosition(4);  // "Sign|-off"
    // Lowering the flag first makes the check after the next key prove that this single keystroke
    // raised it.
    fixture.model.setIsDirty(false);
    QTest::keyClick(name, 'e');
    EXPECT_TRUE(fixture.model.isDirty());
    QTest::keyClicks(name, "d");
    EXPECT_EQ(fixture.blocks()[0].name, "Signed-off");
    EXPECT_EQ(fixture.rowNames(sheet.blockList())[0], QStringLiteral("Signed-off"));
    EXPECT_TRUE(name->hasFocus());
    // The caret began at 4 and two letters were typed, so it stands at 6. A field refilled from
    // the model after each key could lose this place.
    EXPECT_EQ(name->cursorPosition(), 6);
    EXPECT_EQ(fixture.selectedRow(sheet.blockList()), 0);

    MarkdownTextEditor* editor = sheet.blockEditor();
    editor->setFocus();
    // The range is a start and a length: "Thanks " takes 7 characters and "for" takes 3. Typing
    // then replaces the selected word.
    editor->pushSelection({7, 3}, int(editor->text().size()));  // "Thanks |for| reading."
    QTest::keyClicks(editor, "to all who are");
    EXPECT_EQ(fixture.blocks()[0].markdown, "Thanks to all who are reading.");
    EXPECT_TRUE(editor->hasFocus());
    // The 14 characters of "to all who are" were typed from position 7, so the caret is at 21 with
    // nothing selected.
    EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{21, 0}));

    // A change made elsewhere is brought in around the caret; the editor is the same one.
    QTextCursor selecting = editor->textCursor();
    selecting.setPosition(7);
    selecting.setPosition(9, QTextCursor::KeepAnchor);  // "to"
    editor->setTextCursor(selecting);
    // The new text puts "# Hi" and two line feeds, 6 characters, in front of the old. The selected
    // "to" therefore has to move from 7 to 13 and keep its length of 2.
    fixture.model.updateReusableBlock({"b1", "Signed-off", "# Hi\n\nThanks to all who are reading."});
    // An update to a block that is not selected has to change its row only and leave the open
    // editor's text, selection and focus alone.
    fixture.model.updateReusableBlock({"b2", "Newsletter weekly", "Subscribe!"});
    EXPECT_EQ(sheet.blockEditor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("# Hi\n\nThanks to all who are reading."));
    EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{13, 2}));
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(fixture.rowNames(sheet.blockList())[1], QStringLiteral("Newsletter weekly"));
    QTest::keyClicks(editor, "for");
    EXPECT_EQ(fixture.blocks()[0].markdown, "# Hi\n\nThanks for all who are reading.");
    // Return is a line break here, not the sheet's Done.
    QTest::keyClick(editor, Qt::Key_Return);
    // Typing "for" left the caret right behind that word, so the line break falls before the space
    // that precedes "all".
    EXPECT_EQ(fixture.blocks()[0].markdown, "# Hi\n\nThanks for\n all who are reading.");
    EXPECT_TRUE(sheet.isVisible());

    // The focused name field keeps its caret when its text changes underneath.
    name->setFocus();
    name->setCursorPosition(3);
    // The stored Markdown is passed back unchanged, so the name is the only thing that differs.
    fixture.model.updateReusableBlock({"b1", "Signed off!", fixture.blocks()[0].markdown});
    EXPECT_EQ(name->text(), QStringLiteral("Signed off!"));
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->cursorPosition(), 3);

    // Another block brings its own text.
    fixture.clickRow(sheet.blockList(), 2);
    // The editor and name field are the same widgets as before, refilled for the newly selected
    // block.
    EXPECT_EQ(editor->text(), QStringLiteral("None."));
    EXPECT_EQ(name->text(), QStringLiteral("Disclaimer"));
}

// Another item's name starts the field afresh, also where it equals the last item's: undo
// and redo there never write what was typed for the last item, whether that one was left
// for another or deleted.
TEST(ContentLibraryView, nameFieldsStartEachItemWithoutTheLastOnesTyping) {
    // Pointers to the sheet's accessors let one check run against either area's list and name
    // field.
    struct AreaFields {
        Area area;
        ContentLibraryList* (ContentLibraryView::*list)() const;
        QLineEdit* (ContentLibraryView::*field)() const;
    };
    enum class Leave { forAnother, byDeleting };
    enum class Key { undo, redo };
    // Each call builds its own fixture, so no typing history is carried from one combination to
    // the next.
    const auto check = [](const AreaFields& area, const std::string& name, Leave leave, Key key) {
        SCOPED_TRACE(std::string(rawValue(area.area)) + " named '" + name + "'" +
                     (leave == Leave::forAnother ? ", left for another" : ", deleted") +
                     (key == Key::undo ? ", undo" : ", redo"));
        LoomwrightSite site = librarySite();
        // Both items get the same name on purpose. Moving between them leaves the field's text
        // equal, so a refill that happens only when the text differs would leave the old history
        // in place.
        site.reusableBlocks = std::vector<SiteReusableBlock>{{"b1", name, "One."}, {"b2", name, "Two."}};
        site.globalSections = std::vector<SiteGlobalSection>{
            {"s1", name, SiteGlobalSectionPlacement::footer, "One.", true},
            {"s2", name, SiteGlobalSectionPlacement::footer, "Two.", true}};
        Fixture fixture(site);
        ContentLibraryView& sheet = *fixture.sheet;
        const bool blocks = area.area == Area::blocks;
        sheet.setArea(area.area);
        QLineEdit* field = (sheet.*area.field)();
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, "x");
        // Both branches return the text to the name but leave different history. Typing x and
        // erasing it leaves steps to undo; typing x and undoing it leaves a step to redo.
        if (key == Key::undo) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(field->text(), qstring(name));

        // Both ways end on the second item: the click picks row 1, and deleting row 0 makes the
        // second item the first that remains.
        if (leave == Leave::forAnother) fixture.clickRow((sheet.*area.list)(), 1);
        else fixture.clickTrash((sheet.*area.list)(), 0);
        ASSERT_EQ(blocks ? sheet.selectedBlockID() : sheet.selectedSectionID(),
                  std::optional<std::string>(blocks ? "b2" : "s2"));
        EXPECT_FALSE(field->isUndoAvailable());
        EXPECT_FALSE(field->isRedoAvailable());
        if (key == Key::undo) QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(field->text(), qstring(name));
        // The stored name is checked besides the field, since a stray undo or redo would be
        // written to the newly selected item.
        EXPECT_EQ(blocks ? sheet.selectedBlock()->name : sheet.selectedSection()->name, name);
    };
    const AreaFields areas[] = {
        {Area::blocks, &ContentLibraryView::blockList, &ContentLibraryView::blockNameField},
        {Area::sections, &ContentLibraryView::sectionList, &ContentLibraryView::sectionNameField},
    };
    // Two areas, two names, two ways of leaving and two keys make 16 runs. The empty name covers a
    // field whose text is empty both before and after the move.
    for (const AreaFields& area : areas)
        for (const std::string name : {"Notes", ""})
            for (const Leave leave : {Leave::forAnother, Leave::byDeleting})
                for (const Key key : {Key::undo, Key::redo}) check(area, name, leave, key);
}

TEST(ContentLibraryView, insertAppendsTheMarkerToTheSelectedEntry) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    QPushButton* insert = sheet.insertButton();
    EXPECT_EQ(insert->text(), QStringLiteral("Insert in Selected Entry"));
    // A block is selected already, so what the button still lacks is an entry to insert into.
    EXPECT_FALSE(insert->isEnabled());

    fixture.model.setEntrySelection({"B"});
    EXPECT_TRUE(insert->isEnabled());
    const struct {
        const char* why;
        std::optional<std::string> markdown;
        std::string html;
        int clicks;
        std::string expected;
    } rows[] = {
        {"empty Markdown", "", "", 1, "{{block:b1}}"},
        {"a line of text", "Hello", "", 1, "Hello\n\n{{block:b1}}"},
        {"text ending in a line feed", "Hello\n", "", 1, "Hello\n\n\n{{block:b1}}"},
        {"twice", "Hello", "", 2, "Hello\n\n{{block:b1}}\n\n{{block:b1}}"},
        {"HTML only", std::nullopt, "<p>Hi <em>you</em></p>", 1, "Hi *you*\n\n\n{{block:b1}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Both bodies are set again for each row, so markers from the row before do not pile up.
        fixture.model.updateEntry([&](SiteEntry& entry) {
            entry.markdown = row.markdown;
            entry.html = row.html;
        });
        // Empty Markdown becomes the marker alone; otherwise two line feeds go before it. A line
        // feed already at the end is kept, so "Hello" with one gets three in a row. The second
        // click treats the first marker as ordinary text.
        for (int click = 0; click < row.clicks; ++click) insert->click();
        const SiteEntry& entry = *fixture.model.selectedEntry();
        EXPECT_EQ(entry.markdown, row.expected);
        // An entry with HTML only gains Markdown made from it, while its HTML stays as it was.
        EXPECT_EQ(entry.html, row.html);
        EXPECT_EQ(entry.updatedAt, testing::entryNamed("B").updatedAt);
        EXPECT_TRUE(sheet.isVisible());
    }

    fixture.model.setEntrySelection({});
    EXPECT_FALSE(insert->isEnabled());
}

TEST(ContentLibraryView, sectionFieldsStoreWhatTheyShow) {
    Fixture fixture;
    ContentLibraryView& sheet = *fixture.sheet;
    sheet.setArea(Area::sections);
    QComboBox* placement = sheet.placementPicker();
    const struct {
        // The rows stand in the picker's own order, because the loop below uses one index for
        // both.
        SiteGlobalSectionPlacement stored;
        const char* label;
    } placements[] = {
        {SiteGlobalSectionPlacement::homepageTop, "Homepage · Above entries"},
        {SiteGlobalSectionPlacement::homepageBottom, "Homepage · Below entries"},
        {SiteGlobalSectionPlacement::beforeEntry, "Articles and pages · Before content"},
        {SiteGlobalSectionPlacement::afterEntry, "Articles and pages · After content"},
        {SiteGlobalSectionPlacement::footer, "Footer · Above footer links"},
    };
    ASSERT_EQ(placement->count(), 5);
    EXPECT_EQ(placement->currentText(), QStringLiteral("Homepage · Above entries"));
    // Runs downwards because the section starts at index 0. Starting at 4 makes the first choice a
    // real change, and the loop ends on the placement it began with.
    for (int index = 4; index >= 0; --index) {
        SCOPED_TRACE(placements[index].label);
        EXPECT_EQ(placement->itemText(index), QString::fromUtf8(placements[index].label));
        placement->setCurrentIndex(index);
        // Setting the index from code does not emit this signal, which Qt sends when the user
        // picks an item, so the test emits it itself.
        emit placement->activated(index);
        EXPECT_EQ(fixture.sections()[0].placement, placements[index].stored);
    }

    QCheckBox* included = sheet.includedSwitch();
    EXPECT_EQ(included->text(), QStringLiteral("Included"));
    EXPECT_TRUE(included->isChecked());
    QTest::mouseClick(included, Qt::LeftButton);
    EXPECT_FALSE(fixture.sections()[0].isEnabled);
    QTest::mouseClick(included, Qt::LeftButton);
    EXPECT_TRUE(fixture.sections()[0].isEnabled);

    // Moves the caret to the end without selecting, so the typed character is added and does not
    // replace the name.
    sheet.sectionNameField()->end(false);
    QTest::keyClicks(sheet.sectionNameField(), "!");
    EXPECT_EQ(fixture.sections()[0].name, "Welcome!");
    sheet.sectionEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(sheet.sectionEditor(), " there");
    EXPECT_EQ(fixture.sections()[0].markdown, "Hello there");

    // Another section shows its own values.
    sheet.selectSection("s2");
    // The values edited above belong to s1. These are the ones s2 was created with, so the
    // controls were refilled and nothing was written across.
    EXPECT_EQ(placement->currentText(), QStringLiteral("Footer · Above footer links"));
    EXPECT_FALSE(included->isChecked());
    EXPECT_EQ(sheet.sectionEditor()->text(), QStringLiteral("Small print"));
}

TEST(ContentLibraryView, theWindowPresentsItWhileItsFlagIsUp) {
    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(librarySite());
    ContentView view(model, {});
    view.resize(ContentView::minimumWindowSize);
    view.show();
    EXPECT_EQ(view.contentLibrarySheet(), nullptr);

    model.setShowingContentLibrary(true);
    QDialog* sheet = view.contentLibrarySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    auto* library = qobject_cast<ContentLibraryView*>(sheet);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->selectedBlockID(), std::optional<std::string>("b1"));
    // Leaves the sheet on the other area, so that finding the blocks area after reopening shows
    // that the state was not carried over.
    library->setArea(Area::sections);
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("Done"));
    EXPECT_TRUE(done->isDefault());
    // The key goes to the dialog, not to the button: a dialog presses its default button on
    // Return. Closing this way also has to lower the model's flag.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(model.showingContentLibrary());

    // Opened again at once, before the closed sheet is deleted, it starts afresh on the blocks area.
    EXPECT_EQ(view.contentLibrarySheet(), nullptr);
    model.setShowingContentLibrary(true);
    auto* again = qobject_cast<ContentLibraryView*>(view.contentLibrarySheet());
    ASSERT_NE(again, nullptr);
    // Comparing the addresses is meaningful because the first sheet still exists; a deleted one's
    // memory could be used again for the second.
    EXPECT_NE(again, library);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->area(), Area::blocks);
    model.setShowingContentLibrary(false);
    // The pointer is read after the flag went down, so this relies on the sheet not being deleted
    // within that call.
    EXPECT_FALSE(again->isVisible());
}

}  // namespace
}  // namespace loomwright
