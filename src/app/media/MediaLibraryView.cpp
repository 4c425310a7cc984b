/*
 * Shows the project's images as a scrolling grid of painted cards beside a pane that edits one
 * record. Records go from the app model into a grid model, through a proxy that applies search
 * text and scope, and onto the screen through a delegate. The selection is a site path held by the
 * dialog, not by the list view; choosing a card copies its record into a draft, which the fields
 * change and the buttons hand back to the app model. Signals of the app model refresh the grid,
 * the count, the empty-state pages and the Use Image button. The stacked widgets are switched by
 * page number, so the order in which their pages are added matters.
 */
#include "app/media/MediaLibraryView.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

namespace {

// Used both as the narrowest available width and, with columnSpacing added, as the divisor that
// gives the number of columns in MediaGrid::resizeEvent.
constexpr int minimumCardWidth = 150;
constexpr int columnSpacing = 14;
constexpr int rowSpacing = 16;
constexpr int gridPadding = 18;
// The padding and the thumbnail height are read by cardHeight, by paint and by the cached
// background, so the three stay aligned when a value changes here.
constexpr int cardPadding = 8;
constexpr int cardSpacing = 7;
constexpr int thumbnailHeight = 112;
constexpr int thumbnailInset = 6;

QFont caption2() { return TextStyles::scaled(10, QFont::Normal); }

// Adds up the same stack that paint walks down: thumbnail, name, source, usage, with a gap before
// each text line. A line added to one must be added to the other, or the last line is drawn
// outside the card.
int cardHeight() {
    const int caption = QFontMetrics(TextStyles::caption()).height();
    const int small = QFontMetrics(caption2()).height();
    // The source line's room is kept on every card, so that all cards are of one size.
    return cardPadding + thumbnailHeight + cardSpacing + caption + cardSpacing + small + cardSpacing + small +
           cardPadding;
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with an
// opacity of 0.18 ends at 0.09.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// A symbol and a text on one line from `left`; returns nothing, elides the text to `rect`.
void drawLabel(QPainter* painter, const QRect& rect, const QPixmap& symbol, const QString& text, const QFont& font,
               const QColor& colour) {
    const QFontMetrics metrics(font);
    // Callers ask for the symbol at the height of this same font less 2, so the pixmap fits this
    // square without being rescaled.
    const int iconSize = metrics.height() - 2;
    painter->drawPixmap(QRect(rect.left(), rect.top() + 1, iconSize, iconSize), symbol);
    painter->setFont(font);
    painter->setPen(colour);
    // The text gives up the symbol's width and a gap of 4: in a rectangle 151 wide with a symbol
    // of 11, it is fitted to 136.
    const QRect textRect = rect.adjusted(iconSize + 4, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fitted(text, metrics, textRect.width(), Qt::ElideMiddle));
}

// Draws a record as a card: its thumbnail (or the placeholder symbol), the file name, the
// source and whether the site uses it. Asks the model for the thumbnail the first time the
// card is painted. The card's rounded shapes and its symbols are drawn once per size and
// colour and blitted after that: a scroll paints a page of new cards at a time.
class MediaCardDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to the dialog's selected path rather than a copy, so a repaint is enough
    // to show a new selection.
    MediaCardDelegate(MediaGridModel& grid, QSortFilterProxyModel& filter, const std::optional<std::string>& selected,
                      QObject* parent)
        : QStyledItemDelegate(parent), grid_(grid), filter_(filter), selected_(selected) {}

    // Tells no view about the change. MediaGrid::resizeEvent calls it just before it sets a
    // matching grid size and lays out again.
    void setCardWidth(int width) { cardWidth_ = width; }

    // Ignores the index, which is what lets the view treat all items as the same size and not
    // measure every one.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {cardWidth_, cardHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view's indexes belong to the filter, while the grid model counts unfiltered rows. An
        // index that maps to nothing gives row -1, which must not reach record().
        const int row = filter_.mapToSource(index).row();
        if (row < 0) return;
        const MediaAssetRecord& record = grid_.record(row);
        const QPalette& palette = option.palette;
        const bool selected = selected_ && *selected_ == record.sitePath;
        const QColor accent = TextStyles::accent(palette);
        const QColor secondary = TextStyles::secondary(palette);

        painter->save();
        // Device pixels per logical pixel. It goes into the cached pictures and the thumbnail
        // request, so both are made at the resolution of the surface painted on.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(option.rect.topLeft(),
                            background(option.rect.size(), palette.color(QPalette::Base),
                                       selected ? withOpacity(accent, 0.18) : withOpacity(secondary, 0.08), scale));
        painter->setRenderHint(QPainter::Antialiasing);

