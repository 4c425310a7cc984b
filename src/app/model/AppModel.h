#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "app/model/AppServices.h"
#include "app/model/Scheduler.h"
#include "app/model/UTF8OffsetIndex.h"
#include "core/content/SiteMediaReport.h"
#include "core/design/SiteDesignPackage.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/importers/GhostImportReport.h"
#include "core/importers/WordPressImporter.h"
#include "core/media/MediaAssetRecord.h"
#include "core/model/LoomwrightSite.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectLock.h"
#include "core/publishing/BuildFileHashes.h"
#include "core/publishing/CloudflarePublishProgress.h"
#include "core/publishing/CloudflareRecords.h"
#include "core/publishing/PublicationChanges.h"
#include "core/publishing/SiteCheckReport.h"
#include "core/publishing/SitePublicationOverview.h"
#include "core/services/PortableServiceCredentials.h"
#include "core/services/UpdateInfo.h"
#include "core/support/RawValue.h"

namespace loomwright {

class ProjectFileWorker;
class CloudflarePagesClient;
template <typename T>
struct JobOutcome;
class UndoRecorder;
struct AssetMigrationResult;

// Everything one project window knows and does. Views read its properties and call its
// operations; they never write the site themselves. All state lives on the main thread:
// background work gets copies and hands its results back here, where they are adopted or
// dropped as stale.
//
// Observation: each property below notifies through its change signal, and only when the
// assigned value differs from the stored one. The one setter with a side effect is
// `setSite`: every assignment, of an equal value too, raises `contentRevision`, so memos
// and background results keyed by it are dropped by any edit.
//
// The model never opens a widget, starts a timer, reads settings or touches the keyring
// itself: it goes through the seams in `AppServices`.
class AppModel : public QObject {
    Q_OBJECT

public:
    // The entry-list filter; its raw values are the labels shown.
    enum class ContentFilter { all, posts, pages, drafts, scheduled, restricted };
    // How soon a change is rendered into the live preview.
    enum class PreviewRefreshCadence { balanced, fast, relaxed, manual };
    // Where the next image chosen in the media library or stock-photo picker goes.
    enum class MediaDestination { featureImage, content };

private:
    // Project
    Q_PROPERTY(std::optional<LoomwrightSite> site READ site WRITE setSite NOTIFY siteChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> projectURL READ projectURL WRITE setProjectURL NOTIFY projectURLChanged)
    // Selection and list
    Q_PROPERTY(std::optional<std::string> selectedEntryID READ selectedEntryID WRITE setSelectedEntryID NOTIFY selectedEntryIDChanged)
    Q_PROPERTY(std::set<std::string> selectedEntryIDs READ selectedEntryIDs WRITE setSelectedEntryIDs NOTIFY selectedEntryIDsChanged)
    Q_PROPERTY(std::string searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(ContentFilter contentFilter READ contentFilter WRITE setContentFilter NOTIFY contentFilterChanged)
    Q_PROPERTY(std::optional<std::string> contentFolderFilterID READ contentFolderFilterID WRITE setContentFolderFilterID NOTIFY contentFolderFilterIDChanged)
    // Work status
    Q_PROPERTY(bool isWorking READ isWorking WRITE setIsWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isLoadingProject READ isLoadingProject WRITE setIsLoadingProject NOTIFY isLoadingProjectChanged)
    Q_PROPERTY(std::string loadingProjectTitle READ loadingProjectTitle WRITE setLoadingProjectTitle NOTIFY loadingProjectTitleChanged)
    Q_PROPERTY(std::string workTitle READ workTitle WRITE setWorkTitle NOTIFY workTitleChanged)
    Q_PROPERTY(std::string workDetail READ workDetail WRITE setWorkDetail NOTIFY workDetailChanged)
    Q_PROPERTY(std::optional<double> workProgress READ workProgress WRITE setWorkProgress NOTIFY workProgressChanged)
    Q_PROPERTY(bool canCancelWork READ canCancelWork WRITE setCanCancelWork NOTIFY canCancelWorkChanged)
    // Saving and building
    Q_PROPERTY(bool isDirty READ isDirty WRITE setIsDirty NOTIFY isDirtyChanged)
    Q_PROPERTY(bool isAutosaving READ isAutosaving WRITE setIsAutosaving NOTIFY isAutosavingChanged)
    Q_PROPERTY(bool buildNeedsUpdate READ buildNeedsUpdate WRITE setBuildNeedsUpdate NOTIFY buildNeedsUpdateChanged)
    Q_PROPERTY(std::optional<StaticSiteGenerator::SiteBuildReport> lastBuildReport READ lastBuildReport WRITE setLastBuildReport NOTIFY lastBuildReportChanged)
    // Import results
    Q_PROPERTY(int assetDownloadCount READ assetDownloadCount WRITE setAssetDownloadCount NOTIFY assetDownloadCountChanged)
    Q_PROPERTY(std::vector<std::string> assetFailures READ assetFailures WRITE setAssetFailures NOTIFY assetFailuresChanged)
    Q_PROPERTY(std::optional<GhostImportReport> lastImportReport READ lastImportReport WRITE setLastImportReport NOTIFY lastImportReportChanged)
    // The window's alert
    Q_PROPERTY(std::string alertTitle READ alertTitle WRITE setAlertTitle NOTIFY alertTitleChanged)
    Q_PROPERTY(std::string alertMessage READ alertMessage WRITE setAlertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(bool showingAlert READ showingAlert WRITE setShowingAlert NOTIFY showingAlertChanged)
    // Publishing prompt for an oversized file
    Q_PROPERTY(bool showingOversizedPublishFile READ showingOversizedPublishFile WRITE setShowingOversizedPublishFile NOTIFY showingOversizedPublishFileChanged)
    Q_PROPERTY(std::string oversizedPublishFileName READ oversizedPublishFileName WRITE setOversizedPublishFileName NOTIFY oversizedPublishFileNameChanged)
    Q_PROPERTY(std::string oversizedPublishFileMessage READ oversizedPublishFileMessage WRITE setOversizedPublishFileMessage NOTIFY oversizedPublishFileMessageChanged)
    // Sheet flags
    Q_PROPERTY(bool showingNewSite READ showingNewSite WRITE setShowingNewSite NOTIFY showingNewSiteChanged)
    Q_PROPERTY(bool showingStockPhotos READ showingStockPhotos WRITE setShowingStockPhotos NOTIFY showingStockPhotosChanged)
    Q_PROPERTY(bool showingMediaLibrary READ showingMediaLibrary WRITE setShowingMediaLibrary NOTIFY showingMediaLibraryChanged)
    Q_PROPERTY(bool showingContentLibrary READ showingContentLibrary WRITE setShowingContentLibrary NOTIFY showingContentLibraryChanged)
    Q_PROPERTY(bool showingThemeStudio READ showingThemeStudio WRITE setShowingThemeStudio NOTIFY showingThemeStudioChanged)
    Q_PROPERTY(bool showingSiteCheck READ showingSiteCheck WRITE setShowingSiteCheck NOTIFY showingSiteCheckChanged)
    Q_PROPERTY(bool showingPublicationOverview READ showingPublicationOverview WRITE setShowingPublicationOverview NOTIFY showingPublicationOverviewChanged)
    Q_PROPERTY(bool showingImportReport READ showingImportReport WRITE setShowingImportReport NOTIFY showingImportReportChanged)
    Q_PROPERTY(bool showingBuildWarnings READ showingBuildWarnings WRITE setShowingBuildWarnings NOTIFY showingBuildWarningsChanged)
    Q_PROPERTY(bool showingMediaHousekeeping READ showingMediaHousekeeping WRITE setShowingMediaHousekeeping NOTIFY showingMediaHousekeepingChanged)
    Q_PROPERTY(bool showingHistory READ showingHistory WRITE setShowingHistory NOTIFY showingHistoryChanged)
    Q_PROPERTY(bool showingPublishResult READ showingPublishResult WRITE setShowingPublishResult NOTIFY showingPublishResultChanged)
    Q_PROPERTY(bool showingDeployments READ showingDeployments WRITE setShowingDeployments NOTIFY showingDeploymentsChanged)
    // Published versions, site check and updates
    Q_PROPERTY(bool isLoadingDeployments READ isLoadingDeployments WRITE setIsLoadingDeployments NOTIFY isLoadingDeploymentsChanged)
    Q_PROPERTY(bool hasLoadedDeployments READ hasLoadedDeployments WRITE setHasLoadedDeployments NOTIFY hasLoadedDeploymentsChanged)
    Q_PROPERTY(std::string deploymentActivity READ deploymentActivity WRITE setDeploymentActivity NOTIFY deploymentActivityChanged)
    Q_PROPERTY(SiteCheckReport siteCheckReport READ siteCheckReport WRITE setSiteCheckReport NOTIFY siteCheckReportChanged)
    Q_PROPERTY(std::optional<UpdateInfo> availableUpdate READ availableUpdate WRITE setAvailableUpdate NOTIFY availableUpdateChanged)
    Q_PROPERTY(bool isCheckingForUpdate READ isCheckingForUpdate WRITE setIsCheckingForUpdate NOTIFY isCheckingForUpdateChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating WRITE setIsUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(std::vector<CloudflareDeployment> deployments READ deployments WRITE setDeployments NOTIFY deploymentsChanged)
    Q_PROPERTY(PublicationChanges publicationChanges READ publicationChanges WRITE setPublicationChanges NOTIFY publicationChangesChanged)
    // History, media and publication overview
    Q_PROPERTY(std::vector<ProjectSnapshot> historySnapshots READ historySnapshots WRITE setHistorySnapshots NOTIFY historySnapshotsChanged)
    Q_PROPERTY(MediaDestination unsplashDestination READ unsplashDestination WRITE setUnsplashDestination NOTIFY unsplashDestinationChanged)
    Q_PROPERTY(std::vector<MediaAssetRecord> mediaAssets READ mediaAssets WRITE setMediaAssets NOTIFY mediaAssetsChanged)
    Q_PROPERTY(SiteMediaReport mediaReport READ mediaReport WRITE setMediaReport NOTIFY mediaReportChanged)
    Q_PROPERTY(std::optional<SitePublicationOverview> publicationOverview READ publicationOverview WRITE setPublicationOverview NOTIFY publicationOverviewChanged)
    Q_PROPERTY(bool isLoadingMediaLibrary READ isLoadingMediaLibrary WRITE setIsLoadingMediaLibrary NOTIFY isLoadingMediaLibraryChanged)
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory WRITE setIsLoadingHistory NOTIFY isLoadingHistoryChanged)
    Q_PROPERTY(bool isRestoringProject READ isRestoringProject WRITE setIsRestoringProject NOTIFY isRestoringProjectChanged)
    Q_PROPERTY(bool isLoadingPublicationOverview READ isLoadingPublicationOverview WRITE setIsLoadingPublicationOverview NOTIFY isLoadingPublicationOverviewChanged)
    // Preview, external editing and service keys
    Q_PROPERTY(int previewRevision READ previewRevision WRITE setPreviewRevision NOTIFY previewRevisionChanged)
    Q_PROPERTY(PreviewRefreshCadence previewRefreshCadence READ previewRefreshCadence WRITE setPreviewRefreshCadence NOTIFY previewRefreshCadenceChanged)
    Q_PROPERTY(bool hasPendingPreviewChanges READ hasPendingPreviewChanges WRITE setHasPendingPreviewChanges NOTIFY hasPendingPreviewChangesChanged)
    Q_PROPERTY(int externalEditingRevision READ externalEditingRevision WRITE setExternalEditingRevision NOTIFY externalEditingRevisionChanged)
    Q_PROPERTY(std::string cloudflareAPIToken READ cloudflareAPIToken WRITE setCloudflareAPIToken NOTIFY cloudflareAPITokenChanged)
    Q_PROPERTY(std::string unsplashAccessKey READ unsplashAccessKey WRITE setUnsplashAccessKey NOTIFY unsplashAccessKeyChanged)
    Q_PROPERTY(std::string pexelsAPIKey READ pexelsAPIKey WRITE setPexelsAPIKey NOTIFY pexelsAPIKeyChanged)

public:
    // What the next preview render covers: one entry, or the whole site.
    struct PreviewScope {
        std::optional<std::string> entryID;  // none: the whole site

        static PreviewScope entry(std::string id) { return {std::move(id)}; }
        static PreviewScope fullSite() { return {}; }
        bool isFullSite() const { return !entryID; }
        bool operator==(const PreviewScope&) const = default;
    };

    // The result of the background project load, carried to the main thread.
    struct LoadedProject {
        LoomwrightSite site;
    };

    // The entry handed to an outside Markdown editor.
    struct ExternalEditingSession {
        std::string entryID;
        std::filesystem::path fileURL;
        std::string lastSynchronizedContent;
        // The file's text already put to the person and not taken (bytes refused as not
        // UTF-8, or a conflict closed unanswered), so that one save of the other editor is
        // brought up once, not at every poll.
        std::optional<std::string> refusedContent;
        bool operator==(const ExternalEditingSession&) const = default;
    };

    // One background job of one kind: its stop request, and the delay it waits on, if any.
    // Cancelling requests the stop and cancels the delay; the job ends without effect.
    struct TaskHandle {
        std::stop_source stop;
        std::optional<Scheduler::Handle> delay;
    };

    static constexpr std::string_view websiteURL = "https://www.loomwright.app/loomwright-cms/";
    static constexpr std::string_view feedbackURL = "https://feedback.loomwright.app/?app=loomwright-cms";
    static constexpr std::string_view updateManifestURL = "https://www.loomwright.app/loomwright-cms/latest.json";
    // Points the update check at another manifest (a local stand-in of the update server).
    static constexpr std::string_view updateManifestURLVariable = "LOOMWRIGHT_UPDATE_MANIFEST_URL";

    // The folder filter that selects the entries without a content folder.
    static constexpr std::string_view unfiledFolderID = "__BRAE_UNFILED__";
    static constexpr std::string_view loadingSiteTitle = "Loading site…";
    static constexpr std::string_view loadingLastProjectTitle = "Loading last project…";
    // User defaults.
    static constexpr std::string_view recentProjectPathKey = "RecentProjectPath";
    static constexpr std::string_view previewRefreshCadenceKey = "LoomwrightPreviewRefreshCadence";
    // The sibling Markdown editor, found by its desktop id.
    static constexpr std::string_view penrillDesktopID = "com.brae.penrill";

    // Creates a window's model: reads the three service keys from the keyring (moving a
    // local item to a synchronised one), restores the preview cadence and, unless the
    // environment switches it off, starts the quiet update check against `updateManifest`.
    explicit AppModel(AppServices services, std::string updateManifest = std::string(updateManifestURL),
                      QObject* parent = nullptr);
    // Cancels nothing: background results that come back later are dropped. Waits for the
    // file jobs already handed to the worker, so that no write is cut short.
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Project
    const std::optional<LoomwrightSite>& site() const { return site_; }
    void setSite(std::optional<LoomwrightSite> value);
    // Puts another version of the project in the open site's place (an earlier version
    // restored). Notifies also when the value is equal: the views start afresh from it, so
    // that no undo of theirs leads back into the version replaced.
    void replaceSite(std::optional<LoomwrightSite> value);
    const std::optional<std::filesystem::path>& projectURL() const { return projectURL_; }
    void setProjectURL(std::optional<std::filesystem::path> value) { assign(projectURL_, std::move(value), &AppModel::projectURLChanged); }

    // Selection and list
    const std::optional<std::string>& selectedEntryID() const { return selectedEntryID_; }
    void setSelectedEntryID(std::optional<std::string> value) { assign(selectedEntryID_, std::move(value), &AppModel::selectedEntryIDChanged); }
    const std::set<std::string>& selectedEntryIDs() const { return selectedEntryIDs_; }
    void setSelectedEntryIDs(std::set<std::string> value) { assign(selectedEntryIDs_, std::move(value), &AppModel::selectedEntryIDsChanged); }
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string value) { assign(searchText_, std::move(value), &AppModel::searchTextChanged); }
    ContentFilter contentFilter() const { return contentFilter_; }
    void setContentFilter(ContentFilter value) { assign(contentFilter_, std::move(value), &AppModel::contentFilterChanged); }
    const std::optional<std::string>& contentFolderFilterID() const { return contentFolderFilterID_; }
    void setContentFolderFilterID(std::optional<std::string> value) { assign(contentFolderFilterID_, std::move(value), &AppModel::contentFolderFilterIDChanged); }

    // Work status
    bool isWorking() const { return isWorking_; }
    void setIsWorking(bool value) { assign(isWorking_, std::move(value), &AppModel::isWorkingChanged); }
    bool isLoadingProject() const { return isLoadingProject_; }
    void setIsLoadingProject(bool value) { assign(isLoadingProject_, std::move(value), &AppModel::isLoadingProjectChanged); }
    const std::string& loadingProjectTitle() const { return loadingProjectTitle_; }
    void setLoadingProjectTitle(std::string value) { assign(loadingProjectTitle_, std::move(value), &AppModel::loadingProjectTitleChanged); }
    const std::string& workTitle() const { return workTitle_; }
    void setWorkTitle(std::string value) { assign(workTitle_, std::move(value), &AppModel::workTitleChanged); }
    const std::string& workDetail() const { return workDetail_; }
    void setWorkDetail(std::string value) { assign(workDetail_, std::move(value), &AppModel::workDetailChanged); }
    const std::optional<double>& workProgress() const { return workProgress_; }
    void setWorkProgress(std::optional<double> value) { assign(workProgress_, std::move(value), &AppModel::workProgressChanged); }
    bool canCancelWork() const { return canCancelWork_; }
    void setCanCancelWork(bool value) { assign(canCancelWork_, std::move(value), &AppModel::canCancelWorkChanged); }

    // Saving and building
    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool value) {
        // Saved: the autosave failing after this is news again.
        if (!value) autosaveFailureTold_.reset();
        assign(isDirty_, std::move(value), &AppModel::isDirtyChanged);
    }
    bool isAutosaving() const { return isAutosaving_; }
    void setIsAutosaving(bool value) { assign(isAutosaving_, std::move(value), &AppModel::isAutosavingChanged); }
    bool buildNeedsUpdate() const { return buildNeedsUpdate_; }
    void setBuildNeedsUpdate(bool value) { assign(buildNeedsUpdate_, std::move(value), &AppModel::buildNeedsUpdateChanged); }
    const std::optional<StaticSiteGenerator::SiteBuildReport>& lastBuildReport() const { return lastBuildReport_; }
    void setLastBuildReport(std::optional<StaticSiteGenerator::SiteBuildReport> value) { assign(lastBuildReport_, std::move(value), &AppModel::lastBuildReportChanged); }

