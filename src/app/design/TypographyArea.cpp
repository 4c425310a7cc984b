/*
 * Builds one column of labelled rows whose combo boxes and size controls edit the typography of
 * the model's site. The constructor makes each row once and records a binding for it: the control
 * together with a function that reads its value from a site pointer, which may be null. Data then
 * flows two ways. A choice by the user goes straight to an apply function of the model, while
 * refresh() runs every binding against the current site and sets the controls. A row without a
 * binding would never be updated.
 */
#include "app/design/TypographyArea.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/design/FontSizeControl.h"
#include "app/model/AppModel.h"
#include "app/widgets/Divider.h"
#include "app/widgets/LabeledRowLayout.h"
#include "app/widgets/QtText.h"

namespace loomwright {
namespace {

constexpr int fontPickerWidth = 210;
constexpr int widthPickerWidth = 160;
constexpr int sizeRowWidth = 250;

// Makes the suffix of a row's object name: "Site title size" becomes "site-title-size".
QString rowName(const QString& label) { return label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')); }

}  // namespace

// The column layout has to exist before the first row is added, since addRow() reaches it through
// layout(). All rows share the one group in rows_.
TypographyArea::TypographyArea(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), rows_(std::make_shared<LabeledRowGroup>()) {
    setObjectName(QStringLiteral("typography-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    addFontRow(QStringLiteral("Site title"), &LoomwrightSite::resolvedBrandFont, &AppModel::applyBrandFont);
    addFontRow(QStringLiteral("Menu"), &LoomwrightSite::resolvedNavigationFont, &AppModel::applyNavigationFont);
    addFontRow(QStringLiteral("Headings"), &LoomwrightSite::resolvedHeadingFont, &AppModel::applyHeadingFont);
    addFontRow(QStringLiteral("Body"), &LoomwrightSite::resolvedBodyFont, &AppModel::applyBodyFont);
    addFontRow(QStringLiteral("Footer"), &LoomwrightSite::resolvedFooterFont, &AppModel::applyFooterFont);
    column->addWidget(Divider::horizontal(this));

    // The numbers are minimum, maximum and the value shown while there is no site: here 14 to 48,
    // with 24 as the fallback.
    addSizeRow(QStringLiteral("Site title size"), 14, 48, 24, &LoomwrightSite::resolvedBrandFontSize,
               &AppModel::applyBrandFontSize);
    // The scale itself on the slider, its percentage in the field.
    auto* scale = new FontSizeControl(0.75, 1.5, {.step = 0.05, .fieldFactor = 100, .fieldWidth = 48, .unit = "%"},
                                      [this](double value) { model_.applyHeadingScale(value); });
    // This row is put together by hand because its control takes extra options: a scale of 1.25
    // appears in the field as 1.25 × 100 = 125. Its binding therefore has to be added here too,
    // with 1.0 standing in when there is no site.
    addRow(QStringLiteral("Title size"), scale);
    sizes_.push_back({scale, [](const LoomwrightSite* site) { return site ? site->resolvedHeadingScale() : 1.0; }});
    addSizeRow(QStringLiteral("Body size"), 13, 24, 16, &LoomwrightSite::resolvedBodyFontSize,
               &AppModel::applyBodyFontSize);
    addSizeRow(QStringLiteral("Navigation size"), 11, 20, 14, &LoomwrightSite::resolvedNavigationFontSize,
               &AppModel::applyNavigationFontSize);
    addSizeRow(QStringLiteral("Footer size"), 11, 22, 14, &LoomwrightSite::resolvedFooterFontSize,
               &AppModel::applyFooterFontSize);

    auto* width = new QComboBox;
    // Items go in table order, so an item's position is also the index that caseAt() and
    // caseIndex() work with. Sorting or filtering the list would store the wrong width.
    // Capitalising the first letter needs a raw name that is not empty.
    for (const auto& row : EnumTable<SiteContentWidth>::cases) {
        QString label = qstring(row.raw);
        label[0] = label[0].toUpper();
        width->addItem(label);
    }
    width->setMinimumWidth(120);
    width->setMaximumWidth(widthPickerWidth);
    width->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so showing a
    // stored value never writes it back to the model.
    connect(width, &QComboBox::activated, this,
            [this](int index) { model_.applyContentWidth(caseAt<SiteContentWidth>(index)); });
    addRow(QStringLiteral("Reading width"), width);
    pickers_.push_back({width, [](const LoomwrightSite* site) {
                            return caseIndex(site ? site->resolvedContentWidth() : SiteContentWidth::standard);
                        }});
    // The title size's wider field keeps its slider as long as the others.
    int widestField = 0;
    // Two passes, because the widest field must be known before any control reserves room for it.
    // They run after the last size row, as a control added later would be left out.
    for (const SizeBinding& binding : sizes_) widestField = std::max(widestField, binding.control->field()->maximumWidth());
    for (const SizeBinding& binding : sizes_) binding.control->reserveFieldWidth(widestField);
    refresh();
}

// Gives the control its row as parent and its label as accessible name. That name is also the key
// picker() and sizeControl() search by, so a label must be unique among the pickers and among the
// size controls. Size controls get a width limit and tighter spacing of their own.
void TypographyArea::addRow(const QString& label, QWidget* control) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("typography-row-") + rowName(label));
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    control->setParent(row);
    control->setAccessibleName(label);
    if (auto* size = qobject_cast<FontSizeControl*>(control)) {
        size->setMaximumWidth(sizeRowWidth);
        size->layout()->setSpacing(10);
    }
    new LabeledRowLayout(row, rows_, title, control, Qt::AlignVCenter);
    layout()->addWidget(row);
}

// Takes the two halves of a row as member pointers: one reads the font the site resolves to, the
// other stores a choice. As with the reading width, the order of the items must stay that of the
// enum table.
void TypographyArea::addFontRow(const QString& label, SiteFontStyle (LoomwrightSite::*resolved)() const,
                                void (AppModel::*apply)(SiteFontStyle)) {
    auto* picker = new QComboBox;
    for (const auto& row : EnumTable<SiteFontStyle>::cases) picker->addItem(qstring(name(row.value)));
    picker->setMinimumWidth(150);
    picker->setMaximumWidth(fontPickerWidth);
    // As wide as the row allows up to its own width, so the pickers end with the size rows.
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Through std::invoke: GCC 12's vptr check misreads `(model_.*apply)` in a closure that captures this.
    connect(picker, &QComboBox::activated, this,
            [this, apply](int index) { std::invoke(apply, model_, caseAt<SiteFontStyle>(index)); });
    addRow(label, picker);
    // The reader keeps the member pointer rather than a value, so each refresh asks the site anew;
    // without a site it selects the system font.
    pickers_.push_back({picker, [resolved](const LoomwrightSite* site) {
                            return caseIndex(site ? (site->*resolved)() : SiteFontStyle::system);
                        }});
}

// The fallback is used only for display when there is no site; it is not sent to the model from
// here.
void TypographyArea::addSizeRow(const QString& label, double minimum, double maximum, double fallback,
                                double (LoomwrightSite::*resolved)() const, void (AppModel::*apply)(double)) {
    auto* control =
        new FontSizeControl(minimum, maximum, [this, apply](double value) { std::invoke(apply, model_, value); });
    addRow(label, control);
    sizes_.push_back({control, [resolved, fallback](const LoomwrightSite* site) {
                          return site ? (site->*resolved)() : fallback;
                      }});
}

// Turns an empty optional into a null pointer, which each reader answers with its own fallback.
// The pointer is used only during this call, so no binding holds on to a site that may be
// replaced.
void TypographyArea::refresh() {
    const std::optional<LoomwrightSite>& stored = model_.site();
    const LoomwrightSite* site = stored ? &*stored : nullptr;
    for (const PickerBinding& binding : pickers_) {
        const int index = binding.read(site);
        if (binding.picker->currentIndex() == index) continue;
        // Keeps the combo box from announcing a change that only mirrors the model.
        const QSignalBlocker block(binding.picker);
        binding.picker->setCurrentIndex(index);
    }
    for (const SizeBinding& binding : sizes_) binding.control->setValue(binding.read(site));
}

// Compares the whole label, case included: "Menu" finds its picker, "menu" gives null.
QComboBox* TypographyArea::picker(const QString& label) const {
    for (const PickerBinding& binding : pickers_)
        if (binding.picker->accessibleName() == label) return binding.picker;
    return nullptr;
}

FontSizeControl* TypographyArea::sizeControl(const QString& label) const {
    for (const SizeBinding& binding : sizes_)
        if (binding.control->accessibleName() == label) return binding.control;
    return nullptr;
}

}  // namespace loomwright
