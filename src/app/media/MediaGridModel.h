#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QThreadPool>

#include "core/media/MediaAssetRecord.h"

namespace loomwright {

// The media library's images as grid rows: each record with whether the site uses it and
// its thumbnail. Thumbnails are decoded off the main thread at the size they are shown,
// each only once a view asks for it (when its card is painted), and arrive one row at a
// time; a file that cannot be read, or a path that leaves the project's Assets, gives none.
class MediaGridModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { sitePathRole = Qt::UserRole + 1, fileNameRole, altTextRole, sourceNameRole, inUseRole, thumbnailRole,
                thumbnailStateRole };
    enum class ThumbnailState { notRequested, loading, ready, unavailable };

    explicit MediaGridModel(QObject* parent = nullptr);
    // Drops the thumbnails not yet decoded.
    ~MediaGridModel() override;

    // Where the images' files are looked up; changing it forgets every thumbnail.
    void setProjectFolder(const std::optional<std::filesystem::path>& folder);
    // Rows change in place while the site paths stay the same, in the same order.
    void setAssets(std::vector<MediaAssetRecord> assets);
    void setUnusedImages(const std::vector<std::string>& unused);

    const MediaAssetRecord& record(int row) const { return assets_.at(std::size_t(row)); }
    const std::vector<MediaAssetRecord>& assets() const { return assets_; }
    bool isInUse(int row) const { return !unused_.contains(record(row).sitePath); }
    ThumbnailState thumbnailState(int row) const;
    // Starts decoding the row's image for a box of `size` pixels, unless it was asked for already.
    void requestThumbnail(int row, QSize size);
    // How many decodes are still queued or running.
    int pendingThumbnails() const { return pending_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Thumbnail {
        ThumbnailState state = ThumbnailState::notRequested;
        QImage image;
    };

    void thumbnailReady(const std::string& sitePath, int generation, QImage image);

    std::vector<MediaAssetRecord> assets_;
    std::unordered_map<std::string, int> rowOf_;
    std::unordered_set<std::string> unused_;
    std::unordered_map<std::string, Thumbnail> thumbnails_;
    std::optional<std::filesystem::path> folder_;
    // A change of folder makes the decodes still under way stale.
    int generation_ = 0;
    int pending_ = 0;
    QThreadPool decoders_;
};

}  // namespace loomwright
