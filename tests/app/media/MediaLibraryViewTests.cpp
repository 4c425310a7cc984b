/*
 * Exercises the media library dialog on a model that has a project folder open: its grid of cards,
 * its filter and scope, its form for the details and its thumbnails. A test opens the project,
 * gives the model its asset records, writes image files where it needs them, and then shows the
 * dialog, which selects the first record. Edits in the form stay in a draft held by the dialog and
 * leave it only through the save and use buttons. Thumbnails load in the background once cards are
 * painted, so their test waits for the grid model's state.
 */
#include "app/media/MediaLibraryView.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/media/MediaLibraryStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::waitUntil;

// Builds the record alone and writes no file. The name is appended to "/assets/" unchecked, which
// lets a test form a path that leads out of that folder. Credit fields stay unset, and so does the
// source unless one is given.
MediaAssetRecord asset(const std::string& name, const std::string& alt, std::optional<std::string> source = {}) {
    MediaAssetRecord made;
    made.sitePath = "/assets/" + name;
    made.altText = alt;
    made.sourceName = std::move(source);
    made.importedAt = Date(std::chrono::milliseconds(1'780'000'000'000));
    return made;
}

class MediaLibrarySheet : public testing::ModelOnProject {
protected:
    // Files go to "Assets" in the project folder, while records name them under "/assets/". The
    // suffix of the name decides the image format, so it has to be one that Qt can write.
    void writeImage(const std::string& name, QSize size = {800, 600}) {
        fs::create_directories(folder / "Assets");
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(QString::fromStdString((folder / "Assets" / name).string())));
    }

    // An ASSERT that fails in here ends only this helper, and the test that called it carries on.
    // Call it after the records are in the model, since the tests expect the first of them to be
    // selected.
    void showSheet() {
        sheet = std::make_unique<MediaLibraryView>(*model);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        // The grid lays its cards out in batches after it is shown.
        QListView* grid = sheet->grid();
        // An empty library has no first card, so waiting for one would only run into the timeout.
        if (grid->model()->rowCount() == 0) return;
        // A card's rectangle is empty until it has been laid out, and clickCard() needs a real one
        // to aim at.
        ASSERT_TRUE(waitUntil([&] { return !grid->visualRect(grid->model()->index(0, 0)).isEmpty(); }));
    }

    // The file names the grid shows, in order.
    QStringList shown() const {
        QStringList names;
        QAbstractItemModel* rows = sheet->grid()->model();
        for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, 0).data().toString();
        return names;
    }

    template <typename W>
    W* child(const char* name) const {
        auto* found = sheet->findChild<W*>(QString::fromLatin1(name));
        // The failure names the widget before the caller uses the null pointer, so the log tells
        // which name was not found.
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }

    bool visible(const char* name) const {
        auto* widget = sheet->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(sheet.get());
    }

    void clickCard(int row) {
        QListView* grid = sheet->grid();
        const QRect card = grid->visualRect(grid->model()->index(row, 0));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the list view around it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center());
    }

    void setScope(int index) {
        auto* scope = child<QComboBox>("scope");
        scope->setCurrentIndex(index);
        // QComboBox sends activated only when a user picks an item, not from setCurrentIndex(), so
        // the helper sends it to act as the user.
        emit scope->activated(index);
    }

    // As a member of the derived fixture it is destroyed before the base class and the model it
    // works on.
    std::unique_ptr<MediaLibraryView> sheet;
};