        const QRect area(option.rect.left() + cardPadding, option.rect.top() + cardPadding,
                         option.rect.width() - 2 * cardPadding, thumbnailHeight);
        // The thumbnail keeps 6 free on each side of its area: a card 167 wide has an area of 151
        // by 112 and an inner rectangle of 139 by 100.
        const QRect inner = area.adjusted(thumbnailInset, thumbnailInset, -thumbnailInset, -thumbnailInset);
        // Painting is what starts the loading, so cards that are never scrolled into view cost no
        // decoding. The state test keeps later paints from asking again. The size is in device
        // pixels: 139 by 100 at a scale of 2 asks for 278 by 200.
        if (grid_.thumbnailState(row) == MediaGridModel::ThumbnailState::notRequested)
            const_cast<MediaGridModel&>(grid_).requestThumbnail(row, inner.size() * scale);
        const QImage image = grid_.data(grid_.index(row), MediaGridModel::thumbnailRole).value<QImage>();
        if (!image.isNull()) {
            QSizeF shown = QSizeF(image.size()).scaled(QSizeF(inner.size()), Qt::KeepAspectRatio);
            // Caps the size at one image pixel per device pixel, so small pictures are not blown
            // up: a 32 by 32 icon at a scale of 2 is shown at 16 by 16, not 100 by 100. The lower
            // bound keeps thin strips visible: 2000 by 10 would shrink to a height of about 0.7
            // and is raised to 1.
            shown = shown.boundedTo(QSizeF(image.size()) / scale).expandedTo(QSizeF(1, 1));
            // On whole pixels: a thumbnail decoded at the size shown is then copied, not resampled.
            const QPointF corner(std::round(inner.left() + (inner.width() - shown.width()) / 2),
                                 std::round(inner.top() + (inner.height() - shown.height()) / 2));
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            if (QSizeF(image.size()) / scale == shown) {
                painter->drawImage(corner, image);
            } else {
                painter->drawImage(QRectF(corner, shown), image);
            }
        } else {
            const int symbolSize = 22;
            painter->drawPixmap(QRect(area.center().x() - symbolSize / 2, area.center().y() - symbolSize / 2,
                                      symbolSize, symbolSize),
                                symbolPixmap("photo", symbolSize, QIcon::Disabled, scale));
        }
        if (selected) {
            // The pen is 2 wide and centred on its path, so the path is moved in by 1 to keep the
            // whole outline inside the thumbnail area.
            painter->setPen(QPen(accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 8, 8);
        }

        const QFont captionFont = TextStyles::caption();
        const int captionHeight = QFontMetrics(captionFont).height();
        const int smallHeight = QFontMetrics(caption2()).height();
        // QRect::bottom() is the last row inside the rectangle, hence the 1: an area from 8 with a
        // height of 112 has its bottom at 119, and the name starts at 120 + 7 = 127.
        int top = area.bottom() + 1 + cardSpacing;
        painter->setFont(captionFont);
        painter->setPen(palette.color(QPalette::Text));
        const QRect nameRect(area.left(), top, area.width(), captionHeight);
        // Eliding in the middle keeps the start of the name and its extension readable.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          fitted(qstring(record.filename()), QFontMetrics(captionFont), nameRect.width(),
                                 Qt::ElideMiddle));
        top += captionHeight + cardSpacing;
        if (record.sourceName) {
            drawLabel(painter, QRect(area.left(), top, area.width(), smallHeight),
                      symbolPixmap("link", smallHeight - 2, QIcon::Normal, scale), qstring(*record.sourceName),
                      caption2(), secondary);
        }
        // Moves on even when no source was drawn, so the usage line sits at the same height on
        // every card.
        top += smallHeight + cardSpacing;
        const QRect usage(area.left(), top, area.width(), smallHeight);
        if (grid_.isInUse(row)) {
            drawLabel(painter, usage, symbolPixmap("checkmark.circle", smallHeight - 2, QIcon::Normal, scale),
                      QStringLiteral("In use"), caption2(), secondary);
        } else {
            drawLabel(painter, usage, symbolPixmap("exclamationmark.triangle", smallHeight - 2, QIcon::Normal, scale),
                      QStringLiteral("Unused"), caption2(), QColor(255, 149, 0));
        }
        // The view paints all cards with one painter; without the matching save and restore, the
        // pen, font and render hints would carry over to the next card.
        painter->restore();
    }

