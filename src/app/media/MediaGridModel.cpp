/*
 * Serves media records as list rows and fills in their thumbnails on request. requestThumbnail()
 * marks an image as loading and queues a decode on a small thread pool; the worker uses only its
 * own copies and posts the image to the application's thread, where thumbnailReady() stores it and
 * announces the row. Thumbnails are kept by site path rather than by row, so they outlive a reset
 * of the list. The maps need no lock, because the workers do not reach them.
 */
#include "app/media/MediaGridModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>

#include "core/project/ProjectAssetStore.h"

namespace loomwright {

MediaGridModel::MediaGridModel(QObject* parent) : QAbstractListModel(parent) {
    // A few at a time: the visible cards come first, and a quick scroll queues the rest.
    decoders_.setMaxThreadCount(2);
}

// clear() drops the queued decodes and waitForDone() lets the running ones finish. An image they
// posted may still be delivered later; its QPointer is null by then and nothing happens.
MediaGridModel::~MediaGridModel() {
    decoders_.clear();
    decoders_.waitForDone();
}

void MediaGridModel::setProjectFolder(const std::optional<std::filesystem::path>& folder) {
    if (folder == folder_) return;
    folder_ = folder;
    // The same site path may name another file in the new folder. Without a new generation, a
    // decode begun under the old folder would put its image back into the cleared map.
    ++generation_;
    thumbnails_.clear();
    if (!assets_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {thumbnailRole, thumbnailStateRole});
}

void MediaGridModel::setAssets(std::vector<MediaAssetRecord> assets) {
    const bool samePaths = assets.size() == assets_.size() &&
                           std::equal(assets.begin(), assets.end(), assets_.begin(),
                                      [](const MediaAssetRecord& a, const MediaAssetRecord& b) {
                                          return a.sitePath == b.sitePath;
                                      });
    // The same paths in the same order keep rowOf_ correct, so no reset is needed and views keep
    // their selection. Two empty lists are equal and return on the next line, so index(0) exists
    // at the emit.
    if (samePaths) {
        if (assets == assets_) return;
        assets_ = std::move(assets);
        emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    assets_ = std::move(assets);
    rowOf_.clear();
    rowOf_.reserve(assets_.size());
    for (std::size_t row = 0; row < assets_.size(); ++row) rowOf_.emplace(assets_[row].sitePath, int(row));
    endResetModel();
}

void MediaGridModel::setUnusedImages(const std::vector<std::string>& unused) {
    std::unordered_set<std::string> paths(unused.begin(), unused.end());
    if (paths == unused_) return;
    unused_ = std::move(paths);
    if (!assets_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {inUseRole});
}

MediaGridModel::ThumbnailState MediaGridModel::thumbnailState(int row) const {
    const auto found = thumbnails_.find(record(row).sitePath);
    return found == thumbnails_.end() ? ThumbnailState::notRequested : found->second.state;
}

// A path leaves notRequested once per folder, so a view may call this at every paint. Without a
// folder, or with an empty size, the path becomes unavailable and stays so until the folder
// changes.
void MediaGridModel::requestThumbnail(int row, QSize size) {
    if (row < 0 || row >= rowCount()) return;
    const std::string& sitePath = record(row).sitePath;
    Thumbnail& thumbnail = thumbnails_[sitePath];
    if (thumbnail.state != ThumbnailState::notRequested) return;
    if (!folder_ || size.isEmpty()) {
        thumbnail.state = ThumbnailState::unavailable;
        return;
    }
    thumbnail.state = ThumbnailState::loading;
    ++pending_;
    // The lambda holds copies, sitePath included, since the records may change while it waits in
    // the queue.
    decoders_.start([model = QPointer<MediaGridModel>(this), folder = *folder_, sitePath, size,
                     generation = generation_] {
        QImage image;
        // Only a file inside the project's Assets is ever read; looking it up asks the disk.
        if (const auto file = ProjectAssetStore::localURL(sitePath, folder)) {
            QImageReader reader(QFile::decodeName(file->c_str()));
            reader.setAutoTransform(true);
            // For a box of 300 by 300, a photo of 4000 by 3000 is read at 300 by 225. One of 100
            // by 50 would grow to 300 by 150, but boundedTo() holds it at 100 by 50.
            const QSize full = reader.size();
            // Decoded at the size shown: a large photo is never held whole.
            if (full.isValid()) reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).boundedTo(full));
            image = reader.read();
            // The form the screen paints without converting: a scroll repaints each card many times.
            if (!image.isNull())
                image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        }
        // The application object receives the call, so delivery does not depend on the model still
        // existing; the QPointer settles that on arrival.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, sitePath, generation, image = std::move(image)]() mutable {
                if (model) model->thumbnailReady(sitePath, generation, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void MediaGridModel::thumbnailReady(const std::string& sitePath, int generation, QImage image) {
    // Counted down before the generation check, because a stale decode was counted too when it was
    // queued.
    --pending_;
    if (generation != generation_) return;
    Thumbnail& thumbnail = thumbnails_[sitePath];
    thumbnail.state = image.isNull() ? ThumbnailState::unavailable : ThumbnailState::ready;
    thumbnail.image = std::move(image);
    const auto row = rowOf_.find(sitePath);
    // The record may have left the list during the decode. Its thumbnail stays stored and serves
    // again if the path returns.
    if (row == rowOf_.end()) return;
    emit dataChanged(index(row->second), index(row->second), {thumbnailRole, thumbnailStateRole});
}

int MediaGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(assets_.size()); }

QVariant MediaGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MediaAssetRecord& item = record(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case fileNameRole: return QString::fromStdString(item.filename());
    case Qt::AccessibleTextRole: return QStringLiteral("Select ") + QString::fromStdString(item.filename());
    case sitePathRole: return QString::fromStdString(item.sitePath);
    case altTextRole: return QString::fromStdString(item.altText);
    case sourceNameRole: return item.sourceName ? QString::fromStdString(*item.sourceName) : QString();
    case inUseRole: return isInUse(index.row());
    case thumbnailStateRole: return int(thumbnailState(index.row()));
    case thumbnailRole: {
        const auto found = thumbnails_.find(item.sitePath);
        if (found == thumbnails_.end() || found->second.state != ThumbnailState::ready) return {};
        return found->second.image;
    }
    default: return {};
    }
}

}  // namespace loomwright
