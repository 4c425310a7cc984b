#include "app/model/AppModel.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include "app/model/ProjectFileWorker.h"
#include "app/model/RecentProjectMemory.h"
#include "app/model/UserInteraction.h"
#include "core/generator/StaticSiteGenerator.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/project/SiteProjectFactory.h"
#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

std::string trimmed(const std::string& text) {
    return std::string(UnicodeText::trimmingWhiteSpace(text));
}

std::string replacingPathSeparators(std::string name) {
    for (char& character : name)
        if (character == '/' || character == ':') character = '-';
    return name;
}

// A project file as the file system knows it. Every save puts another file in its place, so
// the same identity is the same write; none when there is no file.
using ProjectFileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;
std::optional<ProjectFileIdentity> projectFileIdentity(const fs::path& folder) {
    struct stat status {};
    if (::stat((folder / ProjectStore::projectFilename).c_str(), &status) != 0) return std::nullopt;
    return ProjectFileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                               status.st_mtim.tv_nsec};
}

}  // namespace

bool AppModel::createNewSite(const std::string& title, const std::string& description, const std::string& baseURL,
                             const std::string& locale, SiteTheme theme) {
    const std::string siteTitle = trimmed(title);
    if (siteTitle.empty()) {
        setAlertTitle("Give the site a name");
        setAlertMessage("The site name is used in its header, browser title and project file.");
        setShowingAlert(true);
        return false;
    }

    const std::optional<fs::path> chosen = services_.interaction->runSavePanel(
        {.title = QStringLiteral("Create Site Project"),
         .message = QStringLiteral("Choose where the local site project and its generated Build folder should live."),
         .proposedName = QString::fromStdString(replacingPathSeparators(siteTitle) + ".loomwright")});
    if (!chosen || chosen->empty()) return false;
    const fs::path& folder = *chosen;

    const std::string siteLocale = trimmed(locale).empty() ? std::string("en") : locale;
    const std::string timezone = QTimeZone::systemTimeZoneId().toStdString();
    const Date now = services_.clock->now();
    LoomwrightSite site = SiteProjectFactory::newSite(siteTitle, trimmed(description), trimmed(baseURL), siteLocale,
                                                      timezone, theme, now);

    StaticSiteGenerator::SiteBuildReport report;
    std::optional<ProjectLock> lock;
    try {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, folder, error.message());
        // A folder another window or process has open is left as it is.
        lock = claimProject(folder);
        // Every file goes through the atomic writer: a new folder chosen over an old project
        // holds either its old project file or the whole new one.
        ProjectHistoryStore::save(site, folder);
        report = StaticSiteGenerator::build(site, folder, now);
        StaticSiteGenerator::preview(site, folder);
    } catch (const std::exception& failure) {
        setAlertTitle("Could not create site");
        setAlertMessage(failure.what());
        setShowingAlert(true);
        return false;
    }

    if (lock) projectLock_ = std::move(lock);
    setSite(std::move(site));
    setProjectURL(folder);
    setPublicationOverview(std::nullopt);
    setSelectedEntryID(std::nullopt);
    setSelectedEntryIDs({});
    setLastBuildReport(std::move(report));
    setIsDirty(false);
    setBuildNeedsUpdate(false);
    scheduleNextPublication();
    refreshMediaLibrary();
    RecentProjectMemory::remember(*services_.settings, folder);
    return true;
}

void AppModel::saveProject() {
    const std::optional<std::string> failure = trySaveProject();
    if (!failure) return;
    setAlertTitle("Could not save site");
    setAlertMessage(*failure);
    setShowingAlert(true);
}

