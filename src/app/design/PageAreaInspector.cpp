/*
 * Builds the settings card for one region of the page and keeps it in step with the model's site.
 * Changing the section discards the card and runs build(), which makes the region's controls and
 * ends in refresh(). User input goes to the model through its apply commands, while refresh()
 * carries stored values back into the controls. Members for controls that the current region lacks
 * stay null, and refresh() tests them before use.
 */
#include "app/design/PageAreaInspector.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/FontSizeControl.h"
#include "app/design/HexColorControl.h"
#include "app/design/IdentityRow.h"
#include "app/design/PaletteCard.h"
#include "app/design/ThemeStudioTypes.h"
#include "app/design/ThemeTextEditor.h"
#include "app/model/AppModel.h"
#include "app/widgets/FieldDraft.h"
#include "app/widgets/LabeledRowLayout.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int pickerWidth = 150;

// The switch has no default, so compilers that check enum switches can report a new section left
// out here. The empty string after it covers a value outside the listed ones.
QString regionDescription(WebPreviewDesignSection section) {
    switch (section) {
    case WebPreviewDesignSection::header: return QStringLiteral("Shape the site identity and navigation area.");
    case WebPreviewDesignSection::feed:
        return QStringLiteral("Control cards, images and the words used by the homepage.");
    case WebPreviewDesignSection::article: return QStringLiteral("Set the reading typography, width and feature images.");
    case WebPreviewDesignSection::footer:
        return QStringLiteral("Coordinate the closing area with the site palette and links.");
    }
    return {};
}

// A case name with its first letter capitalised, as the pickers label the cases.
template <typename E>
QStringList caseLabels() {
    QStringList labels;
    // Labels follow the table's order because a picker's index is turned back into a case with
    // caseAt. Sorting or filtering them here would make a choice apply the wrong case. Each raw
    // name must be non-empty, since its first character is replaced.
    for (const auto& row : EnumTable<E>::cases) {
        QString label = qstring(row.raw);
        label[0] = label[0].toUpper();
        labels << label;
    }
    return labels;
}

// Fonts are labelled with their display names instead of capitalised raw names, but still in table
// order, as addFontPicker maps the index through caseAt.
QStringList fontLabels() {
    QStringList labels;
    for (const auto& row : EnumTable<SiteFontStyle>::cases) labels << qstring(name(row.value));
    return labels;
}

QWidget* regionHeading(WebPreviewDesignSection section, QWidget* parent) {
    auto* heading = new QWidget(parent);
    heading->setObjectName(QStringLiteral("region-heading"));
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* badge = new QLabel(heading);
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = TextStyles::accent(heading->palette());
    tint.setAlphaF(0.12f);
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and give a
    // solid badge.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
    const QIcon icon = Symbols::icon(choice(section).symbol);
    if (!icon.isNull()) {
        QPixmap pixmap = icon.pixmap(16, 16);
        QPainter painter(&pixmap);
        // SourceIn keeps the icon's alpha and replaces its colour, so the shape appears in the
        // accent colour. The painter must end before the pixmap is handed to the label.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), TextStyles::accent(heading->palette()));
        painter.end();
        badge->setPixmap(pixmap);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QLabel(qstring(choice(section).label), heading);
    title->setObjectName(QStringLiteral("region-title"));
    title->setFont(TextStyles::headline());
    auto* description = new QLabel(regionDescription(section), heading);
    description->setObjectName(QStringLiteral("region-description"));
    description->setFont(TextStyles::caption());
    description->setWordWrap(true);
    TextStyles::setSecondary(description);
    text->addWidget(title);
    text->addWidget(description);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    return heading;
}

}  // namespace

PageAreaInspector::PageAreaInspector(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("page-area-inspector"));
    // The layout has to exist before build(), which adds the finished card through layout().
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
}

void PageAreaInspector::setSection(WebPreviewDesignSection section) {
    // Setting the section already shown keeps the present card, and with it the focus and
    // half-typed text that a rebuild would lose.
    if (section == section_ && content_) return;
    section_ = section;
    build();
}

