/*
 * Turns a Ghost or WordPress export into a new local project and opens it in this window. Reading
 * the export runs on the thread pool; the main thread then asks for confirmation and a folder, a
 * second pool job writes and builds the project, and `finishImport` puts the result into the
 * model. The pool jobs work on their own data and reach the model only through calls queued to the
 * main thread. The window keeps its present site until the new project is written and built, and
 * an error in either job ends in `failImport`.
 */
#include "app/model/AppModel.h"

#include <algorithm>
#include <exception>
#include <functional>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/model/RecentProjectMemory.h"
#include "app/model/UserInteraction.h"
#include "core/importers/AssetMigrator.h"
#include "core/importers/GhostImporter.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"

namespace fs = std::filesystem;

namespace loomwright {

// The texts and steps in which the Ghost and WordPress imports differ.
struct AppModel::ImportFlow {
    // Picks the importer, the confirmation and the proposed folder name, and decides how images
    // that could not be copied are reported.
    bool ghost = true;
    std::string readingTitle;
    std::string readingDetail;
    std::string savePanelMessage;
    std::string importingTitle;
    std::string importingDetail;
    std::string copyingDetail;
};

// What the background reading hands to the main thread.
struct AppModel::ImportedExport {
    // No site means that reading failed, and `error` then holds the reason. With a site, the
    // report that belongs to the chosen importer is filled in too.
    std::optional<LoomwrightSite> site;
    std::optional<GhostImportReport> ghostReport;
    std::optional<WordPressImportReport> wordPressReport;
    std::string error;
};

// What writing the new project hands to the main thread: the project as written and built,
// or the error that stopped it.
struct AppModel::WrittenImport {
    fs::path folder;
    // The claim on the folder, taken before anything is written; none when the window held
    // it already.
    std::optional<ProjectLock> lock;
    // Set as the last step of the job, so its presence means that saving, building and the preview
    // all went through.
    std::optional<LoomwrightSite> site;
    // Stays empty for a WordPress import, which makes `finishImport` clear the model's last import
    // report.
    std::optional<GhostImportReport> ghostReport;
    StaticSiteGenerator::SiteBuildReport buildReport;
    // Tells `finishImport` to take over the download count and failures below; without copying,
    // `continueImport` has reset the model's values already.
    bool copiedImages = false;
    std::int64_t downloaded = 0;
    std::vector<std::string> failures;
    std::string error;
};

namespace {

QString fromUTF8(const std::string& text) { return QString::fromStdString(text); }

// The export's name without its last extension (and, for Ghost, without ".ghost"), as a
// project folder name.
std::string proposedProjectName(const fs::path& file, bool ghost) {
    // `stem()` drops only the last extension: blog.ghost.json leaves blog.ghost here, and for
    // Ghost ends as blog.loomwright.
    std::string name = file.stem().string();
    if (ghost) {
        static const std::string marker = ".ghost";
        // Removes the marker wherever it stands, not just at the end: site.ghost.backup becomes
        // site.backup. After an erase the search goes on from the same position, where the
        // following text has moved up.
        for (auto at = name.find(marker); at != std::string::npos; at = name.find(marker, at)) name.erase(at, marker.size());
    }
    return name + ".loomwright";
}

// Starts with a blank line so that it can be appended directly to the alert text; without notes it
// gives an empty string, and no heading is left standing alone.
std::string reviewLines(const std::string& heading, const std::vector<std::string>& notes) {
    if (notes.empty()) return {};
    std::string lines = "\n\n" + heading;
    for (const std::string& note : notes) lines += "\n• " + note;
    return lines;
}

// The result has three cases: no value when the person cancels, otherwise whether to copy the
// images. `false` therefore still means import, and callers must test for a value before reading
// it. Restricted entries change only the style of the alert.
std::optional<bool> askToImport(UserInteraction& interaction, const std::string& message, std::int64_t restricted,
                                 const std::string& informative) {
    const AlertResponse answer = interaction.runAlert({
        .style = restricted > 0 ? AlertRequest::Style::warning : AlertRequest::Style::informational,
        .message = fromUTF8(message),
        .informativeText = fromUTF8(informative),
        .buttons = {QStringLiteral("Import as New Site"), QStringLiteral("Cancel")},
        .checkbox = AlertRequest::Checkbox{QStringLiteral("Copy referenced web images into the project"), true},
    });
    if (answer.button != 0) return std::nullopt;
    return answer.checkboxChecked;
}

// Runs `work` on the pool and hands its result to `done` on the main thread while the
// model is there.
template <typename Result>
void inBackground(AppModel* model, std::function<std::shared_ptr<Result>()> work,
                  std::function<void(AppModel&, std::shared_ptr<Result>)> done) {
    // `work` runs without the model and must deal with its own exceptions, since nothing here
    // catches them; both jobs turn theirs into an `error` text. The guarded pointer is merely
    // carried through the worker and tested on the main thread.
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(model), work = std::move(work),
                                          done = std::move(done)] {
        std::shared_ptr<Result> result = work();
        // Posted to the application object, which lives on the main thread, so the call does not
        // depend on the model still existing. Whether it does is checked when the call runs, since
        // the window may close while the work is going on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, done, result] {
                if (model) done(*model, result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

void AppModel::chooseGhostExport() {
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Import a Ghost export"),
        .message = QStringLiteral("Choose the JSON file exported from Ghost Admin. The original file will not be changed."),
        .nameFilters = {QStringLiteral("JSON files (*.json)")},
    });
    // An empty choice starts nothing, and the model stays as it was.
    if (!chosen.empty()) importGhostExport(chosen.front());
}

void AppModel::chooseWordPressExport() {
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Import a WordPress export"),
        .message = QStringLiteral(
            "Choose the XML file created by Tools → Export in WordPress. The original file will not be changed."),
        .nameFilters = {QStringLiteral("XML files (*.xml)")},
    });
    if (!chosen.empty()) importWordPressExport(chosen.front());
}

