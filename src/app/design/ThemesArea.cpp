/*
 * Offers the site's complete designs: a sideways strip of presets, a card per built-in theme, a
 * button that duplicates the current theme and cards for the project's custom themes. A click goes
 * straight to the model and no card marks itself. refresh() reads the result back from the site:
 * it remakes the custom cards if their list has changed, then sets every theme card's mark and
 * accent. The constructor ends with a first refresh(), and later ones have to come from outside.
 * Cards are matched to themes by position, so the order of the card lists matters.
 */
#include "app/design/ThemesArea.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/design/HexColorControl.h"
#include "app/design/SectionTitle.h"
#include "app/design/ThemeMiniature.h"
#include "app/model/AppModel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// Used for a card's miniature until refresh() gives it the site's accent, and for all of them
// while there is no site.
constexpr const char* defaultAccent = "#1473E6";
// A preset card's height, which the strip holds in full above its scroll bar.
constexpr int presetStripCardHeight = 104;

// The palette's text colour at the given opacity, so outlines and softer text follow a light or
// dark palette without colours of their own.
QColor secondary(const QPalette& palette, double opacity) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(float(opacity));
    return colour;
}

// A complete design: its palette and accent as a strip over its name and summary.
class PresetCard : public QAbstractButton {
public:
    PresetCard(SiteDesignPreset preset, QWidget* parent) : QAbstractButton(parent), preset_(preset) {
        setObjectName(QStringLiteral("preset-card-") + qstring(rawValue(preset)));
        // paintEvent() draws this text as the title, and the accessible name and the tooltip are
        // taken from it too.
        setText(qstring(name(preset)));
        setAccessibleName(text());
        setToolTip(QStringLiteral("Apply ") + text());
        setAccessibleDescription(qstring(summary(preset)));
        setCursor(Qt::PointingHandCursor);
        // The size is fixed because paintEvent() places its parts at set offsets and the strip's
        // height is computed from the same constant.
        setFixedSize(154, presetStripCardHeight);
    }

    // The lines of the summary the card shows in `font`.
    QStringList summaryLines(const QFont& font) const {
        // The 20 is the margin of 10 on both sides: a card 154 wide leaves 134 for the text, the
        // same width paintEvent() draws each line in.
        return wrappedLines(qstring(summary(preset_)), font, width() - 20, 2);
    }

    // The font of the summary.
    static QFont summaryFont() {
        QFont caption = TextStyles::caption();
        caption.setPointSizeF(caption.pointSizeF() * 0.92);
        return caption;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen one pixel wide is centred on its path, so moving in by half a pixel puts the
        // outline on whole pixels and keeps the widget's edge from cutting it.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(secondary(palette(), 0.18), 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(frame, 9, 9);

        // The accent comes from the preset itself, the other three colours of the strip from the
        // palette it names.
        const SiteDesignPresetSettings values = settings(preset_);
        const SiteColors colours = colors(values.palette);
        const QRectF strip(10, 10, width() - 20, 28);
        QPainterPath clip;
        clip.addRoundedRect(strip, 5, 5);
        painter.save();
        painter.setClipPath(clip);
        const std::string fills[] = {colours.paper, colours.card, values.accent, colours.ink};
        // Each colour gets 134 / 4 = 33.5. The fills are half a pixel wider than that, so no seam
        // shows between neighbours, and the clip cuts off what the last one has too much.
        const double part = strip.width() / 4;
        for (int index = 0; index < 4; ++index)
            painter.fillRect(QRectF(strip.left() + index * part, strip.top(), part + 0.5, strip.height()),
                             colorFromBraeHex(fills[index]));
        // Ends the clip before the outline is drawn along the same path; still clipped, the
        // outline would lose its outer half.
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(secondary(palette(), 0.2), 1));
        painter.drawPath(clip);

        QFont title = TextStyles::callout();
        title.setWeight(QFont::DemiBold);
        painter.setFont(title);
        painter.setPen(palette().color(QPalette::WindowText));
        const int titleHeight = QFontMetrics(title).height();
        // The strip runs from 10 to 38, so the title starts at 46 and the summary 2 below the
        // title's height.
        const QRectF titleRect(10, strip.bottom() + 8, width() - 20, titleHeight);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         fitted(text(), QFontMetrics(title), int(titleRect.width())));
        const QFont caption = summaryFont();
        painter.setFont(caption);
        painter.setPen(secondary(palette(), 0.6));
        // At most two lines of the summary, the second elided where it goes on; the whole
        // summary is the card's description.
        const QFontMetrics metrics(caption);
        double top = titleRect.bottom() + 2;
        for (const QString& line : summaryLines(caption)) {
            painter.drawText(QRectF(10, top, width() - 20, metrics.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            top += metrics.lineSpacing();
        }
    }

private:
    SiteDesignPreset preset_;
};

}  // namespace

