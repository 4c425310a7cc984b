#include "model/AppModel.h"

namespace loomwright {

void AppModel::openMediaLibrary(MediaDestination) {
    // The media library sheet comes with the media library; until then nothing opens.
}

void AppModel::openStockPhotos(MediaDestination) {
    // The stock-photo picker comes with the media library; until then nothing opens.
}

std::optional<MediaAssetRecord> AppModel::chooseContentImage() {
    // Copying a chosen file into the project and recording it comes with the media
    // library; until then no file is asked for and nothing is chosen.
    return std::nullopt;
}

std::string AppModel::markdownImage(const MediaAssetRecord& record) {
    std::string alt;
    alt.reserve(record.altText.size());
    for (char c : record.altText) {
        if (c == ']') alt += '\\';
        alt += c;
    }
    std::string image = "![" + alt + "](" + record.sitePath + ")";
    if (record.credit && record.creditURL && record.sourceName && record.sourceURL) {
        image += "\n\n*Photo by [" + *record.credit + "](" + *record.creditURL + ") on [" + *record.sourceName + "](" +
                 *record.sourceURL + ")*";
    }
    return image;
}

void AppModel::useMediaAsset(const MediaAssetRecord& record, MediaDestination destination) {
    if (destination == MediaDestination::featureImage) {
        updateEntry([&](SiteEntry& entry) {
            entry.featureImage = record.sitePath;
            entry.featureImageAlt = record.altText;
            entry.featureImageCredit = record.credit;
            entry.featureImageCreditURL = record.creditURL;
            entry.featureImageSourceName = record.sourceName;
            entry.featureImageSourceURL = record.sourceURL;
        });
    } else {
        appendMarkdown(markdownImage(record));
    }
    // Also without a selected entry: the build itself does nothing without a project.
    saveAndBuild();
}

}  // namespace loomwright
