#include "app/model/AppModel.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <set>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/model/ProjectFileWorker.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "core/content/SiteContentManager.h"
#include "core/importers/AssetMigrator.h"
#include "core/media/MediaLibraryStore.h"
#include "core/project/ProjectAssetStore.h"
#include "core/support/UnicodeText.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

// What moving unused images to the Trash did: the images moved, those the site uses again
// since the confirmation (kept), and the names of those that could not be moved.
struct TrashMove {
    std::size_t moved = 0;
    std::size_t inUse = 0;
    std::vector<std::string> failed;
};

// "1 other is used by the site again and was kept." and its plural.
std::string keptInUseSentence(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " other is used by the site again and was kept."
                                               : " others are used by the site again and were kept.");
}

// What a media scan hands to the main thread.
struct MediaScan {
    std::vector<MediaAssetRecord> assets;
    SiteMediaReport report;
};

// The file name without its last extension, every "-" a space: "summer-beach.webp" gives
// "summer beach".
std::string altTextFromFileName(const fs::path& file) {
    std::string alt = file.stem().string();
    std::replace(alt.begin(), alt.end(), '-', ' ');
    return alt;
}

// Whether the "&" at the start of the text begins a character reference ("&amp;", "&#91;",
// "&#x5B;"), which the renderer would turn into the character it names.
bool beginsCharacterReference(std::string_view text) {
    std::size_t end = 1;
    if (end < text.size() && text[end] == '#') ++end;
    const std::size_t nameStart = end;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    return end > nameStart && end < text.size() && text[end] == ';';
}

// A text inside Markdown link or image brackets, as literal text: punctuation that would
// start markup (emphasis, code, brackets, raw HTML) and an "&" that would start a reference
// are written as character references, and a line break becomes a space, so that a name can
// neither end the brackets early nor put HTML into the page. Not backslashes: "\[" and
// "\(" open mathematics, which would take the text out of the link.
std::string escapedLinkText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        switch (character) {
            case '\n':
            case '\r': escaped += ' '; break;
            case '\\': escaped += "&#92;"; break;
            case '`': escaped += "&#96;"; break;
            case '*': escaped += "&#42;"; break;
            case '[': escaped += "&#91;"; break;
            case ']': escaped += "&#93;"; break;
            case '<': escaped += "&#60;"; break;
            case '&':
                escaped += beginsCharacterReference(text.substr(index)) ? "&#38;" : "&";
                break;
            default: escaped += character;
        }
    }
    return escaped;
}

// An address as a Markdown link destination: as it is when it is one already, else
// between "<" and ">" with the characters that would end it escaped. Line breaks, which no
// destination may hold, are percent-encoded.
std::string linkDestination(std::string_view address) {
    const bool plain = !address.starts_with('<') && std::none_of(address.begin(), address.end(), [](char character) {
        return character == ' ' || character == '(' || character == ')' || character == '\\' || character == '\t' ||
               character == '\n' || character == '\r' || character == '>';
    });
    if (plain) return std::string(address);
    std::string wrapped = "<";
    for (const char character : address) {
        if (character == '\n') {
            wrapped += "%0A";
            continue;
        }
        if (character == '\r') {
            wrapped += "%0D";
            continue;
        }
        if (character == '<' || character == '>' || character == '\\') wrapped += '\\';
        wrapped += character;
    }
    wrapped += '>';
    return wrapped;
}

// Whether the address is one on the web: "http://" or "https://" (any letter case) and a
// host. Spaces and the like are left to linkDestination, which wraps them.
bool isWebAddress(std::string_view address) {
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (address.size() <= scheme.size()) continue;
        if (UnicodeText::asciiLowercased(address.substr(0, scheme.size())) != scheme) continue;
        return address[scheme.size()] != '/';
    }
    return false;
}

// A credit's name, linked only to a web address: any other address of a service's reply
// (a script, a file) would run or open from the page. Without a link the name stands alone.
std::string creditLink(std::string_view name, std::string_view address) {
    if (!isWebAddress(address)) return escapedLinkText(name);
    return "[" + escapedLinkText(name) + "](" + linkDestination(address) + ")";
}

}  // namespace

void AppModel::refreshMediaLibrary() {
    if (!projectURL_) {
        setMediaAssets({});
        setMediaReport({});
        return;
    }
    if (!site_) return;
    setIsLoadingMediaLibrary(true);
    const fs::path folder = *projectURL_;
    // Taken a slice at a time: a restored or newly opened big site would otherwise hold the
    // window up while it is copied.
    takeSiteForJob([model = QPointer<AppModel>(this), folder](std::shared_ptr<const LoomwrightSite> site) {
        if (!model) return;
        if (!site || model->projectURL_ != folder) return model->setIsLoadingMediaLibrary(false);
        model->scanMediaLibrary(std::move(site), folder);
    });
}