TEST_F(MediaLibrarySheet, anEmptyLibrarySaysWhereImagesComeFrom) {
    open({entryNamed("a")});
    showSheet();
    EXPECT_EQ(sheet->size(), QSize(900, 620));
    EXPECT_TRUE(visible("noProjectImages"));
    EXPECT_FALSE(visible("mediaGrid"));
    EXPECT_EQ(child<QLabel>("count")->text(), "0");
    EXPECT_EQ(sheet->selectedID(), std::nullopt);
    // Return closes the dialog even though there is no image to act on.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MediaLibrarySheet, filtersByTextAndScopeWhileTheSelectionStays) {
    open({entryNamed("a")});
    model->setMediaAssets({asset("sea-view.png", "Sea view", "Unsplash"), asset("harbour.png", "Harbour"),
                           asset("IMG_2041.png", "IMG_2041", "Pexels")});
    // Only harbour.png is reported as unused, so the other two count as in use.
    model->setMediaReport({.unusedLocalImages = {"/assets/harbour.png"}});
    showSheet();
    // The cards follow the order of the model's list and are not sorted by name.
    EXPECT_EQ(shown(), (QStringList{"sea-view.png", "harbour.png", "IMG_2041.png"}));
    EXPECT_EQ(child<QLabel>("count")->text(), "3");
    EXPECT_EQ(sheet->selectedID(), "/assets/sea-view.png");  // the first of the model's list
    QStringList scopes;
    for (int index = 0; index < child<QComboBox>("scope")->count(); ++index)
        scopes << child<QComboBox>("scope")->itemText(index);
    EXPECT_EQ(scopes, (QStringList{"All", "In Use", "Unused"}));
    EXPECT_EQ(child<QLineEdit>("filter")->placeholderText(), "Filter images");

    const struct {
        const char* filter;
        int scope;
        QStringList expected;
    } rows[] = {
        {"unsplash", 0, {"sea-view.png"}},           // the source name, letter case ignored
        {" ", 0, {"sea-view.png"}},                  // only "Sea view" holds a space
        {"", 2, {"harbour.png"}},                    // unused
        {"", 1, {"sea-view.png", "IMG_2041.png"}},   // in use
        {"harbour", 1, {}},                          // nothing left
    };
    // The rows share one dialog, but each sets both the filter and the scope, so none depends on
    // the row before. In the last one "harbour" matches harbour.png, which the "In Use" scope
    // leaves out, so nothing remains.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter + std::to_string(row.scope));
        child<QLineEdit>("filter")->setText(QString::fromUtf8(row.filter));
        setScope(row.scope);
        EXPECT_EQ(shown(), row.expected);
        EXPECT_EQ(visible("noMatchingImages"), row.expected.isEmpty());
        EXPECT_EQ(child<QLabel>("count")->text(), "3");  // all images, whatever is shown
        // Several rows hide sea-view.png, yet it stays selected and its details stay on show.
        EXPECT_EQ(sheet->selectedID(), "/assets/sea-view.png");
        EXPECT_TRUE(visible("fileName"));
    }
}

TEST_F(MediaLibrarySheet, editsStayInTheDraftUntilSavedOrUsed) {
    open({entryNamed("a")});
    writeImage("sea.png");
    writeImage("harbour.png");
    MediaAssetRecord sea = asset("sea.png", "Sea");
    sea.credit = "Ann";
    sea.creditURL = "https://example.com/ann";
    model->setMediaAssets({sea, asset("harbour.png", "Harbour")});
    // Both the set of selected entries and the single selected entry are cleared, so there is no
    // entry that could receive the image.
    model->setSelectedEntryIDs({});
    model->setSelectedEntryID(std::nullopt);
    showSheet();
    EXPECT_EQ(child<QLabel>("fileName")->text(), "sea.png");
    EXPECT_EQ(child<QPlainTextEdit>("altText")->toPlainText(), "Sea");
    EXPECT_EQ(child<QLineEdit>("credit")->text(), "Ann");
    // No entry is selected: the image cannot be used, but its details can be saved.
    EXPECT_FALSE(child<QPushButton>("useImage")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("saveDetails")->isEnabled());

    child<QPlainTextEdit>("altText")->clear();
    // The edits are typed key by key, so they reach the draft the way a user's would.
    QTest::keyClicks(child<QPlainTextEdit>("altText"), "Sea at dusk");
    child<QLineEdit>("creditURL")->selectAll();
    // Typing over the selected text replaces the old address with three spaces.
    QTest::keyClicks(child<QLineEdit>("creditURL"), "   ");
    QTest::keyClicks(child<QLineEdit>("sourceName"), " Photos ");
    EXPECT_EQ(sheet->draft()->altText, "Sea at dusk");
    EXPECT_EQ(sheet->draft()->creditURL, std::nullopt);      // blank is no value
    EXPECT_EQ(sheet->draft()->sourceName, " Photos ");       // kept as typed
    EXPECT_EQ(model->mediaAssets()[0], sea);                 // nothing saved yet

    // Another card drops the edits.
    clickCard(1);
    EXPECT_EQ(sheet->selectedID(), "/assets/harbour.png");
    clickCard(0);
    // Coming back loads the draft from the model's record again, so the comparison covers every
    // edited field, the blanked address included.
    EXPECT_EQ(sheet->draft(), sea);

    QTest::keyClicks(child<QLineEdit>("sourceName"), "Photos");
    child<QPushButton>("saveDetails")->click();
    // Reads the library back from the project folder and not from the model, so it proves that the
    // details were written.
    const std::vector<MediaAssetRecord> stored = MediaLibraryStore::assets(folder);
    const auto saved = std::find_if(stored.begin(), stored.end(),
                                    [](const MediaAssetRecord& record) { return record.sitePath == "/assets/sea.png"; });
    ASSERT_NE(saved, stored.end());
    EXPECT_EQ(saved->sourceName, "Photos");
    // Saving keeps the dialog open, and the draft goes on with the saved values.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->draft()->sourceName, "Photos");
}

