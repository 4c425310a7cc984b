/*
 * Builds a dialog that searches one of two photo services and shows the hits as a grid of cards.
 * search() raises a generation counter and sends the request to the global thread pool; the worker
 * posts its result back through the application object, and finishSearch() stores it.
 * refreshControls() and refreshContent() then bring the header and the pages into line with that
 * state, and layOutCards() places the cards by the viewport's width. Thumbnails are fetched in the
 * same way: workers hold copies and a QPointer, and widgets are touched on the main thread alone.
 */
#include "app/media/StockPhotoPicker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/model/StockPhotoOperations.h"
#include "app/platform/ProcessEnvironment.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/QtText.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/TextStyles.h"
#include "core/media/PexelsClient.h"
#include "core/media/UnsplashClient.h"
#include "core/support/HttpClient.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

// minimumCardWidth does two jobs: layOutCards() derives the number of columns from it, and
// photoCard() derives the room for the photographer's name. The spacings and the padding enter the
// column calculation too, so the layout and the arithmetic must go on using the same constants.
constexpr int resultCount = 24;
constexpr int minimumCardWidth = 170;
constexpr int columnSpacing = 14;
constexpr int rowSpacing = 16;
constexpr int gridPadding = 18;
constexpr int thumbnailHeight = 125;
constexpr std::size_t maximumPreviewBytes = 10 * 1024 * 1024;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with an opacity
// of 0.12 ends at 0.06.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// A photo's thumbnail as a flat button. The preview is fetched off the main thread the
// first time the button is drawn, which the scroll area does only for cards in view;
// until it has arrived, and when it cannot be had, a grey field with a spinner stands in.
class ThumbnailButton : public QAbstractButton {
public:
    ThumbnailButton(std::string preview, QWidget* parent) : QAbstractButton(parent), preview_(std::move(preview)) {
        setObjectName(QStringLiteral("thumbnail"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(thumbnailHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        spinner_ = new ActivitySpinner(18, this);
    }

    bool hasImage() const { return !image_.isNull(); }

protected:
    // The spinner is a plain child outside of any layout, so it has to be centred by hand whenever
    // the button changes size.
    void resizeEvent(QResizeEvent*) override {
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    }

    void paintEvent(QPaintEvent*) override {
        // load() sets requested_ before it starts the worker, so the repaints that follow do not
        // start further downloads. The flag is not reset after a failure, so this button tries
        // once in its life.
        if (!requested_) load();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The inset of half a pixel puts the centre of the one pixel outline on the middle of a
        // pixel row, so the line stays sharp and inside the widget. A button 201 wide and 125 high
        // gives a frame of 200 by 124.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(frame, 10, 10);
        if (image_.isNull()) {
            painter.fillPath(shape, withOpacity(TextStyles::secondary(palette()), 0.12));
        } else {
            // Scaled to fill the frame, the overflow cut off evenly on both sides.
            const QSizeF filled = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            // With a frame of 200 by 124, an image of 400 by 200 is scaled by 0.62 to 248 by 124.
            // Centring it lets 24 stick out on the left and on the right, and the clip path cuts
            // that off.
            const QRectF target(frame.center().x() - filled.width() / 2, frame.center().y() - filled.height() / 2,
                                filled.width(), filled.height());
            // The clip must be lifted again before the outline is drawn. The pen lies centred on
            // the same path, so a clip left in place would cut away its outer half.
            painter.save();
            painter.setClipPath(shape);
            painter.drawImage(target, image_);
            painter.restore();
        }
        painter.setPen(QPen(withOpacity(TextStyles::secondary(palette()), 0.14), 1));
        painter.drawPath(shape);
        // QAbstractButton paints nothing by itself, so keyboard focus has to be drawn here. The
        // ring is inset by 1 and its radius reduced from 10 to 9, which keeps its corners parallel
        // to the outline.
        if (hasFocus()) {
            painter.setPen(QPen(TextStyles::accent(palette()), 2));
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 9, 9);
        }
    }

private:
    void load() {
        requested_ = true;
        // The worker gets a copy of the address and a QPointer in place of `this`, because a new
        // result list can delete the button while the download is still running.
        QThreadPool::globalInstance()->start([button = QPointer<ThumbnailButton>(this), address = preview_] {
            QImage image;
            try {
                HttpRequest request;
                request.url = address;
                request.maximumResponseBytes = maximumPreviewBytes;
                const HttpResponse response = HttpClient().send(request);
                // The body of an answer outside 200 to 299 is not taken for an image. QImage,
                // unlike QPixmap, may be used away from the main thread, so the decoding happens
                // here as well.
                if (response.status >= 200 && response.status < 300)
                    image = QImage::fromData(reinterpret_cast<const uchar*>(response.body.data()),
                                             int(response.body.size()));
            } catch (const std::exception&) {
                // The placeholder stays; a thumbnail is no reason for an alert.
            }
            // A failed request, a refused status and data that cannot be decoded all end here with
            // a null image. Nothing is posted then, and the button keeps its placeholder.
            if (image.isNull()) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [button, image = std::move(image)] {
                    // Checked on the main thread, where widgets are destroyed, so the button
                    // cannot vanish between this test and the lines below it. The call is posted
                    // to the application object because the button may be gone by then.
                    if (!button) return;
                    button->image_ = image;
                    button->spinner_->hide();
                    button->update();
                },
                Qt::QueuedConnection);
        });
    }

    std::string preview_;
    QImage image_;
    ActivitySpinner* spinner_ = nullptr;
    bool requested_ = false;
};

// Both arguments go into one arg() call, which replaces the markers in a single pass. With chained
// calls, an address containing "%2F" would have its "%2" taken for the second marker. The escaping
// keeps a quote in the address from ending the href attribute and markup in a name from being read
// as HTML.
QString link(const std::string& address, const std::string& text) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(qstring(address).toHtmlEscaped(), qstring(text).toHtmlEscaped());
}

}  // namespace