    // Import results
    int assetDownloadCount() const { return assetDownloadCount_; }
    void setAssetDownloadCount(int value) { assign(assetDownloadCount_, std::move(value), &AppModel::assetDownloadCountChanged); }
    const std::vector<std::string>& assetFailures() const { return assetFailures_; }
    void setAssetFailures(std::vector<std::string> value) { assign(assetFailures_, std::move(value), &AppModel::assetFailuresChanged); }
    const std::optional<GhostImportReport>& lastImportReport() const { return lastImportReport_; }
    void setLastImportReport(std::optional<GhostImportReport> value) { assign(lastImportReport_, std::move(value), &AppModel::lastImportReportChanged); }

    // The window's alert
    const std::string& alertTitle() const { return alertTitle_; }
    void setAlertTitle(std::string value) { assign(alertTitle_, std::move(value), &AppModel::alertTitleChanged); }
    const std::string& alertMessage() const { return alertMessage_; }
    void setAlertMessage(std::string value) { assign(alertMessage_, std::move(value), &AppModel::alertMessageChanged); }
    bool showingAlert() const { return showingAlert_; }
    void setShowingAlert(bool value) {
        if (!value) alertArrivesUnasked_ = false;
        assign(showingAlert_, std::move(value), &AppModel::showingAlertChanged);
    }
    // Whether the alert showing came up on its own, as work in the background ended, rather
    // than as the answer to something the person did: the keys they type then stay with the
    // text they type in until they turn to it.
    bool alertArrivesUnasked() const { return alertArrivesUnasked_; }

    // Publishing prompt for an oversized file
    bool showingOversizedPublishFile() const { return showingOversizedPublishFile_; }
    void setShowingOversizedPublishFile(bool value) { assign(showingOversizedPublishFile_, std::move(value), &AppModel::showingOversizedPublishFileChanged); }
    const std::string& oversizedPublishFileName() const { return oversizedPublishFileName_; }
    void setOversizedPublishFileName(std::string value) { assign(oversizedPublishFileName_, std::move(value), &AppModel::oversizedPublishFileNameChanged); }
    const std::string& oversizedPublishFileMessage() const { return oversizedPublishFileMessage_; }
    void setOversizedPublishFileMessage(std::string value) { assign(oversizedPublishFileMessage_, std::move(value), &AppModel::oversizedPublishFileMessageChanged); }

    // Sheet flags
    bool showingNewSite() const { return showingNewSite_; }
    void setShowingNewSite(bool value) { assign(showingNewSite_, std::move(value), &AppModel::showingNewSiteChanged); }
    bool showingStockPhotos() const { return showingStockPhotos_; }
    void setShowingStockPhotos(bool value) { assign(showingStockPhotos_, std::move(value), &AppModel::showingStockPhotosChanged); }
    bool showingMediaLibrary() const { return showingMediaLibrary_; }
    void setShowingMediaLibrary(bool value) { assign(showingMediaLibrary_, std::move(value), &AppModel::showingMediaLibraryChanged); }
    bool showingContentLibrary() const { return showingContentLibrary_; }
    void setShowingContentLibrary(bool value) { assign(showingContentLibrary_, std::move(value), &AppModel::showingContentLibraryChanged); }
    bool showingThemeStudio() const { return showingThemeStudio_; }
    void setShowingThemeStudio(bool value) { assign(showingThemeStudio_, std::move(value), &AppModel::showingThemeStudioChanged); }
    bool showingSiteCheck() const { return showingSiteCheck_; }
    void setShowingSiteCheck(bool value) { assign(showingSiteCheck_, std::move(value), &AppModel::showingSiteCheckChanged); }
    bool showingPublicationOverview() const { return showingPublicationOverview_; }
    void setShowingPublicationOverview(bool value) { assign(showingPublicationOverview_, std::move(value), &AppModel::showingPublicationOverviewChanged); }
    bool showingImportReport() const { return showingImportReport_; }
    void setShowingImportReport(bool value) { assign(showingImportReport_, std::move(value), &AppModel::showingImportReportChanged); }
    bool showingBuildWarnings() const { return showingBuildWarnings_; }
    void setShowingBuildWarnings(bool value) { assign(showingBuildWarnings_, std::move(value), &AppModel::showingBuildWarningsChanged); }
    bool showingMediaHousekeeping() const { return showingMediaHousekeeping_; }
    void setShowingMediaHousekeeping(bool value) { assign(showingMediaHousekeeping_, std::move(value), &AppModel::showingMediaHousekeepingChanged); }
    bool showingHistory() const { return showingHistory_; }
    void setShowingHistory(bool value) { assign(showingHistory_, std::move(value), &AppModel::showingHistoryChanged); }
    bool showingPublishResult() const { return showingPublishResult_; }
    void setShowingPublishResult(bool value) { assign(showingPublishResult_, std::move(value), &AppModel::showingPublishResultChanged); }
    bool showingDeployments() const { return showingDeployments_; }
    void setShowingDeployments(bool value) { assign(showingDeployments_, std::move(value), &AppModel::showingDeploymentsChanged); }