void AppModel::importGhostExport(const fs::path& file) {
    // Static because the import outlives this call: the queued steps and the second pool job hold
    // a reference to the flow, which would dangle if it were a local.
    static const ImportFlow flow{
        .ghost = true,
        .readingTitle = "Reading Ghost export",
        .readingDetail = "Reading content, settings and relationships…",
        .savePanelMessage = "The Ghost export becomes a separate local Loomwright project.",
        .importingTitle = "Importing Ghost site",
        .importingDetail = "",
        .copyingDetail = "Copying remote images and media to the project…",
    };
    startImport(flow, file);
}

void AppModel::importWordPressExport(const fs::path& file) {
    // Static for the same reason as the Ghost flow: later steps keep a reference to it.
    static const ImportFlow flow{
        .ghost = false,
        .readingTitle = "Reading WordPress export",
        .readingDetail = "Finding posts, pages, authors, topics and media…",
        .savePanelMessage = "The WordPress export becomes a separate local Loomwright project.",
        .importingTitle = "Importing WordPress site",
        .importingDetail = "Converting HTML to Markdown…",
        .copyingDetail = "Copying referenced images and media to the project…",
    };
    startImport(flow, file);
}

std::optional<bool> AppModel::confirmGhostImport(const GhostImportReport& report) {
    const std::string informative =
        std::to_string(report.posts) + " posts · " + std::to_string(report.pages) + " pages\n" +
        std::to_string(report.drafts) + " drafts · " + std::to_string(report.scheduled) + " scheduled\n" +
        std::to_string(report.restricted) + " members-only or paid · " + std::to_string(report.remoteImages) +
        " web images\n\nRestricted content remains excluded from Build and Publish." +
        reviewLines("Review after import:", report.reviewNotes());
    return askToImport(*services_.interaction, "Import this Ghost site?", report.restricted, informative);
}

