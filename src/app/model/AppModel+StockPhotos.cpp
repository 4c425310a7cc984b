/*
 * Brings a chosen Unsplash or Pexels photo into the project: downloads it, stores the image,
 * records its credit and hands the record to the model. openStockPhotos notes the destination and
 * shows the picker; useUnsplashPhoto and usePexelsPhoto later pack what differs between the
 * services into a PhotoUse, which usePhoto runs for both. The download takes place on a pool
 * thread, and its result is queued back to the main thread for storing and for the model. Folder
 * and destination are read before the download starts, so a later change of project does not
 * redirect the photo.
 */
#include "app/model/AppModel.h"
#include "app/model/StockPhotoOperations.h"

#include <exception>
#include <functional>
#include <optional>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "core/media/MediaLibraryStore.h"
#include "core/media/PexelsClient.h"
#include "core/media/UnsplashClient.h"
#include "core/project/ProjectAssetStore.h"
#include "core/support/Date.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

// What a finished download hands to the main thread: the bytes, or the error's text.
struct StockDownload {
    std::string bytes;
    std::string failure;
    // Kept apart from the text, since an exception's message may be empty and the download would
    // then pass for a success.
    bool failed = false;
};

}  // namespace

void AppModel::openStockPhotos(MediaDestination destination) {
    // One key is enough to open the picker, and a key of nothing but white space counts as
    // missing. The early return leaves the earlier destination in place.
    if (UnicodeText::trimmingWhiteSpace(unsplashAccessKey()).empty() && UnicodeText::trimmingWhiteSpace(pexelsAPIKey()).empty()) {
        setAlertTitle("Connect a photo service first");
        setAlertMessage("Add an Unsplash Access Key or Pexels API Key in Settings.");
        setShowingAlert(true);
        return;
    }
    // usePhoto reads this destination back once a photo is chosen, so it is set before the picker
    // shows.
    setUnsplashDestination(destination);
    setShowingStockPhotos(true);
}

// A variable that is set but empty counts as unset and gives the client's default address.
StockPhotoSetup StockPhotoSetup::from(const Environment& environment, std::shared_ptr<const Clock> clock) {
    const auto address = [&](const char* name, std::string_view fallback) {
        const std::optional<std::string> stand = environment.value(name);
        return stand && !stand->empty() ? *stand : std::string(fallback);
    };
    return {address("LOOMWRIGHT_UNSPLASH_API_URL", UnsplashClient::defaultAPIBaseURL),
            address("LOOMWRIGHT_PEXELS_API_URL", PexelsClient::defaultAPIBaseURL), std::move(clock)};
}