    // Published versions, site check and updates
    bool isLoadingDeployments() const { return isLoadingDeployments_; }
    void setIsLoadingDeployments(bool value) { assign(isLoadingDeployments_, std::move(value), &AppModel::isLoadingDeploymentsChanged); }
    bool hasLoadedDeployments() const { return hasLoadedDeployments_; }
    void setHasLoadedDeployments(bool value) { assign(hasLoadedDeployments_, std::move(value), &AppModel::hasLoadedDeploymentsChanged); }
    const std::string& deploymentActivity() const { return deploymentActivity_; }
    void setDeploymentActivity(std::string value) { assign(deploymentActivity_, std::move(value), &AppModel::deploymentActivityChanged); }
    const SiteCheckReport& siteCheckReport() const { return siteCheckReport_; }
    void setSiteCheckReport(SiteCheckReport value) { assign(siteCheckReport_, std::move(value), &AppModel::siteCheckReportChanged); }
    const std::optional<UpdateInfo>& availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(std::optional<UpdateInfo> value) { assign(availableUpdate_, std::move(value), &AppModel::availableUpdateChanged); }
    bool isCheckingForUpdate() const { return isCheckingForUpdate_; }
    void setIsCheckingForUpdate(bool value) { assign(isCheckingForUpdate_, std::move(value), &AppModel::isCheckingForUpdateChanged); }
    bool isUpdating() const { return isUpdating_; }
    void setIsUpdating(bool value) { assign(isUpdating_, std::move(value), &AppModel::isUpdatingChanged); }
    const std::vector<CloudflareDeployment>& deployments() const { return deployments_; }
    void setDeployments(std::vector<CloudflareDeployment> value) { assign(deployments_, std::move(value), &AppModel::deploymentsChanged); }
    const PublicationChanges& publicationChanges() const { return publicationChanges_; }
    void setPublicationChanges(PublicationChanges value) { assign(publicationChanges_, std::move(value), &AppModel::publicationChangesChanged); }

    // History, media and publication overview
    const std::vector<ProjectSnapshot>& historySnapshots() const { return historySnapshots_; }
    void setHistorySnapshots(std::vector<ProjectSnapshot> value) { assign(historySnapshots_, std::move(value), &AppModel::historySnapshotsChanged); }
    MediaDestination unsplashDestination() const { return unsplashDestination_; }
    void setUnsplashDestination(MediaDestination value) { assign(unsplashDestination_, std::move(value), &AppModel::unsplashDestinationChanged); }
    const std::vector<MediaAssetRecord>& mediaAssets() const { return mediaAssets_; }
    void setMediaAssets(std::vector<MediaAssetRecord> value) { assign(mediaAssets_, std::move(value), &AppModel::mediaAssetsChanged); }
    const SiteMediaReport& mediaReport() const { return mediaReport_; }
    void setMediaReport(SiteMediaReport value) { assign(mediaReport_, std::move(value), &AppModel::mediaReportChanged); }
    const std::optional<SitePublicationOverview>& publicationOverview() const { return publicationOverview_; }
    void setPublicationOverview(std::optional<SitePublicationOverview> value) { assign(publicationOverview_, std::move(value), &AppModel::publicationOverviewChanged); }
    bool isLoadingMediaLibrary() const { return isLoadingMediaLibrary_; }
    void setIsLoadingMediaLibrary(bool value) { assign(isLoadingMediaLibrary_, std::move(value), &AppModel::isLoadingMediaLibraryChanged); }
    // Whether the history list is still being read; `historySnapshots` holds what is read so far.
    bool isLoadingHistory() const { return isLoadingHistory_; }
    void setIsLoadingHistory(bool value) { assign(isLoadingHistory_, std::move(value), &AppModel::isLoadingHistoryChanged); }
    // Whether a confirmed restore is still writing the project; another waits until it ends.
    bool isRestoringProject() const { return isRestoringProject_; }
    void setIsRestoringProject(bool value) { assign(isRestoringProject_, std::move(value), &AppModel::isRestoringProjectChanged); }
    bool isLoadingPublicationOverview() const { return isLoadingPublicationOverview_; }
    void setIsLoadingPublicationOverview(bool value) { assign(isLoadingPublicationOverview_, std::move(value), &AppModel::isLoadingPublicationOverviewChanged); }

    // Preview, external editing and service keys
    int previewRevision() const { return previewRevision_; }
    // A revision whose render may have changed any file of the preview.
    void setPreviewRevision(int value) {
        previewPageRevision_ = value;
        assign(previewRevision_, std::move(value), &AppModel::previewRevisionChanged);
    }
    // A revision whose render changed the stylesheet alone.
    void setPreviewStylesheetRevision(int value) {
        assign(previewRevision_, std::move(value), &AppModel::previewRevisionChanged);
    }
    // The latest revision that changed a page's markup or an image; the revisions after it
    // changed the stylesheet alone, which a page already open can read again in place.
    int previewPageRevision() const { return previewPageRevision_; }
    PreviewRefreshCadence previewRefreshCadence() const { return previewRefreshCadence_; }
    void setPreviewRefreshCadence(PreviewRefreshCadence value);
    bool hasPendingPreviewChanges() const { return hasPendingPreviewChanges_; }
    void setHasPendingPreviewChanges(bool value) { assign(hasPendingPreviewChanges_, std::move(value), &AppModel::hasPendingPreviewChangesChanged); }
    int externalEditingRevision() const { return externalEditingRevision_; }
    void setExternalEditingRevision(int value) { assign(externalEditingRevision_, std::move(value), &AppModel::externalEditingRevisionChanged); }
    const std::string& cloudflareAPIToken() const { return cloudflareAPIToken_; }
    void setCloudflareAPIToken(std::string value) { assign(cloudflareAPIToken_, std::move(value), &AppModel::cloudflareAPITokenChanged); }
    const std::string& unsplashAccessKey() const { return unsplashAccessKey_; }
    void setUnsplashAccessKey(std::string value) { assign(unsplashAccessKey_, std::move(value), &AppModel::unsplashAccessKeyChanged); }
    const std::string& pexelsAPIKey() const { return pexelsAPIKey_; }
    void setPexelsAPIKey(std::string value) { assign(pexelsAPIKey_, std::move(value), &AppModel::pexelsAPIKeyChanged); }

    // The window's wall clock, which the model dates its records by.
    Date now() const;

    // Bookkeeping that notifies nobody.
    int contentRevision() const { return contentRevision_; }
    int previewGeneration() const { return previewGeneration_; }
    const std::optional<PreviewScope>& pendingPreviewScope() const { return pendingPreviewScope_; }
    const std::optional<ExternalEditingSession>& externalEditingSession() const { return externalEditingSession_; }
    const std::optional<std::filesystem::path>& credentialImportPromptedProjectURL() const {
        return credentialImportPromptedProjectURL_;
    }
    ProjectFileWorker& projectFileWorker() { return *projectFileWorker_; }

    // Derived views (AppModel+Derived.cpp). Each reads the properties behind it on every
    // call; a view showing one refreshes when any of those properties changes.

    // The site's folders: Posts, then Pages, then the others by name as a file browser
    // orders them (case-insensitive, digits as numbers); equal names keep their order.
    std::vector<SiteContentFolder> contentFolders() const;
    // "All Folders", "Unfiled" or the filtered folder's name.
    std::string selectedContentFolderName() const;
    // The sidebar's list: the entries that pass the filter, the folder filter and the
    // search, newest first. Memoised by content revision, filter, folder filter and trimmed
    // search; the pointers lead into `site` and are valid until the next change of the site.
    const std::vector<const SiteEntry*>& filteredEntries() const;
    // Raised each time filteredEntries is computed anew: while it stays, the list holds the
    // same entries in the same order at the same places (read it after filteredEntries).
    int filteredEntriesGeneration() const { return filteredEntriesCacheGeneration_; }
    // True while `siteChanged` is delivered for an edit of the edited entry's body alone:
    // views that show nothing of a body skip such a change (the keystroke path).
    bool isBodyOnlyChange() const { return bodyOnlyChange_; }
    // Sets the folder filter; keeps the selection when all of it stays visible, otherwise
    // selects the first entry of the new list alone (or nothing).
    void selectContentFolder(std::optional<std::string> folderID);
    // The edited entry's position in the site's entries.
    std::optional<std::size_t> selectedEntryIndex() const;
    // The edited entry, valid until the next change of the site; null without one.
    const SiteEntry* selectedEntry() const;
    // The list selection; the edited entry becomes one just added, else one still selected.
    void setEntrySelection(std::set<std::string> selection);
    int selectedWordCount() const;
    // The edited entry's plain text (`SiteEntryText::resolvedPlainText`) and its words, counted
    // as selectedWordCount counts them.
    struct SelectedPlainText {
        std::string text;
        int wordCount = 0;
    };
    // The plain text of the edited entry's body as it is now, or null while it is being read;
    // the empty text without an edited entry. A short body is read at once. A longer one is
    // read off the main thread, as rendering a document the parser library finds hard may take
    // a second: one reading at a time, the body as it is when one ends read next, and
    // `selectedPlainTextChanged` once the body being edited has been read. The pointer holds
    // until the next call or the next reading that comes back.
    const SelectedPlainText* selectedPlainText();
    bool selectedContentLooksLikeHTML() const;
    // The preview page of the edited entry (or the preview's home page); not checked on disk.
    std::optional<std::filesystem::path> previewURL() const;
    std::optional<std::filesystem::path> sitePreviewURL() const;
    // The built home page, only when it exists.
    std::optional<std::filesystem::path> builtSiteURL() const;
    // A warning of the last build, with the entry it is about as the site names it now: its
    // title, or "Untitled" when that is blank; no entry for a warning about a file or a
    // theme, or about an entry since deleted.
    struct BuildWarning {
        std::string message;
        std::optional<std::string> entryID;
        std::string entryTitle;
        bool operator==(const BuildWarning&) const = default;
    };
    // The last build's warnings in the order raised; none without a build.
    std::vector<BuildWarning> buildWarnings() const;
    std::optional<std::filesystem::path> siteLogoPreviewURL() const;
    std::optional<std::filesystem::path> siteIconPreviewURL() const;
    bool canPublish() const;
    // "3 published · 1 scheduled · 2 drafts", or "No site open".
    std::string statusText() const;
    // Asks the workspace on every call.
    bool isPenrillAvailable() const;