// Serves built-in and custom themes alike: the miniature takes the theme whose structure is drawn,
// while name and detail are free text. The card comes up unmarked and in the default accent until
// refresh() sets both.
ThemeCard::ThemeCard(SiteTheme miniature, const QString& name, const QString& detail, QWidget* parent)
    : QAbstractButton(parent) {
    // The label below shows the name; the button's own text, read for a shortcut, keeps its "&".
    setText(controlText(name));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    miniature_ = new ThemeMiniature(miniature, colorFromBraeHex(defaultAccent), this);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("theme-card-name"));
    // Set before the text, because a custom theme's name comes from the project and should show as
    // written even if it looks like markup.
    title->setTextFormat(Qt::PlainText);
    title->setText(name);
    title->setFont(TextStyles::headline());
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("theme-card-detail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setText(detail);
    detail_->setWordWrap(true);
    detail_->setFont(TextStyles::caption());
    TextStyles::setSecondary(detail_);
    // Name and summary stay together, centred in the row, however tall the card is drawn.
    text->addStretch(1);
    text->addWidget(title);
    text->addWidget(detail_);
    text->addStretch(1);
    mark_ = new QLabel(this);
    mark_->setObjectName(QStringLiteral("theme-card-mark"));
    mark_->setFixedSize(18, 18);
    row->addWidget(miniature_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addSpacing(4);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    // setMarked() returns early when nothing changes, so the flag is first set to the opposite;
    // otherwise the empty ring would not be drawn on a new card.
    marked_ = true;
    setMarked(false);
}

void ThemeCard::setMarked(bool marked) {
    // refresh() calls this for every theme card each time, so an unchanged card costs no drawing.
    if (marked_ == marked) return;
    marked_ = marked;
    // Drawn here rather than taken from the symbol set, so the mark never goes missing.
    const qreal ratio = devicePixelRatioF();
    QPixmap face(QSize(18, 18) * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    if (marked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TextStyles::accent(palette()));
        // The disc spans 1 to 17 of the 18 units. The tick goes from (5.5, 9.5) down to (8, 12)
        // and up to (12.5, 6.5), well inside it.
        painter.drawEllipse(QRectF(1, 1, 16, 16));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(5.5, 9.5), QPointF(8, 12), QPointF(12.5, 6.5)}));
    } else {
        painter.setPen(QPen(secondary(palette(), 0.55), 1.4));
        // With a pen of 1.4 the ring's outer edge lies at 1.5 - 0.7 = 0.8, so it is not cut off.
        // No brush has been set, which leaves it hollow.
        painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    }
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    mark_->setPixmap(face);
    mark_->setProperty("marked", marked);
    // The card's own fill and outline depend on the mark too, and setting the label's pixmap does
    // not repaint them.
    update();
}

