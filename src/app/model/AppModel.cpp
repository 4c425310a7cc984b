#include "app/model/AppModel.h"

#include <QScopedValueRollback>
#include <QString>
#include <QVariant>

#include "app/model/FreedMemory.h"
#include "app/model/KeychainStore.h"
#include "app/model/ProjectFileWorker.h"
#include "app/model/SettingsStore.h"

namespace loomwright {

namespace {

// Only exactly "1" switches the automatic update check off.
bool isSwitchedOn(const Environment& environment, const std::string& name) {
    const std::optional<std::string> value = environment.value(name);
    return value && *value == "1";
}

}  // namespace

AppModel::AppModel(AppServices services, std::string updateManifest, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      updateManifest_(std::move(updateManifest)),
      projectFileWorker_(std::make_unique<ProjectFileWorker>()) {
    // Once nothing is left unsaved, the project file on disk holds every growth taken.
    connect(this, &AppModel::isDirtyChanged, this, [this] {
        if (!isDirty_) unsavedProjectFileGrowth_ = 0;
    });
    // Before the views hear of them.
    connect(this, &AppModel::siteChanged, this, [this] { ++siteChangesMade_; });
    // The offer the views show then is counted on the current site.
    connect(this, &AppModel::selectedEntryIDChanged, this, &AppModel::recountSelectedSlugChange);
    // One after the other, in this order; nothing of this is ever shown.
    cloudflareAPIToken_ = KeychainStore::readKey(*services_.keychain, KeychainStore::cloudflareAccount);
    unsplashAccessKey_ = KeychainStore::readKey(*services_.keychain, KeychainStore::unsplashAccount);
    pexelsAPIKey_ = KeychainStore::readKey(*services_.keychain, KeychainStore::pexelsAccount);

    // Through the setter, so that its change handler runs as for any other assignment.
    const std::optional<std::string> storedCadence = storedSetting(previewRefreshCadenceKey);
    setPreviewRefreshCadence(
        fromRaw<PreviewRefreshCadence>(storedCadence.value_or("")).value_or(PreviewRefreshCadence::balanced));

    if (isSwitchedOn(*services_.environment, "BRAE_DISABLE_AUTO_UPDATE")) return;
    if (isSwitchedOn(*services_.environment, "DISABLE_AUTO_UPDATE")) return;
    checkForUpdates(false);
}

AppModel::~AppModel() {
    // A big site takes seconds to free: the windows that stay open go on meanwhile.
    if (site_) freeSiteAside(new LoomwrightSite(std::move(*site_)));
}

void AppModel::setSite(std::optional<LoomwrightSite> value) {
    ++contentRevision_;
    if (site_ == value) return;
    storeSite(std::move(value));
}

void AppModel::replaceSite(std::optional<LoomwrightSite> value) {
    ++contentRevision_;
    // Stored and told whether equal or not, so the whole site is not compared on the main
    // thread: the views start afresh from it either way.
    const QScopedValueRollback replacing(siteReplaced_, true);
    storeSite(std::move(value));
}

void AppModel::storeSite(std::optional<LoomwrightSite> value) {
    if (site_) freeSiteAside(new LoomwrightSite(std::move(*site_)));
    site_ = std::move(value);
    // A site replaced whole (another project, a restored version) may not hold the slug an
    // offer leads to, or its entry.
    dropInapplicableSlugChanges();
    emit siteChanged();
    recountSelectedSlugChange();
}

void AppModel::setPreviewRefreshCadence(PreviewRefreshCadence value) {
    if (previewRefreshCadence_ == value) return;
    previewRefreshCadence_ = value;
    emit previewRefreshCadenceChanged();
    storeSetting(previewRefreshCadenceKey, std::string(rawValue(value)));
    if (!pendingPreviewScope_) return;
    // A pending request waits for the refresh command under the manual cadence, and
    // restarts with the new delay under any other.
    if (value == PreviewRefreshCadence::manual) {
        cancel(previewTask_);
        return;
    }
    queuePendingPreviewRender(false);
}

void AppModel::showUnaskedAlert(std::string title, std::string message) {
    setAlertTitle(std::move(title));
    setAlertMessage(std::move(message));
    // An alert already in front keeps its way with the keys.
    if (!showingAlert_) alertArrivesUnasked_ = true;
    setShowingAlert(true);
}

void AppModel::cancel(std::optional<TaskHandle>& task) {
    if (!task) return;
    task->stop.request_stop();
    if (task->delay) services_.scheduler->cancel(*task->delay);
    task.reset();
}

std::optional<std::string> AppModel::storedSetting(std::string_view key) const {
    const QVariant value = services_.settings->value(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

void AppModel::storeSetting(std::string_view key, const std::string& value) {
    services_.settings->setValue(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                                 QString::fromStdString(value));
}

}  // namespace loomwright
