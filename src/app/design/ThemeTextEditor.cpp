#include "design/ThemeTextEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "widgets/Divider.h"
#include "widgets/FieldText.h"
#include "widgets/QtText.h"
#include "widgets/RoundedPanel.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

namespace loomwright {
namespace {

SiteTheme baseTheme(const LoomwrightSite& site) {
    if (const SiteCustomTheme* custom = site.activeCustomTheme()) return custom->baseTheme;
    return site.theme.value_or(SiteTheme::collections);
}

}  // namespace

bool isThemeTextCustomized(const SiteThemeTextField& field, const LoomwrightSite& site) {
    if (site.activeCustomTheme()) return site.themeText(field.key) != field.defaultValue;
    if (!site.themeTextOverrides || site.themeTextOverrides->empty()) return false;
    return site.themeTextOverrides->contains(textStorageKey(site.theme.value_or(SiteTheme::collections), field.key));
}

ThemeTextEditor::ThemeTextEditor(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("theme-text-editor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedPanel({.radius = 10,
                                   .fill = RoundedPanel::role(QPalette::Base),
                                   .outline = RoundedPanel::role(QPalette::WindowText, 0.14)},
                                  this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* symbol = new QLabel(card);
    Symbols::apply(symbol, "text.quote", 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new QLabel(QStringLiteral("Theme Text"), card);
    title->setFont(TextStyles::headline());
    auto* subtitle = new QLabel(QStringLiteral("Words used by this design"), card);
    subtitle->setFont(TextStyles::caption());
    TextStyles::setSecondary(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    chip_ = new QLabel(card);
    chip_->setObjectName(QStringLiteral("theme-chip"));
    chip_->setFont(TextStyles::caption());
    chip_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 1px 8px; }"));
    header->addWidget(symbol);
    header->addLayout(titles, 1);
    header->addWidget(chip_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    list_ = new RoundedPanel({.radius = 8, .fill = RoundedPanel::role(QPalette::Window)}, card);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(10, 6, 10, 6);
    listLayout_->setSpacing(6);
    column->addWidget(list_);

    auto* footer = new QHBoxLayout;
    footer_ = new QLabel(card);
    footer_->setObjectName(QStringLiteral("theme-text-footer"));
    footer_->setFont(TextStyles::caption());
    restoreAll_ = new QPushButton(QStringLiteral("Restore All"), card);
    restoreAll_->setObjectName(QStringLiteral("restore-all-theme-text"));
    restoreAll_->setFlat(true);
    restoreAll_->setCursor(Qt::PointingHandCursor);
    connect(restoreAll_, &QPushButton::clicked, this, [this] { model_.resetThemeText(); });
    footer->addWidget(footer_, 1);
    footer->addWidget(restoreAll_);
    column->addLayout(footer);
    refresh();
}

QLineEdit* ThemeTextEditor::field(const std::string& key) const {
    for (const Row& row : rows_)
        if (row.key == key) return row.field;
    return nullptr;
}

QToolButton* ThemeTextEditor::restoreButton(const std::string& key) const {
    for (const Row& row : rows_)
        if (row.key == key) return row.restore;
    return nullptr;
}

void ThemeTextEditor::rebuildRows(SiteTheme base) {
    // Later, since a row's own button may be what changed the theme.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    shownTheme_ = base;
    const auto fields = textFields(base);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const SiteThemeTextField& field = fields[index];
        auto* rowWidget = new QWidget(list_);
        rowWidget->setObjectName(QStringLiteral("theme-text-row-") + qstring(field.key));
        auto* rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(0, 2, 0, 2);
        rowColumn->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* label = new QLabel(qstring(field.label), rowWidget);
        label->setFont(TextStyles::caption());
        TextStyles::setSecondary(label);
        auto* restore = new QToolButton(rowWidget);
        restore->setObjectName(QStringLiteral("restore-theme-text"));
        restore->setAutoRaise(true);
        restore->setAccessibleName(QStringLiteral("Restore ") + qstring(field.label));
        restore->setToolTip(QStringLiteral("Restore “") + qstring(field.defaultValue) + QStringLiteral("”"));
        Symbols::apply(restore, "arrow.counterclockwise");
        if (restore->icon().isNull()) restore->setText(QStringLiteral("↺"));
        const std::string key(field.key);
        connect(restore, &QToolButton::clicked, this, [this, key] { model_.resetThemeText(key); });
        top->addWidget(label, 1);
        top->addWidget(restore);
        auto* edit = new QLineEdit(rowWidget);
        edit->setObjectName(QStringLiteral("theme-text-field"));
        edit->setFrame(false);
        edit->setPlaceholderText(qstring(field.defaultValue));
        edit->setAccessibleName(qstring(field.label));
        connect(edit, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { model_.updateThemeText(key, text.toStdString()); });
        rowColumn->addLayout(top);
        rowColumn->addWidget(edit);
        listLayout_->addWidget(rowWidget);
        if (index + 1 < fields.size()) listLayout_->addWidget(Divider::horizontal(list_));
        rows_.push_back({key, edit, restore});
    }
}

void ThemeTextEditor::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    setVisible(site.has_value());
    if (!site) return;
    const SiteTheme base = baseTheme(*site);
    if (shownTheme_ != base) rebuildRows(base);
    chip_->setText(qstring(name(base)));
    int customized = 0;
    const auto fields = textFields(base);
    for (std::size_t index = 0; index < fields.size() && index < rows_.size(); ++index) {
        const bool changed = isThemeTextCustomized(fields[index], *site);
        customized += changed ? 1 : 0;
        showFieldText(rows_[index].field, site->themeText(fields[index].key));
        rows_[index].restore->setVisible(changed);
    }
    restoreAll_->setEnabled(customized > 0);
    if (customized == 0) {
        footer_->setText(QStringLiteral("Using the ") + qstring(name(base)) + QStringLiteral(" defaults"));
        TextStyles::setTertiary(footer_);
        return;
    }
    footer_->setText(QStringLiteral("● ") + QString::number(customized) + QStringLiteral(" customized"));
    footer_->setPalette(palette());
}

}  // namespace loomwright
