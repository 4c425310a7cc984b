/*
 * Shows the editable texts of the site's base theme as a card of rows and keeps it in step with
 * the model. The constructor lays out the fixed parts, a header, an empty list and a footer, and
 * then calls refresh(), which reads the site and fills them in. When the base theme differs from
 * the one on show, refresh() first has rebuildRows() make the list again. Typing and the restore
 * buttons change nothing on the card themselves: they call the model, and the card catches up at
 * the next refresh(), which its owner has to call after the site changes.
 */
#include "app/design/ThemeTextEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// An active custom theme wins over the site's own theme. The fallback to collections has to match
// the one in isThemeTextCustomized(), or the rows shown and the overrides looked up would belong
// to different themes.
SiteTheme baseTheme(const LoomwrightSite& site) {
    if (const SiteCustomTheme* custom = site.activeCustomTheme()) return custom->baseTheme;
    return site.theme.value_or(SiteTheme::collections);
}

// The header's symbol in the accent colour on a square tinted with it.
QPixmap tintedSquare(std::string_view symbol, const QColor& accent, qreal ratio) {
    constexpr int side = 26;
    constexpr int glyph = 15;
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 52 by 52 pixels, while the drawing below still counts to 26.
    QPixmap face(QSize(side, side) * ratio);
    face.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so the corners outside the rounded square have to be
    // cleared.
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = accent;
    tint.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(0, 0, side, side), 6, 6);
    QPixmap mark = Symbols::drawn(symbol).pixmap(QSize(glyph, glyph), ratio);
    QPainter tintMark(&mark);
    // SourceIn keeps the symbol's transparency and replaces its colour, so whatever colour the
    // symbol came in, its shape ends up in the accent.
    tintMark.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tintMark.fillRect(mark.rect(), accent);
    // Painting on the mark has to end before the mark is itself drawn onto the square.
    tintMark.end();
    // Centres the mark: (26 - 15) / 2 leaves 5.5 on each side.
    painter.drawPixmap(QPointF((side - glyph) / 2.0, (side - glyph) / 2.0), mark);
    return face;
}

QPixmap accentDot(const QColor& accent, qreal ratio) {
    constexpr int side = 7;
    QPixmap face(QSize(side, side) * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return face;
}

}  // namespace

bool isThemeTextCustomized(const SiteThemeTextField& field, const LoomwrightSite& site) {
    if (site.activeCustomTheme()) return site.themeText(field.key) != field.defaultValue;
    if (!site.themeTextOverrides || site.themeTextOverrides->empty()) return false;
    // The storage key is made from the theme and the field together, so an override kept for
    // another theme does not count here.
    return site.themeTextOverrides->contains(textStorageKey(site.theme.value_or(SiteTheme::collections), field.key));
}