// What one search brings back to the main thread.
struct StockPhotoPicker::SearchResult {
    // A search fills the list of the provider it was started for and leaves the other empty. When
    // it throws, `failure` holds the message and both lists stay empty.
    std::vector<UnsplashPhoto> photos;
    std::vector<PexelsPhoto> pexelsPhotos;
    std::optional<std::string> failure;
};

// The order matters: makeHeader() reads configuration_ and creates the controls that
// refreshControls() uses, and refreshContent() needs the stack with its pages. Both refreshes
// therefore come last. They also supply the searching title, which is created without text, and
// the first message page.
StockPhotoPicker::StockPhotoPicker(Configuration configuration, QWidget* parent)
    : QDialog(parent), configuration_(std::move(configuration)) {
    setObjectName(QStringLiteral("stockPhotoPicker"));
    setWindowTitle(QStringLiteral("Stock Photos"));
    setFixedSize(760, 620);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));

    content_ = new QStackedWidget(this);
    content_->setObjectName(QStringLiteral("content"));

    searchingPage_ = new QWidget(content_);
    searchingPage_->setObjectName(QStringLiteral("searching"));
    auto* searching = new QVBoxLayout(searchingPage_);
    searching->setSpacing(14);
    searching->addStretch(1);
    auto* spinner = new ActivitySpinner(32, searchingPage_);
    searching->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* searchingTitle = new QLabel(searchingPage_);
    searchingTitle->setObjectName(QStringLiteral("searchingTitle"));
    searchingTitle->setFont(TextStyles::headline());
    searchingTitle->setAlignment(Qt::AlignCenter);
    searching->addWidget(searchingTitle);
    auto* searchingDetail =
        new QLabel(QStringLiteral("Finding images you can add directly to this project."), searchingPage_);
    searchingDetail->setFont(TextStyles::callout());
    searchingDetail->setAlignment(Qt::AlignCenter);
    TextStyles::setSecondary(searchingDetail);
    searching->addWidget(searchingDetail);
    searching->addStretch(1);
    content_->addWidget(searchingPage_);

    results_ = new QScrollArea(content_);
    results_->setObjectName(QStringLiteral("results"));
    results_->setFrameShape(QFrame::NoFrame);
    results_->setWidgetResizable(true);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always present, the viewport's width does not depend on how many rows
    // there are. Otherwise a bar appearing could change the number of columns and set off another
    // layout.
    results_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter watches the viewport and not the dialog, since the viewport's width is what
    // layOutCards() measures.
    results_->viewport()->installEventFilter(this);
    grid_ = new QWidget(results_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(gridPadding, gridPadding, gridPadding, gridPadding);
    gridLayout_->setHorizontalSpacing(columnSpacing);
    gridLayout_->setVerticalSpacing(rowSpacing);
    // Keeps a few cards together at the top; without it the rows would spread over the height of
    // the page.
    gridLayout_->setAlignment(Qt::AlignTop);
    results_->setWidget(grid_);
    content_->addWidget(results_);
    column->addWidget(content_, 1);

    refreshControls();
    refreshContent();
}