    // Opening a project (AppModel+Projects.cpp).

    // Routes a file or folder handed over by the desktop by its extension: Ghost and
    // WordPress exports are imported, project folders and project files opened, anything
    // else ignored.
    void handleOpen(const std::filesystem::path& item);
    // The open panel; the chosen folder, or the folder of the chosen file, is opened.
    void chooseExistingProject();
    // Loads the project in the background and returns at once. Only the newest opening
    // adopts its project; a failure shows "Could not open project" and leaves the project
    // open before untouched.
    void openProject(const std::filesystem::path& at, const std::string& loadingTitle);
    // Reopens the project remembered under "RecentProjectPath" while its project file exists.
    void selectRecentProject();
    // The folder of the newest opening, from openProject until its project is adopted
    // (projectURL names it then) or its load fails: the project this window is about to
    // show, whose claim it may take any moment.
    const std::optional<std::filesystem::path>& openingProjectURL() const { return openingProjectURL_; }
    // Whether the folder's preview has a home page on disk.
    static bool hasExistingPreview(const std::filesystem::path& in);

    // Merges a preview request (an entry, or the whole site) into the pending one.
    void schedulePreview(const std::optional<std::string>& entryID);
    // Whether a link in the preview may open the preview file `file` now. A whole-site
    // render writes the pages in view ahead of the rest; until it ends, an entry's page is
    // written at once from the site as it is, and any other page not written ahead answers
    // false: it waits for the next preview revision rather than show its previous bytes.
    bool preparePreviewFile(const std::filesystem::path& file);
    // Waits until the earliest future publication time of a scheduled public entry, then
    // marks the build out of date. Arms nothing while the build is out of date already.
    void scheduleNextPublication();
    // Reads the update manifest off the main thread and records a newer version. A manual
    // check tells the person its outcome (asking at once to install a newer version); an
    // automatic one shows nothing.
    void checkForUpdates(bool manual);
    // Asks whether to install the recorded update; on "Update Now" installs it in the
    // background and then closes every window and quits, so that the new version starts.
    // A failure shows "The update could not be installed"; a window whose project cannot be
    // saved keeps the program open, and the installation is given up.
    void promptForUpdate();
    // Opens a web address (the About tab's links) in the default browser.
    void openWebAddress(std::string_view address);
    // Offers, once per folder in this window, to import the encrypted service credentials of
    // a project when this computer holds none of the three keys.
    void offerCredentialImportIfNeeded(const std::filesystem::path& from);

    // Service keys and the portable copy (AppModel+ServiceKeys.cpp, AppModel+Credentials.cpp).

    // Each stores its key's text as it stands (empty too) in the keyring through
    // KeychainStore::storeKey; a refusal shows "Could not save API token", "Could not save
    // Unsplash key" or "Could not save Pexels key" with the keyring's text. A key holding a
    // control character is refused under the same title with unusableServiceKeyMessage,
    // the keyring untouched. The typed key stays in the model either way.
    void saveCloudflareToken();
    void saveUnsplashAccessKey();
    void savePexelsAPIKey();
    static constexpr const char* unusableServiceKeyMessage =
        "The key contains a line break or another control character, which no service key holds. Enter it again "
        "without them.";
    // The three keys as they stand in the model.
    PortableServiceCredentials portableServiceCredentials() const;
    // Saves the project, asks for a password when there are keys to carry (or whether to copy
    // without them), asks where, then copies the whole project with the keys sealed into its
    // credential file, in the background.
    void createPortableCopy();
    // What the password protects: a new portable copy, whose password is confirmed and at
    // least 10 characters long, or the opening of an existing credential file.
    enum class CredentialPasswordUse { sealing, opening };
    static constexpr int minimumCredentialPasswordLength = 10;
    // Asks until the password meets its rules (each refusal in the window's alert); none
    // when cancelled.
    std::optional<std::string> requestCredentialPassword(const std::string& title, const std::string& message,
                                                         CredentialPasswordUse use);
    // Asks for the password, decrypts the project's credential file on the worker and stores
    // its keys; a failure of any kind offers "Try Again". The file stays in the project.
    void importPortableServiceCredentials();
    // Stores the non-empty keys one after the other, each in the keyring and then in the
    // model; throws the KeychainError that stopped it, keeping the keys stored before.
    void importServiceCredentials(const PortableServiceCredentials& credentials);
    // Asks, then deletes the project's credential file; the keyring is left as it is.
    void removePortableServiceCredentials();

    // Importing (AppModel+Import.cpp). Each import reads the export in the background,
    // asks to confirm its counts and where to save, then copies web images when asked,
    // writes, builds and previews the new project off the main thread and adopts it. A
    // cancel leaves the window as it was; a failure shows "Import failed".
    void chooseGhostExport();
    void chooseWordPressExport();
    void importGhostExport(const std::filesystem::path& file);
    void importWordPressExport(const std::filesystem::path& file);
    // None when the person cancelled; otherwise whether web images are to be copied.
    std::optional<bool> confirmGhostImport(const GhostImportReport& report);
    std::optional<bool> confirmWordPressImport(const WordPressImportReport& report);
    // Adds the note to the site's import record unless it holds it already.
    static void appendUniqueImportNote(const std::string& note, LoomwrightSite& site);
    // Asks for a Ghost member-analytics file and replaces the site's analytics with its
    // rows, outside the editing funnel (no preview, no autosave, the build stays as it is),
    // then saves the project with a history snapshot on the worker. A failure shows
    // "Analytics import failed".
    void attachAnalytics();

    // Editing (AppModel+Editing.cpp). Every change of the open site goes through one of
    // these funnels or ends in markContentChanged(): the project is marked unsaved and its
    // build out of date, a preview render and the autosave are scheduled. Each changes the
    // site in place, so a keystroke costs the same on ten entries as on ten thousand; each
    // raises contentRevision. With no site open (and, for the entry funnels, nothing
    // selected) they do nothing. The closures run during the call only.

    // Applies `change` to the site and keeps the active custom theme's appearance in step.
    // Counts as an edit even when the closure changes nothing.
    void updateSite(const std::function<void(LoomwrightSite&)>& change);
    // Applies `change` to the edited entry; previews the whole site.
    void updateEntry(const std::function<void(SiteEntry&)>& change);
    // Applies `change` to each entry of the multi-selection, in stored order.
    void updateSelectedEntries(const std::function<void(SiteEntry&)>& change);
    // For operations that changed `site` themselves.
    void markContentChanged();
    // The editor's whole text for the edited entry: its Markdown, or its HTML when the
    // body is HTML only. Previews that entry alone.
    void updateSelectedContent(const std::string& text);
    // Bytes of a UTF-8 text.
    struct ByteRange {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool operator==(const ByteRange&) const = default;
    };
    // One edit of the editor's text, with the effects of updateSelectedContent given the
    // edited text: the UTF-16 units [location, location + length) of the body replaced by
    // `replacement`. Answers the bytes of the body that were replaced; none, changing
    // nothing, without a site or selected entry, or when the range does not lie in the body
    // on whole characters (the caller then hands over the whole text).
    std::optional<ByteRange> replaceSelectedContent(std::size_t location, std::size_t length,
                                                    std::string_view replacement);
    // Copies the site's appearance settings into the active custom theme, if there is one.
    static void synchronizeActiveCustomThemeAppearance(LoomwrightSite& site);

    // External editing (AppModel+ExternalEditing.cpp). The selected entry's Markdown is
    // written to a file in ".External Editing" and opened in the sibling editor (when wanted
    // and installed) or the default one; the file is then polled every half second and
    // every change saved there is taken into the entry, asking when both sides changed.
    // An entry whose body is HTML only is not handed out.
    void openSelectedEntryInExternalEditor(bool preferPenrill);
    // Runs one exchange at once, then polls until the next opening or project.
    void startExternalEditingMonitor();
    // One exchange with the handed-out file. A file gone or unreadable ends the session.
    void importExternalEditingChange();
    // "<slug with unsafe characters as ->-<first eight of id>.md".
    static std::string externalEditingFileName(const SiteEntry& entry);
    static constexpr std::string_view externalEditingFolderName = ".External Editing";
    static constexpr double externalEditingPollInterval = 0.5;

    // Entry body text (AppModel+EntryText.cpp).
    // Turns the selected HTML-only body into Markdown, undoably as "Convert to Markdown".
    void convertSelectedContentToMarkdown(UndoRecorder* undo);
    // Sets the Markdown of the entry `entryID`; with `undo`, records the way back (which
    // records the way forward again when it runs), applying while the entry's body is
    // still as this change left it. Does nothing when the value is the same.
    void setMarkdown(std::optional<std::string> markdown, const std::string& entryID, UndoRecorder* undo);
    // Adds a snippet (an image) after the selected entry's body, a blank line between.
    void appendMarkdown(const std::string& snippet);
    static constexpr std::string_view convertToMarkdownActionName = "Convert to Markdown";

    // Entry operations (AppModel+Entries.cpp). Each changes the site in place, selects the
    // result and ends in markContentChanged().
    // A draft "New Post" or "New Page" with a unique slug, in the folder the list shows.
    void addEntry(SiteEntryKind kind);
    void duplicateSelectedEntry();
    // Asks, then removes the multi-selection and selects the site's first entry left.
    void deleteSelectedEntries();
    // A draft version of `source` in the language, unless its group has one already.
    void createTranslation(const SiteEntry& source, const std::string& languageCode);

    // Slug editing (AppModel+Slugs.cpp). The editor's slug field calls these on gaining and
    // losing focus. A changed slug is checked for links on the worker and then offered a
    // redirect. The offer is state of the model, one per entry, which the entry form shows
    // without taking the keyboard: it stays with its entry, whatever is typed or selected
    // meanwhile, until it is answered or no longer applies (the slug set back or cleared,
    // the entry gone, another entry at the old address). A later change of the same slug
    // updates that one offer, which always offers the redirect from the address the entry had
    // before its first unanswered change.
    void beginSlugEditing();
    void finishSlugEditing();
    // A redirect offer after a slug change. `newSlug` is trimmed. The addresses are the
    // entry's site paths as the build writes its page, without outer slashes: the slug,
    // after the language folder for an entry in another language than the site's.
    // `linkedEntries`, the titles of the other entries that link to the old address, is none
    // while they are being counted, and while the slug is edited again.
    struct SlugChangeOffer {
        std::string oldSlug;
        std::string newSlug;
        std::optional<std::vector<std::string>> linkedEntries;
        std::string oldAddress;
        std::string newAddress;
        bool operator==(const SlugChangeOffer&) const = default;
    };
    enum class SlugChangeAnswer { addRedirect, changeWithoutRedirect, cancelChange };
    // Publishes the link count of the entry's offer, which the form then shows; a count for
    // a change that has been made again or answered meanwhile is dropped.
    void presentSlugChangeAlert(const std::string& entryID, const std::string& oldSlug, const std::string& newSlug,
                                const std::vector<std::string>& linkedEntries);
    // The offer the form shows for the selected entry: counted, and while the entry still
    // holds its new slug; none otherwise.
    const SlugChangeOffer* selectedSlugChangeOffer() const;
    // The offer kept for an entry, counted or not.
    const SlugChangeOffer* slugChangeOffer(const std::string& entryID) const;
    // Answers the selected entry's offer: "Add Redirect" replaces any redirect from the old
    // address with one to the new address, made now; "Cancel Change" sets the slug back to
    // the old one; "Change Without Redirect" keeps the new slug. Whatever the answer, the
    // redirects follow the entry: none starts at the address it holds, and those that led to
    // the address it leaves lead to where it lives. The offer goes either way.
    void answerSlugChange(SlugChangeAnswer answer);
    static constexpr std::string_view slugChangeTitle = "The public URL changed";
    // The offer's text under its title, with the number of linking entries.
    static std::string slugChangeInformativeText(const SlugChangeOffer& offer);
    const std::optional<std::string>& slugBeforeEditing() const { return slugBeforeEditing_; }
    // Without "/" and spaces at either end.
    static std::string trimmedSlug(std::string_view slug);