std::optional<bool> AppModel::confirmWordPressImport(const WordPressImportReport& report) {
    const std::string informative =
        std::to_string(report.posts) + " posts · " + std::to_string(report.pages) + " pages\n" +
        std::to_string(report.drafts) + " drafts · " + std::to_string(report.scheduled) + " scheduled\n" +
        std::to_string(report.restricted) + " restricted · " + std::to_string(report.remoteImages) +
        " referenced web images\n" + std::to_string(report.categories) + " categories · " +
        std::to_string(report.tags) + " tags · " + std::to_string(report.authors) + " authors" +
        reviewLines("Worth reviewing after import:", report.reviewNotes());
    return askToImport(*services_.interaction, "Import this WordPress site?", report.restricted, informative);
}

// Adds the note to the report stored in the site, once only; a site without a report is left
// alone. It touches nothing but the given site, so the pool job can call it on a site that is not
// in the model yet.
void AppModel::appendUniqueImportNote(const std::string& note, LoomwrightSite& site) {
    if (!site.importReport) return;
    std::vector<std::string>& notes = site.importReport->notes;
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

// Shows the progress texts and reads the export on the pool. The job captures just the path and
// the kind of export, and its result comes back to `continueImport` on the main thread.
void AppModel::startImport(const ImportFlow& flow, const fs::path& file) {
    setIsWorking(true);
    setWorkTitle(flow.readingTitle);
    setWorkDetail(flow.readingDetail);
    const bool ghost = flow.ghost;
    inBackground<ImportedExport>(
        this,
        [file, ghost] {
            auto imported = std::make_shared<ImportedExport>();
            try {
                if (ghost) {
                    GhostImportResult result = GhostImporter::importExport(file);
                    imported->site = std::move(result.site);
                    imported->ghostReport = result.report;
                } else {
                    WordPressImportResult result = WordPressImporter::importExport(file);
                    imported->site = std::move(result.site);
                    imported->wordPressReport = result.report;
                }
            } catch (const std::exception& error) {
                // An exception can come after the site was stored, for instance while the report
                // is copied. `continueImport` judges success by the site alone, so it must be
                // empty here.
                imported->site.reset();
                imported->error = error.what();
            }
            return imported;
        },
        [&flow, file](AppModel& model, std::shared_ptr<ImportedExport> imported) {
            model.continueImport(flow, file, std::move(imported));
        });
}

void AppModel::continueImport(const ImportFlow& flow, const fs::path& file, std::shared_ptr<ImportedExport> imported) {
    if (!imported->site) return failImport(imported->error);
    // The overlay stays away while the person answers.
    setIsWorking(false);
    setWorkTitle("");
    setWorkDetail("");

    // The questions below run an event loop in which the window can be closed and this object
    // destroyed. After each of them `alive` is tested first, before any member is touched.
    const QPointer<AppModel> alive(this);
    // The reports can be read without a check: a site is there, so `startImport` has filled in the
    // report of this same flow.
    const std::optional<bool> copyImages = flow.ghost ? confirmGhostImport(*imported->ghostReport)
                                                      : confirmWordPressImport(*imported->wordPressReport);
    // Cancelling here or at the folder choice drops the export just read. The progress display is
    // off already and nothing has been written, so there is nothing to undo.
    if (!alive || !copyImages) return;
    const std::optional<fs::path> folder =
        chooseImportFolder(flow.savePanelMessage, proposedProjectName(file, flow.ghost));
    if (!alive || !folder) return;

    setIsWorking(true);
    setWorkTitle(flow.importingTitle);
    setWorkDetail(flow.importingDetail);
    // Clears what an earlier import left behind. When images are copied, `finishImport` sets both
    // values instead.
    if (!*copyImages) {
        setAssetDownloadCount(0);
        setAssetFailures({});
    }

    // Copying images, writing and the first build run off the main thread, so that the
    // window keeps drawing its progress on a large import.
    const Date at = services_.clock->now();
    const QPointer<AppModel> model(this);
    // Called from the pool job, so it posts the text to the main thread instead of setting it
    // directly. Calls queue up in order, and a text for a model that is gone is dropped.
    auto showDetail = [model](std::string detail) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, detail = std::move(detail)] {
                if (model) model->setWorkDetail(detail);
            },
            Qt::QueuedConnection);
    };
    // The capture list is evaluated here on the main thread, so `holdsProject` is asked before the
    // job starts. The folder, the answer about images and the time are copied, and the job needs
    // nothing from the model while it runs.
    inBackground<WrittenImport>(
        this,
        [imported, folder = *folder, copy = *copyImages, at, showDetail, &flow, held = holdsProject(*folder)] {
            auto written = std::make_shared<WrittenImport>();
            written->folder = folder;
            written->ghostReport = imported->ghostReport;
            try {
                // Moved out of the reading's result, which is not used again; from here the job
                // owns the only site it changes.
                LoomwrightSite site = std::move(*imported->site);
                fs::create_directories(folder);
                // A folder another window or process has open is left as it is.
                if (!held) written->lock.emplace(folder);
                if (copy) {
                    written->copiedImages = true;
                    showDetail(flow.copyingDetail);
                    AssetMigrationResult migrated = AssetMigrator::migrateRemoteAssets(site, folder);
                    // The migrated site replaces the local one, so saving and building below work
                    // with the site as the copying left it.
                    site = std::move(migrated.site);
                    written->downloaded = migrated.downloaded;
                    written->failures = std::move(migrated.failures);
                    // Added before the save, so that the note is stored with the project. With
                    // three failures it begins "3 images could not be copied". A WordPress import
                    // reports them in an alert from `finishImport` instead.
                    if (flow.ghost && !written->failures.empty())
                        appendUniqueImportNote(std::to_string(written->failures.size()) +
                                                   " images could not be copied and still use their web addresses.",
                                               site);
                }
                // Comes after all changes to the site and before the build, so the project file
                // and the built pages are made from the same state.
                ProjectHistoryStore::save(site, folder);
                showDetail("Building the first local preview…");
                written->buildReport = StaticSiteGenerator::build(site, folder, at);
                StaticSiteGenerator::preview(site, folder);
                // Moved last, because the save, the build and the preview above still read it.
                written->site = std::move(site);
            } catch (const std::exception& error) {
                // Gives up the claim, so that a failed import does not keep the folder locked, and
                // leaves the site empty as the sign of failure. Files written before the error
                // stay in the folder.
                written->lock.reset();
                written->site.reset();
                written->error = error.what();
            }
            return written;
        },
        [&flow](AppModel& model, std::shared_ptr<WrittenImport> written) {
            if (!written->site) return model.failImport(written->error);
            model.finishImport(flow, *written);
        });
}

