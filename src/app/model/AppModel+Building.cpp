#include "app/model/AppModel.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

#include <QUrl>

#include "app/model/ProjectFileWorker.h"
#include "app/model/Workspace.h"
#include "core/generator/SiteBuildCache.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

constexpr double savingProgress = 0.05;
constexpr double generatingProgress = 0.18;
constexpr double previewingProgress = 0.92;

std::string fileAddress(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
}

// What the three steps of one save-and-build share on the worker: the site taken once at
// the start, the generation under way, and whether a step failed, so that the later ones
// do not run.
struct BuildPipeline {
    std::shared_ptr<const LoomwrightSite> site;
    fs::path folder;
    Date at;
    std::shared_ptr<SiteBuildCache> cache;
    std::stop_source stopBuild;
    std::future<StaticSiteGenerator::SiteBuildReport> build;
    bool failed = false;  // written and read on the worker only
};

// The marker of a step skipped after an earlier one failed; its outcome is ignored.
struct SkippedStep {};

bool isSkippedStep(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SkippedStep&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What the window says when the preview cannot follow a finished build. The build stands,
// and the preview is as it was: nothing of it is swapped until every page is written.
// Refused addresses are told in the sentences a whole preview refuses them with.
std::string previewFailureMessage(const std::exception_ptr& error) {
    std::string message = "The site was built. The preview keeps its earlier pages";
    try {
        std::rethrow_exception(error);
    } catch (const StaticSiteGenerator::SiteBuildValidationError& refused) {
        message.append(" until these addresses are fixed:\n");
        for (const std::string& problem : refused.problems()) message.append("\n\u2022 ").append(problem);
    } catch (const std::exception& failure) {
        message.append(": ").append(failure.what());
    } catch (...) {
        message.append(".");
    }
    return message;
}

}  // namespace

void AppModel::saveAndBuild(std::function<void()> completion) {
    if (isWorking_) return;
    if (!site_ || !projectURL_) return;

    // A render already on the worker is ignored by the new generation.
    cancel(previewTask_);
    pendingPreviewScope_.reset();
    setHasPendingPreviewChanges(false);
    ++previewGeneration_;

    if (autosaveTask_) {
        autosaveTask_->stop.request_stop();
        if (autosaveTask_->delay) services_.scheduler->cancel(*autosaveTask_->delay);
    }
    setIsAutosaving(false);

    setIsWorking(true);
    setWorkTitle("Building site");
    setWorkDetail("Saving the latest content…");
    setWorkProgress(savingProgress);

    // Taken a slice at a time, so that a big site's copy does not hold up the window.
    takeSiteForJob([this, completion = std::move(completion)](std::shared_ptr<const LoomwrightSite> site) mutable {
        if (!site || !projectURL_) return finishWork();
        buildTakenSite(std::move(site), std::move(completion));
    });
}