    // Autosave (AppModel+Autosave.cpp).
    // Writes the project file three seconds after the last call; each call restarts the
    // wait. A failed write leaves isDirty set and shows "Could not autosave site", as an
    // alert that comes up unasked, once per reason until the project is saved.
    void scheduleAutosave();

    // Live preview (AppModel+Preview.cpp).
    // Starts a render of the pending scope after the cadence's delay, or at once.
    void queuePendingPreviewRender(bool immediate);
    // Seconds a render of `scope` waits under `cadence`.
    static double previewDelay(PreviewRefreshCadence cadence, const PreviewScope& scope);

    // Saving and building (AppModel+Building.cpp).
    // Saves with a history snapshot, builds the site into Build and refreshes the preview
    // from it, showing its progress; does nothing while other work runs. `completion` runs
    // after a successful build only.
    void saveAndBuild(std::function<void()> completion = {});
    // Clears the work status that every long operation shows.
    void finishWork();
    // The overlay's stop button; acts only while the running work can be stopped.
    void cancelCurrentWork();
    void revealBuild();
    void openPreviewInBrowser();
    void testBuiltSite();

    // Site check and publishing (AppModel+Publishing.cpp).
    // Checks a copy of the site on the worker, then shows the report in the site check
    // sheet; does nothing while other work runs or without a site. The report of the copy
    // is shown even when the site was edited meanwhile.
    void runSiteCheck();
    // The Publish command: check (errors open the check sheet), save and build, compare the
    // build with the last publication on the worker, confirm, then upload in the background
    // with progress and the stop button. A deployment is recorded in the site, the project
    // file and the publication record, and opens the result sheet; a file too large for the
    // host raises the oversized-file prompt; every other failure shows its alert.
    void publish();
    // The oversized-file prompt's buttons: the original in "Assets" (else the built file)
    // shown in the file manager; or the same build uploaded again without the file.
    void revealOversizedPublishFile();
    void publishWithoutOversizedFile();
    // Opens the site's public address in the browser; nothing without one.
    void openPublishedWebsite();
    // The overlay's detail for one report of the upload, its numbers grouped as the
    // locale groups them.
    static std::string publishProgressDetail(const CloudflarePublishProgress& progress);
    // Build files left out of the next upload; emptied when a publication is confirmed.
    const std::set<std::string>& publishExclusions() const { return publishExclusions_; }
    // Points the Cloudflare client at another address (a local stand-in of the API).
    static constexpr std::string_view cloudflareAPIURLVariable = "LOOMWRIGHT_CLOUDFLARE_API_URL";
    static constexpr std::string_view publishCommitMessage = "Published from Brae Loomwright CMS";

    // Publication overview (AppModel+Overview.cpp).
    // Shows the overview sheet and, with a site open, counts a copy of the site on the
    // worker; the counts are applied only while the same project folder is open.
    void openPublicationOverview();

    // Published versions (AppModel+Deployments.cpp). The requests run off the main thread and
    // cannot be cancelled; closing the sheet leaves them to finish and report.
    // Shows the sheet and loads the list; without a Cloudflare connection only the alert.
    void openDeployments();
    // Loads the list again; nothing without a site or a connection.
    void refreshDeployments();
    // Asks, then makes `deployment` live again and records its address and the time in the
    // site and the project file, forgets the record of the last publication and reloads the
    // list. The unsaved flag, the build state and the preview stay as they are. Takes its own
    // copy: the list a row comes from is refilled while the rollback starts.
    void rollback(CloudflareDeployment deployment);
    // Opens a deployment's address in the browser; only an https address with a host is
    // opened, whatever else the host's list may hold.
    void openDeploymentAddress(const std::string& url);

    // New site, save, duplicate and restore (AppModel+Saving.cpp).
    // Asks where to create the project, writes and builds the new site and opens it; false
    // when nothing was created.
    bool createNewSite(const std::string& title, const std::string& description, const std::string& baseURL,
                       const std::string& locale, SiteTheme theme);
    // Saves the project file now, keeping the previous one in History.
    void saveProject();
    // Saves as saveProject does, but hands a failure's description back instead of showing
    // it in the window's alert: for the window's close, whose own question tells of it.
    // None when the project was saved, or there is nothing to save.
    std::optional<std::string> trySaveProject();
    void duplicateProject();
    // Lists the project's history on the worker, showing the rows as they are read. A
    // snapshot already read is not read again: its file never changes.
    void refreshHistory();
    // Asks, then brings back the snapshot's site, keeping the current one in History. The
    // files are read and written on the worker; the restored site is adopted when they are.
    void restore(const ProjectSnapshot& snapshot);
    // Shows the copy as the window's work (which cannot be stopped), copies the project
    // folder `from` to `to` on the worker, with the credential file sealed by `password` when
    // both are given and without any otherwise, then tells the outcome in the window's alert
    // and clears the work status.
    void copyProject(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::optional<PortableServiceCredentials> credentials, std::optional<std::string> password,
                     std::string successTitle, std::string successMessage);

    // Content folders and bulk edits (AppModel+Folders.cpp). Folders only organise the
    // entries for the author: they never change the published site or its addresses. The
    // folder operations act on the folder the list is filtered by; two folder names clash
    // when they read as the same (letter case ignored, locale-aware, canonically equal).

    // Asks for a name, adds the folder and shows it, empty; a clash shows "Folder already exists".
    void createContentFolder();
    // Asks for a new name of the filtered folder; the same name in another letter case is fine.
    void renameCurrentContentFolder();
    // Asks, then removes the filtered folder: its entries move to Unfiled, which the list
    // shows next, with its first entry selected.
    void deleteCurrentContentFolder();
    // The modal name prompt: the trimmed name, or none when cancelled or left blank.
    std::optional<std::string> promptForFolderName(const std::string& title, const std::string& action,
                                                   const std::string& currentName);
    // Moves the multi-selection into the folder (none: Unfiled); when some of it leaves the
    // list, the first entry left in the list is selected alone.
    void moveSelectedEntries(const std::optional<std::string>& to);
    // Each sets one field of every selected entry, nothing else.
    void bulkSetStatus(SiteEntryStatus status);
    void bulkSetVisibility(const std::string& visibility);
    // The entries' topics, or authors, become just this one (none: no topic, no author).
    void bulkSetTopic(const std::optional<std::string>& topicID);
    void bulkSetAuthor(const std::optional<std::string>& authorID);

    // Topics, tags, authors and navigation (AppModel+Taxonomy.cpp). Each is one call of
    // updateSite, so each counts as an edit even when it finds nothing to change. Topic
    // operations start from the tags in projects from before topics and store `topics`;
    // they never change `tags`.

    // Appends a record named "New Topic", "New Tag" or "New Author" with a slug unique in
    // its own list.
    void addTopic();
    void addTag();
    void addAuthor();
    // Removes the record and every reference of the entries to it.
    void removeTopic(const std::string& id);
    void removeTag(const std::string& id);
    void removeAuthor(const std::string& id);
    // `secondary` chooses the secondary navigation over the primary one.
    void addNavigationItem(bool secondary);
    void removeNavigationItem(const UUID& id, bool secondary);
    // Moves the link by `offset` places (-1 up, +1 down); a move past either end does nothing.
    void moveNavigationItem(const UUID& id, bool secondary, int offset);

    // Reusable blocks, shared sections and languages (AppModel+Library.cpp).

    void addReusableBlock();
    // Replaces the block with the same identifier, whole; an unknown one changes nothing
    // and marks nothing.
    void updateReusableBlock(const SiteReusableBlock& block);
    // Markers of the deleted block stay in the entries; pages drop them.
    void deleteReusableBlock(const std::string& id);
    // Appends the block's marker to the edited entry's Markdown, after a blank line; an
    // HTML-only body is converted to Markdown first.
    void insertReusableBlock(const SiteReusableBlock& block);
    void addGlobalSection();
    void updateGlobalSection(const SiteGlobalSection& section);
    void deleteGlobalSection(const std::string& id);
    // Adds the language of the normalised code unless the site has it (its default language
    // included); a blank name becomes the language's display name.
    void addLanguage(const std::string& code, const std::string& name);

    // Images for an entry and the media library (AppModel+Media.cpp). Every file of the
    // library is reached through ProjectAssetStore::localURL, so a record whose path leaves
    // the project's Assets is never read, moved or inserted.

    // Scans the images, their records and the site's references on the worker and publishes
    // them in mediaAssets and mediaReport; a result for another project folder than the
    // open one is dropped. Without a project folder the lists become empty at once.
    void refreshMediaLibrary();
    // Remembers where the image picked in the media library goes, rescans and shows the library.
    void openMediaLibrary(MediaDestination destination);
    // What the commands that open the housekeeping sheet do: show it, then rescan.
    void openMediaHousekeeping();
    // Remembers where the photo taken goes and shows the stock-photo picker.
    void openStockPhotos(MediaDestination destination);
    // Asks for an image file, copies it into Assets and records it (alternative text from
    // the chosen file's name); none when nothing was chosen or the image could not be added.
    std::optional<MediaAssetRecord> chooseContentImage();
    // Puts the image into the edited entry, as its feature image with its credit or as a
    // Markdown image with a credit line after the body, then saves and builds the site.
    void useMediaAsset(const MediaAssetRecord& record, MediaDestination destination);
    // The media library's choice: used at the remembered destination; closes the library.
    void useMediaAsset(const MediaAssetRecord& record);
    // Writes the record's alternative text and credit into media.json and rescans; the
    // entries that use the image keep what they were given.
    void saveMediaAsset(const MediaAssetRecord& record);
    // Downloads the web images of the last scan's report into Assets in the background and
    // rewrites their addresses in the site as it stands when the downloads end; a result
    // for a project no longer open is dropped (its files stay in that project's Assets).
    void copyExternalImagesIntoProject();
    // Asks, then moves to the Trash, on the worker, the images of the last scan's unused
    // list that a scan of the site as it stands still finds unused; their records stay.
    void moveUnusedImagesToTrash();
    // "![alt](/assets/x.jpg)", followed by a blank line and the credit line when all four
    // credit fields are set. Names are escaped as literal text and addresses that would end
    // the link early are put in "<…>", so no text of a record can add markup to a page; a
    // credit or source name is linked only to an http or https address, else stands alone.
    static std::string markdownImage(const MediaAssetRecord& record);

