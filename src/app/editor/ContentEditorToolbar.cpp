/*
 * Builds the bar for an entry's content: a heading line with a status text and an Open menu, and
 * below it a row of formatting buttons and an image menu. Formatting buttons change no text
 * themselves but emit formatRequested with a style, while the image and Open items call the model
 * directly. refresh() derives the status line, its colour and which controls are usable from the
 * selected entry, and offers formatting and opening elsewhere only for content that does not look
 * like HTML.
 */
#include "app/editor/ContentEditorToolbar.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ElidingLabel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

namespace {

// The button has no action of its own, so a press opens the menu at once. The menu is a child of
// the button because setMenu() does not take ownership.
QToolButton* menuButton(const QString& title, std::string_view symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    Symbols::apply(button, symbol);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setMenu(new QMenu(button));
    return button;
}

// The title doubles as the object name, so an item can be looked up by its text; for translated
// titles that name follows the language.
QAction* addItem(QMenu* menu, const QString& title, std::string_view symbol) {
    QAction* action = menu->addAction(title);
    Symbols::apply(action, symbol);
    action->setObjectName(title);
    return action;
}

}  // namespace

// Builds the heading line first, then the formatting row, and calls refresh() last because it
// touches widgets from both.
ContentEditorToolbar::ContentEditorToolbar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("content-editor-toolbar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* icon = new QLabel(this);
    Symbols::apply(icon, "text.alignleft", 16);
    auto* title = new QLabel(tr("Content"), this);
    title->setFont(TextStyles::headline());
    heading->addWidget(icon);
    heading->addWidget(title);
    heading->addStretch(1);
    // In a narrow pane the line is cut short rather than wrapping a word below or pushing
    // the Open menu out of sight; the whole line is then its tooltip.
    status_ = new ElidingLabel(Qt::ElideRight, this);
    status_->setObjectName(QStringLiteral("content-status"));
    status_->setFont(TextStyles::caption());
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heading->addWidget(status_);
    openMenu_ = menuButton(tr("Open"), "arrow.up.forward.app", this);
    openMenu_->setObjectName(QStringLiteral("open-menu"));
    openMenu_->setToolTip(tr("Open in Markdown Editor"));
    // Whether the outside editor is installed is asked each time the menu opens.
    connect(openMenu_->menu(), &QMenu::aboutToShow, this, [this] { fillOpenMenu(); });
    // Filled once now as well, so that the menu already has its items before it is first opened.
    fillOpenMenu();
    heading->addWidget(openMenu_);
    column->addLayout(heading);

    // A widget of its own rather than a bare layout, so that refresh() can hide the whole row with
    // one call. It must exist before makeFormattingBar(), which uses it as parent.
    formattingRow_ = new QWidget(this);
    formattingRow_->setObjectName(QStringLiteral("formatting-row"));
    auto* row = new QHBoxLayout(formattingRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeFormattingBar());
    row->addStretch(1);
    QToolButton* addImage = menuButton(tr("Add Image"), "photo.badge.plus", formattingRow_);
    addImage->setObjectName(QStringLiteral("add-image-menu"));
    // Each item puts its image into the body, after the text.
    using Destination = AppModel::MediaDestination;
    connect(addItem(addImage->menu(), tr("Media Library…"), "photo.on.rectangle.angled"), &QAction::triggered,
            this, [this] { model_.openMediaLibrary(Destination::content); });
    addImage->menu()->addSeparator();
    connect(addItem(addImage->menu(), tr("Choose Local Image…"), "folder"), &QAction::triggered, this, [this] {
        // An empty result means there is no image to use, and the body is then left as it is.
        if (const std::optional<MediaAssetRecord> record = model_.chooseContentImage())
            model_.useMediaAsset(*record, Destination::content);
    });
    connect(addItem(addImage->menu(), tr("Find Stock Photo…"), "sparkles.rectangle.stack"), &QAction::triggered,
            this, [this] { model_.openStockPhotos(Destination::content); });
    row->addWidget(addImage);
    column->addWidget(formattingRow_);
    refresh();
}

