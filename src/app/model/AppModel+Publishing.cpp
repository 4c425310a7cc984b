/*
 * Takes an open site from a content check to a Cloudflare Pages deployment and writes down what
 * was deployed. Control runs from publish through the check, the save and build, the comparison
 * with the last publication and the user's consent to the upload and its record. Slow steps run on
 * the project file worker or the global thread pool, get their own copies of what they need and
 * report back to the model on the main thread. The steps share publishExclusions_,
 * comparedBuildHashes_, publishTask_ and publishGeneration_, which tie a retry to the build
 * already compared and progress reports to their upload.
 */
#include "app/model/AppModel.h"

#include <exception>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/model/ProjectFileWorker.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "core/content/SitePublishing.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/BuildFileHashes.h"
#include "core/publishing/CloudflareError.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/PublicationManifestStore.h"
#include "core/publishing/SiteChecker.h"
#include "core/support/Cancellation.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

using Stage = CloudflarePublishProgress::Stage;

// Group separators follow the application's default locale: 12345 reads "12,345" under US English.
std::string grouped(std::int64_t number) { return QLocale().toString(qint64(number)).toStdString(); }

// Only exactly 1 takes the singular, so a count of 0 gives "0 entries".
std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
    return std::string(count == 1 ? one : many);
}

// An exception_ptr can't be read directly, so the error is thrown again here and sorted by type.
// The pointer must not be null, as rethrowing a null one is undefined.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace

// What the comparison on the worker hands back to the confirmation.
struct AppModel::PublicationComparison {
    PublicationChanges changes;
    std::int64_t publicEntries = 0;
    // Shared so that the upload and the publication record use the hashes the comparison made,
    // without reading the whole build again.
    std::shared_ptr<const BuildFileHashes> hashes;
};

// How one upload ended, carried from its thread to the main thread.
struct AppModel::UploadOutcome {
    // Set when the client's publish returned, while error is set when it threw. finishUpload reads
    // this without a test once it has seen that error is null.
    std::optional<CloudflareDeployment> deployment;
    std::exception_ptr error;
};

Date AppModel::now() const { return services_.clock->now(); }

void AppModel::showSiteCheckProgress() {
    setIsWorking(true);
    setWorkTitle("Checking site");
    setWorkDetail("Checking content, links, media and publishing settings…");
    setWorkProgress(std::nullopt);
}

// Calls then only after a check that ran through, which does not mean that the site passed: a
// caller that depends on this must ask siteCheckReport_.isReady() itself. The folder and the time
// are fixed when the job is queued, so opening another project doesn't redirect a waiting check.
void AppModel::checkSite(std::shared_ptr<const LoomwrightSite> site, std::function<void()> then) {
    // Whatever was edited meanwhile, the report of the copy checked is the one shown.
    projectFileWorker_->run<SiteCheckReport>(
        [site, folder = projectURL_, at = services_.clock->now()] { return SiteChecker::check(*site, folder, at); },
        this, [this, then = std::move(then)](JobOutcome<SiteCheckReport> outcome) {
            finishWork();
            if (outcome.error) {
                // The check reads the site and tests for files; it fails only when the
                // machine does, and then nothing may go on as if the site were ready.
                setAlertTitle("Could not check site");
                setAlertMessage(outcome.errorDescription());
                setShowingAlert(true);
                return;
            }
            // The value may be dereferenced here only because the error branch above has already
            // returned.
            setSiteCheckReport(std::move(*outcome.value));
            then();
        });
}

void AppModel::runSiteCheck() {
    if (isWorking_ || !site_) return;
    showSiteCheckProgress();
    takeSiteForJob([this](std::shared_ptr<const LoomwrightSite> site) {
        // No copy of the site means that no later step will run, so the progress begun above has
        // to be ended here.
        if (!site) return finishWork();
        checkSite(site, [this] { setShowingSiteCheck(true); });
    });
}

void AppModel::publish() {
    // Stricter than runSiteCheck: publishing also needs a project folder, since the comparison and
    // the record of the publication both work on it.
    if (!site_ || !projectURL_ || isWorking_) return;
    showSiteCheckProgress();
    takeSiteForJob([this](std::shared_ptr<const LoomwrightSite> site) {
        if (!site) return finishWork();
        checkPublishedSite(site);
    });
}

