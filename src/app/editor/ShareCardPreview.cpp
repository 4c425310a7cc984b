/*
 * Turns an entry and its site into a drawn preview of the shared page. Static functions do the
 * work in two steps, first choosing the values that apply with their fallbacks, then making the
 * display texts from them, so both can be used without a widget. setValues() takes the chosen
 * values, reloads the local image only when its file differs, picks the band to show and rewrites
 * the labels when the values have changed. The outline is painted by the card itself, around its
 * child widgets.
 */
#include "app/editor/ShareCardPreview.h"

#include <memory>
#include <vector>

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/content/SiteEntryText.h"
#include "core/project/ProjectAssetStore.h"
#include "core/support/UnicodeText.h"

namespace loomwright {
namespace {

constexpr int cornerRadius = 10;

// The image scaled to cover the rectangle with its aspect ratio kept, centred and clipped.
void drawFilling(QPainter& painter, const QRectF& target, const QPixmap& image) {
    if (image.isNull() || target.isEmpty()) return;
    // A photo of 800 by 600 on a band of 400 by 128 becomes 400 by 300 and starts at y = 64 - 150
    // = -86, so 86 units are lost at the top and at the bottom. The overflow is cut by the
    // painter's clip, which the caller sets.
    const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF placed(target.center().x() - size.width() / 2, target.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.drawPixmap(placed, image, QRectF(image.rect()));
}

// The card's top band: the feature image filling the card's width, its top corners
// following the card's rounded outline.
class ImageBand : public QWidget {
public:
    explicit ImageBand(QWidget* parent) : QWidget(parent) {
        setFixedHeight(ShareCardPreview::imageHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setImage(QPixmap image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rounded at the top only: the band's bottom edge meets the text block.
        QPainterPath clip;
        // The path runs 10 units past the bottom edge to push its lower curves out of sight: for a
        // height of 128 it ends at 138, and with a radius of 9 the curves begin at 129. The radius
        // is one less than the card's because the band sits inside a margin of 1.
        clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, cornerRadius), cornerRadius - 1, cornerRadius - 1);
        painter.setClipPath(clip);
        drawFilling(painter, QRectF(rect()), image_);
    }

private:
    QPixmap image_;
};

QLabel* textLabel(const QFont& font, int lines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Titles and descriptions are the user's text, so anything that looks like markup is shown as
    // typed.
    label->setTextFormat(Qt::PlainText);
    // Longer texts are cut after their last whole line.
    if (lines > 0) label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 1);
    return label;
}

QFont caption2(QFont::Weight weight) { return TextStyles::scaled(9.5, weight); }

}  // namespace

std::size_t ShareCardPreview::characterCount(std::string_view text) {
    // The byte length serves as an upper bound: a cluster takes at least one byte, so skipping
    // that many reaches the end. An "é" stored in two bytes still counts as 1.
    return UnicodeText::GraphemeClusters(text).skip(text.size());
}

std::string ShareCardPreview::firstCharacters(std::string_view text, std::size_t count) {
    UnicodeText::GraphemeClusters clusters(text);
    // After the skip, offset() is the byte position behind the last whole cluster, so the cut
    // cannot split a UTF-8 sequence or part an accent from its letter.
    clusters.skip(count);
    return std::string(text.substr(0, clusters.offset()));
}

std::string ShareCardPreview::uppercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    // The locale matters: under Turkish rules "i" becomes a dotted capital. The result can also be
    // longer than the input, as "ß" becomes "SS".
    unicode.toUpper(icu::Locale::getDefault());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string ShareCardPreview::bodyStart(const SiteEntry& entry, const LoomwrightSite* site) {
    // Stands in for the site's blocks when there is no site; being static, it outlives the index
    // built from it.
    static const std::vector<SiteReusableBlock> noBlocks;
    const SiteContentComposer::BlockIndex blocks(site ? site->resolvedReusableBlocks() : noBlocks);
    return bodyStart(SiteEntryText::resolvedPlainText(entry, blocks));
}

std::string ShareCardPreview::bodyStart(std::string_view plainText) {
    return firstCharacters(plainText, fallbackDescriptionLength);
}

ShareCardPreview::Values ShareCardPreview::values(const SiteEntry& entry, const LoomwrightSite* site,
                                                  const std::optional<std::filesystem::path>& projectDirectory,
                                                  const std::function<std::string()>& start) {
    Values made;
    // An optional holding an empty string counts as unset, here and for the description. The title
    // may still end up empty; texts() then writes "Untitled".
    made.title = entry.metaTitle && !entry.metaTitle->empty() ? *entry.metaTitle : entry.title;
    if (entry.metaDescription && !entry.metaDescription->empty()) made.description = *entry.metaDescription;
    else if (!entry.excerpt.empty()) made.description = entry.excerpt;
    else made.description = start ? start() : bodyStart(entry, site);
    made.siteTitle = site ? site->title : "Site";
    // Only a path under "/assets/" that stays inside the project's image folder names a file.
    made.imageURL = ProjectAssetStore::localURL(entry.featureImage, projectDirectory);
    made.hasRemoteImage = entry.featureImage && entry.featureImage->starts_with("http");
    return made;
}

ShareCardPreview::Texts ShareCardPreview::texts(const Values& values) {
    Texts made;
    made.siteLine = qstring(uppercased(values.siteTitle));
    made.title = values.title.empty() ? QStringLiteral("Untitled") : qstring(values.title);
    made.description = values.description.empty()
                           ? QStringLiteral("Add a description to explain this page when it is shared.")
                           : qstring(values.description);
    made.counter = QStringLiteral("%1 title · %2 description")
                       .arg(qulonglong(characterCount(values.title)))
                       .arg(qulonglong(characterCount(values.description)));
    made.accessibleName = QStringLiteral("Sharing preview for ") + qstring(values.title);
    return made;
}

QPixmap ShareCardPreview::loadLocalImage(const std::optional<std::filesystem::path>& file) {
    if (!file) return {};
    std::error_code error;
    // The error_code overload makes a missing file give a null pixmap instead of an exception; a
    // folder is turned away as well.
    if (!std::filesystem::is_regular_file(*file, error)) return {};
    // A file reader only: nothing here ever follows a web address.
    QImageReader reader(QString::fromStdString(file->string()));
    reader.setAutoTransform(true);
    // The card is never wider than a pane: a camera-sized photo is decoded smaller.
    const QSize full = reader.size();
    // The size is known before the pixels are decoded, so a photo of 4000 by 3000 is read straight
    // at 1600 by 1200. The limit is a square, so it holds whichever way the photo is turned
    // afterwards. When the format does not tell its size, the image is read in full.
    if (full.isValid() && (full.width() > 1600 || full.height() > 1600))
        reader.setScaledSize(full.scaled(1600, 1600, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

ShareCardPreview::ShareCardPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("share-card"));
    auto* column = new QVBoxLayout(this);
    // Leaves a margin of 1 for the outline, which the child widgets would otherwise cover.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    imageBand_ = new ImageBand(this);
    imageBand_->setObjectName(QStringLiteral("share-card-image"));
    column->addWidget(imageBand_);

    remoteBand_ = new QWidget(this);
    remoteBand_->setObjectName(QStringLiteral("share-card-remote-image"));
    remoteBand_->setMinimumHeight(remoteBandHeight);
    auto* remoteRow = new QHBoxLayout(remoteBand_);
    remoteRow->setSpacing(6);
    remoteRow->addStretch(1);
    auto* remoteIcon = new QLabel(remoteBand_);
    Symbols::apply(remoteIcon, "photo.on.rectangle", 14);
    auto* remoteText = new QLabel(QStringLiteral("Image loaded from its web address when shared"), remoteBand_);
    remoteText->setFont(TextStyles::caption());
    TextStyles::setSecondary(remoteText);
    remoteRow->addWidget(remoteIcon);
    remoteRow->addWidget(remoteText);
    remoteRow->addStretch(1);
    column->addWidget(remoteBand_);

    auto* block = new QVBoxLayout;
    block->setContentsMargins(12, 12, 12, 12);
    block->setSpacing(5);
    siteLine_ = textLabel(caption2(QFont::DemiBold), 1, this);
    siteLine_->setObjectName(QStringLiteral("share-card-site"));
    TextStyles::setSecondary(siteLine_);
    title_ = textLabel(TextStyles::headline(), 2, this);
    title_->setObjectName(QStringLiteral("share-card-title"));
    description_ = textLabel(TextStyles::caption(), 3, this);
    description_->setObjectName(QStringLiteral("share-card-description"));
    TextStyles::setSecondary(description_);
    block->addWidget(siteLine_);
    block->addWidget(title_);
    block->addWidget(description_);
    auto* footer = new QHBoxLayout;
    auto* footerTitle = new QLabel(QStringLiteral("Sharing preview"), this);
    footerTitle->setFont(caption2(QFont::Normal));
    TextStyles::setTertiary(footerTitle);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("share-card-counter"));
    counter_->setFont(caption2(QFont::Normal));
    TextStyles::setTertiary(counter_);
    footer->addWidget(footerTitle);
    footer->addStretch(1);
    footer->addWidget(counter_);
    block->addLayout(footer);
    column->addLayout(block);

    // One element for assistive technology, named after the title.
    setAccessibleName(QStringLiteral("Sharing preview for "));
    setFocusPolicy(Qt::NoFocus);
    // Fills the labels for the empty state and hides both bands. These values equal the default
    // values_, so without shown_ being false the comparison in setValues() would return early and
    // leave the labels blank.
    setValues({});
}

void ShareCardPreview::setValues(const Values& values) {
    // The file is looked at on every change, so a replaced image shows at once; it is read
    // again only when it is another file or has changed on disk.
    std::error_code error;
    // A file that is missing sets the error, and the time returned then differs from that of a
    // real file, so an image that appears later is noticed. The size is compared as well, to catch
    // a replacement that carries the same time.
    const auto stamp = values.imageURL ? std::filesystem::last_write_time(*values.imageURL, error)
                                       : std::filesystem::file_time_type();
    const auto size = values.imageURL && !error ? std::filesystem::file_size(*values.imageURL, error) : 0;
    if (values.imageURL != loadedFile_ || stamp != loadedStamp_ || size != loadedSize_) {
        loadedImage_ = loadLocalImage(values.imageURL);
        // Recorded even when loading failed, so a file that cannot be read as an image is not
        // tried again until it changes.
        loadedFile_ = values.imageURL;
        loadedStamp_ = stamp;
        loadedSize_ = size;
    }
    const QPixmap& image = loadedImage_;
    imageArea_ = !image.isNull() ? ImageArea::image : values.hasRemoteImage ? ImageArea::remoteNote : ImageArea::none;
    // The cast holds because the constructor makes imageBand_ an ImageBand; the header knows it
    // only as a QWidget, since the class is local here.
    static_cast<ImageBand*>(imageBand_)->setImage(image);
    imageBand_->setVisible(imageArea_ == ImageArea::image);
    remoteBand_->setVisible(imageArea_ == ImageArea::remoteNote);
    // Comes after the image work on purpose: a file changed on disk leaves the values equal, yet
    // the band must show the new picture.
    if (shown_ && values == values_) return;
    shown_ = true;
    values_ = values;
    const Texts shown = texts(values);
    siteLine_->setText(shown.siteLine);
    title_->setText(shown.title);
    description_->setText(shown.description);
    counter_->setText(shown.counter);
    setAccessibleName(shown.accessibleName);
}

void ShareCardPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of half a unit centres the pen of width 1 inside the edge: on a card 300 wide the
    // path runs from 0.5 to 299.5 and the line covers 0 to 300, so no side is cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor outline = TextStyles::secondary(palette());
    outline.setAlphaF(0.18f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
}

}  // namespace loomwright
