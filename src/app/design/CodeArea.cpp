/*
 * Builds the editors for a site's head and footer code and, for a custom theme, its name, CSS,
 * HTML templates and asset files. Edits flow one way, from a widget's signal into the model, and
 * come back through refresh, which copies the site's state into the widgets with the code boxes'
 * signals blocked. The constructor creates all sections once, whether or not a site or custom
 * theme exists; refresh then decides which of them are visible. Only the asset rows are made
 * later, by showAssets. The ID of the theme last shown and the list of assets last shown are kept
 * between refreshes to tell what has changed.
 */
#include "app/design/CodeArea.h"

#include <functional>

#include <QLocale>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/SectionTitle.h"
#include "app/model/AppModel.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ElidingLabel.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The plain text format matters here: the notes contain tags such as </head>, which a label left
// to guess its format could take for markup instead of showing as typed.
QLabel* smallNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::caption());
    TextStyles::setSecondary(label);
    return label;
}

// Changes only the weight, so the label keeps the size and family it has by default. The template
// titles replace this font with a smaller one.
QLabel* semibold(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A code box that asks for no more than its least height: the panel is a column of several,
// and a box's own wish (about a dozen lines) would make each a screen of its own.
class CodeTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The height follows whatever least height was set: a box made with 135 asks for 135, the CSS
    // box for 190. The width is still the base class's own wish.
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), minimumHeight()}; }
};

// Shared by the snippet, CSS and template boxes. Long lines scroll sideways instead of wrapping,
// so one line of code stays one line on screen, and the Tab key types a tab instead of moving the
// focus.
QPlainTextEdit* monospacedEditor(int minimumHeight, QWidget* parent) {
    auto* editor = new CodeTextEdit(parent);
    QFont mono = TextStyles::monospaced();
    mono.setPointSizeF(TextStyles::caption().pointSizeF());
    editor->setFont(mono);
    editor->setMinimumHeight(minimumHeight);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabChangesFocus(false);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; "
                                         "background: palette(base); }"));
    return editor;
}

// A flat button that looks like a coloured text link. The template rows reuse it and replace its
// text with "Use Built-in"; the caller connects it and gives it an accessible name.
QPushButton* clearButton(QWidget* parent) {
    auto* clear = new QPushButton(QStringLiteral("Clear"), parent);
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                             .arg(TextStyles::destructive(clear->palette()).name()));
    return clear;
}