void PageAreaInspector::build() {
    // The old card is deleted later because the call may come from a signal of one of its own
    // controls; hiding it keeps it from showing beside the new card until then. It is hidden
    // before the members are cleared, since a field losing focus can emit editingFinished, and
    // commitPostsShown uses postsShown_ without a null check.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // The old widgets are about to be deleted, so each pointer to them is dropped here. The two
    // lists are only appended to while building; without clearing, refresh() would reach controls
    // of the previous card.
    bindings_.clear();
    paletteCards_.clear();
    accent_ = nullptr;
    logo_ = nullptr;
    postsShown_ = nullptr;
    themeText_ = nullptr;
    footerSize_ = nullptr;
    footerLinks_ = nullptr;
    // A new group for each card, handed to each row that addRow makes, so rows of the old card
    // awaiting deletion do not share it.
    rows_ = std::make_shared<LabeledRowGroup>();

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("inspector-content-") + qstring(rawValue(section_)));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    column_->addWidget(regionHeading(section_, content_));

    const QStringList images = caseLabels<SiteImageShape>();
    // The feed and article regions share this pair because both edit the site's one imageShape: a
    // shape chosen in one region also shows in the other. An unset shape, or no site, reads as
    // landscape.
    const auto readImage = [](const LoomwrightSite* site) {
        return caseIndex(site && site->imageShape ? *site->imageShape : SiteImageShape::landscape);
    };
    const auto chooseImage = [this](int index) { model_.applyImageShape(caseAt<SiteImageShape>(index)); };

    switch (section_) {
    case WebPreviewDesignSection::header: {
        // These labels are written by hand, so their order must match the cases of SiteBrandStyle:
        // the chosen index goes straight to caseAt.
        addPicker(QStringLiteral("Identity"), QStringLiteral("Header identity"),
                  {QStringLiteral("Text"), QStringLiteral("Logo"), QStringLiteral("Logo + Text")},
                  [](const LoomwrightSite* site) {
                      return caseIndex(site ? site->resolvedBrandStyle() : SiteBrandStyle::text);
                  },
                  [this](int index) { model_.applyBrandStyle(caseAt<SiteBrandStyle>(index)); });
        logo_ = new IdentityRow(
            QStringLiteral("Logo"), [this] { model_.chooseIdentityAsset(SiteAssetRole::logo); },
            [this] { model_.removeSiteLogo(); }, content_);
        column_->addWidget(logo_);
        addFontPicker(QStringLiteral("Site title font"), QStringLiteral("Site title font"),
                      &LoomwrightSite::resolvedBrandFont, &AppModel::applyBrandFont);
        addFontPicker(QStringLiteral("Menu font"), QStringLiteral("Menu font"), &LoomwrightSite::resolvedNavigationFont,
                      &AppModel::applyNavigationFont);
        addPicker(QStringLiteral("Layout"), QStringLiteral("Header layout"), caseLabels<SiteHeaderStyle>(),
                  [](const LoomwrightSite* site) {
                      return caseIndex(site && site->headerStyle ? *site->headerStyle : SiteHeaderStyle::simple);
                  },
                  [this](int index) { model_.applyHeaderStyle(caseAt<SiteHeaderStyle>(index)); });
        addAccent();
        break;
    }
    case WebPreviewDesignSection::feed: {
        auto* posts = new QWidget(content_);
        auto* postsRow = new QHBoxLayout(posts);
        postsRow->setContentsMargins(0, 0, 0, 0);
        postsRow->setSpacing(8);
        postsShown_ = new QLineEdit(posts);
        postsShown_->setObjectName(QStringLiteral("posts-shown"));
        postsShown_->setAccessibleName(QStringLiteral("Posts shown"));
        postsShown_->setAlignment(Qt::AlignRight);
        postsShown_->setFixedWidth(54);
        // editingFinished comes on Return and on loss of focus, so a number is applied once typing
        // ends and not at each key.
        connect(postsShown_, &QLineEdit::editingFinished, this, &PageAreaInspector::commitPostsShown);
        FieldDraft::keep(*postsShown_, [this] { commitPostsShown(); });
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        for (const auto& [arrow, by, objectName] :
             {std::tuple{Qt::UpArrow, 1, "posts-shown-up"}, std::tuple{Qt::DownArrow, -1, "posts-shown-down"}}) {
            auto* step = new QToolButton(posts);
            step->setObjectName(QString::fromLatin1(objectName));
            step->setAccessibleName(QStringLiteral("Posts shown"));
            step->setArrowType(arrow);
            step->setFixedSize(18, 12);
            // Holding an arrow repeats its clicked signal, and each repeat applies one more step.
            step->setAutoRepeat(true);
            // A plain copy, because a structured binding cannot be captured by a lambda before
            // C++20.
            const int amount = by;
            connect(step, &QToolButton::clicked, this, [this, amount] { stepPostsShown(amount); });
            arrows->addWidget(step);
        }
        postsRow->addWidget(postsShown_);
        postsRow->addLayout(arrows);
        postsRow->addStretch();
        addRow(QStringLiteral("Posts shown"), posts);
        addNote(QStringLiteral("The newest published posts are shown in the homepage feed. Drafts, future scheduled "
                               "posts and restricted content are not counted."),
                false);
        addPicker(QStringLiteral("Cards"), QStringLiteral("Feed cards"), caseLabels<SiteSurfaceStyle>(),
                  [](const LoomwrightSite* site) {
                      return caseIndex(site && site->surfaceStyle ? *site->surfaceStyle : SiteSurfaceStyle::editorial);
                  },
                  [this](int index) { model_.applySurfaceStyle(caseAt<SiteSurfaceStyle>(index)); });
        addPicker(QStringLiteral("Images"), QStringLiteral("Feed images"), images, readImage, chooseImage);
        themeText_ = new ThemeTextEditor(model_, content_);
        column_->addWidget(themeText_);
        break;
    }
    case WebPreviewDesignSection::article:
        addFontPicker(QStringLiteral("Heading font"), QStringLiteral("Article heading font"),
                      &LoomwrightSite::resolvedHeadingFont, &AppModel::applyHeadingFont);
        addFontPicker(QStringLiteral("Body font"), QStringLiteral("Article body font"),
                      &LoomwrightSite::resolvedBodyFont, &AppModel::applyBodyFont);
        addPicker(QStringLiteral("Reading width"), QStringLiteral("Article reading width"),
                  caseLabels<SiteContentWidth>(),
                  [](const LoomwrightSite* site) {
                      return caseIndex(site ? site->resolvedContentWidth() : SiteContentWidth::standard);
                  },
                  [this](int index) { model_.applyContentWidth(caseAt<SiteContentWidth>(index)); });
        addPicker(QStringLiteral("Feature images"), QStringLiteral("Article images"), images, readImage, chooseImage);
        break;
    case WebPreviewDesignSection::footer: {
        addNote(QStringLiteral("Style the closing area with the site palette and font. Footer links are managed in "
                               "Settings → Structure; shared footer text is managed in Content Library."),
                true);
        // makePaletteGrid appends its cards to paletteCards_, which refresh() walks to mark the
        // palette in force.
        auto* grid =
            makePaletteGrid([this](SitePalette palette) { model_.applyPalette(palette); }, paletteCards_, content_);
        column_->addWidget(grid);
        addAccent();
        addFontPicker(QStringLiteral("Font"), QStringLiteral("Footer font"), &LoomwrightSite::resolvedFooterFont,
                      &AppModel::applyFooterFont);
        footerSize_ = new FontSizeControl(11, 22, [this](double size) { model_.applyFooterFontSize(size); }, content_);
        addRow(QStringLiteral("Font size"), footerSize_);
        auto* links = new QWidget(content_);
        auto* linksRow = new QHBoxLayout(links);
        linksRow->setContentsMargins(0, 0, 0, 0);
        linksRow->setSpacing(6);
        auto* linkSymbol = new QLabel(links);
        Symbols::apply(linkSymbol, "link", 12);
        footerLinks_ = new QLabel(links);
        footerLinks_->setObjectName(QStringLiteral("secondary-navigation-count"));
        footerLinks_->setFont(TextStyles::caption());
        TextStyles::setSecondary(footerLinks_);
        linksRow->addWidget(linkSymbol);
        linksRow->addWidget(footerLinks_, 1);
        column_->addWidget(links);
        break;
    }
    }
    // The card joins the layout once complete, and refresh() comes last because until then the
    // pickers stand at their first item and the posts field is empty.
    layout()->addWidget(content_);
    refresh();
}

