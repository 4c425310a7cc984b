/*
 * Builds the header identity picker, the logo and browser icon rows and the hint about a missing
 * logo, and fills them from the model's site. The constructor creates the widgets once and ends in
 * refresh, which reads the site and updates what they show. A choice made here goes to the model,
 * and no handler touches the other widgets, so refresh has to run after a change of the site for
 * the area to follow.
 */
#include "app/design/BrandArea.h"

#include <algorithm>
#include <array>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/design/IdentityRow.h"
#include "app/model/AppModel.h"
#include "app/widgets/LabeledRowLayout.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The order must match the entries added to the picker, because an index is turned into a style on
// a choice and back into an index by refresh: entry 1, "Logo", stands for SiteBrandStyle::logo.
constexpr std::array brandStyles{SiteBrandStyle::text, SiteBrandStyle::logo, SiteBrandStyle::logoAndText};

}  // namespace

BrandArea::BrandArea(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("brand-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("brand-row-header-identity"));
    auto* title = new QLabel(QStringLiteral("Header identity"), row);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    identity_ = new QComboBox(row);
    identity_->setObjectName(QStringLiteral("header-identity"));
    identity_->setAccessibleName(QStringLiteral("Header identity"));
    identity_->addItems({QStringLiteral("Text"), QStringLiteral("Logo"), QStringLiteral("Logo + Text")});
    identity_->setMinimumWidth(140);
    identity_->setMaximumWidth(170);
    identity_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The activated signal is sent when the user picks an entry, not when code sets the index, so
    // refresh cannot start a write here. It is also sent when the entry already shown is picked
    // again.
    connect(identity_, &QComboBox::activated, this,
            [this](int index) { model_.applyBrandStyle(brandStyles[std::size_t(index)]); });
    new LabeledRowLayout(row, std::make_shared<LabeledRowGroup>(), title, identity_, Qt::AlignVCenter);
    column->addWidget(row);

    logo_ = new IdentityRow(
        QStringLiteral("Logo"), [this] { model_.chooseIdentityAsset(SiteAssetRole::logo); },
        [this] { model_.removeSiteLogo(); }, this);
    logo_->setObjectName(QStringLiteral("identity-logo"));
    column->addWidget(logo_);

    hint_ = new QWidget(this);
    hint_->setObjectName(QStringLiteral("logo-hint"));
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    auto* info = new QLabel(hint_);
    Symbols::apply(info, "info.circle", 12);
    auto* hintText = new QLabel(QStringLiteral("Choose a logo to show it in the header. Until then, the site name is "
                                               "used."),
                                hint_);
    hintText->setWordWrap(true);
    hintText->setFont(TextStyles::caption());
    TextStyles::setSecondary(hintText);
    hintRow->addWidget(info, 0, Qt::AlignTop);
    hintRow->addWidget(hintText, 1);
    column->addWidget(hint_);

    icon_ = new IdentityRow(
        QStringLiteral("Browser icon"), [this] { model_.chooseIdentityAsset(SiteAssetRole::icon); },
        [this] { model_.removeSiteIcon(); }, this);
    icon_->setObjectName(QStringLiteral("identity-icon"));
    column->addWidget(icon_);
    // Comes last because refresh uses the widget pointers without checking them.
    refresh();
}

void BrandArea::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    // Without a site the picker rests on entry 0, "Text", which also keeps the hint hidden.
    const SiteBrandStyle style = site ? site->resolvedBrandStyle() : SiteBrandStyle::text;
    const int index = int(std::find(brandStyles.begin(), brandStyles.end(), style) - brandStyles.begin());
    if (identity_->currentIndex() != index) {
        const QSignalBlocker block(identity_);
        identity_->setCurrentIndex(index);
    }
    const std::optional<std::string> logo = site ? site->logoURL : std::nullopt;
    logo_->show(logo, model_.siteLogoPreviewURL());
    icon_->show(site ? site->iconURL : std::nullopt, model_.siteIconPreviewURL());
    // A site set to "Logo" or "Logo + Text" with no logoURL shows the hint; it goes once a logo is
    // set or the style is "Text".
    hint_->setVisible(!logo && style != SiteBrandStyle::text);
}

}  // namespace loomwright