void AppModel::checkPublishedSite(std::shared_ptr<const LoomwrightSite> site) {
    // Held until the build is compared, so that the check, the build and the comparison
    // share one copy of the site while nothing changes it.
    checkSite(site, [this, site] {
        // A site that isn't ready stops here with its report on show. A ready one goes straight on
        // to the build, without opening the report.
        if (!siteCheckReport_.isReady()) {
            setShowingSiteCheck(true);
            return;
        }
        // The callback never reads site; capturing it is what keeps the copy alive through the
        // build. The model is held weakly, because the window may be gone when the build ends.
        saveAndBuild([model = QPointer<AppModel>(this), site] {
            if (model) model->publishFinishedBuild();
        });
    });
}

void AppModel::publishFinishedBuild() {
    // Tested again although publish did so, because the check and the build ran in between and the
    // project may have changed or the build may have left no report. Folder and report are then
    // copied, so the later steps stay with this build.
    if (!site_ || !projectURL_ || !lastBuildReport_) return;
    const fs::path folder = *projectURL_;
    const StaticSiteGenerator::SiteBuildReport build = *lastBuildReport_;

    // Hashing every file of a big build takes a while: it runs off the main thread, with
    // the window showing what it waits for, and nothing else can start meanwhile.
    setIsWorking(true);
    setWorkTitle("Preparing to publish");
    setWorkDetail("Comparing the website with the last publication…");
    setWorkProgress(std::nullopt);
    takeSiteForJob([this, folder, build](std::shared_ptr<const LoomwrightSite> site) {
        if (!site) return finishWork();
        compareFinishedBuild(site, folder, build);
    });
}

