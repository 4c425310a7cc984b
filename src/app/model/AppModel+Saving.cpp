#include "app/model/AppModel.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <set>
#include <system_error>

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

// The names in a project's history folder; none when it does not exist.
std::set<fs::path> historyItems(const fs::path& folder) {
    std::set<fs::path> items;
    std::error_code error;
    for (auto item = fs::directory_iterator(folder / ProjectHistoryStore::historyDirectoryName, error);
         !error && item != fs::directory_iterator(); item.increment(error))
        items.insert(item->path());
    return items;
}

// Removes what the history folder holds now and did not hold `before`.
void removeHistoryItemsAddedSince(const fs::path& folder, const std::set<fs::path>& before) {
    for (const fs::path& item : historyItems(folder)) {
        if (before.contains(item)) continue;
        std::error_code ignored;
        fs::remove(item, ignored);
    }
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
    // Its project file, to write again should a save of the site it replaces land after it.
    std::shared_ptr<const std::string> bytes;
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
    const fs::path folder = *projectURL_;
    // Taken a slice at a time, so that the window answers while ten thousand entries are copied.
    takeSiteForJob([model = QPointer<AppModel>(this), folder,
                    snapshotFile = snapshot.fileURL](std::shared_ptr<const LoomwrightSite> current) {
        if (!model) return;
        if (!current || model->projectURL_ != folder) return model->setIsRestoringProject(false);
        model->restoreTakenSite(std::move(current), snapshotFile, model->contentRevision_);
    });
}

void AppModel::restoreTakenSite(std::shared_ptr<const LoomwrightSite> current, const fs::path& snapshotFile,
                                int revision) {
    const fs::path folder = *projectURL_;
    // On the worker, after any autosave write under way, so that the restored file lands
    // last. A failure takes back what was written, so the project stays exactly as it was.
    projectFileWorker_->run<RestoredProject>(
        [current = std::move(current), snapshotFile, folder] {
            RestoredProject restored{.site = ProjectHistoryStore::site(snapshotFile)};
            restored.bytes = std::make_shared<const std::string>(ProjectStore::data(restored.site));
            const std::set<fs::path> before = historyItems(folder);
            try {
                ProjectHistoryStore::record(*current, folder);
                ProjectStore::save(*restored.bytes, folder);
            } catch (...) {
                removeHistoryItemsAddedSince(folder, before);
                // A replacement that failed may leave its scratch file; no other write of the
                // project file runs now, the worker being ours.
                std::error_code ignored;
                fs::remove(folder / ProjectStore::temporaryProjectFilename, ignored);
                throw;
            }
            return restored;
        },
        this,
        [this, folder, revision](JobOutcome<RestoredProject> outcome) {
            adoptRestoredSite(std::move(outcome), folder, revision);
        });
}

void AppModel::adoptRestoredSite(JobOutcome<RestoredProject> outcome, const fs::path& folder, int revision) {
    setIsRestoringProject(false);
    // The window has moved on to another project; this one's files are restored all the same.
    if (projectURL_ != folder || !site_) return;
    if (outcome.error) {
        setAlertTitle("Could not restore project");
        setAlertMessage(outcome.errorDescription());
        setShowingAlert(true);
        return;
    }
    RestoredProject restored = outcome.take();

    // Edits made while the files were written would otherwise be lost: they go to History
    // too. And a save of the site they were made on (an autosave, say) may have landed after
    // the restored file, which is then written again. Both on the worker, behind that save.
    std::shared_ptr<const LoomwrightSite> edited;
    if (contentRevision_ != revision) edited = std::make_shared<const LoomwrightSite>(std::move(*site_));
    cancel(autosaveTask_);
    setIsAutosaving(false);
    projectFileWorker_->run<bool>(
        [edited, bytes = restored.bytes, folder] {
            if (edited) ProjectHistoryStore::record(*edited, folder);
            if (!AtomicFile::holds(folder / ProjectStore::projectFilename, *bytes)) ProjectStore::save(*bytes, folder);
            return true;
        },
        this,
        [this, folder](JobOutcome<bool> written) {
            if (!written.error || projectURL_ != folder) return;
            // The window shows the restored site: the next save writes it.
            setIsDirty(true);
            setAlertTitle("Could not restore project");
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
