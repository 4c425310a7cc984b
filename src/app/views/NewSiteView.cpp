/*
 * Builds a fixed-size dialog that collects a new site's name, description, address, language and
 * theme, and passes them to the model when confirmed. One static table drives the theme part: its
 * rows fill the combo box in order, and the combo's current index looks up the same table again
 * for the preview card and for the theme handed over. The constructor creates the widgets,
 * connects the signals and then runs both refreshes once, so button and card match the initial
 * state. The dialog is accepted only if the model reports success; Cancel rejects it without
 * calling the model.
 */
#include "app/views/NewSiteView.h"

#include <array>

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// A symbol on a rounded square tinted with the accent colour.
class SymbolTile : public QLabel {
public:
    // The sizes are in pixels and tint is an opacity from 0 to 1. A side of 50 with an icon of 30
    // leaves 10 pixels of tinted margin on each side, since the icon is centred.
    SymbolTile(int side, int iconSize, double tint, int radius, QWidget* parent)
        : QLabel(parent), iconSize_(iconSize), tint_(tint), radius_(radius) {
        setFixedSize(side, side);
        setAlignment(Qt::AlignCenter);
    }
    // The icon size is kept from construction, so the symbol can be replaced at any time without
    // the caller repeating it.
    void setSymbol(std::string_view symbol) { Symbols::apply(this, symbol, iconSize_); }

protected:
    // Paints the tinted square first and lets QLabel draw the symbol over it; the other order
    // would lay the tint across the symbol.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = TextStyles::accent(palette());
        fill.setAlphaF(float(tint_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
        // The base class opens its own painter on this widget, and Qt allows just one active
        // painter per paint device, so this one must end first.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    int iconSize_;
    double tint_;
    int radius_;
};

QWidget* bar(QWidget* parent) {
    auto* widget = new QWidget(parent);
    // A plain child QWidget doesn't paint a background of its own by default; this makes it fill
    // itself with the palette's window colour, set by role so that it follows palette changes.
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Window);
    return widget;
}

}  // namespace

// The position of a row matters as well as its content: it is the combo box index. The string
// views point to literals and the array is static, so references to a row stay valid after the
// call.
const std::array<NewSiteView::ThemeChoice, 6>& NewSiteView::themeChoices() {
    static const std::array<ThemeChoice, 6> choices{{
        {SiteTheme::alto, "Alto", "photo.on.rectangle",
         "A spacious article feed with featured stories, wide images and quiet reading typography."},
        {SiteTheme::collections, "Collections", "rectangle.grid.1x2",
         "A broad publication with a latest story and shelves for each topic."},
        {SiteTheme::headline, "Headline", "textformat.size.larger",
         "A faithful editorial grid with a lead story, topic sections and compact reading lists."},
        {SiteTheme::issues, "Issues", "books.vertical",
         "An editorial front page built around the latest issue and a clear archive."},
        {SiteTheme::journal, "Journal", "newspaper",
         "A publication-led homepage with a latest story, issue archive and editorial sidebar."},
        {SiteTheme::research, "Research", "doc.text.magnifyingglass",
         "A quiet, serif-led reading list for evidence, essays and long-form articles."},
    }};
    return choices;
}

