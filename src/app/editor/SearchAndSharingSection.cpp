/*
 * Builds the form rows for an entry's search title, description and feature image, and keeps them
 * in step with the model in both directions. Typing goes from a field's signal through an entry
 * binding into the model; refresh() brings the selected entry back into the fields and hands its
 * values to the sharing card. The card loads the image file and the thumbnail is scaled from the
 * card's copy, so the card must get its values first.
 */
#include "app/editor/SearchAndSharingSection.h"

#include <utility>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/EntryFieldBindings.h"
#include "app/editor/ShareCardPreview.h"
#include "app/model/AppModel.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

using namespace EntryFieldBindings;

namespace {

// The image filling the thumbnail's frame with its aspect ratio kept, in rounded corners.
QPixmap thumbnailOf(const QPixmap& image, QSize size, qreal scale) {
    // Allocated in device pixels but painted in logical ones: 72 by 50 at a scale of 2 makes 144
    // by 100 pixels, while the clip and the drawing below still use 72 by 50.
    QPixmap made(size * scale);
    made.setDevicePixelRatio(scale);
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    painter.setClipPath(clip);
    // Expanding scales by the larger of the two ratios, so the frame has no gaps and the overflow
    // is split between both sides. A 400 by 200 image in 72 by 50 becomes 100 by 50 and is drawn
    // from x = -14.
    const QSizeF covering = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(QRectF(QPointF((size.width() - covering.width()) / 2, (size.height() - covering.height()) / 2),
                              covering),
                       image, QRectF(image.rect()));
    return made;
}

}  // namespace

SearchAndSharingSection::SearchAndSharingSection(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("search-and-sharing"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 12, 0, 0);
    stack->setSpacing(12);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(12);
    rows->setColumnStretch(1, 1);
    // rowCount() is the index after the last row, so each call appends a row and the order of the
    // calls is the order on the form. The alignment passed in is the vertical one.
    auto addRow = [this, rows](const QString& title, QWidget* content, Qt::Alignment alignment) {
        auto* label = new QLabel(title, this);
        label->setAlignment(Qt::AlignRight | alignment);
        label->setMinimumWidth(108);
        TextStyles::setSecondary(label);
        const int row = rows->rowCount();
        rows->addWidget(label, row, 0, alignment);
        rows->addWidget(content, row, 1);
    };

    seoTitle_ = new QLineEdit(this);
    seoTitle_->setObjectName(QStringLiteral("seo-title"));
    seoTitle_->setPlaceholderText(QStringLiteral("Uses title when empty"));
    // textEdited reports the user's edits and not setText(), so this handler has no refreshing_
    // check, unlike the description's below.
    connect(seoTitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
        optionalEntryBinding(model_, &SiteEntry::metaTitle).set(text.toStdString());
    });
    addRow(QStringLiteral("SEO title"), seoTitle_, Qt::AlignVCenter);

    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("seo-description"));
    description_->setPlaceholderText(QStringLiteral("Uses excerpt when empty"));
    description_->setTabChangesFocus(true);
    description_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    description_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QPlainTextEdit has no signal for user edits alone: textChanged also comes when refresh()
    // sets the text. The height is fitted before the check so that loaded text gets its room too;
    // the check then keeps that text from being written back to the model.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        fitDescription();
        if (refreshing_) return;
        optionalEntryBinding(model_, &SiteEntry::metaDescription).set(description_->toPlainText().toStdString());
    });
    addRow(QStringLiteral("Description"), description_, Qt::AlignTop);

    auto* image = new QWidget(this);
    auto* imageColumn = new QVBoxLayout(image);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->setSpacing(8);
    auto* urlRow = new QHBoxLayout;
    thumbnail_ = new QLabel(image);
    thumbnail_->setObjectName(QStringLiteral("feature-image-thumbnail"));
    thumbnail_->setFixedSize(thumbnailSize);
    urlRow->addWidget(thumbnail_);
    imageURL_ = new QLineEdit(image);
    imageURL_->setObjectName(QStringLiteral("feature-image-url"));
    imageURL_->setPlaceholderText(QStringLiteral("Image URL"));
    connect(imageURL_, &QLineEdit::textEdited, this, [this](const QString& text) {
        optionalEntryBinding(model_, &SiteEntry::featureImage).set(text.toStdString());
    });
    urlRow->addWidget(imageURL_, 1);
    imageColumn->addLayout(urlRow);

    auto* actions = new QHBoxLayout;
    chooseImage_ = new QToolButton(image);
    chooseImage_->setObjectName(QStringLiteral("choose-image-menu"));
    chooseImage_->setText(QStringLiteral("Choose Image…"));
    Symbols::apply(chooseImage_, "photo");
    chooseImage_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chooseImage_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(chooseImage_);
    QAction* library = menu->addAction(QStringLiteral("Media Library…"));
    Symbols::apply(library, "photo.on.rectangle.angled");
    connect(library, &QAction::triggered, this,
            [this] { model_.openMediaLibrary(AppModel::MediaDestination::featureImage); });
    menu->addSeparator();
    QAction* local = menu->addAction(QStringLiteral("Choose Local Image…"));
    Symbols::apply(local, "folder");
    connect(local, &QAction::triggered, this, [this] { useChosenImage(model_.chooseContentImage()); });
    QAction* stock = menu->addAction(QStringLiteral("Find Stock Photo…"));
    Symbols::apply(stock, "sparkles.rectangle.stack");
    connect(stock, &QAction::triggered, this,
            [this] { model_.openStockPhotos(AppModel::MediaDestination::featureImage); });
    chooseImage_->setMenu(menu);
    actions->addWidget(chooseImage_);
    remove_ = new QPushButton(QStringLiteral("Remove"), image);
    remove_->setObjectName(QStringLiteral("remove-feature-image"));
    // In a dialog an auto-default button can be pressed by Enter in a text field, which would
    // clear the image by accident.
    remove_->setAutoDefault(false);
    // The destructive role: the text in red.
    QPalette destructive = remove_->palette();
    destructive.setColor(QPalette::ButtonText, TextStyles::destructive(destructive));
    remove_->setPalette(destructive);
    connect(remove_, &QPushButton::clicked, this, [this] { removeFeatureImage(); });
    actions->addWidget(remove_);
    actions->addStretch(1);
    imageColumn->addLayout(actions);

    altText_ = new QLineEdit(image);
    altText_->setObjectName(QStringLiteral("feature-image-alt"));
    altText_->setPlaceholderText(QStringLiteral("Alternative text"));
    connect(altText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        optionalEntryBinding(model_, &SiteEntry::featureImageAlt).set(text.toStdString());
    });
    imageColumn->addWidget(altText_);
    addRow(QStringLiteral("Feature image"), image, Qt::AlignTop);
    stack->addLayout(rows);

    card_ = new ShareCardPreview(this);
    stack->addWidget(card_);
    fitDescription();
}

