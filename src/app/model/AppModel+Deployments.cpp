#include "app/model/AppModel.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/model/ProjectFileWorker.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/PublicationManifestStore.h"
#include "core/support/URL.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

constexpr const char* loadingActivity = "Loading published versions…";

// Runs `request` on a thread of the pool and hands its outcome to `done` on the main
// thread, unless the model has gone by then.
template <typename Result>
void request(AppModel* model, std::function<Result()> request, std::function<void(JobOutcome<Result>)> done) {
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(model), request = std::move(request),
                                          done = std::move(done)] {
        auto outcome = std::make_shared<JobOutcome<Result>>();
        try {
            outcome->value.emplace(request());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, outcome, done] {
                if (model) done(std::move(*outcome));
            },
            Qt::QueuedConnection);
    });
}

LoomwrightSite recordRollback(LoomwrightSite site, const std::string& url, Date at) {
    site.cloudflare.lastDeploymentURL = url;
    site.cloudflare.lastPublishedAt = at;
    return site;
}

// The project file with the live deployment recorded, and the publication record gone:
// the files Cloudflare serves now are no longer those of the last publication.
void saveRollback(const LoomwrightSite& site, const fs::path& folder) {
    ProjectHistoryStore::save(site, folder);
    try {
        PublicationManifestStore::clear(folder);
    } catch (const std::exception&) {
        // A record left behind only makes the next publication compare against it.
    }
}

}  // namespace

// How a rollback request ended, carried from its thread to the main thread.
struct AppModel::RollbackOutcome {
    std::optional<CloudflareDeployment> deployment;
    std::exception_ptr error;
    CloudflarePagesClient client;
};

void AppModel::openDeployments() {
    if (!canPublish()) {
        setAlertTitle("Cloudflare is not configured");
        setAlertMessage("Add the Cloudflare project and API token in Settings first.");
        setShowingAlert(true);
        return;
    }
    setHasLoadedDeployments(false);
    setIsLoadingDeployments(true);
    setDeploymentActivity("Connecting to Cloudflare…");
    setShowingDeployments(true);
    refreshDeployments();
}

void AppModel::refreshDeployments() {
    if (!site_ || !canPublish()) return;
    setIsLoadingDeployments(true);
    setDeploymentActivity(loadingActivity);
    const CloudflarePagesClient client(site_->cloudflare.accountID, site_->cloudflare.projectName,
                                       cloudflareAPIToken_, HttpClient(), cloudflareBaseURL());
    // Two requests may run at once (the sheet opened again); each result is applied as it
    // arrives, so the later one wins.
    request<std::vector<CloudflareDeployment>>(
        this, [client] { return client.listDeployments(); },
        [this](JobOutcome<std::vector<CloudflareDeployment>> outcome) {
            if (outcome.error) {
                setDeployments({});
                setAlertTitle("Could not load deployments");
                setAlertMessage(outcome.errorDescription());
                setShowingAlert(true);
            } else {
                setDeployments(std::move(*outcome.value));
            }
            setHasLoadedDeployments(true);
            setIsLoadingDeployments(false);
            setDeploymentActivity({});
        });
}

void AppModel::rollback(CloudflareDeployment deployment) {
    if (!site_ || !projectURL_) return;
    std::shared_ptr<const LoomwrightSite> site = siteForJob();
    const fs::path folder = *projectURL_;
    const AlertResponse answer = services_.interaction->runAlert(
        {.style = AlertRequest::Style::warning,
         .message = QStringLiteral("Restore this published version?"),
         .informativeText = QStringLiteral("Cloudflare will make the selected deployment live again. Your local "
                                           "project and its current build will not be changed."),
         .buttons = {QStringLiteral("Restore Version"), QStringLiteral("Cancel")}});
    if (answer.button != 0) return;

    setIsLoadingDeployments(true);
    setDeploymentActivity("Restoring the selected version…");
    const CloudflarePagesClient client(site->cloudflare.accountID, site->cloudflare.projectName,
                                       cloudflareAPIToken_, HttpClient(), cloudflareBaseURL());
    QThreadPool::globalInstance()->start(
        [model = QPointer<AppModel>(this), client, id = deployment.id, site, folder, clock = services_.clock] {
            auto outcome = std::make_shared<RollbackOutcome>(RollbackOutcome{{}, {}, client});
            try {
                outcome->deployment = client.rollback(id);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [model, outcome, site, folder, clock] {
                    if (model) return model->finishRollback(*outcome, site, folder);
                    // The window closed meanwhile: Cloudflare serves the restored version
                    // now, so the project still learns which one that is.
                    if (!outcome->deployment) return;
                    try {
                        saveRollback(recordRollback(*site, outcome->deployment->url, clock->now()), folder);
                    } catch (const std::exception&) {
                        // Nobody is left to tell.
                    }
                },
                Qt::QueuedConnection);
        });
}

void AppModel::finishRollback(const RollbackOutcome& outcome, std::shared_ptr<const LoomwrightSite> site,
                              const fs::path& folder) {
    if (outcome.error) {
        JobOutcome<bool> failed{std::nullopt, outcome.error};
        return failRollback(failed.errorDescription());
    }
    // The address Cloudflare gave for the rollback, not that of the row chosen.
    const std::string url = outcome.deployment->url;
    const Date restoredAt = services_.clock->now();
    // The two fields go into the open site in place, so that whatever was edited while the
    // request ran is kept; the project file gets the site as it was when the person
    // confirmed, with the two fields.
    if (site_ && projectURL_ == folder) {
        site_->cloudflare.lastDeploymentURL = url;
        site_->cloudflare.lastPublishedAt = restoredAt;
        siteChangedInPlace(SiteChanges(SiteChange::settings));
    }
    const CloudflarePagesClient client = outcome.client;
    projectFileWorker_->run<bool>(
        [site, folder, url, restoredAt] {
            saveRollback(recordRollback(*site, url, restoredAt), folder);
            return true;
        },
        this, [this, client](JobOutcome<bool> saved) {
            if (saved.error) return failRollback(saved.errorDescription());
            request<std::vector<CloudflareDeployment>>(
                this, [client] { return client.listDeployments(); },
                [this](JobOutcome<std::vector<CloudflareDeployment>> reloaded) {
                    if (reloaded.error) return failRollback(reloaded.errorDescription());
                    setDeployments(std::move(*reloaded.value));
                    setHasLoadedDeployments(true);
                    setIsLoadingDeployments(false);
                    setDeploymentActivity({});
                });
        });
}

void AppModel::openDeploymentAddress(const std::string& url) {
    // The address comes from the host's reply: anything but a web address on https (a
    // file, a script, a program) is not handed to the desktop.
    const std::optional<URL> address = URL::parse(url);
    if (!address || address->lowercasedScheme() != "https" || !address->hasHost()) return;
    services_.workspace->openURL(url);
}

void AppModel::failRollback(const std::string& description) {
    setAlertTitle("Could not restore deployment");
    setAlertMessage(description);
    setShowingAlert(true);
    setHasLoadedDeployments(true);
    setIsLoadingDeployments(false);
    setDeploymentActivity({});
}

}  // namespace loomwright