void AppModel::buildTakenSite(std::shared_ptr<const LoomwrightSite> site, std::function<void()> completion) {
    // The site the build saves and generates; an edit made while it runs is not in it.
    const int startingRevision = contentRevision_;
    if (!buildCache_) buildCache_ = std::make_shared<SiteBuildCache>();
    auto pipeline = std::make_shared<BuildPipeline>(
        BuildPipeline{std::move(site), *projectURL_, services_.clock->now(), buildCache_});

    // The three steps are queued together, so that no other file job comes between them and
    // they run to their end even when the window closes meanwhile; only their results are
    // then dropped. The alert names the step that failed: a save that failed is no build.
    const auto failed = [this](const std::exception_ptr& error, const char* title) {
        std::string message;
        try {
            std::rethrow_exception(error);
        } catch (const SkippedStep&) {
            return;  // an earlier step failed and has ended the pipeline already
        } catch (const std::exception& failure) {
            message = failure.what();
        } catch (...) {
            message = "An unknown error occurred.";
        }
        finishWork();
        setAlertTitle(title);
        setAlertMessage(message);
        setShowingAlert(true);
    };
    const auto guarded = [pipeline](const std::function<void()>& step) {
        if (pipeline->failed) throw SkippedStep{};
        try {
            step();
        } catch (...) {
            pipeline->failed = true;
            throw;
        }
    };

    // The generation reads nothing the save writes, so it starts beside the save instead of
    // after it: the save of a big site costs as much as a good part of its build. A failed
    // save stops the generation, which then leaves "Build" as it was unless it had finished.
    projectFileWorker_->run<bool>(
        [pipeline, guarded] {
            // Not sharing ownership: the future would keep its own pipeline alive. The next
            // job waits for it while the pipeline stands.
            BuildPipeline* const shared = pipeline.get();
            pipeline->build = std::async(std::launch::async, [shared] {
                return StaticSiteGenerator::build(*shared->site, shared->folder, shared->at, {},
                                                  shared->stopBuild.get_token(),
                                                  std::max(1u, std::thread::hardware_concurrency()), *shared->cache,
                                                  ReplacedOutput::removedInBackground);
            });
            try {
                guarded([&] { ProjectHistoryStore::save(*pipeline->site, pipeline->folder); });
            } catch (...) {
                pipeline->stopBuild.request_stop();
                pipeline->build.wait();
                throw;
            }
            return true;
        },
        this,
        [this, failed](JobOutcome<bool> outcome) {
            if (outcome.error) return failed(outcome.error, "Could not save site");
            setWorkDetail("Generating pages, feeds and site files…");
            setWorkProgress(generatingProgress);
        });

    projectFileWorker_->run<StaticSiteGenerator::SiteBuildReport>(
        [pipeline, guarded] {
            StaticSiteGenerator::SiteBuildReport report;
            guarded([&] { report = pipeline->build.get(); });
            return report;
        },
        this,
        [this, failed](JobOutcome<StaticSiteGenerator::SiteBuildReport> outcome) {
            if (outcome.error) return failed(outcome.error, "Could not build site");
            setLastBuildReport(std::move(*outcome.value));
            setWorkDetail("Preparing the local preview…");
            setWorkProgress(previewingProgress);
        });

    // By now "Build" has been replaced and the project saved: a preview that cannot follow
    // (a draft's address refused, a file that cannot be written) is said as such, and the
    // build still counts as done.
    projectFileWorker_->run<bool>(
        [pipeline] {
            if (pipeline->failed) throw SkippedStep{};
            StaticSiteGenerator::previewFromBuild(*pipeline->site, pipeline->folder, {},
                                                  ReplacedOutput::removedInBackground);
            return true;
        },
        this,
        [this, startingRevision, completion = std::move(completion)](JobOutcome<bool> outcome) {
            if (outcome.error && isSkippedStep(outcome.error)) return;
            // An edit made during the build stays unsaved and unbuilt; its autosave is coming.
            if (contentRevision_ == startingRevision) {
                setIsDirty(false);
                setBuildNeedsUpdate(false);
            }
            if (!outcome.error) setPreviewRevision(previewRevision_ + 1);
            scheduleNextPublication();
            finishWork();
            if (outcome.error) {
                setAlertTitle("The preview was not refreshed");
                setAlertMessage(previewFailureMessage(outcome.error));
                setShowingAlert(true);
            }
            if (completion) completion();
        });
}

void AppModel::finishWork() {
    setIsWorking(false);
    setCanCancelWork(false);
    setWorkTitle("");
    setWorkDetail("");
    setWorkProgress(std::nullopt);
    publishTask_.reset();
}

void AppModel::cancelCurrentWork() {
    if (!canCancelWork_) return;
    setCanCancelWork(false);
    setWorkDetail("Stopping before Cloudflare creates the published version…");
    if (publishTask_) {
        publishTask_->stop.request_stop();
        if (publishTask_->delay) services_.scheduler->cancel(*publishTask_->delay);
    }
}

void AppModel::revealBuild() {
    if (!projectURL_) return;
    services_.workspace->revealInFileManager(*projectURL_ / ProjectStore::buildDirectoryName);
}

void AppModel::openPreviewInBrowser() {
    const std::optional<fs::path> preview = previewURL();
    if (!preview) return;
    services_.workspace->openURL(fileAddress(*preview));
}

void AppModel::testBuiltSite() {
    const std::optional<fs::path> home = builtSiteURL();
    if (!home) {
        setAlertTitle("Build the site first");
        setAlertMessage("Choose Build, then test the finished site directly in your browser.");
        setShowingAlert(true);
        return;
    }
    services_.workspace->openURL(fileAddress(*home));
}

}  // namespace loomwright
