/*
 * Writes generated images into a temporary project, then builds a fresh host, model and content
 * view for each of the two window sizes and photographs one sheet after another. Sheets are driven
 * through the model's setters: a show flag opens one, its pictures are saved, and the flag is
 * cleared before the next opens. Asset records are handed to the model ready-made, so their names
 * have to be kept in step with the image files by hand. The import confirmation works differently:
 * it blocks its caller, so a timer photographs and closes it.
 */
#include <filesystem>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/media/MediaLibraryView.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/importers/GhostImportReport.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "app/window/ContentView.h"

// The import confirmation, the import summary, the media library (with a selection and its
// details, empty, filtered) and media housekeeping (loading and loaded), over a project
// window at the default and the minimum size, saved under "media" in the screenshot folder.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showsSomething;

// Returns void because gtest's fatal assertions need that. A failed save leaves this helper only;
// the test that called it carries on.
void writeImage(const std::filesystem::path& file, QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Darkens diagonal bands in the lower half, 40 pixels out of every 97 along a row. For a
    // 960x640 image the first such row is y = 320: at x = 0, 320 % 97 = 29, so the pixel is
    // darkened; at x = 11, 331 % 97 = 40, so it keeps the plain colour.
    for (int y = size.height() / 2; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if ((x + y) % 97 < 40) image.setPixelColor(x, y, colour.darker(140));
    // No format is passed, so Qt picks JPEG or PNG from the file's suffix.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// The name must equal a file name written under Assets, since it becomes the site path. Leaving
// out the source keeps sourceName empty, and the import time is fixed so that it does not vary
// between runs.
MediaAssetRecord asset(std::string name, std::string alt, std::optional<std::string> source = {}) {
    MediaAssetRecord made;
    made.sitePath = "/assets/" + name;
    made.altText = std::move(alt);
    made.sourceName = std::move(source);
    made.importedAt = Date(std::chrono::milliseconds(1'780'000'000'000));
    return made;
}

TEST(Screenshots, importAndMediaSheetsAtBothSizes) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Harbour Notes.loomwright";
    // The folder has to exist before the images are written, because QImage::save does not create
    // directories.
    std::filesystem::create_directories(project / "Assets");
    const struct {
        const char* name;
        QColor colour;
        QSize size;
    } images[] = {{"estuary-at-dawn.jpg", QColor(214, 140, 90), {960, 640}},
                  {"harbour-wall.png", QColor(90, 140, 190), {800, 800}},
                  {"lighthouse-in-fog-from-the-north-pier.jpg", QColor(150, 160, 170), {640, 960}},
                  {"nets.png", QColor(120, 170, 110), {900, 500}},
                  {"tide-table.png", QColor(200, 200, 220), {700, 500}},
                  {"curlew.jpg", QColor(170, 150, 120), {1000, 700}}};
    for (const auto& image : images) writeImage(project / "Assets" / image.name, image.colour, image.size);

    LoomwrightSite site = testing::siteWith("Harbour Notes", {testing::entryNamed("a", "A walk along the estuary")});
    // These counts repeat those given to the import confirmation further down; change both
    // together to keep the two pictures consistent.
    site.importReport = SiteImportReport{.source = SiteImportSource::ghost,
                                         .importedAt = Date(std::chrono::milliseconds(1'780'000'000'000)),
                                         .sourceFilename = "harbour-notes.ghost.2026-05-01.json",
                                         .posts = 128, .pages = 6, .drafts = 14, .scheduled = 2, .restricted = 9,
                                         .remoteImages = 37,
                                         .notes = {"Members-only posts keep their access level.",
                                                   "3 images could not be copied and still use their web addresses."}};
    // The site that writeProject returns replaces the local one, and both passes of the loop give
    // that version to the model.
    site = testing::writeProject(project, site);
    MediaAssetRecord estuary = asset("estuary-at-dawn.jpg", "The estuary at dawn, mud flats shining", "Unsplash");
    estuary.credit = "Mara Quill";
    estuary.creditURL = "https://unsplash.com/@maraquill";
    estuary.sourceURL = "https://unsplash.com";
    const std::vector<MediaAssetRecord> assets{estuary,
                                               asset("harbour-wall.png", "Harbour wall"),
                                               asset("lighthouse-in-fog-from-the-north-pier.jpg", "Lighthouse in fog",
                                                     "Pexels"),
                                               asset("nets.png", "Nets"),
                                               asset("tide-table.png", "Tide table"),
                                               asset("curlew.jpg", "Curlew", "Unsplash")};
    // The two unused images are also in the asset list above, while old-header.jpg has neither a
    // record nor a written file.
    const SiteMediaReport report{
        .unusedLocalImages = {"/assets/nets.png", "/assets/tide-table.png"},
        .missingLocalImages = {"/assets/old-header.jpg"},
        .externalImages = {"https://harbour.example/content/images/2024/05/storm-over-the-point.jpg",
                           "https://harbour.example/content/images/tide.jpg",
                           // Longer than a row: shown whole, on wrapped lines.
                           "https://images.harbour-cdn.example/uploads/2024/05/the-north-pier-lighthouse-in-fog-at-"
                           "dawn-seen-from-the-harbour-wall-after-the-storm.jpg?w=2400&h=1600&fit=crop&crop=focalpoint"
                           "&fp-x=0.42&fp-y=0.58&auto=format&q=80"}};

    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "media";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        // Keeps the two passes from overwriting each other's pictures: the first saves names such
        // as media-library-1440x900.png.
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::ScriptedServices services;
        AppServices wired = services.services();
        QWidget host;
        // Real message boxes replace the scripted answers, and this must be in place before the
        // model is given the services.
        wired.interaction = std::make_shared<QtUserInteraction>(&host);
        AppModel model(wired);
        model.setSite(site);
        model.setProjectURL(project);
        model.setEntrySelection({"a"});
        // Declared after both the model and the host, so it is destroyed first: it never outlives
        // the model it refers to, and it leaves its parent before the host could try to delete it.
        ContentView window(model, {}, &host);
        // Set before show(), because changing window flags hides a widget that is already visible.
        host.setWindowFlag(Qt::FramelessWindowHint);
        host.setGeometry(QRect(QPoint(0, 0), size));
        // The host has no layout here, so the view must be given the full size itself.
        window.setGeometry(QRect(QPoint(0, 0), size));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const auto save = [&](const std::string& name, int settle = 400) {
            saveDisplay(size, out / (name + suffix + ".png"), settle);
        };

        // The confirmation is modal: it is shot and cancelled from inside its own loop.
        QTimer::singleShot(600, [&] {
            save("import-confirmation", 0);
            // Without this reject the modal loop would go on and confirmGhostImport below would
            // not return. The cast gives null when the active modal widget is not a message box.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
        });
        GhostImportReport counts{.posts = 128, .pages = 6, .drafts = 14, .scheduled = 2, .restricted = 9,
                                 .remoteImages = 37};
        // An empty optional is the answer expected after the box is rejected.
        EXPECT_EQ(model.confirmGhostImport(counts), std::nullopt);

        model.setShowingImportReport(true);
        save("import-summary");
        model.setShowingImportReport(false);

        model.setMediaAssets({});
        model.setShowingMediaLibrary(true);
        save("media-library-empty");
        model.setShowingMediaLibrary(false);
        // Runs the event loop briefly so that the closing sheet is dealt with before the next one
        // opens.
        QTest::qWait(100);

        model.setMediaAssets(assets);
        model.setMediaReport(report);
        model.setShowingMediaLibrary(true);
        save("media-library", 900);
        // Looked up only now, with the sheet showing, and checked before it is used.
        auto* library = window.findChild<MediaLibraryView*>();
        ASSERT_NE(library, nullptr);
        // Takes the site path in the form asset() builds it, not the bare file name.
        library->select("/assets/lighthouse-in-fog-from-the-north-pier.jpg");
        save("media-library-selection", 600);
        auto* filter = library->findChild<QLineEdit*>(QStringLiteral("filter"));
        ASSERT_NE(filter, nullptr);
        // The estuary and curlew records name Unsplash as their source; the other four do not
        // contain the word.
        filter->setText(QStringLiteral("unsplash"));
        save("media-library-filtered");
        filter->setText(QStringLiteral("no such image"));
        save("media-library-no-matches");
        model.setShowingMediaLibrary(false);
        QTest::qWait(100);

        // The flag is raised before the sheet opens, so its first picture shows loading. Lowering
        // it reveals the report set earlier, which is still in the model.
        model.setIsLoadingMediaLibrary(true);
        model.setShowingMediaHousekeeping(true);
        save("housekeeping-loading");
        model.setIsLoadingMediaLibrary(false);
        save("housekeeping");
        // An empty report replaces the filled one while the sheet stays open.
        model.setMediaReport({});
        save("housekeeping-none");
        model.setShowingMediaHousekeeping(false);
        QTest::qWait(100);
    }
}

}  // namespace
}  // namespace loomwright