std::optional<std::string> AppModel::trySaveProject() {
    if (!site_ || !projectURL_) return std::nullopt;
    if (autosaveTask_) {
        autosaveTask_->stop.request_stop();
        if (autosaveTask_->delay) services_.scheduler->cancel(*autosaveTask_->delay);
    }
    setIsAutosaving(false);

    try {
        // The main thread waits, so the job may read the site where it stands.
        runOnWorkerAndWait([this] { ProjectHistoryStore::save(*site_, *projectURL_); });
        setIsDirty(false);
        return std::nullopt;
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

void AppModel::duplicateProject() {
    if (!site_ || !projectURL_) return;
    saveProject();

    const std::optional<fs::path> chosen = services_.interaction->runSavePanel(
        {.title = QStringLiteral("Duplicate Site Project"),
         .message = QStringLiteral("Create a copy with content, images, themes, site settings, history and the "
                                   "current Build. Service credentials are not included."),
         .proposedName = QString::fromStdString(site_->title + " Copy.loomwright")});
    if (!chosen || chosen->empty()) return;
    copyProject(*projectURL_, *chosen, std::nullopt, std::nullopt, "Site copy created",
                "The project copy is ready. Service credentials remain protected in this computer’s keyring.");
}

void AppModel::copyProject(const fs::path& from, const fs::path& to,
                           std::optional<PortableServiceCredentials> credentials, std::optional<std::string> password,
                           std::string successTitle, std::string successMessage) {
    const bool sealing = credentials && password;
    setIsWorking(true);
    setWorkTitle(sealing ? "Creating portable copy" : "Creating site copy");
    setWorkDetail(sealing ? "Copying project files and encrypting service credentials…" : "Copying project files…");
    projectFileWorker_->run<bool>(
        [from, to, credentials = std::move(credentials), password = std::move(password)] {
            ProjectFileWorker::copyProject(from, to, credentials, password);
            return true;
        },
        this,
        [this, to, successTitle = std::move(successTitle),
         successMessage = std::move(successMessage)](JobOutcome<bool> outcome) {
            if (outcome.error) {
                setAlertTitle("Could not create copy");
                setAlertMessage(outcome.errorDescription());
            } else {
                setAlertTitle(successTitle);
                setAlertMessage(successMessage + "\n\n" + to.string());
            }
            setShowingAlert(true);
            setIsWorking(false);
            setWorkTitle("");
            setWorkDetail("");
        });
}

void AppModel::refreshHistory() {
    historyListing_.request_stop();
    historyListing_ = {};
    const int number = ++historyListingNumber_;
    if (historyFolder_ != projectURL_) setHistorySnapshots({});
    historyFolder_ = projectURL_;
    if (!projectURL_) {
        setHistorySnapshots({});
        setIsLoadingHistory(false);
        return;
    }
    setIsLoadingHistory(true);
    // A copy of a few dozen small records: the job never touches the model's own.
    projectFileWorker_->post([model = QPointer<AppModel>(this), number, folder = *projectURL_,
                              known = historyReadings_, stop = historyListing_.get_token()] {
        const auto deliver = [&model](HistoryListing listing) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [model, listing = std::move(listing)]() mutable {
                    if (model) model->adoptHistoryListing(std::move(listing));
                },
                Qt::QueuedConnection);
        };
        HistoryListing listing{.number = number, .folder = folder};
        std::vector<ProjectSnapshotFile> files;
        try {
            files = ProjectHistoryStore::snapshotFiles(folder);
        } catch (...) {
            listing.error = std::current_exception();
            listing.finished = true;
            return deliver(std::move(listing));
        }
        for (const ProjectSnapshotFile& file : files) {
            // What was read so far is kept for the next listing, which takes over from here.
            if (stop.stop_requested()) return deliver(std::move(listing));
            const auto remembered = known.find(file.fileURL);
            const bool read = remembered != known.end() && remembered->second.file == file;
            HistoryReading reading{file, read ? remembered->second.snapshot : ProjectHistoryStore::snapshot(file)};
            if (reading.snapshot) listing.snapshots.push_back(*reading.snapshot);
            listing.readings.emplace(file.fileURL, std::move(reading));
            // Each file read anew takes a while on a big site: the rows so far show meanwhile.
            if (!read) deliver(listing);
        }
        listing.finished = true;
        deliver(std::move(listing));
    });
}