private:
    // The card's face and its thumbnail area, as one picture for each size and colours.
    QPixmap background(QSize size, const QColor& face, const QColor& area, qreal scale) const {
        // The key must name everything that changes the picture, or a stale one is returned. The
        // selected and the plain card differ in the alpha of the area colour, which rgba()
        // includes, so each has its own entry.
        const QString key = QStringLiteral("card %1x%2 %3 %4 %5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(face.rgba())
                                .arg(area.rgba())
                                .arg(scale);
        if (const auto found = pixmaps_.constFind(key); found != pixmaps_.cend()) return *found;
        QPixmap pixmap(size * scale);
        // With the ratio set, the painter below works in logical units, and the same radii and
        // paddings serve every scale.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath cardShape;
        cardShape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(cardShape, face);
        QPainterPath areaShape;
        areaShape.addRoundedRect(QRectF(cardPadding, cardPadding, size.width() - 2 * cardPadding, thumbnailHeight), 9,
                                 9);
        painter.fillPath(areaShape, area);
        // Painting must end before the pixmap is shared with the hash and the caller, since a
        // pixmap still being painted on cannot be shared cheaply.
        painter.end();
        pixmaps_.insert(key, pixmap);
        return pixmap;
    }

    // Shares the hash with background(); the first word of the key keeps the two kinds of entry
    // apart.
    QPixmap symbolPixmap(std::string_view symbol, int size, QIcon::Mode mode, qreal scale) const {
        // Symbols take the application palette's text colour, which a change of scheme changes.
        const QString key = QStringLiteral("symbol %1 %2 %3 %4 %5")
                                .arg(qstring(symbol))
                                .arg(size)
                                .arg(int(mode))
                                .arg(scale)
                                .arg(QGuiApplication::palette().color(QPalette::WindowText).rgba());
        if (const auto found = pixmaps_.constFind(key); found != pixmaps_.cend()) return *found;
        const QPixmap pixmap = Symbols::icon(symbol).pixmap(QSize(size, size), scale, mode);
        pixmaps_.insert(key, pixmap);
        return pixmap;
    }

    MediaGridModel& grid_;
    QSortFilterProxyModel& filter_;
    const std::optional<std::string>& selected_;
    // A starting value for size hints asked for before the first resize of the grid sets the real
    // width.
    int cardWidth_ = minimumCardWidth;
    // A handful of entries: the card sizes a window has had, and five symbols.
    mutable QHash<QString, QPixmap> pixmaps_;
};

}  // namespace