// A file's size as file managers here write it: in thousands, whole below a megabyte.
QString fileSize(std::size_t bytes) {
    // In an English locale 45,300 bytes give "45 kB" and 2,340,000 bytes give "2.3 MB". The
    // decimal place starts at exactly 1,000,000 bytes.
    return QLocale().formattedDataSize(qint64(bytes), bytes < 1000 * 1000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

// Replaces an editor's text only when the site holds something else, so the user's own
// keystrokes, which the site already holds, leave the caret and undo alone.
}  // namespace

// The parts are added from top to bottom in the order they appear. The helpers called on the way
// also set the member pointers, so refresh may only run after the last of them.
CodeArea::CodeArea(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("code-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // head_ and headClear_ are passed by reference and are null until this call sets them. The
    // member function pointer decides which snippet of the site the box writes to.
    column->addWidget(codeEditor(QStringLiteral("Head code"),
                                 QStringLiteral("Inserted before </head>. Use for verification tags, styles or "
                                                "scripts that must load early."),
                                 head_, headClear_, &AppModel::applyCustomHeadCode));
    column->addWidget(codeEditor(QStringLiteral("Footer code"),
                                 QStringLiteral("Inserted before </body>. This is normally the best place for "
                                                "analytics, widgets and other scripts."),
                                 footer_, footerClear_, &AppModel::applyCustomFooterCode));
    auto* trust = new QHBoxLayout;
    trust->setSpacing(6);
    auto* shield = new QLabel(this);
    Symbols::apply(shield, "exclamationmark.shield", 12);
    trust->addWidget(shield, 0, Qt::AlignTop);
    trust->addWidget(smallNote(QStringLiteral("Only add code from a source you trust. It runs for every visitor to "
                                              "the published site."),
                               this),
                     1);
    column->addLayout(trust);
    column->addWidget(Divider::horizontal(this));
    column->addWidget(sectionTitle(QStringLiteral("Custom CSS"),
                                   QStringLiteral("Fine-tune a project-owned theme after the visual controls."), this));

    // Shown in place of the theme editor while no custom theme is active. Both stay in the column,
    // and refresh makes exactly one of them visible.
    create_ = new QWidget(this);
    create_->setObjectName(QStringLiteral("create-editable-theme"));
    auto* createColumn = new QVBoxLayout(create_);
    createColumn->setContentsMargins(0, 12, 0, 12);
    createColumn->setSpacing(8);
    auto* braces = new QLabel(create_);
    Symbols::apply(braces, "curlybraces", 28);
    auto* createTitle = new QLabel(QStringLiteral("Create an Editable Theme"), create_);
    createTitle->setFont(TextStyles::headline());
    auto* createText = smallNote(QStringLiteral("Duplicate the current theme before adding project-specific CSS."),
                                 create_);
    createText->setAlignment(Qt::AlignHCenter);
    auto* duplicate = new QPushButton(QStringLiteral("Duplicate Current Theme…"), create_);
    duplicate->setObjectName(QStringLiteral("code-duplicate-current-theme"));
    duplicate->setDefault(true);
    connect(duplicate, &QPushButton::clicked, this, [this] { model_.duplicateCurrentTheme(); });
    createColumn->addWidget(braces, 0, Qt::AlignHCenter);
    createColumn->addWidget(createTitle, 0, Qt::AlignHCenter);
    createColumn->addWidget(createText);
    createColumn->addWidget(duplicate, 0, Qt::AlignHCenter);
    column->addWidget(create_);

    // Sets name_, css_, loadedAfter_, delete_, the template slots and the asset column, all of
    // which refresh or showAssets may use.
    editor_ = makeCustomThemeEditor();
    column->addWidget(editor_);
    refresh();
}

// Makes one titled code box with its Clear button and hands both back through the reference
// parameters. The box and the button write through the same apply function, so they cannot end up
// changing different snippets.
QWidget* CodeArea::codeEditor(const QString& title, const QString& detail, QPlainTextEdit*& editor,
                              QPushButton*& clear, void (AppModel::*apply)(const std::string&)) {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(semibold(title, block));
    titleRow->addStretch();
    clear = clearButton(block);
    clear->setAccessibleName(QStringLiteral("Clear ") + title);
    titleRow->addWidget(clear);
    column->addLayout(titleRow);
    column->addWidget(smallNote(detail, block));
    editor = monospacedEditor(135, block);
    editor->setAccessibleName(title);
    editor->setPlaceholderText(QStringLiteral("<script>…</script>"));
    // A copy of the pointer, taken once the box exists, so the closure does not depend on the
    // reference parameter after this call returns.
    QPlainTextEdit* target = editor;
    // Through std::invoke: GCC 12's vptr check misreads `(model_.*apply)` in a closure that captures this.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, target, apply] {
        // Typing without a site changes nothing in the model; the next refresh sets the box back
        // to empty.
        if (!model_.site()) return;
        // Only the exactly empty text removes the snippet; blanks are code like any other.
        std::invoke(apply, model_, target->toPlainText().toStdString());
    });
    // Clear writes the empty text to the model and leaves the box alone; the box is emptied when
    // refresh shows the site again. There is no check for a site, but refresh hides the button
    // while the snippet is empty, which includes having no site.
    connect(clear, &QPushButton::clicked, this, [this, apply] { std::invoke(apply, model_, std::string()); });
    column->addWidget(editor);
    return block;
}