// Draws just the background and outline; the miniature, the texts and the mark are child widgets
// that paint themselves on top.
void ThemeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TextStyles::accent(palette());
    QColor fill = accent;
    fill.setAlphaF(0.11f);
    QColor outline = accent;
    outline.setAlphaF(0.7f);
    painter.setBrush(marked_ ? fill : palette().color(QPalette::Window));
    painter.setPen(QPen(marked_ ? outline : secondary(palette(), 0.18), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ThemesArea::ThemesArea(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("themes-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("preset-strip"));
    strip_->setFrameShape(QFrame::NoFrame);
    // The scroll bar shows that more presets lie to the right, and is the way to them for a
    // mouse without a sideways wheel; the strip is tall enough for the cards above it.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a scroll bar 14 high this gives 104 + 14 + 4 = 122, so the cards are not cut when the
    // bar appears.
    strip_->setFixedHeight(presetStripCardHeight + strip_->horizontalScrollBar()->sizeHint().height() + 4);
    auto* presets = new QWidget(strip_);
    // setWidget() below turns on background filling for this widget, and the role picks the colour
    // it is filled with.
    presets->setBackgroundRole(QPalette::Base);
    auto* presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->setSpacing(10);
    for (const auto& row : EnumTable<SiteDesignPreset>::cases) {
        auto* card = new PresetCard(row.value, presets);
        // Copied so that the connection captures the value and not the loop's reference.
        const SiteDesignPreset preset = row.value;
        connect(card, &QAbstractButton::clicked, this, [this, preset] { model_.applyDesignPreset(preset); });
        presetRow->addWidget(card);
        presets_.push_back(card);
    }
    // Called once the cards are in place: the area is not resizable, so the widget takes its size
    // from its layout at this point.
    strip_->setWidget(presets);
    column->addWidget(strip_);

    column->addWidget(sectionTitle(QStringLiteral("Built-in Themes"),
                                   QStringLiteral("Choose the editorial structure of the site."), this));
    auto* themes = new QVBoxLayout;
    themes->setSpacing(10);
    for (const auto& row : EnumTable<SiteTheme>::cases) {
        auto* card = new ThemeCard(row.value, qstring(name(row.value)), qstring(summary(row.value)), this);
        card->setObjectName(QStringLiteral("theme-card-") + qstring(row.raw));
        const SiteTheme theme = row.value;
        connect(card, &QAbstractButton::clicked, this, [this, theme] { model_.applyTheme(theme); });
        themes->addWidget(card);
        // Same order as the enum table, which themeCard() and refresh() use to find a theme's card
        // by index.
        themeCards_.push_back(card);
    }
    column->addLayout(themes);

    duplicate_ = new QPushButton(QStringLiteral("Duplicate Current Theme…"), this);
    duplicate_->setObjectName(QStringLiteral("duplicate-current-theme"));
    Symbols::apply(duplicate_, "plus.square.on.square");
    connect(duplicate_, &QPushButton::clicked, this, [this] { model_.duplicateCurrentTheme(); });
    column->addWidget(duplicate_, 0, Qt::AlignLeft);

    // Holds the heading and the custom cards together, so that one call hides them both when the
    // project has no custom themes.
    customSection_ = new QWidget(this);
    customSection_->setObjectName(QStringLiteral("your-themes"));
    customColumn_ = new QVBoxLayout(customSection_);
    customColumn_->setContentsMargins(0, 0, 0, 0);
    customColumn_->setSpacing(10);
    customColumn_->addWidget(sectionTitle(QStringLiteral("Your Themes"),
                                          QStringLiteral("Editable designs stored inside this project."),
                                          customSection_));
    column->addWidget(customSection_);
    // Last, as it needs the built-in cards and the custom column made above.
    refresh();
}

// Null for a value missing from the enum table. These cards live as long as the area, unlike the
// custom ones, which may be replaced at a refresh.
ThemeCard* ThemesArea::themeCard(SiteTheme theme) const {
    const auto& cases = EnumTable<SiteTheme>::cases;
    for (std::size_t index = 0; index < cases.size(); ++index)
        if (cases[index].value == theme) return themeCards_[index];
    return nullptr;
}

// Sums up in one string what the custom cards show and makes them again when that string has
// changed, so a refresh for another reason leaves the cards and their focus alone.
void ThemesArea::rebuildCustomThemes() {
    const std::optional<LoomwrightSite>& site = model_.site();
    // Gives the reference below something to bind to when there is no list, without copying the
    // list when there is one.
    const std::vector<SiteCustomTheme> none;
    const std::vector<SiteCustomTheme>& themes = site && site->customThemes ? *site->customThemes : none;
    std::string key;
    for (const SiteCustomTheme& theme : themes) {
        // The separators keep neighbouring values apart: without them "ab" and "c" would read the
        // same as "a" and "bc". For the CSS just its presence counts, as the card says no more
        // about it; editing a stylesheet that stays non-empty leaves the key unchanged.
        key += theme.id + '\x1f' + theme.name + '\x1f' + std::string(rawValue(theme.baseTheme)) + '\x1f' +
               (theme.customCSS.empty() ? "0" : "1") + '\x1e';
    }
    if (customKey_ == key) return;
    customKey_ = key;
    for (ThemeCard* card : customCards_) {
        // A click on one of these cards may be what led here, so the card must outlive its own
        // signal; hiding takes it off the screen until the event loop deletes it.
        card->hide();
        card->deleteLater();
    }
    customCards_.clear();
    // Kept parallel to customCards_: refresh() pairs a card with its identifier by index, so both
    // are emptied and filled together.
    customIDs_.clear();
    for (const SiteCustomTheme& theme : themes) {
        const QString detail = QStringLiteral("Based on ") + qstring(name(theme.baseTheme)) + QStringLiteral(" · ") +
                               (theme.customCSS.empty() ? QStringLiteral("No custom CSS yet")
                                                        : QStringLiteral("Custom CSS"));
        auto* card = new ThemeCard(theme.baseTheme, qstring(theme.name), detail, customSection_);
        card->setObjectName(QStringLiteral("custom-theme-card"));
        // The identifier is captured by value, since `theme` refers into the site's list, which
        // may change while the card exists.
        connect(card, &QAbstractButton::clicked, this, [this, id = theme.id] { model_.activateCustomTheme(id); });
        customColumn_->addWidget(card);
        customCards_.push_back(card);
        customIDs_.push_back(theme.id);
    }
    customSection_->setVisible(!themes.empty());
}

void ThemesArea::refresh() {
    // Has to come first: the marks and accents below go by customCards_ and customIDs_, and newly
    // made cards start without either.
    rebuildCustomThemes();
    const std::optional<LoomwrightSite>& site = model_.site();
    const QColor accent = colorFromBraeHex(site ? site->accentColor : std::string(defaultAccent));
    // While a custom theme's identifier is set, no built-in card is marked, not even the one the
    // custom theme is based on.
    const bool customActive = site && site->activeCustomThemeID;
    // A site that names no theme counts as collections, so that card is marked; without a site
    // none is, as the loop below also checks for one.
    const SiteTheme theme = site && site->theme ? *site->theme : SiteTheme::collections;
    const auto& cases = EnumTable<SiteTheme>::cases;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        themeCards_[index]->setMarked(site && !customActive && cases[index].value == theme);
        themeCards_[index]->miniature()->setAccent(accent);
    }
    for (std::size_t index = 0; index < customCards_.size(); ++index) {
        // customActive already implies a site and an identifier, and the short circuit keeps both
        // from being read when it is false.
        customCards_[index]->setMarked(customActive && *site->activeCustomThemeID == customIDs_[index]);
        customCards_[index]->miniature()->setAccent(accent);
    }
}

}  // namespace loomwright