// The grid: one adaptive column of cards at least 150 wide, 14 apart, as many as fit.
class MediaGrid : public QListView {
public:
    MediaGrid(MediaCardDelegate& delegate, QWidget* parent) : QListView(parent), delegate_(delegate) {
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setResizeMode(QListView::Adjust);
        // Works together with the delegate's fixed size hint: the view measures one item and
        // applies the result to the others.
        setUniformItemSizes(true);
        // Lays out 400 items at a time and returns to the event loop in between, so a large
        // library does not block the window while it opens.
        setLayoutMode(QListView::Batched);
        setBatchSize(400);
        // The view keeps no selection of its own. A click is reported to the dialog, which stores
        // the path, and the delegate paints the highlight from it.
        setSelectionMode(QAbstractItemView::NoSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        // A grid cell already includes the spacing between cards, so the margins leave out half of
        // it: 18 - 7 = 11 at the sides and 18 - 8 = 10 above and below.
        setViewportMargins(gridPadding - columnSpacing / 2, gridPadding - rowSpacing / 2, gridPadding - columnSpacing / 2,
                           gridPadding - rowSpacing / 2);
        setItemDelegate(&delegate_);
        setMouseTracking(false);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Room for the vertical scroll bar is set aside whether it is shown or not, so its
        // appearing cannot change the number of columns and set off another layout.
        const int available = std::max(minimumCardWidth, event->size().width() - 2 * (gridPadding - columnSpacing / 2) -
                                                             verticalScrollBar()->sizeHint().width());
        // Shares the width out evenly: 543 available gives 543 / 164 = 3 columns, cells of 181 and
        // cards of 167. The lower bound of 1 covers widths below 164, where the division gives 0
        // and the next line would divide by zero.
        const int columns = std::max(1, available / (minimumCardWidth + columnSpacing));
        const int cell = available / columns;
        // The card width, the grid size and then the base class, in this order: the base class
        // lays the items out again and needs the new sizes by then.
        delegate_.setCardWidth(cell - columnSpacing);
        setGridSize(QSize(cell, cardHeight() + rowSpacing));
        QListView::resizeEvent(event);
    }

private:
    MediaCardDelegate& delegate_;
};

// Keeps the records whose file name, alternative text or source name holds the search
// text (letter case ignored), then those of the scope; the order stays the model's.
class MediaLibraryView::Filter : public QSortFilterProxyModel {
public:
    Filter(MediaGridModel& grid, QObject* parent) : QSortFilterProxyModel(parent), grid_(grid) {
        setSourceModel(&grid);
        setDynamicSortFilter(true);
    }

    // Setting the same text again returns early, as each invalidation tests every record anew.
    void setSearchText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        invalidateFilter();
    }

    void setScope(Scope scope) {
        if (scope == scope_) return;
        scope_ = scope;
        invalidateFilter();
    }

protected:
    // The row is one of the source model, so it indexes the grid model directly. A record must
    // pass both tests: with "sun" and the scope unused, "Sunset.jpg" passes the first and is still
    // dropped if the site uses it.
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        const MediaAssetRecord& record = grid_.record(row);
        if (!text_.isEmpty()) {
            const auto holds = [this](const std::string& text) {
                return qstring(text).contains(text_, Qt::CaseInsensitive);
            };
            // A missing source name is tested as an empty string, which cannot contain the search
            // text, known here not to be empty.
            if (!holds(record.filename()) && !holds(record.altText) && !holds(record.sourceName.value_or("")))
                return false;
        }
        switch (scope_) {
        case Scope::all: return true;
        case Scope::used: return grid_.isInUse(row);
        case Scope::unused: return !grid_.isInUse(row);
        }
        return true;
    }

private:
    MediaGridModel& grid_;
    QString text_;
    Scope scope_ = Scope::all;
};

