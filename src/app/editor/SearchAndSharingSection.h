#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "core/media/MediaAssetRecord.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace loomwright {

class AppModel;
class ShareCardPreview;

// The contents of the entry form's "Search and sharing" section: the search title and
// description, the feature image with its thumbnail, image menu, Remove button and
// alternative text, and the sharing card. Every field reads the selected entry on refresh
// and writes each change at once through the model; nothing is kept here.
class SearchAndSharingSection : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize thumbnailSize{72, 50};

    explicit SearchAndSharingSection(AppModel& model, QWidget* parent = nullptr);

    // Shows the selected entry's values; the form calls it on every change of the model.
    void refresh();

    // "Choose Local Image…": the chosen image becomes the feature image and the site is
    // saved and built; nothing happens when no image was chosen.
    void useChosenImage(const std::optional<MediaAssetRecord>& record);
    // "Remove": clears the feature image and its credit, keeps the alternative text.
    void removeFeatureImage();

    QLineEdit* seoTitle() const { return seoTitle_; }
    QPlainTextEdit* description() const { return description_; }
    QLineEdit* imageURL() const { return imageURL_; }
    QLineEdit* altText() const { return altText_; }
    QLabel* thumbnail() const { return thumbnail_; }
    QToolButton* chooseImageMenu() const { return chooseImage_; }
    QPushButton* removeButton() const { return remove_; }
    ShareCardPreview* card() const { return card_; }

private:
    void fitDescription();

    AppModel& model_;
    QLineEdit* seoTitle_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* imageURL_ = nullptr;
    QLineEdit* altText_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    QToolButton* chooseImage_ = nullptr;
    QPushButton* remove_ = nullptr;
    ShareCardPreview* card_ = nullptr;
    bool refreshing_ = false;
    // The entry whose values the fields show.
    std::string fieldsEntryID_;
    qint64 thumbnailKey_ = 0;
    // The start of the body's plain text, and the entry it was read from.
    std::string bodyStart_;
    std::optional<std::string> bodyStartEntryID_;
};

}  // namespace loomwright
