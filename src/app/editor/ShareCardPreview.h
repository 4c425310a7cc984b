#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QPixmap>
#include <QWidget>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

class QLabel;

namespace loomwright {

// The card under the Search and sharing fields that shows how the entry looks when shared:
// the feature image (or a note that it comes from its web address), the site's name, the
// title and description that apply and their lengths. It holds no state of its own: the
// section hands it new values on every change of the entry.
class ShareCardPreview : public QWidget {
    Q_OBJECT

public:
    struct Values {
        std::string title;
        std::string description;
        std::string siteTitle;
        // The feature image's file inside the project's Assets folder, when it names one.
        std::optional<std::filesystem::path> imageURL;
        // The feature image is a web address: it is never fetched, only mentioned.
        bool hasRemoteImage = false;
        bool operator==(const Values&) const = default;
    };

    // What the card writes, from its values.
    struct Texts {
        QString siteLine;
        QString title;
        QString description;
        QString counter;
        QString accessibleName;
        bool operator==(const Texts&) const = default;
    };

    static constexpr int imageHeight = 128;
    static constexpr int remoteBandHeight = 72;
    static constexpr std::size_t fallbackDescriptionLength = 180;

    // The card's values for an entry: the search title or the title; the search
    // description, the excerpt or the start of the body's plain text; the site's name
    // ("Site" without a site); the local image file, never a web address.
    // `bodyStart`, when given, stands in for the start of the body's plain text, so that a
    // caller can read the body once for every change that leaves it alone, and off the main
    // thread. It is called only when the card's description comes from the body.
    static Values values(const SiteEntry& entry, const LoomwrightSite* site,
                         const std::optional<std::filesystem::path>& projectDirectory,
                         const std::function<std::string()>& bodyStart = {});
    // The first 180 characters of the body's plain text, with the site's blocks in it.
    static std::string bodyStart(const SiteEntry& entry, const LoomwrightSite* site);
    static std::string bodyStart(std::string_view plainText);
    static Texts texts(const Values& values);

    // Characters as a person counts them: grapheme clusters.
    static std::size_t characterCount(std::string_view text);
    // The first `count` grapheme clusters of the text.
    static std::string firstCharacters(std::string_view text, std::size_t count);
    // Upper case by the rules of the default locale's language.
    static std::string uppercased(std::string_view text);
    // An image read from a local file only; a null pixmap when there is none or it is not one.
    static QPixmap loadLocalImage(const std::optional<std::filesystem::path>& file);

    explicit ShareCardPreview(QWidget* parent = nullptr);

    void setValues(const Values& values);
    const Values& values() const { return values_; }
    // Whether the image area shows the image, the web-address note or nothing.
    enum class ImageArea { none, image, remoteNote };
    ImageArea imageArea() const { return imageArea_; }
    QWidget* imageBand() const { return imageBand_; }
    QWidget* remoteBand() const { return remoteBand_; }
    // The feature image as last read for the card; null when there is none.
    const QPixmap& loadedImage() const { return loadedImage_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Values values_;
    bool shown_ = false;
    std::optional<std::filesystem::path> loadedFile_;
    std::filesystem::file_time_type loadedStamp_{};
    std::uintmax_t loadedSize_ = 0;
    QPixmap loadedImage_;
    ImageArea imageArea_ = ImageArea::none;
    QWidget* imageBand_ = nullptr;
    QWidget* remoteBand_ = nullptr;
    QLabel* siteLine_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* counter_ = nullptr;
};

}  // namespace loomwright