MediaLibraryView::MediaLibraryView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("mediaLibrarySheet"));
    setWindowTitle(QStringLiteral("Media Library"));
    setFixedSize(900, 620);
    // The grid model is filled before the filter is created, and the filter exists before
    // makeHeader and the delegate, which both rely on it.
    grid_.setProjectFolder(model_.projectURL());
    grid_.setAssets(model_.mediaAssets());
    grid_.setUnusedImages(model_.mediaReport().unusedLocalImages);
    filter_ = new Filter(grid_, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));

    body_ = new QStackedWidget(this);
    // Page 0 of the body, for a project without images; the splitter added further down is page 1.
    // refreshAssets switches by these numbers.
    body_->addWidget(makeContentUnavailableView("noProjectImages", "photo.badge.plus",
                                                QStringLiteral("No project images yet"),
                                                QStringLiteral("Choose a local image or find a stock photo from the "
                                                               "editor."),
                                                body_));
    auto* split = new QSplitter(Qt::Horizontal, body_);
    split->setObjectName(QStringLiteral("split"));
    split->setChildrenCollapsible(false);
    gridArea_ = new QStackedWidget(split);
    gridArea_->setMinimumWidth(480);
    auto* delegate = new MediaCardDelegate(grid_, *filter_, selectedID_, this);
    gridView_ = new MediaGrid(*delegate, gridArea_);
    gridView_->setObjectName(QStringLiteral("mediaGrid"));
    gridView_->setModel(filter_);
    // The click carries an index of the filter. The path is stored rather than the row, because
    // rows shift when the filter or the assets change.
    connect(gridView_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QModelIndex source = filter_->mapToSource(index);
        if (source.isValid()) select(grid_.record(source.row()).sitePath);
    });
    // Page 0 of the grid area; the notice for an empty result becomes page 1, as refreshMatches
    // expects.
    gridArea_->addWidget(gridView_);
    auto* noMatches = makeContentUnavailableView("noMatchingImages", "photo", QStringLiteral("No matching images"),
                                                 {}, gridArea_);
    noMatches->layout()->setContentsMargins(0, 80, 0, 80);
    gridArea_->addWidget(noMatches);
    split->addWidget(gridArea_);
    split->addWidget(makeDetails());
    // Extra width goes to the grid, while the details keep their size within their own limits of
    // 290 to 380.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({900 - 320, 320});
    body_->addWidget(split);
    column->addWidget(body_, 1);

    connect(&model_, &AppModel::mediaAssetsChanged, this, [this] { refreshAssets(); });
    // The new usage has to be in the grid model before the filter is invalidated, because the
    // scopes used and unused ask the model for it. The page is chosen last, from the new number of
    // rows.
    connect(&model_, &AppModel::mediaReportChanged, this, [this] {
        grid_.setUnusedImages(model_.mediaReport().unusedLocalImages);
        filter_->invalidate();
        refreshMatches();
    });
    connect(&model_, &AppModel::projectURLChanged, this, [this] { grid_.setProjectFolder(model_.projectURL()); });
    for (auto signal : {&AppModel::selectedEntryIDChanged, &AppModel::siteChanged}) {
        connect(&model_, signal, this, [this] {
            if (!model_.isBodyOnlyChange()) refreshUseButton();
        });
    }
    // These run last because they touch the badge, the pages, the button and the fields, which
    // makeHeader and makeDetails have created by now.
    refreshAssets();
    refreshUseButton();
    selectInitialAsset();
}

QListView* MediaLibraryView::grid() const { return gridView_; }

QWidget* MediaLibraryView::makeHeader() {
    QWidget* header = makeSheetHeader(this, "photo.on.rectangle.angled", QStringLiteral("Media Library"));
    // Relies on makeSheetHeader giving its widget a horizontal box layout; the cast is not
    // checked.
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    // After the symbol and the title, before the space that pushes "Done" to the end.
    int at = 2;
    // The count of all images on a capsule of the secondary colour.
    auto* capsule = new RoundedPanel(
        {.radius = 9, .fill = [](const QPalette& palette) { return withOpacity(TextStyles::secondary(palette), 0.09); }},
        header);
    capsule->setFixedHeight(18);
    auto* capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(8, 0, 8, 0);
    badge_ = new QLabel(capsule);
    badge_->setObjectName(QStringLiteral("count"));
    QFont badgeFont = TextStyles::caption();
    badgeFont.setWeight(QFont::DemiBold);
    badge_->setFont(badgeFont);
    TextStyles::setSecondary(badge_);
    capsuleRow->addWidget(badge_);
    row->insertWidget(at++, capsule);

    scope_ = new QComboBox(header);
    scope_->setObjectName(QStringLiteral("scope"));
    scope_->setAccessibleName(QStringLiteral("Show"));
    scope_->setFixedWidth(112);
    // Items are added in the order of allCases, so the handler below can turn the combo box index
    // straight back into a scope.
    for (const Scope scope : allCases<Scope>()) scope_->addItem(qstring(std::string(rawValue(scope))));
    // The signal activated reports choices made by the user, not changes made by code.
    connect(scope_, &QComboBox::activated, this, [this](int index) {
        filter_->setScope(allCases<Scope>()[std::size_t(index)]);
        refreshMatches();
    });
    row->insertWidget(at++, scope_);

    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("filter"));
    search_->setPlaceholderText(QStringLiteral("Filter images"));
    search_->setAccessibleName(QStringLiteral("Filter images"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(160);
    // textChanged also fires for the clear button, so emptying the field that way brings the
    // unfiltered grid back.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->setSearchText(text);
        refreshMatches();
    });
    row->insertWidget(at++, search_);
    return header;
}