void AppModel::adoptHistoryListing(HistoryListing listing) {
    const bool current = listing.number == historyListingNumber_ && projectURL_ == listing.folder;
    // A finished listing knows every file there is; one cut short, only those it reached.
    if (current && listing.finished && !listing.error) historyReadings_.clear();
    for (auto& [path, reading] : listing.readings) historyReadings_.insert_or_assign(path, std::move(reading));
    if (!current) return;
    if (listing.error) {
        setHistorySnapshots({});
        setIsLoadingHistory(false);
        setAlertTitle("Could not read project history");
        setAlertMessage(JobOutcome<bool>{.error = listing.error}.errorDescription());
        setShowingAlert(true);
        return;
    }
    // Rows read so far take the place of an earlier list only when they add to it: after a
    // restore the list shown stays whole until the new one is.
    if (listing.finished || listing.snapshots.size() > historySnapshots_.size())
        setHistorySnapshots(std::move(listing.snapshots));
    if (listing.finished) setIsLoadingHistory(false);
}

struct AppModel::RestoredProject {
    LoomwrightSite site;
    // Its project file, written by each attempt and again should a save of the site it
    // replaces land after it.
    std::shared_ptr<const std::string> bytes;
};

// A restore under way, handed from each attempt to the next.
struct AppModel::Restoring {
    fs::path folder;
    fs::path snapshotFile;
    // Read by the first attempt.
    std::shared_ptr<RestoredProject> restored;
    // The snapshot the last attempt kept of the window's site, and that site's content revision.
    std::optional<fs::path> kept;
    int revision = 0;
    // The project file as the last attempt left it.
    std::optional<ProjectFileIdentity> written;
};

void AppModel::restore(const ProjectSnapshot& snapshot) {
    if (!site_ || !projectURL_ || isRestoringProject_) return;

    const AlertResponse answer = services_.interaction->runAlert(
        {.style = AlertRequest::Style::warning,
         .message = QStringLiteral("Restore this project version?"),
         .informativeText = QStringLiteral(
             "The current project is saved to History first. The generated Build and local images are not replaced."),
         .buttons = {QStringLiteral("Restore"), QStringLiteral("Cancel")}});
    if (answer.button != 0) return;

    setIsRestoringProject(true);
    // A listing would hold the worker up; the one after the restore goes on from where it stopped.
    historyListing_.request_stop();
    attemptRestore(Restoring{.folder = *projectURL_, .snapshotFile = snapshot.fileURL});
}

void AppModel::attemptRestore(Restoring restoring) {
    // Taken a slice at a time, so that the window answers while ten thousand entries are copied.
    takeSiteForJob([model = QPointer<AppModel>(this),
                    restoring = std::make_shared<Restoring>(std::move(restoring))](
                       std::shared_ptr<const LoomwrightSite> current) {
        if (!model) return;
        // The window has moved on to another project: what the last attempt wrote stands.
        if (!current || model->projectURL_ != restoring->folder) return model->setIsRestoringProject(false);
        model->restoreTakenSite(std::move(current), std::move(*restoring));
    });
}

void AppModel::restoreTakenSite(std::shared_ptr<const LoomwrightSite> current, Restoring restoring) {
    restoring.revision = contentRevision_;
    const fs::path folder = restoring.folder;
    // On the worker, after any save already queued, so that the restored file lands last.
    // Nothing is replaced unless the window's site is kept in History first; a failure takes
    // back what the attempt wrote.
    projectFileWorker_->run<std::shared_ptr<Restoring>>(
        [current = std::move(current), restoring = std::make_shared<Restoring>(std::move(restoring))] {
            if (!restoring->restored) {
                auto restored = std::make_shared<RestoredProject>(
                    RestoredProject{.site = ProjectHistoryStore::site(restoring->snapshotFile)});
                restored->bytes = std::make_shared<const std::string>(ProjectStore::data(restored->site));
                restoring->restored = std::move(restored);
            }
            restoring->kept = ProjectHistoryStore::restore(*restoring->restored->bytes, *current, restoring->folder,
                                                           restoring->kept);
            restoring->written = projectFileIdentity(restoring->folder);
            return restoring;
        },
        this,
        [this, folder](JobOutcome<std::shared_ptr<Restoring>> outcome) {
            finishRestoreAttempt(std::move(outcome), folder);
        });
}