// Makes the written project the window's project. It runs on the main thread after the job has
// succeeded, so `written.site` is present.
void AppModel::finishImport(const ImportFlow& flow, WrittenImport& written) {
    if (written.copiedImages) {
        setAssetDownloadCount(static_cast<int>(written.downloaded));
        setAssetFailures(written.failures);
    }
    // The first published public entry, else the first entry.
    std::optional<std::string> selected;
    for (const SiteEntry& entry : written.site->entries) {
        if (entry.status == SiteEntryStatus::published && entry.visibility == "public") {
            selected = entry.id;
            break;
        }
    }
    // An export without entries leaves `selected` empty, and the selection below is then cleared.
    if (!selected && !written.site->entries.empty()) selected = written.site->entries.front().id;

    // No claim in the result means that the window held this folder before the import;
    // `projectLock_` must then stay as it is, and an empty value must not replace it.
    if (written.lock) projectLock_ = std::move(written.lock);
    // Empties `written.site`, which is why the entry to select was worked out above.
    setSite(std::move(written.site));
    setProjectURL(written.folder);
    setPublicationOverview(std::nullopt);
    setLastImportReport(written.ghostReport);
    setLastBuildReport(written.buildReport);
    setSelectedEntryID(selected);
    setSelectedEntryIDs(selected ? std::set<std::string>{*selected} : std::set<std::string>{});
    // The job has just saved and built this very site, so neither a save nor a build is
    // outstanding.
    setIsDirty(false);
    setBuildNeedsUpdate(false);
    scheduleNextPublication();
    refreshMediaLibrary();
    RecentProjectMemory::remember(*services_.settings, written.folder);
    setShowingImportReport(true);
    // Ghost failures are already noted in the site's import report, so the alert is for WordPress.
    // It reads the model's values, which were set above or cleared in `continueImport`; an import
    // without image copying therefore raises no alert. With 12 copied and 3 failed, it names both
    // numbers.
    if (!flow.ghost && !assetFailures_.empty()) {
        setAlertTitle("Site imported with missing assets");
        setAlertMessage(std::to_string(assetDownloadCount_) + " assets were copied into the project. " +
                        std::to_string(assetFailures_.size()) +
                        " could not be downloaded and still use their original web addresses.");
        setShowingAlert(true);
    }
    setIsWorking(false);
    setWorkTitle("");
    setWorkDetail("");
}