// The lambda runs at once, so keys and service addresses are read a single time and later changes
// to the model's keys do not reach an open sheet. The callbacks hold the model through a QPointer
// and do nothing once it has been destroyed.
StockPhotoPicker::StockPhotoPicker(AppModel& model, QWidget* parent)
    : StockPhotoPicker(
          [&model] {
              const StockPhotoSetup setup = StockPhotoSetup::from(ProcessEnvironment());
              QPointer<AppModel> guarded(&model);
              return Configuration{
                  .unsplashAccessKey = model.unsplashAccessKey(),
                  .pexelsAPIKey = model.pexelsAPIKey(),
                  .unsplashAPIBaseURL = setup.unsplashAPIBaseURL,
                  .pexelsAPIBaseURL = setup.pexelsAPIBaseURL,
                  .onChooseUnsplash =
                      [guarded, setup](const UnsplashPhoto& photo) {
                          if (guarded) StockPhotoOperations::useUnsplashPhoto(*guarded, photo, setup);
                      },
                  .onChoosePexels =
                      [guarded, setup](const PexelsPhoto& photo) {
                          if (guarded) StockPhotoOperations::usePexelsPhoto(*guarded, photo, setup);
                      },
              };
          }(),
          parent) {}

QWidget* StockPhotoPicker::makeHeader() {
    QWidget* header = makeSheetHeader(this, "photo.stack", QStringLiteral("Stock Photos"));
    // The shared header ends in "Done"; this sheet ends in its search controls and "Cancel".
    delete header->findChild<QPushButton*>(QStringLiteral("Done"));
    // The cast is unchecked, so the shared header has to keep a QHBoxLayout as its layout.
    auto* row = static_cast<QHBoxLayout*>(header->layout());

    auto* segments = new QWidget(header);
    segments->setObjectName(QStringLiteral("source"));
    segments->setAccessibleName(QStringLiteral("Source"));
    segments->setFixedWidth(190);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    sources_ = new QButtonGroup(this);
    sources_->setExclusive(true);
    // A provider without a key gets no segment. The button id is the enum value itself, which lets
    // the click handler turn the id straight back into a Provider.
    for (const Provider provider : availableProviders()) {
        auto* segment = new QPushButton(qstring(rawValue(provider)), segments);
        segment->setObjectName(qstring(rawValue(provider)));
        segment->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return in the
        // query field would then also click one of them. All the buttons added here switch that
        // off, leaving Return to the field's own returnPressed connection.
        segment->setAutoDefault(false);
        sources_->addButton(segment, int(provider));
        segmentRow->addWidget(segment, 1);
    }
    // idClicked reports clicks and not setChecked(), so refreshControls() can set the segments
    // without coming back into setProvider().
    connect(sources_, &QButtonGroup::idClicked, this, [this](int id) { setProvider(Provider(id)); });
    row->addWidget(segments);

    queryField_ = new QLineEdit(header);
    queryField_->setObjectName(QStringLiteral("query"));
    queryField_->setMaximumWidth(280);
    queryField_->setClearButtonEnabled(true);
    // textChanged also fires for setText(), so setQuery() updates the search button just as typing
    // does.
    connect(queryField_, &QLineEdit::textChanged, this, [this] { refreshControls(); });
    connect(queryField_, &QLineEdit::returnPressed, this, [this] { search(); });
    row->addWidget(queryField_, 1);

    searchButton_ = new QPushButton(QStringLiteral("Search"), header);
    searchButton_->setObjectName(QStringLiteral("search"));
    searchButton_->setAutoDefault(false);
    makeProminent(searchButton_);
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    row->addWidget(searchButton_);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), header);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    // The search field takes the room to spare, up to its limit, before the space does.
    for (int at = 0; at < row->count(); ++at)
        if (row->itemAt(at)->spacerItem()) row->setStretch(at, 0);
    return header;
}