    // Design (AppModel+Design.cpp). Each command is one call of updateSite, so it counts as
    // an edit even where it finds nothing to change; with no site open none does anything.
    // Colour texts are stored as given: checking them is the caller's task.

    // Sets the built-in theme, leaving any custom theme; clears fonts, sizes, brand style
    // and width, keeps colours, header, surface, image shape, accent and wording.
    void applyTheme(SiteTheme theme);
    // The preset's nine values, in one change; the other fonts and the sizes are cleared.
    void applyDesignPreset(SiteDesignPreset preset);
    // Back to the theme's defaults, keeping the theme, the heading scale, body and
    // navigation sizes, the accent colour and the wording.
    void resetThemeAppearance();
    void applyPalette(SitePalette palette);
    void usePaletteColors();
    void applyCustomColors(const SiteColors& colors);
    void applyHeadingFont(SiteFontStyle font);
    void applyBodyFont(SiteFontStyle font);
    void applyBrandFont(SiteFontStyle font);
    void applyNavigationFont(SiteFontStyle font);
    void applyFooterFont(SiteFontStyle font);
    // Sizes are clamped into their ranges; a value that is not a number changes nothing.
    // The first three are also written into the active custom theme, which the
    // synchronisation of the funnel does not carry them to.
    void applyHeadingScale(double scale);
    void applyBodyFontSize(double size);
    void applyNavigationFontSize(double size);
    void applyBrandFontSize(double size);
    void applyFooterFontSize(double size);
    void applyBrandStyle(SiteBrandStyle style);
    void applyContentWidth(SiteContentWidth width);
    void applyHeaderStyle(SiteHeaderStyle style);
    void applySurfaceStyle(SiteSurfaceStyle style);
    void applyImageShape(SiteImageShape shape);
    void applyAccentColor(const std::string& color);
    // As typed, blanks included; an empty text makes the field absent.
    void applyCustomHeadCode(const std::string& code);
    void applyCustomFooterCode(const std::string& code);
    // The home page's entry count, clamped to 1…100.
    void applyHomepageEntryLimit(std::int64_t limit);
    // The image file stays in the project's Assets folder.
    void removeSiteLogo();
    void removeSiteIcon();
    // Asks for an image and makes it the logo or browser icon; a file that cannot be used
    // shows "Could not use image". Without a project folder nothing is asked.
    void chooseIdentityAsset(SiteAssetRole role);

    // Wording: stored in the active custom theme, else in the site under the theme's prefix.
    void updateThemeText(const std::string& key, const std::string& value);
    void resetThemeText(const std::string& key);
    void resetThemeText();

    // Custom themes. Those acting on the active custom theme change nothing without one,
    // but still count as an edit.
    // Asks for a name, then adds a copy of the current design and makes it active.
    void duplicateCurrentTheme();
    void activateCustomTheme(const std::string& id);
    void renameActiveCustomTheme(const std::string& name);
    void updateActiveCustomThemeCSS(const std::string& css);
    // Applies `edit` to the templates; four blank templates are stored as none.
    void updateActiveCustomThemeTemplates(const std::function<void(SiteThemeTemplates&)>& edit);
    // Asks for files and adds them, replacing assets of the same name (letter case ignored)
    // and keeping the list in the order a file browser shows. A file that cannot be read,
    // is larger than maximumThemeAssetSize or has a name no output folder can hold discards
    // the whole selection with "Could not add theme assets".
    void importThemeAssets();
    void removeThemeAsset(const UUID& id);
    // Asks, then removes the active custom theme and returns to its base theme.
    void deleteActiveCustomTheme();
    // The largest file a theme holds: the publishing host's limit for one file. Every asset
    // is kept in the project file and each design package, so a bigger one would make every
    // autosave rewrite it.
    static constexpr std::uintmax_t maximumThemeAssetSize = 26'214'400;
    // How long one slice of a whole-site copy for a job may keep the window from its events
    // (8 ms). Tests set none, so that each slice copies the least it copies, 16 entries.
    void setSiteCopySlice(std::chrono::nanoseconds slice) { siteCopySlice_ = slice; }
    // The largest project file this window opens and saves (AppServices).
    std::uintmax_t projectFileSizeLimit() const;

    // Design packages: export and import through the panels, and the change that applies one.
    void exportDesign();
    void importDesign();
    void applyDesign(const SiteDesignPackage& package);

    // Site edits of the settings window (AppModel+SiteEdits.cpp). Each is one call of
    // updateSite, made for every change of a control (every keystroke of a text field);
    // texts are stored exactly as typed.

    void editSiteText(std::string LoomwrightSite::*field, const std::string& text);
    void setHomepageEntryLimit(std::int64_t limit);
    void setArchivePageSize(std::int64_t size);
    // An empty identifier means the usual list of entries.
    void setHomepagePage(const std::string& pageID);
    // Both create a switched-off, empty announcement first when the site has none.
    void setAnnouncementEnabled(bool enabled);
    void editAnnouncementText(std::string SiteAnnouncement::*field, const std::string& text);
    // Appends the placeholder redirect from "old-address" to "new-address", made now.
    void addRedirect();
    void editCloudflareText(std::string CloudflareConfiguration::*field, const std::string& text);
    // The connection sheet's values; the API token never goes into the site.
    void connectCloudflare(const std::string& accountID, const std::string& projectName,
                           const std::string& productionBranch, const std::string& customDomain);

    // The Cloudflare connection sheet (AppModel+CloudflareConnection.cpp). A client for its
    // requests: no account or project, the given token, at the API's address or the
    // stand-in's that the environment names.
    CloudflarePagesClient cloudflareSetupClient(const std::string& apiToken) const;
    // Stores the token in the keyring, then gives it to the window and writes the connection
    // into the site as one edit (connectCloudflare). When the keyring refuses it, shows
    // "Could not save Cloudflare connection" with the keyring's reason, changes nothing else
    // and returns false; the same, with unusableServiceKeyMessage, for a token holding a
    // control character.
    bool saveCloudflareConnection(const std::string& apiToken, const std::string& accountID,
                                  const std::string& projectName, const std::string& productionBranch,
                                  const std::string& customDomain);
    // A field of the first record with that identifier; an unknown one changes nothing.
    void editTag(const std::string& id, std::string SiteTag::*field, const std::string& text);
    void editTopic(const std::string& id, std::string SiteTag::*field, const std::string& text);
    void editAuthor(const std::string& id, std::string SiteAuthor::*field, const std::string& text);
    // An empty text makes the field absent.
    void editAuthor(const std::string& id, std::optional<std::string> SiteAuthor::*field, const std::string& text);

    // Redirects and discovery of the settings window (AppModel+Redirects.cpp,
    // AppModel+SiteEdits.cpp). A redirect row finds its rule by an identity the model keeps
    // beside the list, never in the project file: rules made in one second share their
    // creation time, and an import re-sorts the list.
    using RedirectIdentity = std::uint64_t;
    // One identity per rule of the site's redirects, in list order. A rule keeps its identity
    // through edits, removals of others and the sort of an import; a rule that appears by
    // other means (a new site value, the redirect offered after a slug change) gets a new one.
    const std::vector<RedirectIdentity>& redirectIdentities() const;
    // A field of the rule with that identity, as typed; an unknown one changes nothing.
    void editRedirect(RedirectIdentity rule, std::string SiteRedirect::*field, const std::string& text);
    void removeRedirect(RedirectIdentity rule);
    // Asks for a CSV, text or `_redirects` file and merges its rules: each replaces the rules
    // with the same old address in normal form, and the list is then sorted by old address
    // as a file browser sorts names. A failure shows "Could not import redirects" or "No
    // redirects found" and changes nothing.
    void importRedirects();
    // A field of a link, as typed: the `occurrence`-th link with that identifier in the chosen
    // list (a project edited by hand can hold two); an unknown one changes nothing.
    void editNavigationItem(const UUID& id, int occurrence, bool secondary, std::string SiteNavigationItem::*field,
                            const std::string& text);
    // Writes the resolved discovery settings whole with the change applied; llms-full.txt is
    // stored off whenever llms.txt is.
    void editDiscovery(const std::function<void(SiteDiscoverySettings&)>& change);

    // What a change of the site touched, so that views skip what it cannot have changed.
    // `updateSite` without a scope touches everything.
    enum class SiteChange : unsigned {
        entryBody = 1,    // the edited entry's body
        entryFields = 2,  // other fields of entries
        entries = 4,      // which entries exist, their folders and order
        settings = 8,     // the site's own fields: identity, structure, redirects, discovery, hosting
        design = 16,      // theme and appearance
        taxonomy = 32,    // topics, tags and authors
    };
    Q_DECLARE_FLAGS(SiteChanges, SiteChange)
    static constexpr unsigned everySiteChange = 63;
    // What the change being delivered through `siteChanged` touched; everything outside one.
    SiteChanges siteChangeScope() const { return siteChangeScope_; }
    // The entry whose fields the change being delivered edited, when it edited one entry
    // alone (a field of the entry form): the list need only show that row again.
    const std::optional<std::string>& siteChangeEntryID() const { return siteChangeEntryID_; }
    // Whether the change being delivered put another version of the project in place.
    bool siteChangeReplacesSite() const { return siteReplaced_; }
    // Whether the change being delivered may have changed anything of the entries.
    bool siteChangeTouchesEntries() const {
        return siteChangeScope_ & (SiteChanges(SiteChange::entryBody) | SiteChange::entryFields | SiteChange::entries);
    }
    // updateSite, telling the views what the change touched.
    void updateSite(SiteChanges scope, const std::function<void(LoomwrightSite&)>& change);

signals:
    void siteChanged();
    void projectURLChanged();
    void selectedEntryIDChanged();
    void selectedEntryIDsChanged();
    void searchTextChanged();
    void contentFilterChanged();
    void contentFolderFilterIDChanged();
    void isWorkingChanged();
    void isLoadingProjectChanged();
    void loadingProjectTitleChanged();
    void workTitleChanged();
    void workDetailChanged();
    void workProgressChanged();
    void canCancelWorkChanged();
    void isDirtyChanged();
    void isAutosavingChanged();
    void buildNeedsUpdateChanged();
    void lastBuildReportChanged();
    void assetDownloadCountChanged();
    void assetFailuresChanged();
    void lastImportReportChanged();
    void alertTitleChanged();
    void alertMessageChanged();
    void showingAlertChanged();
    void showingOversizedPublishFileChanged();
    void oversizedPublishFileNameChanged();
    void oversizedPublishFileMessageChanged();
    void showingNewSiteChanged();
    void showingStockPhotosChanged();
    void showingMediaLibraryChanged();
    void showingContentLibraryChanged();
    void showingThemeStudioChanged();
    void showingSiteCheckChanged();
    void showingPublicationOverviewChanged();
    void showingImportReportChanged();
    void showingBuildWarningsChanged();
    void showingMediaHousekeepingChanged();
    void showingHistoryChanged();
    void showingPublishResultChanged();
    void showingDeploymentsChanged();
    void isLoadingDeploymentsChanged();
    void hasLoadedDeploymentsChanged();
    void deploymentActivityChanged();
    void siteCheckReportChanged();
    void availableUpdateChanged();
    void isCheckingForUpdateChanged();
    void isUpdatingChanged();
    void deploymentsChanged();
    void publicationChangesChanged();
    void historySnapshotsChanged();
    void unsplashDestinationChanged();
    void mediaAssetsChanged();
    void mediaReportChanged();
    void publicationOverviewChanged();
    void isLoadingMediaLibraryChanged();
    void isLoadingHistoryChanged();
    void isRestoringProjectChanged();
    void isLoadingPublicationOverviewChanged();
    void previewRevisionChanged();
    void previewRefreshCadenceChanged();
    void hasPendingPreviewChangesChanged();
    void externalEditingRevisionChanged();
    void cloudflareAPITokenChanged();
    void unsplashAccessKeyChanged();
    void pexelsAPIKeyChanged();
    // An entry's redirect offer after a slug change came, changed or went.
    void slugChangeOffersChanged();
    // The plain text of the edited entry's body came back from its reading off the main thread.
    void selectedPlainTextChanged();

private:
    struct LoadResult;
    struct UpdateCheckResult;
    struct ImportFlow;
    struct ImportedExport;
    struct WrittenImport;