// Asks until the choice is usable: a path that does not exist, an empty folder, or an existing
// project the person agrees to replace. Cancelling the save panel, or the model going away, gives
// no value. Nothing is created or removed here; that is left to the pool job.
std::optional<fs::path> AppModel::chooseImportFolder(const std::string& message, const std::string& proposedName) {
    const QPointer<AppModel> alive(this);
    for (;;) {
        std::optional<fs::path> folder = services_.interaction->runSavePanel({
            .title = QStringLiteral("Save Imported Site"),
            .message = fromUTF8(message),
            .proposedName = fromUTF8(proposedName),
        });
        if (!alive || !folder || folder->empty()) return std::nullopt;
        std::error_code error;
        const fs::file_status status = fs::status(*folder, error);
        // A new path needs no question; the job creates the folder.
        if (!fs::exists(status)) return folder;
        // A path that ends in a separator has an empty file name: for /sites/blog/ the name is
        // taken from the parent path, which gives blog.
        const QString name = fromUTF8(folder->filename().empty() ? folder->parent_path().filename().string()
                                                                 : folder->filename().string());
        const bool isFolder = fs::is_directory(status);
        // Tested before the check for an empty folder, since a project folder is not empty and
        // would otherwise be turned away below.
        if (isFolder && fs::exists(*folder / ProjectStore::projectFilename, error)) {
            // The project's file goes into its History first; its Build is replaced.
            const AlertResponse answer = services_.interaction->runAlert({
                .style = AlertRequest::Style::warning,
                .message = QStringLiteral("Replace the site project “") + name + QStringLiteral("”?"),
                .informativeText = QStringLiteral("The imported site takes its place. The current project file is "
                                                  "kept in the project’s History, and its Build folder is replaced."),
                .buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")},
            });
            if (!alive) return std::nullopt;
            if (answer.button == 0) return folder;
            // Declining the replacement returns to the save panel and does not end the import.
            continue;
        }
        // The error code keeps an unreadable folder from throwing; one that cannot be listed does
        // not count as empty. A plain file also falls through to the alert below, after which the
        // panel opens again.
        if (isFolder && fs::is_empty(*folder, error) && !error) return folder;
        // A folder of other files (a home folder, a download folder) would get the project
        // file, Assets, Build and the preview dropped among them, and a Build of its own replaced.
        services_.interaction->runAlert({
            .style = AlertRequest::Style::warning,
            .message = QStringLiteral("“") + name + QStringLiteral("” is not empty"),
            .informativeText = QStringLiteral("An imported site needs a folder of its own. Choose a new name, an empty "
                                              "folder or an existing site project to replace."),
            .buttons = {QStringLiteral("OK")},
        });
        if (!alive) return std::nullopt;
    }
}

// The common end of both pool jobs when they fail. It shows the reason and takes the progress
// display away, while the window's site, project folder and selection stay as they were.
void AppModel::failImport(const std::string& description) {
    setAlertTitle("Import failed");
    setAlertMessage(description);
    setShowingAlert(true);
    setIsWorking(false);
    setWorkTitle("");
    setWorkDetail("");
}

}  // namespace loomwright