std::vector<StockPhotoPicker::Provider> StockPhotoPicker::availableProviders() const {
    std::vector<Provider> available;
    if (!configuration_.unsplashAccessKey.empty()) available.push_back(Provider::unsplash);
    if (!configuration_.pexelsAPIKey.empty()) available.push_back(Provider::pexels);
    return available;
}

// Switching starts no search. It shows what the other provider's list already holds, so going back
// and forth keeps the results of both.
void StockPhotoPicker::setProvider(Provider provider) {
    if (provider_ == provider) return;
    provider_ = provider;
    refreshControls();
    refreshContent();
}

QString StockPhotoPicker::query() const { return queryField_->text(); }

void StockPhotoPicker::setQuery(const QString& query) { queryField_->setText(query); }

void StockPhotoPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The provider is chosen at the first showing only, so hiding and showing the same sheet again
    // does not undo the user's choice. With just a Pexels key, the initial value unsplash is not
    // among the available ones and the sheet moves to pexels; with no key at all provider_ stays
    // as it is.
    if (shownOnce_) return;
    shownOnce_ = true;
    const std::vector<Provider> available = availableProviders();
    if (!available.empty() && std::find(available.begin(), available.end(), provider_) == available.end())
        setProvider(available.front());
    queryField_->setFocus();
}