void SearchAndSharingSection::fitDescription() {
    // Two to four lines, growing with the text.
    const QFontMetrics metrics(description_->font());
    int lines = 0;
    // Each block is one paragraph and counts its wrapped lines; one not laid out yet has none and
    // counts as one. Paragraphs of 2 and 1 lines give 3, a single short one is raised to 2, and 6
    // lines are held at 4, with the rest reached by scrolling.
    for (QTextBlock block = description_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 2, 4);
    const int frame = description_->frameWidth() * 2 + int(description_->document()->documentMargin() * 2);
    const int height = metrics.lineSpacing() * lines + frame;
    // Setting a height starts a new layout pass, and this runs on every keystroke, so an unchanged
    // height is left alone.
    if (description_->height() != height) description_->setFixedHeight(height);
}

void SearchAndSharingSection::refresh() {
    const SiteEntry* entry = model_.selectedEntry();
    if (!entry) return;
    // Must be set before the description gets its text and cleared after it, or the textChanged
    // handler would write to the model in the middle of a refresh.
    refreshing_ = true;
    // Another entry's fields start without the typing done for the last one, which their
    // own undo would otherwise write into this entry where the texts happen to be equal.
    const ShownRecord shown = entry->id == fieldsEntryID_ ? ShownRecord::same : ShownRecord::another;
    fieldsEntryID_ = entry->id;
    // The pairs point at the optionals, so the entry's strings are not copied to build the list.
    // The description is another widget type and cannot join it.
    for (const auto& [field, text] : {std::pair{seoTitle_, &entry->metaTitle}, std::pair{imageURL_, &entry->featureImage},
                                      std::pair{altText_, &entry->featureImageAlt}})
        showFieldText(field, text->value_or(""), shown);
    showFieldText(description_, entry->metaDescription.value_or(""), shown);
    refreshing_ = false;
    // Having a value decides, not whether it loads: a web address or a missing file can still be
    // removed.
    remove_->setVisible(entry->featureImage.has_value());

    const LoomwrightSite* site = model_.site() ? &*model_.site() : nullptr;
    // A long body is read off the main thread: until its text comes back the card keeps the
    // entry's previous start of the body, and has none for an entry not read yet.
    const auto bodyStart = [&] {
        // ShareCardPreview::values() calls this only when both the search description and the
        // excerpt are empty, so the cache can belong to an entry shown some time ago;
        // bodyStartEntryID_ tells which. Moving from entry A to B before B's text is ready clears
        // A's text, and the card shows its prompt for a description.
        if (const AppModel::SelectedPlainText* text = model_.selectedPlainText()) {
            bodyStart_ = ShareCardPreview::bodyStart(text->text);
            bodyStartEntryID_ = entry->id;
        } else if (bodyStartEntryID_ != entry->id) {
            bodyStart_.clear();
            bodyStartEntryID_.reset();
        }
        return bodyStart_;
    };
    card_->setValues(ShareCardPreview::values(*entry, site, model_.projectURL(), bodyStart));
    const QPixmap& image = card_->loadedImage();
    thumbnail_->setVisible(!image.isNull());
    // The card keeps the same pixmap, and so the same key, while the file is unchanged, and the
    // scaling is skipped. Without an image the label is only hidden and keeps its old pixmap.
    if (!image.isNull() && image.cacheKey() != thumbnailKey_) {
        thumbnailKey_ = image.cacheKey();
        thumbnail_->setPixmap(thumbnailOf(image, thumbnailSize, devicePixelRatioF()));
    }
}

void SearchAndSharingSection::useChosenImage(const std::optional<MediaAssetRecord>& record) {
    // Cancelled or refused: the entry stays as it was and nothing is built.
    if (!record) return;
    model_.useMediaAsset(*record, AppModel::MediaDestination::featureImage);
}

void SearchAndSharingSection::removeFeatureImage() {
    // A single update clears the image and its credit together. The fields are not touched here;
    // they follow at the next refresh().
    model_.updateEntry([](SiteEntry& entry) {
        entry.featureImage.reset();
        entry.featureImageCredit.reset();
        entry.featureImageCreditURL.reset();
        entry.featureImageSourceName.reset();
        entry.featureImageSourceURL.reset();
    });
}

}  // namespace loomwright