ThemeTextEditor::ThemeTextEditor(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("theme-text-editor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedPanel({.radius = 10,
                                   .fill = RoundedPanel::role(QPalette::Window),
                                   .outline = RoundedPanel::role(QPalette::WindowText, 0.14)},
                                  this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(10);

    const QColor accent = TextStyles::accent(palette());
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* symbol = new QLabel(card);
    symbol->setObjectName(QStringLiteral("theme-text-symbol"));
    symbol->setPixmap(tintedSquare("text.quote", accent, symbol->devicePixelRatioF()));
    symbol->setProperty(Symbols::propertyName, QStringLiteral("text.quote"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new QLabel(QStringLiteral("Theme Text"), card);
    QFont titleFont = TextStyles::callout();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(QStringLiteral("Words used by this design"), card);
    subtitle->setFont(TextStyles::caption());
    TextStyles::setSecondary(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // Kept in a local of its real type, since setColours() belongs to the capsule while chip_ is a
    // plain QLabel pointer.
    auto* chip = new CapsuleLabel(8, 3, card);
    chip->setColours(TextStyles::secondary(palette()), palette().color(QPalette::WindowText), 0.08);
    chip->setFont(TextStyles::caption());
    chip->setTextFormat(Qt::PlainText);
    chip_ = chip;
    chip_->setObjectName(QStringLiteral("theme-chip"));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    // The stretch gives the titles all the spare width, which pushes the chip to the right edge.
    header->addLayout(titles, 1);
    header->addWidget(chip_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    list_ = new RoundedPanel({.radius = 8,
                              .fill = RoundedPanel::role(QPalette::Base),
                              .outline = RoundedPanel::role(QPalette::WindowText, 0.08)},
                             card);
    list_->setObjectName(QStringLiteral("theme-text-list"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 4, 0, 4);
    listLayout_->setSpacing(4);
    column->addWidget(list_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    dot_ = new QLabel(card);
    dot_->setObjectName(QStringLiteral("theme-text-dot"));
    dot_->setPixmap(accentDot(accent, dot_->devicePixelRatioF()));
    footer_ = new QLabel(card);
    footer_->setObjectName(QStringLiteral("theme-text-footer"));
    footer_->setTextFormat(Qt::PlainText);
    footer_->setFont(TextStyles::caption());
    restoreAll_ = new QPushButton(QStringLiteral("Restore All"), card);
    restoreAll_->setObjectName(QStringLiteral("restore-all-theme-text"));
    restoreAll_->setFlat(true);
    restoreAll_->setCursor(Qt::PointingHandCursor);
    restoreAll_->setFont(TextStyles::caption());
    // The disabled colour is written with its alpha, as a plain name() would drop the transparency
    // and show the text at full strength.
    restoreAll_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                              "QPushButton:disabled { color: %2; }")
                                   .arg(TextStyles::accentText(palette()).name(),
                                        TextStyles::tertiary(palette()).name(QColor::HexArgb)));
    // Passes no key, unlike a row's own button. The count, the dot and this button's enabled state
    // follow in refresh().
    connect(restoreAll_, &QPushButton::clicked, this, [this] { model_.resetThemeText(); });
    footer->addWidget(dot_, 0, Qt::AlignVCenter);
    footer->addWidget(footer_, 1);
    footer->addWidget(restoreAll_);
    column->addLayout(footer);
    // Comes last because refresh() uses the chip, the list's layout and the footer's widgets made
    // above.
    refresh();
}

// Empty until a site has been shown. When the site goes away the rows stay, merely hidden with the
// card, and their keys are still returned.
std::vector<std::string> ThemeTextEditor::rowKeys() const {
    std::vector<std::string> keys;
    for (const Row& row : rows_) keys.push_back(row.key);
    return keys;
}

// Null when the base theme on show has no such text. The pointer should not be kept across a
// refresh(), which may replace the rows.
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

namespace {

// Shared by the rows' left margin and the divider's, which keeps the hairline lined up with the
// text.
constexpr int rowInset = 12;

// The hairline between two rows, starting where the rows' text starts.
QWidget* indentedDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(rowInset, 0, 0, 0);
    auto* hairline = new RoundedPanel({.radius = 0, .fill = RoundedPanel::role(QPalette::WindowText, 0.12)}, holder);
    hairline->setFixedHeight(1);
    line->addWidget(hairline);
    return holder;
}

}  // namespace

// Replaces the whole list with empty fields for the texts of `base`. The wording, the visibility
// of the restore buttons and the footer are left to the rest of refresh(), which must run
// afterwards.
void ThemeTextEditor::rebuildRows(SiteTheme base) {
    // Later, since a row's own button may be what changed the theme.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old row would stay visible
            // beside the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget, so the two are disposed of separately.
        delete item;
    }
    // Dropped together with the widgets, since the entries hold plain pointers to them.
    rows_.clear();
    shownTheme_ = base;
    const auto fields = textFields(base);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const SiteThemeTextField& field = fields[index];
        auto* rowWidget = new QWidget(list_);
        rowWidget->setObjectName(QStringLiteral("theme-text-row-") + qstring(field.key));
        auto* rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(rowInset, 2, 8, 2);
        rowColumn->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(qstring(field.label), rowWidget);
        label->setTextFormat(Qt::PlainText);
        label->setFont(TextStyles::caption());
        TextStyles::setSecondary(label);
        auto* restore = new QToolButton(rowWidget);
        restore->setObjectName(QStringLiteral("restore-theme-text"));
        restore->setAutoRaise(true);
        restore->setIconSize(QSize(13, 13));
        restore->setFixedSize(20, 20);
        // The row keeps its height whether or not the button shows.
        QSizePolicy keepRoom = restore->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        restore->setSizePolicy(keepRoom);
        restore->setAccessibleName(QStringLiteral("Restore ") + qstring(field.label));
        restore->setToolTip(QStringLiteral("Restore “") + qstring(field.defaultValue) + QStringLiteral("”"));
        Symbols::apply(restore, "arrow.counterclockwise");
        // Without an icon for the symbol the button would be blank, so a text arrow stands in.
        if (restore->icon().isNull()) restore->setText(QStringLiteral("↺"));
        // Both connections below capture this copy by value, so they do not depend on `fields`,
        // which ends with this function.
        const std::string key(field.key);
        connect(restore, &QToolButton::clicked, this, [this, key] { model_.resetThemeText(key); });
        top->addWidget(label, 1);
        top->addWidget(restore);
        auto* edit = new QLineEdit(rowWidget);
        edit->setObjectName(QStringLiteral("theme-text-field"));
        edit->setFrame(false);
        edit->setPlaceholderText(qstring(field.defaultValue));
        edit->setAccessibleName(qstring(field.label));
        // textEdited is emitted for the user's edits and not for setText(), so text set by code is
        // not sent back to the model as if it had been typed.
        connect(edit, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { model_.updateThemeText(key, text.toStdString()); });
        rowColumn->addLayout(top);
        rowColumn->addWidget(edit);
        listLayout_->addWidget(rowWidget);
        // A divider follows each row but the last: three texts get two dividers, a single text
        // none.
        if (index + 1 < fields.size()) listLayout_->addWidget(indentedDivider(list_));
        // Appended in the order of textFields(), which refresh() relies on when it pairs texts and
        // rows by index.
        rows_.push_back({key, edit, restore});
    }
}

void ThemeTextEditor::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    setVisible(site.has_value());
    // Leaves the rows and the remembered theme as they are, so a site with the same base theme
    // shown later reuses them.
    if (!site) return;
    const SiteTheme base = baseTheme(*site);
    // shownTheme_ starts empty, so the first site builds the rows. Going from a built-in theme to
    // a custom one on the same base keeps them.
    if (shownTheme_ != base) rebuildRows(base);
    // Another custom theme's wording, or the site's own after a custom theme's, starts the
    // fields afresh: their undo would otherwise write what was typed for the last one into
    // this one where the texts happen to be equal.
    const SiteCustomTheme* custom = site->activeCustomTheme();
    // Going from custom theme "a" to "b" on one base counts as another record, as does going from
    // "a" to none. Going from one built-in theme to another stays none and counts as the same, but
    // then the rows have just been made anew.
    const std::optional<std::string> wording = custom ? std::optional(custom->id) : std::nullopt;
    const ShownRecord shown = wording == shownWording_ ? ShownRecord::same : ShownRecord::another;
    shownWording_ = wording;
    chip_->setText(qstring(name(base)));
    int customized = 0;
    const auto fields = textFields(base);
    for (std::size_t index = 0; index < fields.size() && index < rows_.size(); ++index) {
        const bool changed = isThemeTextCustomized(fields[index], *site);
        customized += changed ? 1 : 0;
        showFieldText(rows_[index].field, site->themeText(fields[index].key), shown);
        rows_[index].restore->setVisible(changed);
    }
    restoreAll_->setEnabled(customized > 0);
    dot_->setVisible(customized > 0);
    // With two changed fields the footer reads "2 customized", beside the dot and an enabled
    // button; with none it names the base theme, even while a custom theme is active.
    if (customized == 0) {
        footer_->setText(QStringLiteral("Using the ") + qstring(name(base)) + QStringLiteral(" defaults"));
        TextStyles::setTertiary(footer_);
        return;
    }
    footer_->setText(QString::number(customized) + QStringLiteral(" customized"));
    // Set again each time, because the same label may have been given the tertiary style by an
    // earlier refresh.
    TextStyles::setSecondary(footer_);
}

}  // namespace loomwright