// Return in the field gets here even while the search button is disabled, so blank text is refused
// here too and a second search may start while one is running. The raised generation makes the
// earlier one count as overtaken.
void StockPhotoPicker::search() {
    const std::string text(UnicodeText::trimmingWhiteSpace(queryField_->text().toStdString()));
    if (text.empty()) return;
    isSearching_ = true;
    errorMessage_.reset();
    const std::uint64_t generation = ++searchGeneration_;
    // Provider and generation are fixed at the start. If the user switches provider meanwhile, the
    // photos still go into the list of the one that was asked.
    const Provider provider = provider_;
    refreshControls();
    refreshContent();

    const Configuration& configuration = configuration_;
    // The clients are built here and moved into the worker's closure with the other values, so the
    // worker reads nothing from the picker, which may be closed before the answer arrives.
    QThreadPool::globalInstance()->start([picker = QPointer<StockPhotoPicker>(this), generation, provider, text,
                                          unsplash = UnsplashClient(configuration.unsplashAccessKey,
                                                                    configuration.unsplashAPIBaseURL),
                                          pexels = PexelsClient(configuration.pexelsAPIKey,
                                                                configuration.pexelsAPIBaseURL)] {
        // Held by a shared_ptr so that the posted lambda, whose captures are const, can still move
        // the lists out instead of copying them.
        auto result = std::make_shared<SearchResult>();
        try {
            if (provider == Provider::pexels)
                result->pexelsPhotos = pexels.search(text, resultCount);
            else
                result->photos = unsplash.search(text, resultCount);
        } catch (const std::exception& failure) {
            // An exception leaving the pool's function would end the program, so it is turned into
            // text that finishSearch() shows as the error.
            result->failure = failure.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [picker, generation, provider, result] {
                if (picker) picker->finishSearch(generation, provider, std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

void StockPhotoPicker::finishSearch(std::uint64_t generation, Provider provider, SearchResult result) {
    // A search overtaken by a newer one says nothing about what was asked for last.
    if (generation != searchGeneration_) return;
    // There is one error for both providers, and refreshContent() shows it whichever is selected,
    // so both lists are emptied with it. Kept lists would come back into view once a later search
    // had cleared the error. A success replaces its own provider's list and leaves the other
    // alone.
    if (result.failure) {
        photos_.clear();
        pexelsPhotos_.clear();
        errorMessage_ = result.failure;
    } else if (provider == Provider::pexels) {
        pexelsPhotos_ = std::move(result.pexelsPhotos);
    } else {
        photos_ = std::move(result.photos);
    }
    isSearching_ = false;
    refreshControls();
    refreshContent();
}

std::string StockPhotoPicker::referralURL(const std::string& address) {
    return StockPhotoOperations::unsplashReferralURL(address);
}

// Static and fed through its arguments alone, so a card can be built without a picker. The card
// belongs to `parent`, and `choose` lives as long as the connection to the thumbnail does.
QWidget* StockPhotoPicker::photoCard(const std::string& preview, const std::string& photographer,
                                     const std::string& photographerURL, const std::string& source,
                                     const std::string& sourceURL, std::function<void()> choose, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("photoCard"));
    card->setAutoFillBackground(false);
    // The selector names this one frame, so the background and the rounded corners do not spread
    // to the labels inside it.
    card->setStyleSheet(QStringLiteral("QFrame#photoCard { background: palette(base); border-radius: 13px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(7);
    auto* thumbnail = new ThumbnailButton(preview, card);
    thumbnail->setAccessibleName(QStringLiteral("Choose photo by ") + qstring(photographer));
    thumbnail->setToolTip(thumbnail->accessibleName());
    QObject::connect(thumbnail, &QAbstractButton::clicked, card, [choose = std::move(choose)] { choose(); });
    column->addWidget(thumbnail);

    auto* credit = new QLabel(card);
    credit->setObjectName(QStringLiteral("credit"));
    credit->setFont(TextStyles::scaled(10, QFont::Normal));
    credit->setTextFormat(Qt::RichText);
    credit->setOpenExternalLinks(true);
    credit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QString secondary = TextStyles::secondary(card->palette()).name(QColor::HexArgb);
    const QString plain = QStringLiteral("<span style=\"color:%1\">%2</span>");
    // The name keeps to one line; a long one is shortened at its end.
    const QFontMetrics metrics(credit->font());
    // The limit is a fixed 170 - 80 = 90 pixels, whatever width the card ends up with. The name is
    // cut while it is still plain text; cutting after link() has escaped it could split an entity
    // such as "&amp;".
    const std::string shortName =
        metrics.elidedText(qstring(photographer), Qt::ElideRight, minimumCardWidth - 80).toStdString();
    credit->setText(plain.arg(secondary, QStringLiteral("Photo by")) + QStringLiteral(" ") +
                    link(photographerURL, shortName) + QStringLiteral(" ") + plain.arg(secondary, QStringLiteral("on")) +
                    QStringLiteral(" ") + link(sourceURL, source));
    // The full addresses can be read from these properties without taking the rich text apart.
    credit->setProperty("photographerURL", qstring(photographerURL));
    credit->setProperty("sourceURL", qstring(sourceURL));
    column->addWidget(credit);
    return card;
}

bool StockPhotoPicker::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts to the resize; the event is passed on through the base class, so the scroll area
    // still handles it.
    if (watched == results_->viewport() && event->type() == QEvent::Resize) layOutCards();
    return QDialog::eventFilter(watched, event);
}

void StockPhotoPicker::refreshControls() {
    // An exclusive group ignores an attempt to uncheck its checked button. Checking the new
    // segment is what releases the old one, so the loop works in whatever order the buttons come.
    for (QAbstractButton* segment : sources_->buttons())
        segment->setChecked(sources_->id(segment) == int(provider_));
    const QString title = qstring(rawValue(provider_));
    queryField_->setPlaceholderText(QStringLiteral("Search ") + title);
    // Trims as search() does, so the button is enabled for just the texts that search() accepts,
    // and not while a search is running.
    searchButton_->setEnabled(!isSearching_ && !UnicodeText::trimmingWhiteSpace(queryField_->text().toStdString()).empty());
    if (auto* searchingTitle = searchingPage_ ? searchingPage_->findChild<QLabel*>(QStringLiteral("searchingTitle"))
                                              : nullptr)
        searchingTitle->setText(QStringLiteral("Searching ") + title + QStringLiteral("…"));
    // Callers run refreshControls() before refreshContent(), so a listener sees the new values of
    // isSearching() and errorMessage() while the stack may still show the previous page.
    emit stateChanged();
}

void StockPhotoPicker::refreshContent() {
    if (!content_) return;
    // A running search takes precedence over an error and over results; below it an error comes
    // before the list. A search that succeeds without hits leads to the same "Find a photo" page
    // as a sheet not searched yet.
    if (isSearching_) {
        content_->setCurrentWidget(searchingPage_);
        return;
    }
    const QString title = qstring(rawValue(provider_));
    const bool empty = provider_ == Provider::pexels ? pexelsPhotos_.empty() : photos_.empty();
    if (errorMessage_ || empty) {
        // The key stands for what the message page says. An unchanged key reuses the page instead
        // of building it again, and the prefix keeps an error text from matching the key of an
        // empty list.
        const QString key = errorMessage_ ? QStringLiteral("error:") + qstring(*errorMessage_)
                                          : QStringLiteral("empty:") + title;
        if (messagePage_ && key == shownMessage_) {
            content_->setCurrentWidget(messagePage_);
            return;
        }
        if (messagePage_) messagePage_->deleteLater();
        messagePage_ = errorMessage_
                           ? makeContentUnavailableView("searchFailed", "exclamationmark.triangle",
                                                        QStringLiteral("Search failed"), qstring(*errorMessage_),
                                                        content_)
                           : makeContentUnavailableView("findAPhoto", "photo.on.rectangle.angled",
                                                        QStringLiteral("Find a photo"),
                                                        QStringLiteral("Search ") + title +
                                                            QStringLiteral(", then choose an image for the site."),
                                                        content_);
        shownMessage_ = key;
        content_->addWidget(messagePage_);
        content_->setCurrentWidget(messagePage_);
        return;
    }

    // Deletion is put off until control is back in the event loop, so a card whose click is still
    // being handled is not destroyed under its own handler.
    for (QWidget* card : cards_) card->deleteLater();
    cards_.clear();
    if (provider_ == Provider::pexels) {
        for (const PexelsPhoto& photo : pexelsPhotos_) {
            // The lambda holds its own copy of the photo, because the list is replaced by the next
            // successful search while the old cards may still exist.
            cards_.push_back(photoCard(photo.src.medium, photo.photographer, photo.url, "Pexels",
                                       std::string(StockPhotoOperations::pexelsWebsite),
                                       [this, photo] {
                                           if (configuration_.onChoosePexels) configuration_.onChoosePexels(photo);
                                       },
                                       grid_));
        }
    } else {
        for (const UnsplashPhoto& photo : photos_) {
            cards_.push_back(photoCard(photo.urls.small, photo.user.name, referralURL(photo.user.links.html),
                                       "Unsplash", referralURL(std::string(StockPhotoOperations::unsplashWebsite)),
                                       [this, photo] {
                                           if (configuration_.onChooseUnsplash) configuration_.onChooseUnsplash(photo);
                                       },
                                       grid_));
        }
    }
    // The results page may not have its final size yet. When it gets one, the viewport's resize
    // event brings the cards here again.
    layOutCards();
    // A new list starts at the top. A resize calls layOutCards() directly and so leaves the scroll
    // position alone.
    results_->verticalScrollBar()->setValue(0);
    content_->setCurrentWidget(results_);
}

void StockPhotoPicker::layOutCards() {
    if (cards_.empty()) return;
    const int available = results_->viewport()->width() - 2 * gridPadding;
    // n cards need n * 170 + (n - 1) * 14 pixels, hence the spacing added once to the available
    // width. A viewport of 745 leaves 709 after the padding, and 723 / 184 gives 3 columns; one of
    // 760 leaves 724, and 738 / 184 gives 4. Very narrow widths still get one column.
    const int columns = std::max(1, (available + columnSpacing) / (minimumCardWidth + columnSpacing));
    for (QWidget* card : cards_) gridLayout_->removeWidget(card);
    // QGridLayout keeps its column count after its widgets are removed. Going from 4 columns to 3
    // without this reset would leave the fourth, now empty, still claiming a share of the width.
    for (int column = 0; column < gridLayout_->columnCount(); ++column) gridLayout_->setColumnStretch(column, 0);
    for (std::size_t i = 0; i < cards_.size(); ++i)
        gridLayout_->addWidget(cards_[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
    for (int column = 0; column < columns; ++column) gridLayout_->setColumnStretch(column, 1);
}

}  // namespace loomwright