    template <typename T>
    void assign(T& stored, T value, void (AppModel::*changed)()) {
        if (stored == value) return;
        stored = std::move(value);
        (this->*changed)();
    }

    // Stops a background job of one kind and forgets its handle.
    void cancel(std::optional<TaskHandle>& task);

    // An entry's pending slug change: the offer, and the link check that counts for it.
    struct PendingSlugChange {
        SlugChangeOffer offer;
        std::stop_source check;
        // How many changes of the site came before the last count (`siteChangesMade_`).
        std::uint64_t countedChanges = 0;
    };
    // Drops the entry's offer, stopping its check.
    void dropSlugChange(const std::string& entryID);
    // Drops the offers whose entry is gone or no longer holds the offered slug, and those
    // whose old address another entry holds now.
    void dropInapplicableSlugChanges();
    // Counts, on the worker, the links to the old address of the entry's offer.
    void countSlugChangeLinks(const std::string& entryID);
    // Counts the selected entry's offer again when the site changed since it was counted.
    void recountSelectedSlugChange();
    std::optional<std::string> storedSetting(std::string_view key) const;
    void storeSetting(std::string_view key, const std::string& value);

    void finishLoading(const std::filesystem::path& folder, LoadResult& result);
    void adopt(const std::filesystem::path& folder, LoadResult& result);
    void inspectExistingBuild(const std::filesystem::path& folder,
                              std::shared_ptr<const LoomwrightSite> site);
    void finishUpdateCheck(const UpdateCheckResult& result, bool manual);
    void startImport(const ImportFlow& flow, const std::filesystem::path& file);
    void continueImport(const ImportFlow& flow, const std::filesystem::path& file,
                        std::shared_ptr<ImportedExport> imported);
    void finishImport(const ImportFlow& flow, WrittenImport& written);
    void failImport(const std::string& description);
    // The imported site's folder, asked for until it is new, empty or a project the person
    // agrees to replace; none when cancelled.
    std::optional<std::filesystem::path> chooseImportFolder(const std::string& message, const std::string& proposedName);
    void finishCopyingExternalImages(const std::filesystem::path& folder, const AssetMigrationResult& result);

    struct PublicationComparison;
    struct UploadOutcome;
    void showSiteCheckProgress();
    // Runs the check of `site` on the worker, stores its report and clears the work, then
    // calls `then`.
    void checkSite(std::shared_ptr<const LoomwrightSite> site, std::function<void()> then);
    // The check, build and comparison of publish() on the copy of the site it took.
    void checkPublishedSite(std::shared_ptr<const LoomwrightSite> site);
    void publishFinishedBuild();
    void compareFinishedBuild(std::shared_ptr<const LoomwrightSite> site, const std::filesystem::path& folder,
                              const StaticSiteGenerator::SiteBuildReport& build);
    void confirmComparedBuild(JobOutcome<PublicationComparison> outcome, std::shared_ptr<const LoomwrightSite> site,
                              const std::filesystem::path& folder, const StaticSiteGenerator::SiteBuildReport& build);
    // The confirmation alert; true for "Publish".
    bool confirmPublication(const LoomwrightSite& site, const PublicationChanges& changes, std::int64_t publicEntries);
    void uploadFinishedBuild(std::shared_ptr<const LoomwrightSite> site, const std::filesystem::path& projectURL,
                             const StaticSiteGenerator::SiteBuildReport& build,
                             std::shared_ptr<const BuildFileHashes> hashes);
    void updatePublishProgress(int upload, const CloudflarePublishProgress& progress);
    void finishUpload(const UploadOutcome& outcome, const std::filesystem::path& projectURL,
                      const StaticSiteGenerator::SiteBuildReport& build, std::shared_ptr<const BuildFileHashes> hashes);
    // Records where a publication left the website: the deployment's address and time go
    // into the open site in place, so that every edit made while the files uploaded stays,
    // and the project file is written from the open site as it then stands.
    // `alsoOnWorker` runs on the worker after that write; `done` gets the outcome. When the
    // window holds another project by then, the folder's file as last saved gets the two.
    void recordDeployment(const std::filesystem::path& folder, const std::string& url, Date at,
                          std::function<void(const std::filesystem::path&)> alsoOnWorker,
                          std::function<void(JobOutcome<bool>)> done);
    // The two fields put into a project's file as last saved, for a publication that ends
    // when no window holds the project.
    static void recordDeploymentInProjectFile(const std::filesystem::path& folder, const std::string& url, Date at);
    void failUpload(const std::exception_ptr& error);
    std::string cloudflareBaseURL() const;
    struct RollbackOutcome;
    void finishRollback(const RollbackOutcome& outcome, std::shared_ptr<const LoomwrightSite> site,
                        const std::filesystem::path& folder);
    void failRollback(const std::string& description);
    // Raised by each upload, so that the reports of one that has ended are ignored.
    int publishGeneration_ = 0;

    AppServices services_;
    std::string updateManifest_;

    // What the design imports and theme assets taken since the project file was last
    // written in full add to it; a save that leaves no unsaved change holds them.
    std::intmax_t unsavedProjectFileGrowth_ = 0;
    // Whether the project file can grow by `growth` bytes and still open; when it cannot,
    // shows the window's alert under `alertTitle`, saying so, and returns false. The caller
    // adds the growth to unsavedProjectFileGrowth_ once it is made.
    bool acceptsProjectFileGrowth(std::intmax_t growth, const std::string& alertTitle);

    // Observed state, in declaration order.
    // Project
    // The window's one live copy of the site, held by value so that an edit can change one
    // entry in place instead of copying or comparing ten thousand (raising contentRevision).
    std::optional<LoomwrightSite> site_;
    std::optional<std::filesystem::path> projectURL_;
    // Selection and list
    std::optional<std::string> selectedEntryID_;
    std::set<std::string> selectedEntryIDs_;
    std::string searchText_;
    ContentFilter contentFilter_ = ContentFilter::all;
    std::optional<std::string> contentFolderFilterID_;
    // Work status
    bool isWorking_ = false;
    bool isLoadingProject_ = false;
    std::string loadingProjectTitle_ = std::string(loadingSiteTitle);
    std::string workTitle_;
    std::string workDetail_;
    std::optional<double> workProgress_;
    bool canCancelWork_ = false;
    // Saving and building
    bool isDirty_ = false;
    bool isAutosaving_ = false;
    bool buildNeedsUpdate_ = false;
    std::optional<StaticSiteGenerator::SiteBuildReport> lastBuildReport_;
    // Import results
    int assetDownloadCount_ = 0;
    std::vector<std::string> assetFailures_;
    std::optional<GhostImportReport> lastImportReport_;
    // The window's alert
    std::string alertTitle_;
    std::string alertMessage_;
    bool showingAlert_ = false;
    bool alertArrivesUnasked_ = false;
    // The failure of the autosave last told, until the project is saved: one that keeps
    // failing for the same reason is told once, not at every pause in typing.
    std::optional<std::string> autosaveFailureTold_;
    // Publishing prompt for an oversized file
    bool showingOversizedPublishFile_ = false;
    std::string oversizedPublishFileName_;
    std::string oversizedPublishFileMessage_;
    // Sheet flags
    bool showingNewSite_ = false;
    bool showingStockPhotos_ = false;
    bool showingMediaLibrary_ = false;
    bool showingContentLibrary_ = false;
    bool showingThemeStudio_ = false;
    bool showingSiteCheck_ = false;
    bool showingPublicationOverview_ = false;
    bool showingImportReport_ = false;
    bool showingBuildWarnings_ = false;
    bool showingMediaHousekeeping_ = false;
    bool showingHistory_ = false;
    bool showingPublishResult_ = false;
    bool showingDeployments_ = false;
    // Published versions, site check and updates
    bool isLoadingDeployments_ = false;
    bool hasLoadedDeployments_ = false;
    std::string deploymentActivity_;
    SiteCheckReport siteCheckReport_;
    std::optional<UpdateInfo> availableUpdate_;
    bool isCheckingForUpdate_ = false;
    bool isUpdating_ = false;
    std::vector<CloudflareDeployment> deployments_;
    PublicationChanges publicationChanges_;
    // History, media and publication overview
    std::vector<ProjectSnapshot> historySnapshots_;
    MediaDestination unsplashDestination_ = MediaDestination::featureImage;
    std::vector<MediaAssetRecord> mediaAssets_;
    SiteMediaReport mediaReport_;
    std::optional<SitePublicationOverview> publicationOverview_;
    bool isLoadingMediaLibrary_ = false;
    bool isLoadingHistory_ = false;
    bool isRestoringProject_ = false;
    bool isLoadingPublicationOverview_ = false;
    // Preview, external editing and service keys
    int previewRevision_ = 0;
    int previewPageRevision_ = 0;
    PreviewRefreshCadence previewRefreshCadence_ = PreviewRefreshCadence::balanced;
    bool hasPendingPreviewChanges_ = false;
    int externalEditingRevision_ = 0;
    std::string cloudflareAPIToken_;
    std::string unsplashAccessKey_;
    std::string pexelsAPIKey_;

    // Task handles, one per kind of background job.
    std::optional<TaskHandle> previewTask_;
    std::optional<TaskHandle> autosaveTask_;
    std::optional<TaskHandle> scheduledBuildTask_;
    std::optional<TaskHandle> externalEditingTask_;
    std::optional<TaskHandle> projectLoadTask_;
    std::optional<TaskHandle> publishTask_;
    // The folder the project load under way reads.
    std::optional<std::filesystem::path> openingProjectURL_;

    std::optional<ExternalEditingSession> externalEditingSession_;
    std::optional<std::string> slugBeforeEditing_;
    // The entry whose slug field has the focus.
    std::string slugEditingEntryID_;
    std::map<std::string, PendingSlugChange> slugChanges_;
    // The site changes delivered so far: unlike the content revision, an equal value stored
    // again does not count, so an offer is counted again only where the links may differ.
    std::uint64_t siteChangesMade_ = 0;
    std::set<std::string> publishExclusions_;
    // The hashes of the build the last comparison read, for the upload and the record to
    // reuse for every file still as it was.
    std::shared_ptr<const BuildFileHashes> comparedBuildHashes_;
    int contentRevision_ = 0;
    int previewGeneration_ = 0;
    std::optional<PreviewScope> pendingPreviewScope_;

