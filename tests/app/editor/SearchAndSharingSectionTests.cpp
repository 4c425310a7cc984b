/*
 * Drives the search and sharing section inside a real content view, by keystrokes, clicks and menu
 * actions, and checks that each edit reaches the model's selected entry and the share card. A test
 * opens a project through the fixture first, since the view, the section and the entry exist only
 * after that. Edits run from a field into the model, while the card is read back for the value
 * with its fallbacks applied. Two tests also follow work that goes on after the call returns, the
 * slow reading of a long body and a site build, and wait for it before their last checks.
 */
#include "app/editor/SearchAndSharingSection.h"

#include <algorithm>
#include <set>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/ContentEditorToolbar.h"
#include "app/editor/EntryEditorView.h"
#include "app/editor/ShareCardPreview.h"
#include "app/support/ModelOnProject.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

using testing::entryNamed;

// Matches the whole text of an action. A miss is recorded as a non-fatal failure and gives null,
// so the test itself goes on after it.
QAction* menuItem(QToolButton* button, const QString& text) {
    for (QAction* action : button->menu()->actions())
        if (action->text() == text) return action;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Its accessors look the widgets and the entry up again on each call, so a check made after an
// edit or a change of selection reads the present state and not a saved pointer.
class SearchAndSharing : public testing::ModelOnProject {
protected:
    // The list must hold an entry named "a", since that one is selected. The section starts
    // closed, so the click on its header opens it. The view is shown first because the tests ask
    // about visibility.
    void openWith(std::vector<SiteEntry> entries) {
        open(std::move(entries), "a");
        view = std::make_unique<ContentView>(*model, ContentView::Options{});
        view->resize(1440, 900);
        view->show();
        pane()->searchAndSharingSection()->header()->click();
    }
    EntryEditorView* pane() const { return view->findChild<EntryEditorView*>(); }
    SearchAndSharingSection* section() const { return pane()->searchAndSharing(); }
    // Dereferences the selection unchecked, so an entry must be selected.
    const SiteEntry& entry() const { return *model->selectedEntry(); }
    // Needs an open project, as the file goes into its folder. An entry refers to it as "/assets/"
    // plus the name, while the folder on disk is "Assets". A failed ASSERT leaves only this
    // helper, not the test that called it.
    void writeImage(const char* name) {
        ASSERT_FALSE(folder.empty());
        std::filesystem::create_directories(folder / "Assets");
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        ASSERT_TRUE(image.save(QString::fromStdString((folder / "Assets" / name).string())));
    }

    // As a member of the derived fixture it is destroyed before the members of the base fixture.
    std::unique_ptr<ContentView> view;
};

TEST_F(SearchAndSharing, fieldsWriteOptionalValuesAndTheCardFollows) {
    SiteEntry a = entryNamed("a", "Harbour");
    a.excerpt = "From the pier";
    openWith({a, entryNamed("b")});
    ASSERT_TRUE(section()->isVisibleTo(pane()));
    ShareCardPreview* card = section()->card();
    // No search title is set yet, so the card falls back to the entry's own title, and in the same
    // way to the excerpt.
    EXPECT_EQ(card->values().title, "Harbour");
    EXPECT_EQ(card->values().description, "From the pier");

    QTest::keyClicks(section()->seoTitle(), "Pier");
    EXPECT_EQ(entry().metaTitle, "Pier");
    EXPECT_EQ(card->values().title, "Pier");
    // An emptied field must store no value at all rather than an empty string.
    section()->seoTitle()->selectAll();
    QTest::keyClick(section()->seoTitle(), Qt::Key_Backspace);
    EXPECT_EQ(entry().metaTitle, std::nullopt);
    // A blank is not trimmed: it counts as a value and so hides the entry's title on the card.
    QTest::keyClick(section()->seoTitle(), Qt::Key_Space);
    EXPECT_EQ(entry().metaTitle, " ");
    EXPECT_EQ(card->values().title, " ");

    section()->description()->setFocus();
    QTest::keyClicks(section()->description(), "Shared");
    EXPECT_EQ(entry().metaDescription, "Shared");
    EXPECT_EQ(card->values().description, "Shared");
    // Clearing from code takes the same path as typing: the value becomes absent and the card
    // returns to the excerpt.
    section()->description()->clear();
    EXPECT_EQ(entry().metaDescription, std::nullopt);
    EXPECT_EQ(card->values().description, "From the pier");

    // Without a search description or excerpt, the card follows the body.
    model->updateEntry([](SiteEntry& e) { e.excerpt.clear(); });
    // The card shows the text of the body without its Markdown marks, so the asterisks are gone.
    // For a body this short the card is right as soon as the call returns.
    model->updateSelectedContent("First *words*");
    EXPECT_EQ(card->values().description, "First words");
    model->updateSelectedContent("Other words");
    EXPECT_EQ(card->values().description, "Other words");

    QTest::keyClicks(section()->altText(), "Boats");
    EXPECT_EQ(entry().featureImageAlt, "Boats");

    // Another entry opens with the section closed.
    select("b");
    EXPECT_FALSE(pane()->searchAndSharingSection()->isExpanded());
    // The view keeps its own flag for the open section, which has to agree with the header after
    // the entry changes.
    EXPECT_FALSE(view->searchAndSharingExpanded);
}

// Without a search description or excerpt, a body the parser library renders slowly is read
// off the main thread: the card keeps the start of the body it showed until the text of the
// body as it is now comes back.
TEST_F(SearchAndSharing, theCardReadsALongBodyOffTheMainThread) {
    SiteEntry a = entryNamed("a");
    a.markdown = "Tide tables";
    openWith({a});
    ShareCardPreview* card = section()->card();
    EXPECT_EQ(card->values().description, "Tide tables");

    // Each piece is 9 bytes, so 30720 of them make 276480 bytes, exactly 270 * 1024, where the
    // loop stops.
    std::string slow;
    while (slow.size() < 270 * 1024) slow += "*[a](b)* ";
    model->updateSelectedContent("Harbour " + slow);
    EXPECT_EQ(card->values().description, "Tide tables");
    // Set with no wait after the first long body, so that one is already out of date before its
    // text has been shown.
    model->updateSelectedContent("Pier " + slow);
    EXPECT_EQ(card->values().description, "Tide tables");
    // Called directly, this gives the expected text at once, without going through the card.
    const std::string start = ShareCardPreview::bodyStart(entry(), &*model->site());
    EXPECT_TRUE(start.starts_with("Pier ")) << start;
    // Collects the descriptions seen at each poll, so that a wrong text shown only in passing is
    // still caught after the wait.
    std::set<std::string> shown;
    ASSERT_TRUE(testing::waitUntil([&] {
        shown.insert(card->values().description);
        return card->values().description == start;
    }));
    // The text of the replaced body must be dropped, even if it is ready first.
    EXPECT_FALSE(std::ranges::any_of(shown, [](const std::string& text) { return text.starts_with("Harbour"); }));
}

TEST_F(SearchAndSharing, imageURLThumbnailAndRemove) {
    SiteEntry a = entryNamed("a");
    a.featureImage = "/assets/sea.png";
    a.featureImageAlt = "The sea";
    a.featureImageCredit = "Ann";
    a.featureImageCreditURL = "https://example.com/ann";
    a.featureImageSourceName = "Photos";
    a.featureImageSourceURL = "https://example.com";
    openWith({a});
    writeImage("sea.png");
    // The file was written after the project was opened, so the section has to look again to find
    // it.
    section()->refresh();
    EXPECT_TRUE(section()->thumbnail()->isVisibleTo(section()));
    // The picture is 300 by 200 and would be 75 wide at a height of 50, so this size is not simply
    // its proportions scaled down.
    EXPECT_EQ(section()->thumbnail()->size(), QSize(72, 50));
    EXPECT_EQ(section()->card()->imageArea(), ShareCardPreview::ImageArea::image);
    EXPECT_TRUE(section()->removeButton()->isVisibleTo(section()));

    // A web address: no thumbnail, the card mentions it.
    section()->imageURL()->selectAll();
    QTest::keyClicks(section()->imageURL(), "https://example.com/sea.png");
    EXPECT_EQ(entry().featureImage, "https://example.com/sea.png");
    EXPECT_FALSE(section()->thumbnail()->isVisibleTo(section()));
    EXPECT_EQ(section()->card()->imageArea(), ShareCardPreview::ImageArea::remoteNote);

    // Remove clears the image and its credit, keeps the alternative text, and builds nothing.
    model->setIsDirty(false);
    section()->removeButton()->click();
    EXPECT_EQ(entry().featureImage, std::nullopt);
    EXPECT_EQ(entry().featureImageCredit, std::nullopt);
    EXPECT_EQ(entry().featureImageCreditURL, std::nullopt);
    EXPECT_EQ(entry().featureImageSourceName, std::nullopt);
    EXPECT_EQ(entry().featureImageSourceURL, std::nullopt);
    EXPECT_EQ(entry().featureImageAlt, "The sea");
    // The flag was cleared just before the click, so only the removal can have set it again.
    EXPECT_TRUE(model->isDirty());
    EXPECT_FALSE(model->isWorking());
    EXPECT_FALSE(section()->removeButton()->isVisibleTo(section()));
    EXPECT_EQ(section()->card()->imageArea(), ShareCardPreview::ImageArea::none);

    // Typing a value and emptying the field again makes the image absent.
    QTest::keyClicks(section()->imageURL(), "x");
    // The button follows the presence of a value, not of a file: "x" names no picture here.
    EXPECT_TRUE(section()->removeButton()->isVisibleTo(section()));
    QTest::keyClick(section()->imageURL(), Qt::Key_Backspace);
    EXPECT_EQ(entry().featureImage, std::nullopt);
    EXPECT_FALSE(section()->removeButton()->isVisibleTo(section()));
}

TEST_F(SearchAndSharing, choosingALocalImageUsesItAndBuilds) {
    openWith({entryNamed("a")});
    // Every item of the menu is there and enabled. With the file panel cancelled and the
    // library and stock photos only opened, the entry stays as it was and nothing is built.
    QToolButton* menu = section()->chooseImageMenu();
    for (const char* text : {"Media Library…", "Choose Local Image…", "Find Stock Photo…"})
        EXPECT_TRUE(menuItem(menu, QString::fromUtf8(text))->isEnabled()) << text;
    // Taken before the six triggers below, three from each menu, so that one comparison covers
    // them all.
    const int revision = model->contentRevision();
    menuItem(menu, QStringLiteral("Choose Local Image…"))->trigger();
    menuItem(menu, QStringLiteral("Media Library…"))->trigger();
    menuItem(menu, QStringLiteral("Find Stock Photo…"))->trigger();
    // The body's Add Image menu calls the same operations.
    auto* addImage = pane()->toolbar()->findChild<QToolButton*>(QStringLiteral("add-image-menu"));
    ASSERT_NE(addImage, nullptr);
    for (const char* text : {"Media Library…", "Choose Local Image…", "Find Stock Photo…"}) {
        QAction* item = menuItem(addImage, QString::fromUtf8(text));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled()) << text;
        item->trigger();
    }
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_FALSE(model->isWorking());
    // No report means that no build has finished either.
    EXPECT_EQ(model->lastBuildReport(), std::nullopt);

    // With a record, the image and its credit become the entry's, and the site is built.
    writeImage("harbour.png");
    MediaAssetRecord record;
    record.sitePath = "/assets/harbour.png";
    record.altText = "Harbour";
    record.credit = "Ann";
    // Hands the record over directly, in place of a choice made in a panel.
    section()->useChosenImage(record);
    EXPECT_EQ(entry().featureImage, "/assets/harbour.png");
    EXPECT_EQ(entry().featureImageAlt, "Harbour");
    EXPECT_EQ(entry().featureImageCredit, "Ann");
    // A credit field the record leaves unset is absent in the entry.
    EXPECT_EQ(entry().featureImageSourceURL, std::nullopt);
    // The build has started by the time the call returns, so the flag is checked before waiting
    // for it to drop.
    EXPECT_TRUE(model->isWorking());
    EXPECT_TRUE(section()->thumbnail()->isVisibleTo(section()));
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    ASSERT_TRUE(model->lastBuildReport().has_value());
    // Choosing the image changed the entry, yet nothing is left marked as changed once the build
    // is done.
    EXPECT_FALSE(model->isDirty());
}

}  // namespace
}  // namespace loomwright