void AppModel::compareFinishedBuild(std::shared_ptr<const LoomwrightSite> site, const fs::path& folder,
                                    const StaticSiteGenerator::SiteBuildReport& build) {
    // Not on the file worker: the comparison only reads "Build" and the record, and needs
    // nothing of the order of the worker's jobs.
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), site, folder, build,
                                          at = services_.clock->now()] {
        // The time was read once on the main thread, so one moment decides for the whole count
        // whether an entry is public.
        auto outcome = std::make_shared<JobOutcome<PublicationComparison>>();
        try {
            PublicationComparison comparison;
            comparison.hashes = std::make_shared<const BuildFileHashes>(
                BuildFileHashing::hashFolder(build.outputDirectory));
            comparison.changes = PublicationManifestStore::changes(*comparison.hashes, folder);
            // Each test adds 0 or 1: with three entries of which two are public at that moment,
            // the count ends at 2.
            for (const SiteEntry& entry : site->entries) comparison.publicEntries += SitePublishing::isPublic(entry, at);
            outcome->value = std::move(comparison);
        } catch (...) {
            // An exception leaving a pool thread's function would end the program, so it travels
            // to the main thread as a value.
            outcome->error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, outcome, site, folder, build] {
                if (model) model->confirmComparedBuild(std::move(*outcome), site, folder, build);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::confirmComparedBuild(JobOutcome<PublicationComparison> outcome,
                                    std::shared_ptr<const LoomwrightSite> site, const fs::path& folder,
                                    const StaticSiteGenerator::SiteBuildReport& build) {
    finishWork();
    if (outcome.error) {
        setAlertTitle("Could not compare the website");
        setAlertMessage(outcome.errorDescription());
        setShowingAlert(true);
        return;
    }
    setPublicationChanges(outcome.value->changes);
    // Declining returns before the lines below, which leaves the exclusions and the stored hashes
    // of an earlier publication untouched.
    if (!confirmPublication(*site, outcome.value->changes, outcome.value->publicEntries)) return;
    // A newly confirmed publication starts with no skipped files, so one left out last time is
    // tried again. The retry in publishWithoutOversizedFile doesn't pass through here and
    // therefore keeps its exclusions.
    publishExclusions_.clear();
    comparedBuildHashes_ = outcome.value->hashes;
    uploadFinishedBuild(site, folder, build, comparedBuildHashes_);
}

bool AppModel::confirmPublication(const LoomwrightSite& site, const PublicationChanges& changes,
                                  std::int64_t publicEntries) {
    const CloudflareConfiguration& cloudflare = site.cloudflare;
    // A custom domain, when set, is named to the user in place of the project name.
    const std::string& target = cloudflare.customDomain.empty() ? cloudflare.projectName : cloudflare.customDomain;
    std::string summary;
    if (changes.added + changes.changed + changes.removed < 1) {
        summary = "No website files have changed since the last successful publication.";
    } else {
        // With 2 added, 1 changed, 0 removed and 1 public entry, the text reads "2 new, 1 changed
        // and 0 removed website files. Loomwright will upload 1 public entry to", followed by the
        // target.
        summary = std::to_string(changes.added) + " new, " + std::to_string(changes.changed) + " changed and " +
                  std::to_string(changes.removed) + " removed website files.";
    }
    const std::string informative = summary + " Loomwright will upload " + std::to_string(publicEntries) +
                                    " public " + plural(publicEntries, "entry", "entries") + " to " + target +
                                    ". Drafts remain local.";
    const AlertResponse answer = services_.interaction->runAlert(
        {.style = AlertRequest::Style::informational,
         .message = cloudflare.lastPublishedAt ? QStringLiteral("Publish these changes?")
                                               : QStringLiteral("Publish this site?"),
         .informativeText = QString::fromStdString(informative),
         .buttons = {QStringLiteral("Publish"), QStringLiteral("Cancel")}});
    // The index refers to the button list above, where "Publish" comes first. Reordering the
    // buttons without changing this test would turn a cancel into consent.
    return answer.button == 0;
}

std::string AppModel::cloudflareBaseURL() const {
    const std::optional<std::string> override = services_.environment->value(std::string(cloudflareAPIURLVariable));
    // A variable that is set but empty counts as not set, and the default address is used.
    if (override && !override->empty()) return *override;
    return std::string(CloudflarePagesClient::defaultBaseURL);
}

void AppModel::uploadFinishedBuild(std::shared_ptr<const LoomwrightSite> site, const fs::path& projectURL,
                                   const StaticSiteGenerator::SiteBuildReport& build,
                                   std::shared_ptr<const BuildFileHashes> hashes) {
    // The job and the record dereference the hashes without a test, so a null pointer becomes an
    // empty set here.
    if (!hashes) hashes = std::make_shared<const BuildFileHashes>();
    setIsWorking(true);
    setCanCancelWork(true);
    setWorkTitle("Publishing to Cloudflare");
    const auto skipped = static_cast<std::int64_t>(publishExclusions_.size());
    setWorkDetail(skipped == 0 ? std::string("Connecting to Cloudflare…")
                               : "Preparing the site without " + std::to_string(skipped) + " skipped " +
                                     plural(skipped, "file", "files") + "…");
    setWorkProgress(std::nullopt);

    const CloudflarePagesClient client(site->cloudflare.accountID, site->cloudflare.projectName, cloudflareAPIToken_,
                                       HttpClient(), cloudflareBaseURL());
    // A handle already held belongs to an upload that has ended: it is replaced, not stopped.
    publishTask_.emplace();
    // Numbers this upload so that its progress reports can be told from those of another. If
    // upload 3 still has a report queued when upload 4 starts, updatePublishProgress sees 3
    // against 4 and drops it.
    const int upload = ++publishGeneration_;
    // Must follow the emplace above: a token taken earlier would belong to the replaced handle,
    // and stopping the new one would not reach this upload.
    const std::stop_token stop = publishTask_->stop.get_token();
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), client, site, projectURL, build, upload,
                                          stop, exclusions = publishExclusions_, hashes] {
        const auto progress = [model, upload](const CloudflarePublishProgress& report) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [model, upload, report] {
                    if (model) model->updatePublishProgress(upload, report);
                },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<UploadOutcome>();
        try {
            outcome->deployment = client.publish(build.outputDirectory, site->cloudflare.productionBranch,
                                                 std::string(publishCommitMessage), exclusions, progress, stop, *hashes);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Posted to the application object and not to the model, so that the call still arrives
        // after the window has closed. The branch for a lost model below depends on that.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, outcome, projectURL, build, hashes] {
                if (model) return model->finishUpload(*outcome, projectURL, build, hashes);
                // The window closed during the upload: the deployment exists, so the project
                // still learns where it went and what was published.
                if (!outcome->deployment) return;
                // This lambda runs on the main thread, so the file work goes back to the pool. The
                // model and its file worker are gone by now, which is why the job uses only
                // captured values and static functions.
                QThreadPool::globalInstance()->start([url = outcome->deployment->url, projectURL, build, hashes] {
                    try {
                        // The project file comes first: if writing it throws, the publication
                        // record is not written either.
                        recordDeploymentInProjectFile(projectURL, url, currentDate());
                        PublicationManifestStore::record(build.outputDirectory, projectURL, *hashes);
                    } catch (const std::exception&) {
                        // Nobody is left to tell; the next comparison counts the files again.
                    }
                });
            },
            Qt::QueuedConnection);
    });
}