TEST_F(MediaLibrarySheet, useImagePutsTheDraftIntoTheEntryEvenWhenSavingFails) {
    open({entryNamed("a")}, "a");
    writeImage("sea.png");
    model->setMediaAssets({asset("sea.png", "Sea")});
    // Set beforehand so that the check for false below shows that using the image closed the
    // library.
    model->setShowingMediaLibrary(true);
    showSheet();
    ASSERT_TRUE(child<QPushButton>("useImage")->isEnabled());
    testing::writeFile(folder / "media.json", "{}");  // the library file cannot be read
    // The cursor has to stand at the end, so that "Sea" becomes "Sea at noon".
    child<QPlainTextEdit>("altText")->moveCursor(QTextCursor::End);
    QTest::keyClicks(child<QPlainTextEdit>("altText"), " at noon");

    child<QPushButton>("useImage")->click();

    // The failed save is reported, but it does not stop the entry from getting the image and the
    // edited alt text.
    EXPECT_EQ(model->alertTitle(), "Could not save media details");
    EXPECT_EQ(model->selectedEntry()->featureImage, "/assets/sea.png");
    EXPECT_EQ(model->selectedEntry()->featureImageAlt, "Sea at noon");
    EXPECT_FALSE(model->showingMediaLibrary());
    // Lets the work that the changed entry started end before the fixture is taken down.
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
}

TEST_F(MediaLibrarySheet, thumbnailsArriveForPaintedCardsAtTheSizeShown) {
    open({entryNamed("a")});
    writeImage("wide.png", {2000, 1000});
    // The second path becomes "/assets/../site.loomwright.json", which leads out of the folder;
    // the third names an image that was not written.
    model->setMediaAssets({asset("wide.png", "Wide"), asset("../site.loomwright.json", "Outside"),
                           asset("gone.png", "Gone")});
    showSheet();
    MediaGridModel& grid = sheet->gridModel();
    // Both conditions are needed: nothing is pending before the first request either, so the count
    // alone could end the wait too early.
    ASSERT_TRUE(waitUntil([&] { return grid.pendingThumbnails() == 0 && grid.thumbnailState(0) != MediaGridModel::ThumbnailState::notRequested; }));
    EXPECT_EQ(grid.thumbnailState(0), MediaGridModel::ThumbnailState::ready);
    const QImage thumbnail = grid.data(grid.index(0), MediaGridModel::thumbnailRole).value<QImage>();
    // The limit is in device pixels: at a ratio of 2 the thumbnail may be 200 pixels high.
    EXPECT_LE(thumbnail.height(), 100 * sheet->devicePixelRatio());  // the 112-point area, less its inset
    // The source is 2000 by 1000, so a thumbnail 100 high should be about 200 wide; the tolerance
    // of 2 allows for rounding.
    EXPECT_NEAR(thumbnail.width(), thumbnail.height() * 2, 2);
    // A path outside Assets and a missing file show the placeholder.
    EXPECT_EQ(grid.thumbnailState(1), MediaGridModel::ThumbnailState::unavailable);
    EXPECT_EQ(grid.thumbnailState(2), MediaGridModel::ThumbnailState::unavailable);
}

TEST_F(MediaLibrarySheet, aLargeLibraryIsRowsNotWidgets) {
    open({entryNamed("a")});
    writeImage("one.png", {64, 48});
    std::vector<MediaAssetRecord> many;
    for (int index = 0; index < 10'000; ++index) many.push_back(asset("img-" + std::to_string(index) + ".png", "One"));
    model->setMediaAssets(many);
    showSheet();
    EXPECT_EQ(sheet->grid()->model()->rowCount(), 10'000);
    // The cards are painted by the view, so the number of child widgets must not grow with the
    // number of rows.
    EXPECT_LT(sheet->grid()->viewport()->findChildren<QWidget*>().size(), 10);
    QApplication::processEvents();
    int requested = 0;
    // Each comparison adds 0 or 1, so the sum is the number of rows whose thumbnail was asked for.
    for (int row = 0; row < 10'000; ++row)
        requested += sheet->gridModel().thumbnailState(row) != MediaGridModel::ThumbnailState::notRequested;
    // Had nothing been painted, the upper limit below would hold for no good reason.
    EXPECT_GT(requested, 0);
    EXPECT_LT(requested, 200);  // only the cards painted
}

}  // namespace
}  // namespace loomwright