void AppModel::scanMediaLibrary(std::shared_ptr<const LoomwrightSite> site, const fs::path& folder) {
    projectFileWorker_->run<MediaScan>(
        [site, folder] {
            MediaScan scan;
            scan.assets = MediaLibraryStore::assets(folder);
            scan.report = SiteContentManager::mediaReport(*site, folder);
            return scan;
        },
        this,
        [this, folder](JobOutcome<MediaScan> outcome) {
            // A scan of a project the window no longer shows says nothing about this one.
            if (projectURL_ != folder) return;
            if (outcome.error) {
                setMediaAssets({});
                setIsLoadingMediaLibrary(false);
                setAlertTitle("Could not read Media Library");
                setAlertMessage(outcome.errorDescription());
                setShowingAlert(true);
                return;
            }
            MediaScan scan = outcome.take();
            setMediaAssets(std::move(scan.assets));
            setMediaReport(std::move(scan.report));
            setIsLoadingMediaLibrary(false);
        });
}

void AppModel::openMediaLibrary(MediaDestination destination) {
    setUnsplashDestination(destination);
    refreshMediaLibrary();
    setShowingMediaLibrary(true);
}

void AppModel::openMediaHousekeeping() {
    setShowingMediaHousekeeping(true);
    refreshMediaLibrary();
}

std::optional<MediaAssetRecord> AppModel::chooseContentImage() {
    if (!projectURL_) return std::nullopt;
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Choose an image"),
        .message = QStringLiteral("The image is copied into the local site project. The original is never changed."),
        .nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.ico)")},
    });
    if (chosen.empty() || chosen.front().empty()) return std::nullopt;
    const fs::path& file = chosen.front();

    try {
        MediaAssetRecord record;
        record.sitePath = ProjectAssetStore::importContentImage(file, *projectURL_);
        record.altText = altTextFromFileName(file);
        record.importedAt = services_.clock->now();
        MediaLibraryStore::record(record, *projectURL_);
        refreshMediaLibrary();
        return record;
    } catch (const std::exception&) {
        setAlertTitle("Could not use image");
        setAlertMessage("Choose a PNG, JPEG, GIF, WebP, SVG or ICO image.");
        setShowingAlert(true);
        return std::nullopt;
    }
}

std::string AppModel::markdownImage(const MediaAssetRecord& record) {
    std::string image = "![" + escapedLinkText(record.altText) + "](" + linkDestination(record.sitePath) + ")";
    if (record.credit && record.creditURL && record.sourceName && record.sourceURL) {
        image += "\n\n*Photo by " + creditLink(*record.credit, *record.creditURL) + " on " +
                 creditLink(*record.sourceName, *record.sourceURL) + "*";
    }
    return image;
}

void AppModel::useMediaAsset(const MediaAssetRecord& record, MediaDestination destination) {
    // A record whose path leaves the project's Assets names no image of this project.
    const bool usable = ProjectAssetStore::localURL(record.sitePath, projectURL_).has_value();
    if (usable && destination == MediaDestination::featureImage) {
        updateEntry([&](SiteEntry& entry) {
            entry.featureImage = record.sitePath;
            entry.featureImageAlt = record.altText;
            entry.featureImageCredit = record.credit;
            entry.featureImageCreditURL = record.creditURL;
            entry.featureImageSourceName = record.sourceName;
            entry.featureImageSourceURL = record.sourceURL;
        });
    } else if (usable) {
        appendMarkdown(markdownImage(record));
    }
    // Also without a selected entry: the build itself does nothing without a project.
    saveAndBuild();
}

void AppModel::useMediaAsset(const MediaAssetRecord& record) {
    useMediaAsset(record, unsplashDestination_);
    setShowingMediaLibrary(false);
}

void AppModel::saveMediaAsset(const MediaAssetRecord& record) {
    if (!projectURL_) return;
    try {
        MediaLibraryStore::record(record, *projectURL_);
    } catch (const std::exception& failure) {
        setAlertTitle("Could not save media details");
        setAlertMessage(failure.what());
        setShowingAlert(true);
        return;
    }
    refreshMediaLibrary();
}