std::string AppModel::publishProgressDetail(const CloudflarePublishProgress& progress) {
    switch (progress.stage) {
    case Stage::preparing: return "Connecting to Cloudflare and preparing the project…";
    case Stage::inspectingFiles: return "Inspecting the finished website…";
    case Stage::checkingUploads:
        return "Checking which of the " + grouped(progress.totalFiles) + " files need uploading…";
    case Stage::uploading:
        return "Uploading " + grouped(progress.completedFiles) + " of " + grouped(progress.totalFiles) +
               " changed files…";
    case Stage::finalizingAssets:
        // A total of zero at this stage is worded as nothing having needed an upload.
        return progress.totalFiles != 0 ? "Finalizing uploaded files…"
                                        : "All website files are already uploaded. Finalizing…";
    case Stage::creatingDeployment: return "Creating the published version…";
    }
    // Reached only by a value outside the listed stages; the switch has no default, so a compiler
    // can warn when a new stage is left out.
    return {};
}

void AppModel::updatePublishProgress(int upload, const CloudflarePublishProgress& progress) {
    // Reports still on their way after the stop button, or from an upload that has ended,
    // must not replace what the window says now.
    if (upload != publishGeneration_ || !publishTask_ || !canCancelWork_) return;
    setWorkProgress(progress.fractionCompleted);
    setWorkDetail(publishProgressDetail(progress));
}

void AppModel::finishUpload(const UploadOutcome& outcome, const fs::path& projectURL,
                            const StaticSiteGenerator::SiteBuildReport& build,
                            std::shared_ptr<const BuildFileHashes> hashes) {
    if (outcome.error) return failUpload(outcome.error);
    // The result is shown only after the project file and the publication record are both written.
    // Both writes happen in one worker job, with the record second.
    recordDeployment(
        projectURL, outcome.deployment->url, services_.clock->now(),
        [build, hashes](const fs::path& folder) {
            PublicationManifestStore::record(build.outputDirectory, folder, *hashes);
        },
        [this](JobOutcome<bool> recorded) {
            if (recorded.error) return failUpload(recorded.error);
            finishWork();
            setShowingPublishResult(true);
        });
}

void AppModel::recordDeploymentInProjectFile(const fs::path& folder, const std::string& url, Date at) {
    // Loads the file afresh and changes two fields, so the rest of the project stays as it is on
    // disk. It touches no model state and passes errors on by throwing.
    LoomwrightSite site = ProjectStore::load(folder);
    site.cloudflare.lastDeploymentURL = url;
    site.cloudflare.lastPublishedAt = at;
    ProjectHistoryStore::save(site, folder);
}