// Builds the card for the active custom theme. Its handlers ask the model for the active theme at
// the time of the edit and hold no theme themselves, so the same widgets serve whichever theme is
// active.
QWidget* CodeArea::makeCustomThemeEditor() {
    auto* card = new RoundedPanel({.radius = 10,
                                   .fill = RoundedPanel::role(QPalette::Window),
                                   .outline = RoundedPanel::role(QPalette::WindowText, 0.18)},
                                  this);
    card->setObjectName(QStringLiteral("custom-theme-editor"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(semibold(QStringLiteral("Custom Theme"), card));
    titles->addWidget(smallNote(QStringLiteral("Changes belong to this project and refresh Preview automatically."), card));
    header->addLayout(titles, 1);
    delete_ = new QToolButton(card);
    delete_->setObjectName(QStringLiteral("delete-custom-theme"));
    delete_->setAccessibleName(QStringLiteral("Delete…"));
    delete_->setToolTip(QStringLiteral("Delete Custom Theme"));
    delete_->setAutoRaise(true);
    Symbols::apply(delete_, "trash");
    // Without an icon the button would be blank, so it falls back to text. The remove buttons of
    // the asset rows do the same.
    if (delete_->icon().isNull()) delete_->setText(QStringLiteral("Delete…"));
    connect(delete_, &QToolButton::clicked, this, [this] { model_.deleteActiveCustomTheme(); });
    header->addWidget(delete_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(new QLabel(QStringLiteral("Name"), card));
    name_ = new QLineEdit(card);
    name_->setObjectName(QStringLiteral("custom-theme-name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setPlaceholderText(QStringLiteral("Theme name"));
    name_->setFixedWidth(190);
    // The textEdited signal reports the user's typing but not a setText call, while the
    // textChanged signal of the code boxes reports both. That is why refresh blocks signals for
    // those boxes and not for this field.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.renameActiveCustomTheme(text.toStdString()); });
    nameRow->addWidget(name_);
    nameRow->addStretch();
    column->addLayout(nameRow);

    auto* cssTitle = new QHBoxLayout;
    cssTitle->addWidget(semibold(QStringLiteral("Custom CSS"), card));
    cssTitle->addStretch();
    loadedAfter_ = new QLabel(card);
    loadedAfter_->setObjectName(QStringLiteral("loaded-after"));
    loadedAfter_->setTextFormat(Qt::PlainText);
    QFont smallest = TextStyles::caption();
    // A step below the caption size: a 10 point caption gives 9 points here.
    smallest.setPointSizeF(smallest.pointSizeF() * 0.9);
    loadedAfter_->setFont(smallest);
    TextStyles::setTertiary(loadedAfter_);
    cssTitle->addWidget(loadedAfter_);
    column->addLayout(cssTitle);
    css_ = monospacedEditor(190, card);
    css_->setObjectName(QStringLiteral("custom-theme-css"));
    css_->setAccessibleName(QStringLiteral("Custom CSS"));
    // The signal comes with any change of the text, so the handler first makes sure that there is
    // a site with an active custom theme to receive the CSS.
    connect(css_, &QPlainTextEdit::textChanged, this, [this] {
        if (model_.site() && model_.site()->activeCustomTheme())
            model_.updateActiveCustomThemeCSS(css_->toPlainText().toStdString());
    });
    column->addWidget(css_);
    column->addWidget(smallNote(QStringLiteral("Use the generated theme classes and CSS variables such as --accent, "
                                               "--paper, --card, --ink and --width. Invalid CSS is ignored by the "
                                               "browser without changing the built-in theme."),
                                card));
    column->addWidget(Divider::horizontal(card));
    // makeTemplates runs while the arguments are evaluated, so the template editors exist even if
    // the group is never opened. refresh relies on that, as it fills them regardless.
    templatesSection_ = new BraeDisclosureGroup(QStringLiteral("HTML Templates"), makeTemplates(card), card);
    templatesSection_->setObjectName(QStringLiteral("html-templates"));
    column->addWidget(templatesSection_);
    column->addWidget(Divider::horizontal(card));
    column->addWidget(makeAssets(card));
    return card;
}

// Makes one editor for each replaceable part of the page and records it in templates_. Each slot
// keeps the pointer to its field of SiteThemeTemplates, which lets refresh and the handlers treat
// all parts alike.
QWidget* CodeArea::makeTemplates(QWidget* parent) {
    struct Row {
        const char* title;
        std::string SiteThemeTemplates::*field;
        const char* help;
    };
    // Row and slot go together by index, and refresh uses the editor of every slot in templates_,
    // so the table must have exactly as many rows as there are slots. A new part needs its title,
    // its field and its help text here.
    static constexpr std::array<Row, 4> rows{{
        {"Header", &SiteThemeTemplates::header,
         "Available: {{site.title}}, {{site.description}}, {{site.brand}}, {{site.navigation}}"},
        {"Feed item", &SiteThemeTemplates::feedItem,
         "Available: {{entry.title}}, {{entry.url}}, {{entry.excerpt}}, {{entry.date}}, {{entry.image}}"},
        {"Article", &SiteThemeTemplates::article, "Available: feed variables plus {{entry.content}}"},
        {"Footer", &SiteThemeTemplates::footer, "Available: {{site.title}}, {{site.navigation}}, {{site.year}}"},
    }};
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(smallNote(QStringLiteral("Replace individual parts of the base theme. Leave a field empty to "
                                               "keep the built-in template."),
                                content));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        TemplateEditor& slot = templates_[index];
        slot.field = rows[index].field;
        auto* titleRow = new QHBoxLayout;
        QLabel* title = semibold(QString::fromUtf8(rows[index].title), content);
        // Replaces the whole font that semibold set, so the weight has to be given again along
        // with the caption size.
        title->setFont([&] {
            QFont font = TextStyles::caption();
            font.setWeight(QFont::DemiBold);
            return font;
        }());
        titleRow->addWidget(title);
        titleRow->addStretch();
        slot.useBuiltIn = clearButton(content);
        slot.useBuiltIn->setText(QStringLiteral("Use Built-in"));
        slot.useBuiltIn->setAccessibleName(QStringLiteral("Use Built-in ") + title->text());
        titleRow->addWidget(slot.useBuiltIn);
        column->addLayout(titleRow);
        QLabel* help = smallNote(QString::fromUtf8(rows[index].help), content);
        column->addWidget(help);
        slot.editor = monospacedEditor(110, content);
        slot.editor->setAccessibleName(title->text());
        column->addWidget(slot.editor);
        const auto field = slot.field;
        // Both connections below hold a copy of this closure, and the field is captured by value,
        // so nothing in them refers to the loop's variables. It does nothing unless a custom theme
        // is active.
        const auto write = [this, field](const std::string& text) {
            if (!model_.site() || !model_.site()->activeCustomTheme()) return;
            model_.updateActiveCustomThemeTemplates([&](SiteThemeTemplates& templates) { templates.*field = text; });
        };
        QPlainTextEdit* editor = slot.editor;
        connect(editor, &QPlainTextEdit::textChanged, this, [write, editor] { write(editor->toPlainText().toStdString()); });
        // An empty template stands for the built-in one, so the button stores an empty text. As
        // with Clear, the editor itself follows at the next refresh.
        connect(slot.useBuiltIn, &QPushButton::clicked, this, [write] { write(std::string()); });
    }
    return content;
}

// Makes only the heading and the button. The column is kept in assetColumn_ because showAssets
// appends the file rows to it, below the heading.
QWidget* CodeArea::makeAssets(QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("theme-assets"));
    assetColumn_ = new QVBoxLayout(block);
    assetColumn_->setContentsMargins(0, 0, 0, 0);
    assetColumn_->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(semibold(QStringLiteral("Theme Assets"), block));
    QLabel* note = smallNote(QStringLiteral("Published under /assets/theme/ and included when this theme is exported."),
                             block);
    titles->addWidget(note);
    titleRow->addLayout(titles, 1);
    addAssets_ = new QPushButton(QStringLiteral("Add Files…"), block);
    addAssets_->setObjectName(QStringLiteral("add-theme-assets"));
    Symbols::apply(addAssets_, "plus");
    connect(addAssets_, &QPushButton::clicked, this, [this] { model_.importThemeAssets(); });
    titleRow->addWidget(addAssets_, 0, Qt::AlignTop);
    assetColumn_->addLayout(titleRow);
    return block;
}

// Brings the file rows in line with the theme's assets. It rebuilds them all when anything in the
// list differs and otherwise leaves them as they are, so a refresh caused by other edits does not
// replace the buttons.
void CodeArea::showAssets(const SiteCustomTheme& theme) {
    const std::vector<SiteThemeAsset> none;
    // A theme without an asset list is treated like one with an empty list. The empty vector lets
    // both cases bind to a reference, so the file data is not copied just for the comparison.
    const std::vector<SiteThemeAsset>& assets = theme.assets ? *theme.assets : none;
    // On a first call without assets both lists are empty and there are 0 rows for 0 assets, so
    // nothing is built.
    if (assets == shownAssets_ && assetRows_.size() == assets.size()) return;
    shownAssets_ = assets;
    // This may run while a row's own remove button is still sending its click, and deleting the
    // button at that moment would pull it from under the signal. deleteLater puts the deletion off
    // until control returns to the event loop, and hiding the row takes it out of the layout's
    // space at once.
    for (QWidget* row : assetRows_) {
        row->hide();
        row->deleteLater();
    }
    assetRows_.clear();
    QWidget* block = assetColumn_->parentWidget();
    for (const SiteThemeAsset& asset : assets) {
        auto* row = new QWidget(block);
        row->setObjectName(QStringLiteral("theme-asset"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* doc = new QLabel(row);
        Symbols::apply(doc, "doc", 14);
        // Cut in the middle, so a long name keeps its extension in sight.
        auto* name = new ElidingLabel(Qt::ElideMiddle, row);
        name->setObjectName(QStringLiteral("theme-asset-name"));
        // With its own width ignored, a long file name cannot widen the panel; the name takes the
        // space left over by the icon, the size and the button, and is cut to fit.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setText(qstring(asset.filename));
        auto* size = smallNote(fileSize(asset.data.size()), row);
        size->setObjectName(QStringLiteral("theme-asset-size"));
        // smallNote turns wrapping on, which could break a size such as "45 kB" over two lines.
        size->setWordWrap(false);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("remove-theme-asset"));
        remove->setAccessibleName(QStringLiteral("Remove"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAutoRaise(true);
        Symbols::apply(remove, "minus.circle");
        if (remove->icon().isNull()) remove->setText(QStringLiteral("Remove"));
        // The ID is copied into the closure because the button outlives this loop's reference to
        // the asset. Removing by ID also keeps the button right if the order of the list changes.
        connect(remove, &QToolButton::clicked, this, [this, id = asset.id] { model_.removeThemeAsset(id); });
        line->addWidget(doc);
        line->addWidget(name, 1);
        line->addWidget(size);
        line->addWidget(remove);
        assetColumn_->addWidget(row);
        assetRows_.push_back(row);
    }
}

// Copies the site's state into the widgets. It handles three cases: no site, a site without a
// custom theme, and a site with one; the theme's fields are touched only in the last.
void CodeArea::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    const std::string head = site ? site->customHeadCode.value_or("") : std::string();
    const std::string footer = site ? site->customFooterCode.value_or("") : std::string();
    {
        // Without the blockers, putting the site's text into a box would send textChanged and
        // write it straight back to the model as if it had been typed.
        const QSignalBlocker blockHead(head_);
        const QSignalBlocker blockFooter(footer_);
        showFieldText(head_, head);
        showFieldText(footer_, footer);
    }
    // Judged by the stored text, not by whether it looks empty: a snippet of one space still shows
    // its Clear button.
    headClear_->setVisible(!head.empty());
    footerClear_->setVisible(!footer.empty());

    const SiteCustomTheme* theme = site ? site->activeCustomTheme() : nullptr;
    create_->setVisible(!theme);
    editor_->setVisible(theme);
    if (!theme) {
        // Forgetting the ID makes the next theme count as another one, even if it is the same
        // theme coming back. The fields keep their old texts meanwhile, but they are hidden with
        // the card.
        shownThemeID_.reset();
        return;
    }
    // Another theme's texts start their fields afresh: the fields' undo would otherwise write
    // what was typed for the last theme into this one where the texts happen to be equal.
    const ShownRecord shown = shownThemeID_ == theme->id ? ShownRecord::same : ShownRecord::another;
    // Must follow the comparison above; stored any earlier, the ID would match every time and a
    // change of theme would go unnoticed.
    shownThemeID_ = theme->id;
    // Shown whether or not it has the focus: a rename from elsewhere (an import, an undo)
    // must not be written back over by the next keystroke here.
    showFieldText(name_, theme->name, shown);
    loadedAfter_->setText(QStringLiteral("Loaded after ") + qstring(loomwright::name(theme->baseTheme)));
    // A theme without templates shows all editors empty. The "Use Built-in" button appears only
    // where there is a text of the theme's own to drop.
    for (TemplateEditor& slot : templates_) {
        const std::string text = theme->templates ? (*theme->templates).*slot.field : std::string();
        {
            const QSignalBlocker block(slot.editor);
            showFieldText(slot.editor, text, shown);
        }
        slot.useBuiltIn->setVisible(!text.empty());
    }
    showAssets(*theme);
    // Held until the function returns, so the CSS shown is not sent back to the model as an edit.
    const QSignalBlocker blockCSS(css_);
    showFieldText(css_, theme->customCSS, shown);
}

}  // namespace loomwright