// Puts a label and a control on one line of the card. The control may arrive without a parent, as
// the pickers do; the row takes ownership, so it is deleted along with the card. The title also
// gives the row its object name: "Posts shown" becomes "inspector-row-posts-shown".
void PageAreaInspector::addRow(const QString& title, QWidget* control) {
    auto* row = new QWidget(content_);
    row->setObjectName(QStringLiteral("inspector-row-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    auto* label = new QLabel(title, row);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    control->setParent(row);
    new LabeledRowLayout(row, rows_, label, control, Qt::AlignVCenter);
    column_->addWidget(row);
}

// Makes a combo box whose two directions are kept apart: `choose` moves into the signal
// connection, and `read` into the binding that refresh() uses. The accessible name is also the key
// picker() looks up, so it should be unique within a card.
QComboBox* PageAreaInspector::addPicker(const QString& title, const QString& accessibleName, const QStringList& labels,
                                        std::function<int(const LoomwrightSite*)> read,
                                        std::function<void(int)> choose) {
    auto* picker = new QComboBox;
    picker->setAccessibleName(accessibleName);
    picker->setObjectName(QStringLiteral("picker-") + accessibleName.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    picker->addItems(labels);
    picker->setFixedWidth(pickerWidth);
    // activated fires only for a choice by the user, not for setCurrentIndex, so refresh() cannot
    // send a stored value back as a command. It also fires when the current item is chosen again.
    connect(picker, &QComboBox::activated, this, [choose = std::move(choose)](int index) { choose(index); });
    addRow(title, picker);
    bindings_.push_back({picker, std::move(read)});
    return picker;
}

// Takes the getter and the command as member pointers, so each font setting needs only its names
// and those two. Without a site the picker shows the system font.
void PageAreaInspector::addFontPicker(const QString& title, const QString& accessibleName,
                                      SiteFontStyle (LoomwrightSite::*resolved)() const,
                                      void (AppModel::*apply)(SiteFontStyle)) {
    // Through std::invoke: GCC 12's vptr check misreads `(model_.*apply)` in a closure that captures this.
    addPicker(title, accessibleName, fontLabels(),
              [resolved](const LoomwrightSite* site) {
                  return caseIndex(site ? (site->*resolved)() : SiteFontStyle::system);
              },
              [this, apply](int index) { std::invoke(apply, model_, caseAt<SiteFontStyle>(index)); });
}

void PageAreaInspector::addNote(const QString& text, bool callout) {
    auto* note = new QLabel(text, content_);
    note->setWordWrap(true);
    note->setFont(callout ? TextStyles::callout() : TextStyles::caption());
    TextStyles::setSecondary(note);
    column_->addWidget(note);
}

void PageAreaInspector::addAccent() {
    // The starting colour matches what refresh() sets later, including the fallback without a
    // site; the two literals must be changed together.
    const std::optional<LoomwrightSite>& site = model_.site();
    accent_ = new HexColorControl(site ? site->accentColor : std::string("#1473E6"),
                                  [this](const std::string& hex) { model_.applyAccentColor(hex); });
    addRow(QStringLiteral("Accent"), accent_);
}

// Counts from the stored limit, not from the text in the field: with 12 stored, the down arrow
// asks for 11. No range is checked here.
void PageAreaInspector::stepPostsShown(int by) {
    const std::optional<LoomwrightSite>& site = model_.site();
    if (!site) return;
    model_.applyHomepageEntryLimit(site->resolvedHomepageEntryLimit() + by);
}

// Applies the typed number and then rewrites the field from the site. Text that does not parse,
// such as an empty field or "abc", applies nothing and is replaced by the stored limit. Its
// callers belong to the feed card, where postsShown_ is set.
void PageAreaInspector::commitPostsShown() {
    bool ok = false;
    // Parsing and display use the same locale, so a number shown with group separators, such as
    // 1,000 in US English, can be read back.
    const qlonglong typed = QLocale().toLongLong(postsShown_->text().trimmed(), &ok);
    if (ok && model_.site()) model_.applyHomepageEntryLimit(typed);
    // The stored value, clamped; shown even while the field keeps the focus.
    const std::optional<LoomwrightSite>& site = model_.site();
    postsShown_->setText(QLocale().toString(site ? site->resolvedHomepageEntryLimit() : 12));
}

// Finds pickers of the current region only, so the result is null for a setting of another region.
// The pointer lasts until the next build().
QComboBox* PageAreaInspector::picker(const QString& accessibleName) const {
    for (const Binding& binding : bindings_)
        if (binding.picker->accessibleName() == accessibleName) return binding.picker;
    return nullptr;
}

// Copies stored values into the existing controls without rebuilding, so it can run after each
// change of the site. Without a site the readers receive null and give their defaults.
void PageAreaInspector::refresh() {
    const std::optional<LoomwrightSite>& stored = model_.site();
    const LoomwrightSite* site = stored ? &*stored : nullptr;
    for (const Binding& binding : bindings_) {
        const int index = binding.read(site);
        if (binding.picker->currentIndex() == index) continue;
        // Moving to a new index emits currentIndexChanged, which is blocked so that listeners do
        // not take a refresh for a change by the user.
        const QSignalBlocker block(binding.picker);
        binding.picker->setCurrentIndex(index);
    }
    if (accent_) accent_->setHex(site ? site->accentColor : std::string("#1473E6"));
    if (logo_) logo_->show(site ? site->logoURL : std::nullopt, model_.siteLogoPreviewURL());
    // A focused field is left alone, or a refresh would overwrite what is being typed;
    // commitPostsShown writes the text itself for that reason. Equal text is skipped too, as
    // setText moves the cursor and clears the undo history.
    if (postsShown_ && !postsShown_->hasFocus()) {
        const QString text = QLocale().toString(site ? site->resolvedHomepageEntryLimit() : 12);
        if (postsShown_->text() != text) postsShown_->setText(text);
    }
    if (themeText_) themeText_->refresh();
    // Without a site the condition is false for each card, so none is marked.
    for (PaletteCard* card : paletteCards_) card->setSelected(site && site->resolvedPalette() == card->sitePalette());
    if (footerSize_) footerSize_->setValue(site ? site->resolvedFooterFontSize() : 14);
    if (footerLinks_) {
        const auto count = site ? site->secondaryNavigation.size() : 0;
        footerLinks_->setText(QLocale().toString(qlonglong(count)) +
                              QStringLiteral(" secondary navigation links"));
    }
}

}  // namespace loomwright