void AppModel::copyExternalImagesIntoProject() {
    if (!site_ || !projectURL_) return;
    if (mediaReport_.externalImages.empty()) return;
    setIsWorking(true);
    setWorkTitle("Copying web images");
    setWorkDetail("Saving referenced images inside the site project…");

    const fs::path folder = *projectURL_;
    std::shared_ptr<const LoomwrightSite> site = siteForJob();
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), site, folder] {
        auto result = std::make_shared<AssetMigrationResult>(AssetMigrator::migrateRemoteAssets(*site, folder));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, folder, result] {
                if (model) model->finishCopyingExternalImages(folder, *result);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::finishCopyingExternalImages(const fs::path& folder, const AssetMigrationResult& result) {
    if (projectURL_ != folder || !site_) {
        // The downloads belong to the project they were made for; its Assets keeps them,
        // and the site open now is left alone. Only the work status is this window's.
        finishWork();
        return;
    }
    // The site may have been edited while the downloads ran: the addresses downloaded are
    // rewritten in the site as it stands now, not in the copy taken at the start.
    if (!result.replacements.empty()) setSite(AssetMigrator::replacingAssets(*site_, result.replacements));
    setAssetDownloadCount(static_cast<int>(result.downloaded));
    setAssetFailures(result.failures);
    markContentChanged();
    refreshMediaLibrary();
    finishWork();
    if (result.failures.empty()) return;
    setAlertTitle("Some images remain online");
    setAlertMessage(std::to_string(result.downloaded) + " images were copied. " +
                    std::to_string(result.failures.size()) +
                    " could not be downloaded and remain linked to their web addresses.");
    setShowingAlert(true);
}

void AppModel::moveUnusedImagesToTrash() {
    if (!projectURL_) return;
    const std::vector<std::string> confirmed = mediaReport_.unusedLocalImages;
    if (confirmed.empty()) return;
    const std::string count = std::to_string(confirmed.size());
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::warning,
        .message = QString::fromStdString("Move " + count + " unused " + (confirmed.size() == 1 ? "image" : "images") +
                                          " to Trash?"),
        .informativeText = QStringLiteral("Only images that are not referenced by the site, its content, topics or "
                                          "authors are included. The files can be recovered from Trash."),
        .buttons = {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")},
    });
    if (answer.button != 0 || !projectURL_) return;

    // The list is the last scan's; the site may have started using an image since. Only
    // what a scan of the site as it stands now still finds unused is moved.
    const fs::path folder = *projectURL_;
    std::shared_ptr<const LoomwrightSite> site = site_ ? siteForJob() : std::make_shared<const LoomwrightSite>();
    std::shared_ptr<Workspace> workspace = services_.workspace;
    projectFileWorker_->run<TrashMove>(
        [confirmed, site, folder, workspace] {
            const SiteMediaReport now = SiteContentManager::mediaReport(*site, folder);
            const std::set<std::string> stillUnused(now.unusedLocalImages.begin(), now.unusedLocalImages.end());
            TrashMove move;
            for (const std::string& path : confirmed) {
                const std::optional<fs::path> file = ProjectAssetStore::localURL(path, folder);
                if (!file) continue;
                if (!stillUnused.contains(path)) {
                    // A file gone meanwhile is neither moved nor in use.
                    std::error_code error;
                    if (fs::exists(*file, error)) ++move.inUse;
                    continue;
                }
                if (workspace->moveToTrash(*file)) {
                    ++move.moved;
                    continue;
                }
                move.failed.push_back(file->filename().string());
            }
            return move;
        },
        this,
        [this](JobOutcome<TrashMove> outcome) {
            if (outcome.error) {
                setAlertTitle("Could not remove images");
                setAlertMessage(outcome.errorDescription());
                setShowingAlert(true);
            } else if (const TrashMove move = outcome.take(); !move.failed.empty()) {
                const std::vector<std::string>& failed = move.failed;
                std::string message = "“" + failed.front() + "”" +
                                      (failed.size() == 1 ? std::string()
                                                          : " and " + std::to_string(failed.size() - 1) + " more") +
                                      " could not be moved to the Trash.";
                if (move.inUse > 0) message += " " + keptInUseSentence(move.inUse);
                setAlertTitle("Could not remove images");
                setAlertMessage(message);
                setShowingAlert(true);
            } else if (move.inUse > 0) {
                // Fewer were moved than the person agreed to: say so rather than let it pass.
                setAlertTitle("Some images were kept");
                if (move.moved == 0) {
                    setAlertMessage("No images were moved to the Trash: the site uses them again.");
                } else {
                    const std::string moved =
                        move.moved == 1 ? std::string("1 image was") : std::to_string(move.moved) + " images were";
                    setAlertMessage(moved + " moved to the Trash. " + keptInUseSentence(move.inUse));
                }
                setShowingAlert(true);
            }
            refreshMediaLibrary();
        });
}

}  // namespace loomwright