// Returns the bar as a child of formattingRow_ and leaves placing it to the caller. Headings share
// one button with a menu of levels; the other styles get a button each from a table.
QWidget* ContentEditorToolbar::makeFormattingBar() {
    auto* bar = new QWidget(formattingRow_);
    bar->setObjectName(QStringLiteral("markdown-formatting-bar"));
    bar->setAccessibleName(tr("Markdown formatting"));
    bar->setFixedHeight(30);
    bar->setAutoFillBackground(true);
    // Works on a copy of the bar's palette and puts a 10% tint in its Window role, which is the
    // colour autoFillBackground paints with.
    QPalette palette = bar->palette();
    QColor tint = TextStyles::secondary(palette);
    tint.setAlphaF(0.1);
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(2);

    auto* heading = new QToolButton(bar);
    heading->setObjectName(QStringLiteral("format-heading"));
    Symbols::apply(heading, "textformat.size");
    heading->setToolTip(tr("Heading"));
    // Shown only where the icon theme has no symbol for it.
    heading->setText(tr("Heading"));
    heading->setAutoRaise(true);
    heading->setPopupMode(QToolButton::InstantPopup);
    auto* levels = new QMenu(heading);
    // The level is captured by value, so each item keeps its own number after the loop has moved
    // on: the second always asks for heading(2).
    for (int level = 1; level <= 3; ++level) {
        connect(levels->addAction(tr("Heading %1").arg(level)), &QAction::triggered, this,
                [this, level] { emit formatRequested(MarkdownFormatStyle::heading(level)); });
    }
    heading->setMenu(levels);
    row->addWidget(heading);

    struct Button {
        const char* title;
        std::string_view symbol;
        MarkdownFormatStyle style;
    };
    // The table is static and built once, so it holds plain titles; tr() is applied in the loop,
    // each time a bar is made.
    static const Button buttons[] = {
        {"Bold", "bold", MarkdownFormatStyle::bold},
        {"Italic", "italic", MarkdownFormatStyle::italic},
        {"Link", "link", MarkdownFormatStyle::link},
        {"Quote", "text.quote", MarkdownFormatStyle::quote},
        {"List", "list.bullet", MarkdownFormatStyle::unorderedList},
        {"Task", "checklist", MarkdownFormatStyle::task},
        {"Code", "chevron.left.forwardslash.chevron.right", MarkdownFormatStyle::inlineCode},
    };
    for (const Button& spec : buttons) {
        auto* button = new QToolButton(bar);
        const QString title = tr(spec.title);
        // Built from the translated title: an untranslated "Bold" gives "format-bold".
        button->setObjectName(QStringLiteral("format-") + title.toLower());
        button->setText(title);
        button->setToolTip(title);
        button->setAccessibleName(title);
        Symbols::apply(button, spec.symbol);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        const MarkdownFormatStyle style = spec.style;
        connect(button, &QToolButton::clicked, this, [this, style] { emit formatRequested(style); });
        row->addWidget(button);
    }
    return bar;
}

// Rebuilds the menu from nothing. clear() deletes the actions the menu owns and their connections
// with them, so repeated openings do not pile up items. The flag passed to the model tells the two
// items apart: true for the named editor, offered only when available, and false for the default
// one.
void ContentEditorToolbar::fillOpenMenu() {
    QMenu* menu = openMenu_->menu();
    menu->clear();
    if (model_.isPenrillAvailable()) {
        connect(addItem(menu, tr("Open in Brae Penrill"), "square.and.pencil"), &QAction::triggered, this,
                [this] { model_.openSelectedEntryInExternalEditor(true); });
        menu->addSeparator();
    }
    connect(addItem(menu, tr("Open in Default Markdown Editor"), "app"), &QAction::triggered, this,
            [this] { model_.openSelectedEntryInExternalEditor(false); });
}

// Reckons 220 words a minute and rounds up, with one minute as the least: 0 and 220 words give 1,
// 221 gives 2 and 1000 gives 5. The division is done in double, as whole-number division would
// drop the remainder before ceil() could see it.
long long ContentEditorToolbar::readingMinutes(long long words) {
    return std::max(1LL, static_cast<long long>(std::ceil(static_cast<double>(words) / 220.0)));
}

QString ContentEditorToolbar::kindText(bool html) {
    return html ? QStringLiteral("HTML") : QStringLiteral("Markdown");
}

// For Markdown with 450 words this gives "Markdown · 450 words · 3 min read", since 450 / 220 is
// just over 2.
QString ContentEditorToolbar::statusText(bool html, long long words) {
    return QStringLiteral("%1 · %2 words · %3 min read").arg(kindText(html)).arg(words).arg(readingMinutes(words));
}

// Brings the bar in line with the selected entry. countedWords_ means something only while
// countedID_ is set, and countedID_ names the entry it was counted for, so the two must be changed
// together.
void ContentEditorToolbar::refresh() {
    const bool html = model_.selectedContentLooksLikeHTML();
    const SiteEntry* entry = model_.selectedEntry();
    const std::string id = entry ? entry->id : std::string();
    // A long body is counted off the main thread: until its count comes back the line keeps
    // the entry's previous count, and names only the kind for an entry not counted yet.
    if (const AppModel::SelectedPlainText* text = model_.selectedPlainText()) {
        countedWords_ = text->wordCount;
        countedID_ = id;
    } else if (countedID_ != id) {
        // Suppose one entry was counted at 300 words and another is selected before its own count
        // is ready. The ids differ, so the 300 is dropped instead of being shown for the wrong
        // entry. After an edit to the same entry the ids match and the 300 stays for now.
        countedID_.reset();
    }
    status_->setText(countedID_ ? statusText(html, countedWords_) : kindText(html));
    QPalette palette = status_->palette();
    // HTML is marked in orange, other content in the quieter secondary colour. Both cases set the
    // role, so the orange does not linger when a Markdown entry follows.
    palette.setColor(QPalette::WindowText, html ? QColor(255, 149, 0) : TextStyles::secondary(palette));
    status_->setPalette(palette);
    // For HTML the Open button stays visible but disabled, while the Markdown formatting row
    // disappears altogether, its image menu included.
    openMenu_->setEnabled(!html);
    formattingRow_->setVisible(!html);
}

}  // namespace loomwright