namespace StockPhotoOperations {

namespace {

// The clock may be null; the current date then takes its place.
Date now(const StockPhotoSetup& setup) {
    return setup.clock ? setup.clock->now() : currentDate();
}

// The shared road of both services: `download` runs off the main thread; the bytes are
// stored under `suggestedName` and recorded by `describe` on the main thread.
struct PhotoUse {
    std::string service;  // "Unsplash" or "Pexels"
    std::string suggestedName;
    // Runs on a pool thread after the caller has returned, so it must own what it uses and keep
    // away from the model. Both services capture client and photo by value.
    std::function<std::string()> download;
    std::function<MediaAssetRecord(const std::string& sitePath)> describe;
};

void clearWorkStatus(AppModel& model) {
    model.setIsWorking(false);
    model.setWorkTitle("");
    model.setWorkDetail("");
}

void usePhoto(AppModel& model, PhotoUse use) {
    // Without an open project there is no folder to store into, and the picker stays as it is.
    if (!model.projectURL()) return;
    const fs::path folder = *model.projectURL();
    const AppModel::MediaDestination destination = model.unsplashDestination();

    model.setShowingStockPhotos(false);
    model.setIsWorking(true);
    model.setWorkTitle("Adding " + use.service + " photo");
    model.setWorkDetail("Downloading the selected image and preserving its credit…");

    // Shared, because both the pool task and the queued follow-up need it after this function has
    // returned; the closures then copy a pointer instead of the client and photo.
    auto shared = std::make_shared<PhotoUse>(std::move(use));
    // The QPointer turns null when the model is destroyed. The pool thread only passes it on; it
    // is read in the main thread's part.
    QThreadPool::globalInstance()->start([guarded = QPointer<AppModel>(&model), shared, folder, destination] {
        auto downloaded = std::make_shared<StockDownload>();
        // An exception must not escape a pool task, so its text travels to the main thread as
        // data.
        try {
            downloaded->bytes = shared->download();
        } catch (const std::exception& failure) {
            downloaded->failed = true;
            downloaded->failure = failure.what();
        }
        // The receiver is the application object, not the model: a call queued to the model would
        // be discarded with it, and the photo would not be stored.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guarded, shared, folder, destination, downloaded] {
                // The photo belongs to the project it was chosen for: it is stored there
                // even when the window has gone or shows another project by now.
                std::string failure = downloaded->failure;
                std::optional<MediaAssetRecord> record;
                if (!downloaded->failed) {
                    try {
                        // The file is stored first because the record needs the site path that
                        // this returns.
                        const std::string sitePath = ProjectAssetStore::importContentImage(
                            downloaded->bytes, shared->suggestedName, "jpg", folder);
                        record = shared->describe(sitePath);
                        MediaLibraryStore::record(*record, folder);
                    } catch (const std::exception& error) {
                        failure = error.what();
                        // The record is already filled when writing it to the library is what
                        // failed. Emptying it leads to the alert below instead of the success
                        // path.
                        record.reset();
                    }
                }
                // Looked at only after storing. With the model gone, the photo is kept and there
                // is nobody to tell.
                AppModel* model = guarded.data();
                if (!model) return;
                if (!record) {
                    model->setAlertTitle("Could not add " + shared->service + " photo");
                    model->setAlertMessage(failure);
                    model->setShowingAlert(true);
                    clearWorkStatus(*model);
                    return;
                }
                clearWorkStatus(*model);
                // Put into the entry selected now, it would land in another site.
                if (model->projectURL() == folder) model->useMediaAsset(*record, destination);
                // Scanned after the photo went into the entry, so that the library counts it as in use.
                model->refreshMediaLibrary();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

// An address that cannot be parsed comes back unchanged, so the credit keeps its link without the
// referral parameters.
std::string unsplashReferralURL(const std::string& address) {
    std::optional<URL> url = URL::parse(address);
    if (!url) return address;
    std::string query = url->query.value_or("");
    // An existing query is kept: "a=1" becomes "a=1&" before the parameters are added, while an
    // empty one gets no leading "&".
    if (!query.empty()) query += '&';
    query += "utm_source=brae_loomwright_cms&utm_medium=referral";
    url->query = std::move(query);
    return url->normalizedText();
}

void useUnsplashPhoto(AppModel& model, const UnsplashPhoto& photo, const StockPhotoSetup& setup) {
    // The key as the model holds it at this moment, untrimmed.
    UnsplashClient client(model.unsplashAccessKey(), setup.unsplashAPIBaseURL);
    // The client moves into the download, and photo and setup are copied, since the caller's
    // references may end before the pool thread is done.
    usePhoto(model, {
        .service = "Unsplash",
        .suggestedName = "unsplash-" + photo.id,
        .download = [client = std::move(client), photo] { return client.download(photo); },
        .describe =
            [photo, setup](const std::string& sitePath) {
                MediaAssetRecord record;
                record.sitePath = sitePath;
                record.altText = photo.preferredDescription();
                record.credit = photo.user.name;
                record.creditURL = unsplashReferralURL(photo.user.links.html);
                record.sourceName = "Unsplash";
                record.sourceURL = unsplashReferralURL(std::string(unsplashWebsite));
                // The time of storing, read after the download has finished, not the moment of the
                // choice.
                record.importedAt = now(setup);
                return record;
            },
    });
}

void usePexelsPhoto(AppModel& model, const PexelsPhoto& photo, const StockPhotoSetup& setup) {
    PexelsClient client(model.pexelsAPIKey(), setup.pexelsAPIBaseURL);
    usePhoto(model, {
        .service = "Pexels",
        .suggestedName = "pexels-" + std::to_string(photo.id),
        .download = [client = std::move(client), photo] { return client.download(photo); },
        .describe =
            [photo, setup](const std::string& sitePath) {
                MediaAssetRecord record;
                record.sitePath = sitePath;
                record.altText = photo.alt;
                record.credit = photo.photographer;
                // Stored as the service gave it; referral parameters are added to Unsplash
                // addresses only.
                record.creditURL = photo.url;
                record.sourceName = "Pexels";
                record.sourceURL = std::string(pexelsWebsite);
                record.importedAt = now(setup);
                return record;
            },
    });
}

}  // namespace StockPhotoOperations

}  // namespace loomwright