NewSiteView::NewSiteView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("newSiteSheet"));
    setWindowTitle(QStringLiteral("Create New Site"));
    setFixedSize(600, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = bar(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 22, 22, 22);
    headerRow->setSpacing(15);
    auto* tile = new SymbolTile(50, 30, 0.10, 13, header);
    tile->setObjectName(QStringLiteral("headerSymbol"));
    tile->setSymbol("macwindow.badge.plus");
    headerRow->addWidget(tile);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Create New Site"), header);
    heading->setFont(TextStyles::scaled(17, QFont::Bold));
    auto* subheading = new QLabel(QStringLiteral("Begin with a local project you can shape and publish later."), header);
    TextStyles::setSecondary(subheading);
    headerTexts->addWidget(heading);
    headerTexts->addWidget(subheading);
    headerRow->addLayout(headerTexts);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addWidget(Divider::horizontal(this));

    auto* form = new QWidget(this);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(22, 16, 22, 16);
    formColumn->setSpacing(14);

    auto* siteSection = new QGroupBox(QStringLiteral("Site"), form);
    auto* siteFields = new QFormLayout(siteSection);
    title_ = new QLineEdit(siteSection);
    title_->setObjectName(QStringLiteral("Site name"));
    description_ = new QPlainTextEdit(siteSection);
    description_->setObjectName(QStringLiteral("Description"));
    // Tab would otherwise insert a tab character here and hold keyboard users in the field.
    description_->setTabChangesFocus(true);
    const int line = description_->fontMetrics().lineSpacing();
    // Keeps the editor between two and four text lines high, plus 12 pixels: with a line spacing
    // of 16 that is 44 to 76.
    description_->setMinimumHeight(line * 2 + 12);
    description_->setMaximumHeight(line * 4 + 12);
    publicAddress_ = new QLineEdit(siteSection);
    publicAddress_->setObjectName(QStringLiteral("Public address"));
    // A placeholder isn't text: if the field is left untouched, the model receives an empty
    // address.
    publicAddress_->setPlaceholderText(QStringLiteral("https://www.example.com"));
    locale_ = new QLineEdit(QStringLiteral("en"), siteSection);
    locale_->setObjectName(QStringLiteral("Language"));
    siteFields->addRow(QStringLiteral("Site name"), title_);
    siteFields->addRow(QStringLiteral("Description"), description_);
    siteFields->addRow(QStringLiteral("Public address"), publicAddress_);
    siteFields->addRow(QStringLiteral("Language"), locale_);
    formColumn->addWidget(siteSection);

    auto* designSection = new QGroupBox(QStringLiteral("Starting design"), form);
    auto* designFields = new QFormLayout(designSection);
    theme_ = new QComboBox(designSection);
    theme_->setObjectName(QStringLiteral("Theme"));
    // Items go in without data of their own, so sorting or filtering the combo box would break the
    // match between index and table row.
    for (const ThemeChoice& choice : themeChoices()) theme_->addItem(qstring(choice.label));
    // The enumerator's number serves as a row index here, so it must equal the position of
    // Collections in the table, which is row 1. The change signal isn't connected yet; the refresh
    // at the end of the constructor fills the card.
    theme_->setCurrentIndex(int(SiteTheme::collections));
    designFields->addRow(QStringLiteral("Theme"), theme_);

    auto* card = new QWidget(designSection);
    card->setObjectName(QStringLiteral("themeCard"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(0, 5, 0, 5);
    cardRow->setSpacing(12);
    auto* symbolTile = new SymbolTile(38, 22, 0.09, 9, card);
    themeSymbol_ = symbolTile;
    themeSymbol_->setObjectName(QStringLiteral("themeSymbol"));
    cardRow->addWidget(themeSymbol_, 0, Qt::AlignVCenter);
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    themeLabel_ = new QLabel(card);
    themeLabel_->setObjectName(QStringLiteral("themeLabel"));
    themeLabel_->setFont(TextStyles::headline());
    themeDescription_ = new QLabel(card);
    themeDescription_->setObjectName(QStringLiteral("themeDescription"));
    themeDescription_->setFont(TextStyles::caption());
    themeDescription_->setWordWrap(true);
    TextStyles::setSecondary(themeDescription_);
    cardTexts->addWidget(themeLabel_);
    cardTexts->addWidget(themeDescription_);
    cardRow->addLayout(cardTexts, 1);
    // Without a label the card spans both columns of the form.
    designFields->addRow(card);
    formColumn->addWidget(designSection);
    // Takes up the spare height, so the two groups stay together at the top.
    formColumn->addStretch(1);
    column->addWidget(form, 1);
    column->addWidget(Divider::horizontal(this));

    QWidget* footer = bar(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 18, 18, 18);
    auto* note = new QLabel(QStringLiteral("Settings and design remain editable after creation."), footer);
    note->setFont(TextStyles::caption());
    TextStyles::setSecondary(note);
    footerRow->addWidget(note);
    footerRow->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Push buttons in a dialog are auto-default, so Cancel would become the default button on
    // gaining focus and Return would press it instead of Create Site.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    create_ = new QPushButton(QStringLiteral("Create Site"), footer);
    create_->setObjectName(QStringLiteral("Create Site"));
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, [this] { createSite(); });
    footerRow->addWidget(cancel);
    footerRow->addWidget(create_);
    column->addWidget(footer);

    // Captures only this, so the copy held by the connection stays usable after the constructor
    // returns. A name of three spaces trims to nothing and leaves the button disabled.
    const auto refreshCreate = [this] { create_->setEnabled(!title_->text().trimmed().isEmpty()); };
    connect(title_, &QLineEdit::textChanged, this, refreshCreate);
    connect(theme_, &QComboBox::currentIndexChanged, this, [this] { refreshThemeCard(); });
    refreshCreate();
    refreshThemeCard();
    title_->setFocus();
}

// A combo box without a selection reports -1; clamping to 0 turns that into the first row, Alto,
// where at() would otherwise throw.
SiteTheme NewSiteView::theme() const { return themeChoices().at(std::size_t(std::max(0, theme_->currentIndex()))).theme; }

void NewSiteView::refreshThemeCard() {
    const ThemeChoice& choice = themeChoices().at(std::size_t(std::max(0, theme_->currentIndex())));
    // The member is declared as a plain QLabel because SymbolTile is local to this source file.
    // The cast is unchecked and relies on the constructor assigning a SymbolTile.
    static_cast<SymbolTile*>(themeSymbol_)->setSymbol(choice.symbol);
    themeLabel_->setText(qstring(choice.label));
    themeDescription_->setText(qstring(choice.description));
}

void NewSiteView::createSite() {
    // A name of white space alone never gets here: the button is disabled, and Return only
    // presses an enabled default button.
    if (title_->text().trimmed().isEmpty()) return;
    // Trimming serves just the emptiness check: the name is passed on as typed, so " Blog " keeps
    // its spaces.
    const bool created = model_.createNewSite(title_->text().toStdString(), description_->toPlainText().toStdString(),
                                              publicAddress_->text().toStdString(), locale_->text().toStdString(),
                                              theme());
    if (created) accept();
}

}  // namespace loomwright