QWidget* MediaLibraryView::makeDetails() {
    details_ = new QStackedWidget(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setMinimumWidth(290);
    details_->setMaximumWidth(380);
    details_->setAutoFillBackground(true);
    details_->setBackgroundRole(QPalette::Base);
    // Page 0 of the details, shown while there is no draft; the pane with the fields follows as
    // page 1, and loadDraft picks between them.
    details_->addWidget(makeContentUnavailableView("selectAnImage", "photo", QStringLiteral("Select an image"), {},
                                                   details_));

    auto* pane = new QWidget(details_);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(18, 18, 18, 18);
    headerRow->setSpacing(10);
    auto* symbol = new QLabel(pane);
    Symbols::apply(symbol, "info.circle", 16);
    auto* title = new QLabel(QStringLiteral("Image Details"), pane);
    title->setFont(TextStyles::headline());
    headerRow->addWidget(symbol);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    column->addLayout(headerRow);
    column->addWidget(Divider::horizontal(pane));

    auto* form = new QWidget(pane);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(18, 14, 18, 14);
    formColumn->setSpacing(12);
    fileName_ = showingPlainText(new QLabel(form));
    fileName_->setObjectName(QStringLiteral("fileName"));
    fileName_->setFont(TextStyles::headline());
    fileName_->setWordWrap(true);
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formColumn->addWidget(fileName_);
    auto* altLabel = new QLabel(QStringLiteral("Alternative text"), form);
    formColumn->addWidget(altLabel);
    altText_ = new QPlainTextEdit(form);
    altText_->setObjectName(QStringLiteral("altText"));
    // Tab leaves the field for the next one instead of typing a tab character into the text.
    altText_->setTabChangesFocus(true);
    const int line = altText_->fontMetrics().lineSpacing();
    // The field stays between two and four lines high: with a line spacing of 16, from 44 to 76.
    altText_->setMinimumHeight(2 * line + 12);
    altText_->setMaximumHeight(4 * line + 12);
    altLabel->setBuddy(altText_);
    connect(altText_, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when loadDraft fills the field, and the draft already exists by
        // then. The flag keeps that from writing the editor's version of the text, with its line
        // ends normalised, back into the draft.
        if (loadingDraft_ || !draft_) return;
        draft_->altText = altText_->toPlainText().toStdString();
    });
    formColumn->addWidget(altText_);

    auto* credit = new QGroupBox(QStringLiteral("Credit"), form);
    auto* creditForm = new QFormLayout(credit);
    creditForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
    creditForm->setContentsMargins(8, 8, 8, 8);
    // Ties each field to the record member it edits. The order must match the list of values in
    // loadDraft, which fills the same fields by position.
    const struct {
        const char* name;
        const char* title;
        std::optional<std::string> MediaAssetRecord::*field;
    } rows[] = {
        {"credit", "Photographer or creator", &MediaAssetRecord::credit},
        {"creditURL", "Credit link", &MediaAssetRecord::creditURL},
        {"sourceName", "Source", &MediaAssetRecord::sourceName},
        {"sourceURL", "Source link", &MediaAssetRecord::sourceURL},
    };
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        auto* field = new QLineEdit(credit);
        field->setObjectName(QString::fromLatin1(rows[index].name));
        field->setPlaceholderText(QString::fromLatin1(rows[index].title));
        field->setAccessibleName(QString::fromLatin1(rows[index].title));
        // The table is local to this function, so the handler captures its own copy of the member
        // pointer.
        const auto member = rows[index].field;
        // Blank (white space only) is no value; anything else is kept exactly as typed.
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            // textEdited fires for typing and not for setText, so no loading flag is needed here,
            // unlike with the alternative text.
            if (!draft_) return;
            if (text.trimmed().isEmpty()) (*draft_).*member = std::nullopt;
            else (*draft_).*member = text.toStdString();
        });
        creditForm->addRow(QString::fromLatin1(rows[index].title), field);
        creditFields_[index] = field;
    }
    formColumn->addWidget(credit);
    formColumn->addStretch(1);
    column->addWidget(form, 1);
    column->addWidget(Divider::horizontal(pane));

    auto* bar = new QWidget(pane);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::AlternateBase);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 16, 16, 16);
    auto* save = new QPushButton(QStringLiteral("Save Details"), bar);
    save->setObjectName(QStringLiteral("saveDetails"));
    // Buttons in a dialog are automatic defaults unless told otherwise; without this, Return in
    // one of the line edits could press the button.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] {
        if (draft_) model_.saveMediaAsset(*draft_);
    });
    useImage_ = new QPushButton(QStringLiteral("Use Image"), bar);
    useImage_->setObjectName(QStringLiteral("useImage"));
    useImage_->setAutoDefault(false);
    Symbols::apply(useImage_, "checkmark");
    makeProminent(useImage_);
    connect(useImage_, &QPushButton::clicked, this, [this] {
        if (!draft_) return;
        // Both, in this order: the image is used even when its details could not be saved.
        const MediaAssetRecord chosen = *draft_;
        // Both calls get the same copy of the draft, so nothing that saving sets off can change
        // the record that is then used.
        model_.saveMediaAsset(chosen);
        model_.useMediaAsset(chosen);
    });
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(useImage_);
    column->addWidget(bar);
    details_->addWidget(pane);
    return details_;
}

