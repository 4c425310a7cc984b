#include "app/model/AppModel.h"

#include <exception>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/model/FreedMemory.h"
#include "app/model/ProjectFileWorker.h"
#include "app/model/RecentProjectMemory.h"
#include "app/model/UserInteraction.h"
#include "core/project/ProjectStore.h"
#include "core/support/HeapPages.h"
#include "core/support/UnicodeText.h"

namespace fs = std::filesystem;

namespace loomwright {

// What the background load hands to the main thread: the loaded project and, for the build
// inspection, a copy of what it reads of the site, made on the loading thread so that the
// main thread never copies a site; or the error's text.
struct AppModel::LoadResult {
    // The claim on the folder, taken once it reads as a project; none when the window held
    // it already.
    std::optional<ProjectLock> lock;
    std::optional<LoadedProject> project;
    std::shared_ptr<const LoomwrightSite> inspectionSite;
    std::string error;
};

namespace {

// Loads outrank the pool's other work: the window shows its loading screen meanwhile.
constexpr int userInitiatedPriority = 1;

// The site as the build inspection reads it: its entries hold only what the inspection
// looks at (whether each is shown, its state and its publication date). The rest of the
// entries is nearly all of a big site's bytes, and copying it would hold up the window.
std::shared_ptr<const LoomwrightSite> inspectionCopy(LoomwrightSite& site) {
    std::vector<SiteEntry> entries = std::move(site.entries);
    auto copy = std::make_shared<LoomwrightSite>(site);
    site.entries = std::move(entries);
    copy->entries.reserve(site.entries.size());
    HeapPages::prefault(copy->entries.data(), site.entries.size() * sizeof(SiteEntry));
    copy->entries.resize(site.entries.size());
    for (std::size_t index = 0; index < site.entries.size(); ++index) {
        const SiteEntry& entry = site.entries[index];
        SiteEntry& kept = copy->entries[index];
        kept.id = entry.id;
        kept.kind = entry.kind;
        kept.status = entry.status;
        kept.visibility = entry.visibility;
        kept.publishedAt = entry.publishedAt;
    }
    return copy;
}

bool marksItselfAsFolder(const fs::path& item) {
    const std::string& text = item.native();
    return !text.empty() && text.back() == fs::path::preferred_separator;
}

}  // namespace

void AppModel::handleOpen(const fs::path& item) {
    // A project's own file stands for its project, though it ends in ".json".
    if (item.filename() == ProjectStore::projectFilename) {
        return openProject(item.parent_path(), std::string(loadingSiteTitle));
    }
    const std::string extension = UnicodeText::asciiLowercased(item.extension().string());
    if (extension == ".json") return importGhostExport(item);
    if (extension == ".xml") return importWordPressExport(item);
    if (extension == ".loomwright" || marksItselfAsFolder(item)) openProject(item, std::string(loadingSiteTitle));
}

void AppModel::chooseExistingProject() {
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel(
        {.title = QStringLiteral("Open a Site Project"), .chooseFiles = true, .chooseFolders = true, .multiple = false});
    if (chosen.empty()) return;
    const fs::path& item = chosen.front();
    openProject(marksItselfAsFolder(item) ? item : item.parent_path(), std::string(loadingSiteTitle));
}

void AppModel::openProject(const fs::path& at, const std::string& loadingTitle) {
    // The outside-editor hand-over of the previous project ends without taking over its file.
    cancel(externalEditingTask_);
    externalEditingSession_.reset();
    // A render of the previous project still finishing is dropped by the new generation.
    cancel(previewTask_);
    pendingPreviewScope_.reset();
    setHasPendingPreviewChanges(false);
    ++previewGeneration_;

    cancel(projectLoadTask_);
    openingProjectURL_ = at;
    setIsLoadingProject(true);
    setLoadingProjectTitle(loadingTitle);

    projectLoadTask_ = TaskHandle{};
    const std::stop_token replaced = projectLoadTask_->stop.get_token();
    // A replaced load still runs to its end; its result is dropped on the main thread.
    QThreadPool::globalInstance()->start(
        [model = QPointer<AppModel>(this), folder = at, replaced, limit = projectFileSizeLimit(),
         held = holdsProject(at)] {
            auto result = std::make_shared<LoadResult>();
            try {
                result->project.emplace(LoadedProject{ProjectStore::load(folder, limit)});
                // Claimed once it reads as a project, so that a folder that is none gets no
                // file of ours; off the main thread, as a lock on a network folder can take a
                // moment. Another holder refuses at once: nothing waits for it.
                if (!held) result->lock.emplace(folder);
                result->inspectionSite = inspectionCopy(result->project->site);
            } catch (const std::exception& error) {
                result->lock.reset();
                result->project.reset();
                result->error = error.what();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [model, folder, replaced, result] {
                    if (!model || replaced.stop_requested()) return;
                    model->finishLoading(folder, *result);
                },
                Qt::QueuedConnection);
        },
        userInitiatedPriority);
}

void AppModel::finishLoading(const fs::path& folder, LoadResult& result) {
    // The reading of a big project file leaves its pieces freed in the loading thread's heap.
    returnFreedMemorySoon();
    setIsLoadingProject(false);
    if (!result.project) {
        openingProjectURL_.reset();
        setAlertTitle("Could not open project");
        setAlertMessage(result.error);
        setShowingAlert(true);
        return;
    }
    adopt(folder, result);
}

void AppModel::adopt(const fs::path& folder, LoadResult& result) {
    std::optional<std::string> first;
    if (!result.project->site.entries.empty()) first = result.project->site.entries.front().id;

    // The previous project's claim goes with it.
    if (result.lock) projectLock_ = std::move(result.lock);
    setSite(std::move(result.project->site));
    setProjectURL(folder);
    // Only now: until projectURL names it, the window is still found by the folder it opens.
    openingProjectURL_.reset();
    setSelectedEntryID(first);
    setSelectedEntryIDs(first ? std::set<std::string>{*first} : std::set<std::string>{});
    setLastBuildReport(std::nullopt);
    setIsDirty(false);
    setBuildNeedsUpdate(true);
    setMediaAssets({});
    setMediaReport({});
    // The counts of the project open before would keep the top bar's warning on this one.
    setPublicationOverview(std::nullopt);
    // The build counts as out of date, so this only ends a wait armed for the previous project.
    scheduleNextPublication();
    RecentProjectMemory::remember(*services_.settings, folder);

    const QPointer<AppModel> alive(this);
    offerCredentialImportIfNeeded(folder);
    if (!alive) return;

    if (hasExistingPreview(folder))
        setPreviewRevision(previewRevision_ + 1);
    else
        schedulePreview(std::nullopt);
    inspectExistingBuild(folder, std::move(result.inspectionSite));
}

void AppModel::inspectExistingBuild(const fs::path& folder, std::shared_ptr<const LoomwrightSite> site) {
    using StaticSiteGenerator::ExistingSiteBuild;
    const Date now = services_.clock->now();
    projectFileWorker_->run<std::optional<ExistingSiteBuild>>(
        [site = std::move(site), folder, now]() -> std::optional<ExistingSiteBuild> {
            try {
                return StaticSiteGenerator::inspectExistingBuild(*site, folder, now);
            } catch (const std::exception&) {
                // A build that cannot be looked at counts as no build.
                return std::nullopt;
            }
        },
        this,
        [this, folder](JobOutcome<std::optional<ExistingSiteBuild>> outcome) {
            // Another project was opened meanwhile.
            if (projectURL_ != folder) return;
            const std::optional<ExistingSiteBuild> found = outcome.value.value_or(std::nullopt);
            setLastBuildReport(found ? std::optional(found->report) : std::nullopt);
            setBuildNeedsUpdate(found ? found->needsUpdate : true);
            scheduleNextPublication();
        });
}

void AppModel::selectRecentProject() {
    const std::optional<fs::path> recent = RecentProjectMemory::recall(*services_.settings);
    if (!recent) return;
    const fs::path& folder = *recent;
    std::error_code error;
    if (!fs::exists(folder / ProjectStore::projectFilename, error)) return;
    openProject(folder, std::string(loadingLastProjectTitle));
}

bool AppModel::holdsProject(const fs::path& folder) const {
    return projectLock_ && projectLock_->holds(folder);
}

std::optional<ProjectLock> AppModel::claimProject(const fs::path& folder) const {
    if (holdsProject(folder)) return std::nullopt;
    return std::optional<ProjectLock>(std::in_place, folder);
}

bool AppModel::hasExistingPreview(const fs::path& in) {
    std::error_code error;
    return fs::exists(in / ProjectStore::previewDirectoryName / "index.html", error);
}

}  // namespace loomwright