void AppModel::finishRestoreAttempt(JobOutcome<std::shared_ptr<Restoring>> outcome, const fs::path& folder) {
    // The window has moved on to another project; this one's files are as the attempt left them.
    if (projectURL_ != folder || !site_) return setIsRestoringProject(false);
    if (outcome.error) {
        // Nothing is restored: the window keeps its site, edits made meanwhile included.
        setIsRestoringProject(false);
        setAlertTitle("Could not restore project");
        setAlertMessage(outcome.errorDescription());
        setShowingAlert(true);
        refreshHistory();
        return;
    }
    std::shared_ptr<Restoring> restoring = outcome.take();
    // What History keeps must be what the window shows when the restore replaces it: edited
    // meanwhile, or saved over the restored file (an explicit save waits for the worker), the
    // site is taken and kept again. One look at the file, not a read of it.
    if (contentRevision_ != restoring->revision || projectFileIdentity(folder) != restoring->written)
        return attemptRestore(std::move(*restoring));
    adoptRestoredSite(std::move(*restoring));
}

void AppModel::adoptRestoredSite(Restoring restoring) {
    RestoredProject& restored = *restoring.restored;
    cancel(autosaveTask_);
    setIsAutosaving(false);
    setIsRestoringProject(false);
    // A save of the site it replaces queued before now (a build's, say) may land after the
    // restored file, which is then written again; and the history, left long for as long as the
    // restore could fail, is trimmed.
    projectFileWorker_->run<bool>(
        [bytes = restored.bytes, folder = restoring.folder] {
            try {
                ProjectHistoryStore::trim(folder);
            } catch (const FileSystemError&) {
                // The next snapshot written trims it again.
            }
            bool written = false;
            try {
                written = AtomicFile::holds(folder / ProjectStore::projectFilename, *bytes);
            } catch (const FileSystemError&) {
                // Unreadable or gone: written again.
            }
            if (!written) ProjectStore::save(*bytes, folder);
            return true;
        },
        this,
        [this, folder = restoring.folder](JobOutcome<bool> written) {
            if (!written.error || projectURL_ != folder) return;
            // The restore stands; the window shows the restored site, which the next save writes.
            setIsDirty(true);
            setAlertTitle("Could not save site");
            setAlertMessage(written.errorDescription());
            setShowingAlert(true);
        });

    std::optional<std::string> selected = selectedEntryID_;
    const std::vector<SiteEntry>& entries = restored.site.entries;
    const bool selectionGone = selected && std::none_of(entries.begin(), entries.end(), [&](const SiteEntry& entry) {
                                   return entry.id == *selected;
                               });
    if (selectionGone) selected = entries.empty() ? std::nullopt : std::optional(entries.front().id);
    replaceSite(std::move(restored.site));
    if (selectionGone) {
        setSelectedEntryID(selected);
        setSelectedEntryIDs(selected ? std::set<std::string>{*selected} : std::set<std::string>{});
    }
    setIsDirty(false);
    setBuildNeedsUpdate(true);
    schedulePreview(std::nullopt);
    refreshMediaLibrary();
    refreshHistory();
}

void AppModel::runOnWorkerAndWait(const std::function<void()>& job) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    projectFileWorker_->post([&job, done] {
        try {
            job();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    finished.get();
}

}  // namespace loomwright