// Has two routes. If the folder is still the open project, the site in memory is updated and saved
// whole, since a later save from memory would otherwise put the old values back. If not, only the
// project file is edited. The callback done receives the outcome on both.
void AppModel::recordDeployment(const fs::path& folder, const std::string& url, Date at,
                                std::function<void(const fs::path&)> alsoOnWorker,
                                std::function<void(JobOutcome<bool>)> done) {
    const auto recordInProjectFile = [this, folder, url, at, alsoOnWorker, done] {
        projectFileWorker_->run<bool>(
            [folder, url, at, alsoOnWorker] {
                recordDeploymentInProjectFile(folder, url, at);
                alsoOnWorker(folder);
                return true;
            },
            this, done);
    };
    // An empty projectURL_ also compares unequal to the folder, so a window without a project
    // takes the file route.
    if (!site_ || projectURL_ != folder) return recordInProjectFile();
    site_->cloudflare.lastDeploymentURL = url;
    site_->cloudflare.lastPublishedAt = at;
    // Only the hosting fields changed: the entry list and the counts stand.
    siteChangedInPlace(SiteChanges(SiteChange::settings));
    // Copied a slice at a time: a copy of a big site in one go would hold up the window.
    takeSiteForJob([this, folder, alsoOnWorker, done, recordInProjectFile](std::shared_ptr<const LoomwrightSite> site) {
        // Asked again because another project may have been opened while the copy was being made.
        // The fields set in memory may then never be saved, so they go into the file directly.
        if (!site || projectURL_ != folder) return recordInProjectFile();
        // Read once the copy is complete and compared after the write: if 41 was saved and the
        // revision is now 42, the project stays marked as unsaved.
        const int savedRevision = contentRevision_;
        projectFileWorker_->run<bool>(
            [site, folder, alsoOnWorker] {
                ProjectHistoryStore::save(*site, folder);
                alsoOnWorker(folder);
                return true;
            },
            this, [this, savedRevision, done](JobOutcome<bool> outcome) {
                // An edit made during the write keeps the project unsaved, with its own
                // autosave coming.
                if (!outcome.error && contentRevision_ == savedRevision) setIsDirty(false);
                done(std::move(outcome));
            });
    });
}

// Sorts the error by type. A cancellation ends quietly, and a file over the limit opens its own
// dialog with a choice. Other Cloudflare errors leave their handler without returning and, like
// the rest, which the empty handler absorbs, reach the general alert at the end.
void AppModel::failUpload(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        finishWork();
        return;
    } catch (const CloudflareError& refusal) {
        if (refusal.errorCase() == CloudflareErrorCase::fileTooLarge) {
            finishWork();
            // More than display text: revealOversizedPublishFile uses this name as a path below
            // the build's output folder, and publishWithoutOversizedFile adds it to the
            // exclusions.
            setOversizedPublishFileName(refusal.name());
            setOversizedPublishFileMessage(
                refusal.name() + " is " + formattedFileSize(refusal.size()) +
                ". Cloudflare Pages accepts files up to " + formattedFileSize(refusal.limit()) +
                ".\n\nYou can locate the original file in the project, or publish without it. Skipping it leaves "
                "any link to that file unavailable on the published site.");
            setShowingOversizedPublishFile(true);
            return;
        }
    } catch (...) {
    }
    setAlertTitle("Publishing failed");
    setAlertMessage(describe(error));
    setShowingAlert(true);
    finishWork();
}

void AppModel::revealOversizedPublishFile() {
    if (!projectURL_) return;
    // The assets folder is searched by the last part of the name alone: "media/film.mp4" is looked
    // for there as "film.mp4". If that isn't a regular file, the built copy is revealed under its
    // full relative name.
    const fs::path name = fs::path(oversizedPublishFileName_).filename();
    const fs::path original = *projectURL_ / ProjectAssetStore::assetsDirectoryName / name;
    std::error_code error;
    // With the error_code form, a path that can't be examined counts as not found and doesn't
    // throw.
    if (!name.empty() && fs::is_regular_file(original, error)) {
        services_.workspace->revealInFileManager(original);
        return;
    }
    if (!lastBuildReport_) return;
    services_.workspace->revealInFileManager(lastBuildReport_->outputDirectory / oversizedPublishFileName_);
}

void AppModel::openPublishedWebsite() {
    if (!site_) return;
    if (const std::optional<std::string> address = SitePublishing::websiteURL(*site_))
        services_.workspace->openURL(*address);
}

void AppModel::publishWithoutOversizedFile() {
    if (!site_ || !projectURL_ || !lastBuildReport_) return;
    // Exclusions add up across retries: if a second file is then refused and skipped too, the next
    // upload leaves out both.
    publishExclusions_.insert(oversizedPublishFileName_);
    // Uploads the same build with the hashes already compared, so there is no new check, build or
    // confirmation.
    uploadFinishedBuild(siteForJob(), *projectURL_, *lastBuildReport_, comparedBuildHashes_);
}

}  // namespace loomwright