    // The memo of filteredEntries: the keys it was computed for and the list. It holds
    // positions into the site, not copies: a second copy of ten thousand entries would
    // double the memory of an open project.
    mutable int filteredEntriesCacheRevision_ = -1;
    mutable std::string filteredEntriesCacheFilter_;
    mutable std::optional<std::string> filteredEntriesCacheFolderID_;
    mutable std::string filteredEntriesCacheQuery_;
    mutable std::vector<const SiteEntry*> filteredEntriesCache_;
    mutable int filteredEntriesCacheGeneration_ = 0;
    // The entries by status behind statusText, for the content revision they were counted at:
    // the top bar reads them at every change of the site, every keystroke included.
    struct StatusCounts {
        int published = 0;
        int scheduled = 0;
        int drafts = 0;
    };
    mutable StatusCounts statusCounts_;
    mutable int statusCountsRevision_ = -1;
    // The last body whose plain text was read (only the fields the text is read from), with
    // that text; and whether a reading off the main thread is under way.
    struct PlainTextReading {
        SiteEntry source;
        SelectedPlainText read;
    };
    std::optional<PlainTextReading> plainTextReading_;
    bool isReadingPlainText_ = false;
    void startReadingPlainText(const SiteEntry& entry);
    void finishReadingPlainText(PlainTextReading reading);

    // Editing, autosave and live preview. A job gets the site as an immutable value shared
    // with the other jobs started at the same content revision; the model keeps it only as
    // long as a job does, so an open project is not held twice.
    std::weak_ptr<const LoomwrightSite> siteForJobs_;
    int siteForJobsRevision_ = -1;
    std::shared_ptr<const LoomwrightSite> siteForJob();
    // The same without holding up the window, for a job that can wait a few turns of the
    // event loop: ten thousand entries take longer to copy than a turn may, so the copy is
    // made a slice at a time between turns. Jobs asking meanwhile share the copy under way;
    // an edit of one entry (or of the site's own fields) is followed by copying that again,
    // any other change begins the copy again. `then` gets the copy, or none when the site
    // has closed by then or `stop` was requested; a copy no job wants any more is dropped.
    void takeSiteForJob(std::function<void(std::shared_ptr<const LoomwrightSite>)> then, std::stop_token stop = {});
    struct SiteCopy;
    std::shared_ptr<SiteCopy> siteCopyUnderWay_;
    std::chrono::nanoseconds siteCopySlice_ = std::chrono::milliseconds(8);
    void continueSiteCopy(const std::shared_ptr<SiteCopy>& copy);
    void deliverSiteCopy(SiteCopy& copy, std::shared_ptr<const LoomwrightSite> site);
    // After an edit raised contentRevision: the copy under way takes the edited entry again
    // (none: nothing changed), or the site's own fields when no entry changed.
    void siteCopyFollowsEdit(std::optional<std::size_t> editedEntry);
    void siteCopyFollowsSiteEdit();
    // A copy of the open site without its entries.
    std::unique_ptr<LoomwrightSite> siteWithoutEntries();
    // Where the edited entry was last found. Checked by its id before use, so that a
    // keystroke need not search ten thousand entries for it.
    mutable std::size_t editedEntryIndexHint_ = 0;
    // selectedEntryIndex(), through the hint.
    std::optional<std::size_t> editedEntryIndex();
    // Records an edit made in place: raises contentRevision, and notifies when `changed`.
    void siteChangedInPlace(bool changed);
    // The same for an edit of the edited entry's body alone, which keeps the entry list's
    // memo and the status counts: a body decides neither which entries the list shows, nor
    // their order, nor their status.
    void bodyChangedInPlace(bool changed);
    bool bodyOnlyChange_ = false;
    SiteChanges siteChangeScope_ = SiteChanges::fromInt(everySiteChange);
    bool siteReplaced_ = false;
    // Stores a site other than the open one and notifies.
    void storeSite(std::optional<LoomwrightSite> value);
    // Records a scoped edit made in place; keeps the memos of entries it cannot have changed.
    void siteChangedInPlace(SiteChanges scope);
    // Records an edit of the edited entry's fields, from `before` to the stored entry: the
    // list's memo stands when the entry keeps its place in the list as it is filtered and
    // searched now, the status counts when it keeps its status.
    void entryFieldsChangedInPlace(const SiteEntry& before, const SiteEntry& after);
    // Whether the entry list as filtered and searched now holds the entry edited from
    // `before` to `after` as it held it before: both shown at the same place, or neither.
    bool entryKeepsItsListPlace(const SiteEntry& before, const SiteEntry& after) const;
    std::optional<std::string> siteChangeEntryID_;
    // The redirect identities and the rules they were given to, compared at each read so
    // that rules changed behind the model's back get fresh identities.
    mutable std::vector<RedirectIdentity> redirectIdentities_;
    mutable std::vector<SiteRedirect> redirectsIdentified_;
    mutable RedirectIdentity nextRedirectIdentity_ = 1;
    // The index of the rule with that identity; none when it is gone.
    std::optional<std::size_t> redirectIndex(RedirectIdentity rule) const;
    // The UTF-16 offsets of the edited entry's body, for the content revision and entry they
    // were read for: a run of keystrokes reads the body once.
    std::optional<UTF8OffsetIndex> bodyOffsets_;
    int bodyOffsetsRevision_ = -1;
    std::string bodyOffsetsEntryID_;
    void startAutosave(std::stop_token stop);
    // Shows the window's alert as one that comes up on its own (see alertArrivesUnasked).
    void showUnaskedAlert(std::string title, std::string message);
    void tellAutosaveFailure(const std::string& description);
    // The autosave's write once the site is taken.
    void saveTakenSite(std::shared_ptr<const LoomwrightSite> site, std::stop_token stop);
    // The steps of saveAndBuild once the site is taken.
    void buildTakenSite(std::shared_ptr<const LoomwrightSite> site, std::function<void()> completion);
    void renderPreview(const PreviewScope& scope, int generation, std::stop_token stop);
    void renderTakenPreview(std::shared_ptr<const LoomwrightSite> site, const PreviewScope& scope, int generation,
                            std::stop_token stop);
    void renderWholePreview(std::shared_ptr<const LoomwrightSite> site, int generation, std::stop_token stop);
    // The files a whole-site render has written ahead of the rest, for as long as the preview
    // revision they were shown at stands (the render's end moves it on).
    std::set<std::filesystem::path> previewFilesAhead_;
    int previewFilesAheadRevision_ = -1;
    // Whether a view was told to wait for a file not written ahead: the render's end then
    // moves the revision on again.
    bool previewFilesWaiting_ = false;
    // Schedules the next external-editing poll; re-armed only after a round has ended.
    void armExternalEditingPoll();
    // The handed-out file's text, or none when it is gone or unreadable.
    std::optional<std::string> readExternalEditingFile(const std::filesystem::path& file) const;
    void takeExternalEditingChange(std::size_t entryIndex, const std::string& fileText);
    std::optional<std::size_t> indexOfEntry(const std::string& id);

    std::optional<std::filesystem::path> credentialImportPromptedProjectURL_;

    // What the last build wrote, so that building an unchanged site again costs nothing. Used
    // only by jobs on the worker, one at a time.
    std::shared_ptr<SiteBuildCache> buildCache_;
    // What the history list has read of each snapshot file (by its path), with the file as it
    // was then: listing again reads only what is new. Changed on the main thread only.
    struct HistoryReading {
        ProjectSnapshotFile file;
        std::optional<ProjectSnapshot> snapshot;  // none: the file does not read as a site
    };
    using HistoryReadings = std::map<std::filesystem::path, HistoryReading>;
    HistoryReadings historyReadings_;
    // The listing under way, stopped by the next or by a restore; its number, so that only
    // the last one's rows are shown.
    std::stop_source historyListing_;
    int historyListingNumber_ = 0;
    // The folder whose snapshots historySnapshots holds.
    std::optional<std::filesystem::path> historyFolder_;
    struct HistoryListing {
        int number = 0;
        std::filesystem::path folder;
        std::vector<ProjectSnapshot> snapshots;
        HistoryReadings readings;
        bool finished = false;
        std::exception_ptr error;
    };
    void adoptHistoryListing(HistoryListing listing);
    // The media library's scan of `site` in `folder`, on the worker.
    void scanMediaLibrary(std::shared_ptr<const LoomwrightSite> site, const std::filesystem::path& folder);
    struct RestoredProject;
    struct Restoring;
    // One attempt of a restore: takes the window's site, keeps it in History and writes the
    // restored project file on the worker. The restored site is adopted once an attempt kept
    // the site as the window still shows it; an edit or a save made meanwhile asks for another.
    void attemptRestore(Restoring restoring);
    void restoreTakenSite(std::shared_ptr<const LoomwrightSite> current, Restoring restoring);
    void finishRestoreAttempt(JobOutcome<std::shared_ptr<Restoring>> outcome, const std::filesystem::path& folder);
    void adoptRestoredSite(Restoring restoring);

    // Runs a file job on the worker and waits for it: the explicit saves must land after any
    // write already queued there (an autosave under way).
    void runOnWorkerAndWait(const std::function<void()>& job);

    // The claim on the open project's folder, so that no other window or process writes it
    // meanwhile. Declared before the worker, so that it goes after it: a build still under
    // way when the window closes finishes holding it.
    std::optional<ProjectLock> projectLock_;
    // The claim on `folder` for a project this window is about to take up: none when this
    // window holds it already. Throws ProjectLockError when another holds it.
    std::optional<ProjectLock> claimProject(const std::filesystem::path& folder) const;
    // Whether this window holds `folder` already.
    bool holdsProject(const std::filesystem::path& folder) const;

    // Declared last, so that it goes first: the queued file jobs finish while the rest of
    // the model still stands (they never touch it, but their results are dropped after).
    std::unique_ptr<ProjectFileWorker> projectFileWorker_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppModel::SiteChanges)

template <>
struct EnumTable<AppModel::ContentFilter> {
    static constexpr std::array cases{
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::all, "All Content"},
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::posts, "Posts"},
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::pages, "Pages"},
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::drafts, "Drafts"},
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::scheduled, "Scheduled"},
        EnumCase<AppModel::ContentFilter>{AppModel::ContentFilter::restricted, "Restricted"},
    };
};

template <>
struct EnumTable<AppModel::PreviewRefreshCadence> {
    static constexpr std::array cases{
        EnumCase<AppModel::PreviewRefreshCadence>{AppModel::PreviewRefreshCadence::balanced, "balanced"},
        EnumCase<AppModel::PreviewRefreshCadence>{AppModel::PreviewRefreshCadence::fast, "fast"},
        EnumCase<AppModel::PreviewRefreshCadence>{AppModel::PreviewRefreshCadence::relaxed, "relaxed"},
        EnumCase<AppModel::PreviewRefreshCadence>{AppModel::PreviewRefreshCadence::manual, "manual"},
    };
};

template <>
struct EnumTable<AppModel::MediaDestination> {
    static constexpr std::array cases{
        EnumCase<AppModel::MediaDestination>{AppModel::MediaDestination::featureImage, "featureImage"},
        EnumCase<AppModel::MediaDestination>{AppModel::MediaDestination::content, "content"},
    };
};

}  // namespace loomwright
