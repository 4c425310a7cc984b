/*
 * Lays out the palette cards, the accent colour with its preset swatches, and the box of custom
 * colours, and ties each to the model. Data runs in a circle: a click or a committed field calls
 * one of the model's apply functions, and refresh then reads the site back into the widgets. The
 * click handlers change no swatch mark and no visibility themselves, so a choice shows only once
 * refresh has run. The constructor ends with a first refresh, which needs every widget to exist by
 * then. The site may be absent at any time, and each method checks for that before reading it.
 */
#include "app/design/ColorsArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/design/HexColorControl.h"
#include "app/design/PaletteCard.h"
#include "app/design/ThemeStudioView.h"
#include "app/model/AppModel.h"
#include "app/widgets/LabeledRowLayout.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// Stands in for the site's accent while there is no site. It is the same colour that
// colorFromBraeHex falls back to for unreadable text, so the two should change together.
constexpr const char* defaultAccent = "#1473E6";

// Ties a row's label to the colour it edits through a member pointer, so that building, refreshing
// and committing a row all reach the same field by its index.
struct CustomColorRow {
    const char* label;
    std::string SiteColors::*field;
};

// The position here is also the index into custom_, which holds five controls as well, so a row
// added or removed must change both arrays. The order is the one customColorControls() promises to
// its callers.
constexpr std::array<CustomColorRow, 5> customColorRows{{
    {"Canvas", &SiteColors::paper},
    {"Cards", &SiteColors::card},
    {"Text", &SiteColors::ink},
    {"Secondary text", &SiteColors::muted},
    {"Dividers", &SiteColors::line},
}};

// The object name comes from the title, "Secondary text" giving "colors-row-secondary-text", so
// rewording a title also renames its row. The control may arrive without a parent: setParent hands
// it to the row, which then owns it.
QWidget* labeledRow(const QString& title, QWidget* control, const std::shared_ptr<LabeledRowGroup>& group,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("colors-row-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    auto* label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    control->setParent(row);
    new LabeledRowLayout(row, group, label, control, Qt::AlignVCenter);
    return row;
}

}  // namespace

AccentPresetSwatch::AccentPresetSwatch(std::string hex, QWidget* parent) : QAbstractButton(parent), hex_(std::move(hex)) {
    // mid(1) drops the leading "#", so "#1473E6" is named "accent-preset-1473E6".
    setObjectName(QStringLiteral("accent-preset-") + qstring(hex_).mid(1));
    setToolTip(qstring(hex_));
    setAccessibleName(qstring(hex_));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(24, 24);
}

void AccentPresetSwatch::setMarked(bool marked) {
    // refresh calls this for every swatch each time, so an unchanged mark returns early and costs
    // no repaint.
    if (marked_ == marked) return;
    marked_ = marked;
    update();
}

void AccentPresetSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A faint rim in the text colour, so that a swatch close to the window's own colour
    // (the near-black preset in a dark scheme, white in a light one) still shows its round.
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.28f);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(colorFromBraeHex(hex_));
    // The one-pixel pen is centred on the outline. Inset by half a pixel, the circle spans 0.5 to
    // 23.5 in the 24-pixel swatch and the rim covers 0 to 24 without being cut off at the edges.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!marked_) return;
    // A bold check with a faint shadow, legible on light and dark presets alike.
    QPainterPath check;
    // These points are laid out for the fixed 24 by 24 size set in the constructor and do not
    // scale with it.
    check.moveTo(7.5, 12.5);
    check.lineTo(10.5, 15.5);
    check.lineTo(16.5, 8.5);
    painter.setBrush(Qt::NoBrush);
    // The shadow has to be drawn first: the white stroke on top is 2.2 wide against 3.2, which
    // leaves half a pixel of dark edge on either side.
    painter.setPen(QPen(QColor(0, 0, 0, 84), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

ColorsArea::ColorsArea(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("colors-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto rows = std::make_shared<LabeledRowGroup>();

    auto* grid = makePaletteGrid([this](SitePalette palette) { model_.applyPalette(palette); }, paletteCards_, this);
    column->addWidget(grid);

    const std::optional<LoomwrightSite>& site = model_.site();
    // Made without a parent here; labeledRow gives it one.
    accent_ = new HexColorControl(site ? site->accentColor : std::string(defaultAccent),
                                  [this](const std::string& hex) { model_.applyAccentColor(hex); });
    accent_->setObjectName(QStringLiteral("accent-color"));
    column->addWidget(labeledRow(QStringLiteral("Accent color"), accent_, rows, this));

    auto* presets = new QWidget(this);
    presets->setObjectName(QStringLiteral("accent-presets"));
    auto* presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->setSpacing(8);
    for (std::string_view preset : ThemeStudioView::accentPresets) {
        auto* swatch = new AccentPresetSwatch(std::string(preset), presets);
        // The handler keeps its own copy of the colour text and does not read the swatch again
        // when it runs.
        connect(swatch, &QAbstractButton::clicked, this,
                [this, hex = swatch->hex()] { model_.applyAccentColor(hex); });
        presetRow->addWidget(swatch);
        swatches_.push_back(swatch);
    }
    presetRow->addStretch();
    column->addWidget(presets);

    customize_ = new QPushButton(QStringLiteral("Customize Palette…"), this);
    customize_->setObjectName(QStringLiteral("customize-palette"));
    Symbols::apply(customize_, "slider.horizontal.3");
    connect(customize_, &QPushButton::clicked, this, &ColorsArea::customizePalette);
    column->addWidget(customize_, 0, Qt::AlignLeft);

    box_ = new RoundedPanel({.radius = 10,
                             .fill = RoundedPanel::role(QPalette::Window),
                             .outline = RoundedPanel::role(QPalette::WindowText, 0.18)},
                            this);
    box_->setObjectName(QStringLiteral("custom-colors"));
    auto* boxColumn = new QVBoxLayout(box_);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* symbol = new QLabel(box_);
    Symbols::apply(symbol, "paintpalette", 14);
    auto* title = new QLabel(QStringLiteral("Custom Colors"), box_);
    QFont titleFont = TextStyles::callout();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    usePalette_ = new QPushButton(QStringLiteral("Use Palette Colors"), box_);
    usePalette_->setObjectName(QStringLiteral("use-palette-colors"));
    usePalette_->setFlat(true);
    usePalette_->setCursor(Qt::PointingHandCursor);
    usePalette_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                   .arg(TextStyles::accentText(palette()).name()));
    connect(usePalette_, &QPushButton::clicked, this, [this] { model_.usePaletteColors(); });
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(usePalette_);
    boxColumn->addLayout(header);
    // The rows in the box share a group of their own, apart from the one given to the accent row.
    auto boxRows = std::make_shared<LabeledRowGroup>();
    // The controls start without a colour and get theirs from refresh once the site has custom
    // colours. The row index is captured by value, since the loop variable is gone by the time a
    // colour is committed.
    for (std::size_t row = 0; row < customColorRows.size(); ++row) {
        custom_[row] = new HexColorControl(
            {}, [this, row](const std::string& hex) { commitCustomColor(row, hex); });
        custom_[row]->setAccessibleName(QString::fromUtf8(customColorRows[row].label));
        boxColumn->addWidget(labeledRow(QString::fromUtf8(customColorRows[row].label), custom_[row], boxRows, box_));
    }
    column->addWidget(box_);
    // Must stay last, because refresh uses the accent control, the button, the box and the
    // swatches without checking them for null.
    refresh();
}

// Without a site no card or swatch is marked, the accent shows its default, and the customise
// button stands in place of the box.
void ColorsArea::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    for (PaletteCard* card : paletteCards_) card->setSelected(site && site->resolvedPalette() == card->sitePalette());
    accent_->setHex(site ? site->accentColor : std::string(defaultAccent));
    // The mark compares texts, the site's value upper-cased: "1473E6" without "#" matches no swatch.
    const QString accent = site ? qstring(site->accentColor).toUpper() : QString();
    // Only the site's side is upper-cased, so a site value of "#1473e6" still marks the "#1473E6"
    // swatch, while a preset written in lower case would never be marked.
    for (AccentPresetSwatch* swatch : swatches_) swatch->setMarked(site && qstring(swatch->hex()) == accent);
    const bool custom = site && site->customColors;
    // Exactly one of the button and the box is shown. Hiding the box can take the focus from a
    // field in it, which makes that field commit while refresh is still running; commitCustomColor
    // is prepared for this.
    customize_->setVisible(!custom);
    box_->setVisible(custom);
    if (custom) {
        for (std::size_t row = 0; row < customColorRows.size(); ++row)
            custom_[row]->setHex((*site->customColors).*customColorRows[row].field);
    }
}

void ColorsArea::commitCustomColor(std::size_t row, const std::string& hex) {
    const std::optional<LoomwrightSite>& site = model_.site();
    // A row whose box is being hidden (the custom colours were just dropped) loses its focus
    // and commits; that must not bring the custom colours back.
    if (!site || !site->customColors) return;
    // The model takes the colours as a whole set, so the edit starts from a copy of the current
    // ones and replaces one member: row 2, "Text", changes ink and leaves the other four rows'
    // colours alone.
    SiteColors colors = site->resolvedColors();
    colors.*customColorRows[row].field = hex;
    model_.applyCustomColors(colors);
}

// Starts the custom colours from those the site resolves to now, so customising begins with the
// current look and not with blank fields. The box itself appears at the next refresh.
void ColorsArea::customizePalette() {
    const std::optional<LoomwrightSite>& site = model_.site();
    if (!site) return;
    model_.applyCustomColors(site->resolvedColors());
}

}  // namespace loomwright