// Moves the selection to another record and replaces the draft, dropping edits that were not
// saved. Selecting the current path again returns early, so a second click on the same card keeps
// them.
void MediaLibraryView::select(const std::string& sitePath) {
    if (selectedID_ == sitePath) return;
    selectedID_ = sitePath;
    loadDraft();
    // The whole viewport is repainted because the old card must lose its highlight as well, and
    // the view itself knows of no selection change.
    gridView_->viewport()->update();
}

// Picks the first record in the model's order. The draft is loaded even when there is none, so
// that the details turn to their placeholder page.
void MediaLibraryView::selectInitialAsset() {
    if (!selectedID_ && !model_.mediaAssets().empty()) selectedID_ = model_.mediaAssets().front().sitePath;
    loadDraft();
}

// Rebuilds the draft from the app model's record with the selected path. With no selection, or a
// path no longer in the list, the draft stays empty and the placeholder is shown.
void MediaLibraryView::loadDraft() {
    draft_.reset();
    if (selectedID_) {
        for (const MediaAssetRecord& record : model_.mediaAssets()) {
            if (record.sitePath != *selectedID_) continue;
            draft_ = record;
            break;
        }
    }
    details_->setCurrentIndex(draft_ ? 1 : 0);
    if (!draft_) return;
    // The draft is set at this point, so the flag is what stops the alternative text handler from
    // reacting to the lines below.
    loadingDraft_ = true;
    fileName_->setText(qstring(draft_->filename()));
    altText_->setPlainText(qstring(draft_->altText));
    const std::optional<std::string>* values[] = {&draft_->credit, &draft_->creditURL, &draft_->sourceName,
                                                  &draft_->sourceURL};
    for (std::size_t index = 0; index < creditFields_.size(); ++index) {
        // A missing value is shown as an empty field. Since setText does not count as an edit, the
        // draft keeps its nullopt.
        creditFields_[index]->setText(qstring(values[index]->value_or("")));
        // Puts the cursor at the start, so a long link shows its beginning rather than its end.
        creditFields_[index]->setCursorPosition(0);
    }
    loadingDraft_ = false;
}

// Leaves the draft and the details as they are, so text being typed survives a change in the list.
// The badge counts all assets, not those that match the filter.
void MediaLibraryView::refreshAssets() {
    grid_.setAssets(model_.mediaAssets());
    badge_->setText(QString::number(model_.mediaAssets().size()));
    body_->setCurrentIndex(model_.mediaAssets().empty() ? 0 : 1);
    refreshMatches();
}

// Must follow every change to the filter or to its source, since the page is worked out from the
// current row count and does not update by itself.
void MediaLibraryView::refreshMatches() {
    gridArea_->setCurrentIndex(filter_->rowCount() == 0 ? 1 : 0);
}

// The button depends on a selected entry, not on a chosen image; its click handler tests for the
// draft itself.
void MediaLibraryView::refreshUseButton() { useImage_->setEnabled(model_.selectedEntry() != nullptr); }

}  // namespace loomwright
