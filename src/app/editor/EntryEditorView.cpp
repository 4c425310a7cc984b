#include "app/editor/EntryEditorView.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/BulkSelectionView.h"
#include "app/editor/ContentEditorToolbar.h"
#include "app/editor/EntryFieldBindings.h"
#include "app/editor/EntryLanguageMenu.h"
#include "app/editor/SearchAndSharingSection.h"
#include "app/editor/SlugChangeOfferBar.h"
#include "app/model/AppModel.h"
#include "app/views/WorkspaceState.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/DateTimeField.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ElidingToolButton.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/LabeledRowLayout.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "app/widgets/WrappingLine.h"
#include "core/support/RawValue.h"

namespace loomwright {

using namespace EntryFieldBindings;

namespace {

// Where a caret at `caret` of `before` stands in `after`: in its place in the text around it.
// What changed is the stretch between the longest start and end the two share; a caret at the
// stretch's start stays there, before anything put in right there, and one inside it goes to
// the end of what took its place.
int caretMovedWith(QStringView before, QStringView after, int caret) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (caret <= prefix) return caret;
    if (caret >= before.size() - suffix) return caret + int(after.size() - before.size());
    return int(after.size() - suffix);
}

// A rounded card in the given palette role.
void styleCard(QWidget* card, const char* name, int radius, const QString& fill, double outline) {
    card->setObjectName(QString::fromLatin1(name));
    card->setAttribute(Qt::WA_StyledBackground, true);
    QString style = QStringLiteral("#%1 { background: %2; border-radius: %3px; ")
                        .arg(QString::fromLatin1(name), fill)
                        .arg(radius);
    if (outline > 0) style += QStringLiteral("border: 1px solid rgba(128, 128, 128, %1); ").arg(outline * 2);
    card->setStyleSheet(style + QStringLiteral("}"));
}

QLabel* noticeLabel(const QString& text, QWidget* parent) {
    auto* label = new WrappingLine(text, parent);
    label->setFont(TextStyles::caption());
    TextStyles::setSecondary(label);
    return label;
}

// A notice with its symbol in front: the text wraps beside the symbol.
QWidget* symbolNotice(const char* name, std::string_view symbol, const QString& text, QWidget* parent) {
    auto* notice = new QWidget(parent);
    notice->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(notice);
    Symbols::apply(icon, symbol, 12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(noticeLabel(text, notice), 1);
    return notice;
}

QDateTime toQDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), QTimeZone::utc());
}

const char* const rowTexts[3][2] = {
    {"Choose Topics", "Create Topics in Settings…"},
    {"Choose Tags", "Create Tags in Settings…"},
    {"Choose Authors", "Create Authors in Settings…"},
};

}  // namespace

EntryEditorView::EntryEditorView(AppModel& model, WorkspaceState& root, std::function<void()> openSettings,
                                 UndoRecorder* undo, QWidget* parent)
    : QWidget(parent), model_(model), root_(root), openSettings_(std::move(openSettings)), undo_(undo) {
    setObjectName(QStringLiteral("entry-editor"));
    toolbarRefresh_ = new QTimer(this);
    toolbarRefresh_->setSingleShot(true);
    toolbarRefresh_->setInterval(300);
    connect(toolbarRefresh_, &QTimer::timeout, this, [this] {
        toolbar_->refresh();
        if (model_.selectedEntry()) htmlNotice_->setVisible(model_.selectedContentLooksLikeHTML());
        // The sharing card's description may come from the body.
        if (model_.selectedEntry() && searchAndSharing_->isExpanded()) sharingContent_->refresh();
    });
    pages_ = new QStackedLayout(this);
    pages_->addWidget(makeBulkPanel());
    pages_->addWidget(makeEmptyState());
    pages_->addWidget(makeForm());

    for (auto signal : {&AppModel::selectedEntryIDChanged, &AppModel::selectedEntryIDsChanged})
        connect(&model_, signal, this, [this] { refresh(); });
    connect(&model_, &AppModel::siteChanged, this, &EntryEditorView::siteChanged);
    // A long body's words are counted off the main thread, for the body's length and the
    // sharing card's description.
    connect(&model_, &AppModel::selectedPlainTextChanged, this, [this] {
        if (page_ != Page::form) return;
        toolbar_->refresh();
        if (searchAndSharing_->isExpanded()) sharingContent_->refresh();
    });
    refresh();
}

QWidget* EntryEditorView::makeBulkPanel() {
    auto* panel = new BulkSelectionView(model_, this);
    panel->setObjectName(QStringLiteral("bulk-selection"));
    return panel;
}

QWidget* EntryEditorView::makeEmptyState() {
    auto* state = new QWidget(this);
    state->setObjectName(QStringLiteral("empty-state"));
    auto* column = new QVBoxLayout(state);
    column->setSpacing(14);
    column->addStretch(1);
    auto* icon = new QLabel(state);
    Symbols::apply(icon, "doc.badge.plus", 44);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel(tr("Create the first piece of content"), state);
    QFont font = TextStyles::title2();
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* detail =
        new QLabel(tr("Add a page for permanent information or a post for the publication feed."), state);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    TextStyles::setSecondary(detail);
    column->addWidget(detail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* newPage = new QPushButton(tr("New Page"), state);
    Symbols::apply(newPage, "doc");
    connect(newPage, &QPushButton::clicked, this, [this] { model_.addEntry(SiteEntryKind::page); });
    auto* newPost = new QPushButton(tr("New Post"), state);
    Symbols::apply(newPost, "doc.text");
    connect(newPost, &QPushButton::clicked, this, [this] { model_.addEntry(SiteEntryKind::post); });
    buttons->addWidget(newPage);
    buttons->addWidget(newPost);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return state;
}

QWidget* EntryEditorView::makeForm() {
    formScroll_ = new QScrollArea(this);
    formScroll_->setObjectName(QStringLiteral("entry-form"));
    formScroll_->setWidgetResizable(true);
    formScroll_->setFrameShape(QFrame::NoFrame);
    formScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(formScroll_);
    formColumn_ = new QVBoxLayout(content);
    formColumn_->setContentsMargins(22, 22, 22, 22);
    formColumn_->setSpacing(20);
    formColumn_->addWidget(makeHeaderRow(content));
    formColumn_->addWidget(makeTitleCard(content));
    formColumn_->addWidget(makePublishingSection(content));
    toolbar_ = new ContentEditorToolbar(model_, content);
    connect(toolbar_, &ContentEditorToolbar::formatRequested, this,
            [this](MarkdownFormatStyle style) { applyMarkdownFormat(style); });
    formColumn_->addWidget(toolbar_);
    formColumn_->addWidget(makeHTMLNotice(content));
    editorFrame_ = new QWidget(content);
    styleCard(editorFrame_, "markdown-editor-frame", 12, QStringLiteral("palette(base)"), 0.14);
    auto* frameLayout = new QVBoxLayout(editorFrame_);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    formColumn_->addWidget(editorFrame_);
    makeTextEditor();

    auto* sharing = new QWidget(content);
    styleCard(sharing, "search-and-sharing-card", 11, QStringLiteral("palette(button)"), 0);
    auto* sharingLayout = new QVBoxLayout(sharing);
    sharingLayout->setContentsMargins(14, 14, 14, 14);
    sharing->setFont(TextStyles::callout());
    sharingContent_ = new SearchAndSharingSection(model_, sharing);
    searchAndSharing_ = new BraeDisclosureGroup(tr("Search and sharing"), sharingContent_, sharing);
    searchAndSharing_->setObjectName(QStringLiteral("search-and-sharing-section"));
    searchAndSharing_->header()->setAccessibleName(tr("Search and sharing"));
    connect(searchAndSharing_, &BraeDisclosureGroup::expandedChanged, this, [this](bool expanded) {
        root_.searchAndSharingExpanded = expanded;
        // Closed, the section is not kept up to date: it catches up when it opens.
        if (expanded && model_.selectedEntry()) sharingContent_->refresh();
    });
    sharingLayout->addWidget(searchAndSharing_);
    formColumn_->addWidget(sharing);
    formColumn_->addStretch(1);
    formScroll_->setWidget(content);
    return formScroll_;
}

QWidget* EntryEditorView::makeHeaderRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    kindIcon_ = new QLabel(row);
    kindIcon_->setObjectName(QStringLiteral("entry-kind-icon"));
    kindLabel_ = new QLabel(row);
    kindLabel_->setObjectName(QStringLiteral("entry-kind"));
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    kindLabel_->setFont(font);
    TextStyles::setSecondary(kindLabel_);
    layout->addWidget(kindIcon_);
    layout->addWidget(kindLabel_);
    layout->addStretch(1);
    languageMenu_ = new EntryLanguageMenu(model_, [this] { root_.setShowingEntryLanguages(true); }, row);
    layout->addWidget(languageMenu_);
    statusPicker_ = new QComboBox(row);
    statusPicker_->setObjectName(QStringLiteral("status-picker"));
    statusPicker_->setAccessibleName(tr("Status"));
    statusPicker_->setFixedWidth(125);
    for (SiteEntryStatus status : {SiteEntryStatus::draft, SiteEntryStatus::published, SiteEntryStatus::scheduled}) {
        QString name = QString::fromUtf8(std::string(rawValue(status)).c_str());
        name[0] = name[0].toUpper();
        statusPicker_->addItem(name, int(status));
    }
    connect(statusPicker_, &QComboBox::activated, this, [this](int index) {
        const SiteEntry* entry = model_.selectedEntry();
        entryBinding(model_, &SiteEntry::status, entry ? entry->status : SiteEntryStatus::draft)
            .set(SiteEntryStatus(statusPicker_->itemData(index).toInt()));
    });
    layout->addWidget(statusPicker_);
    return row;
}

QWidget* EntryEditorView::makeTitleCard(QWidget* parent) {
    auto* card = new QWidget(parent);
    styleCard(card, "title-card", 13, QStringLiteral("palette(alternate-base)"), 0.16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto textField = [this, card](const char* name, const QString& placeholder, std::string SiteEntry::*field) {
        auto* edit = new QLineEdit(card);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setFrame(false);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            const SiteEntry* entry = model_.selectedEntry();
            entryBinding(model_, field, entry ? entry->*field : std::string()).set(text.toStdString());
        });
        return edit;
    };
    titleField_ = textField("title-field", tr("Untitled"), &SiteEntry::title);
    titleField_->setFont(TextStyles::scaled(28, QFont::Bold));
    column->addWidget(titleField_);

    auto* address = new QHBoxLayout;
    address->setSpacing(4);
    auto* link = new QLabel(card);
    Symbols::apply(link, "link", 12);
    address->addWidget(link);
    auto* slash = new QLabel(QStringLiteral("/"), card);
    TextStyles::setSecondary(slash);
    address->addWidget(slash);
    slugField_ = textField("slug-field", tr("url-name"), &SiteEntry::slug);
    slugField_->setFont(TextStyles::caption());
    slugField_->installEventFilter(this);
    address->addWidget(slugField_, 1);
    auto* trailing = new QLabel(QStringLiteral("/"), card);
    TextStyles::setSecondary(trailing);
    address->addWidget(trailing);
    column->addLayout(address);
    // Made here, so that Tab reaches its buttons between the address and the excerpt.
    column->addWidget(new SlugChangeOfferBar(model_, card));

    column->addWidget(Divider::horizontal(card));
    excerptField_ = textField("excerpt-field", tr("A short description for lists and sharing"), &SiteEntry::excerpt);
    column->addWidget(excerptField_);
    return card;
}

QWidget* EntryEditorView::makePublishingSection(QWidget* parent) {
    auto* card = new QWidget(parent);
    styleCard(card, "publishing-card", 11, QStringLiteral("palette(button)"), 0);
    card->setFont(TextStyles::callout());
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(14);
    // In a narrow pane every row's title moves above its control, rather than cutting it off.
    auto rows = std::make_shared<LabeledRowGroup>();
    auto addRow = [content, column, rows](const QString& title, QWidget* control, Qt::Alignment alignment) {
        auto* row = new QWidget(content);
        auto* label = new QLabel(title, row);
        label->setAlignment(Qt::AlignRight | alignment);
        TextStyles::setSecondary(label);
        control->setParent(row);
        new LabeledRowLayout(row, rows, label, control, alignment);
        row->setObjectName(QStringLiteral("row-") + title.toLower());
        column->addWidget(row);
        return row;
    };

    featured_ = new QCheckBox(tr("Featured article"));
    featured_->setObjectName(QStringLiteral("featured"));
    connect(featured_, &QCheckBox::clicked, this, [this](bool on) {
        entryBinding(model_, &SiteEntry::featured, !on).set(on);
    });
    homepageRow_ = addRow(tr("Homepage"), featured_, Qt::AlignVCenter);

    accessPicker_ = new QComboBox;
    accessPicker_->setObjectName(QStringLiteral("access-picker"));
    accessPicker_->setAccessibleName(tr("Access"));
    accessPicker_->setFixedWidth(180);
    accessPicker_->addItem(tr("Public"), QStringLiteral("public"));
    accessPicker_->addItem(tr("Restricted"), QStringLiteral("members"));
    connect(accessPicker_, &QComboBox::activated, this, [this](int index) {
        entryBinding(model_, &SiteEntry::visibility, std::string())
            .set(accessPicker_->itemData(index).toString().toStdString());
    });
    addRow(tr("Access"), accessPicker_, Qt::AlignVCenter);

    auto* discovery = new QWidget;
    auto* discoveryColumn = new QVBoxLayout(discovery);
    discoveryColumn->setContentsMargins(0, 0, 0, 0);
    discoveryColumn->setSpacing(2);
    discovery_ = new QCheckBox(tr("Include this article"), discovery);
    discovery_->setObjectName(QStringLiteral("discovery"));
    connect(discovery_, &QCheckBox::clicked, this, [this](bool on) { includeInDiscoveryBinding(model_).set(on); });
    discoveryColumn->addWidget(discovery_);
    discoveryColumn->addWidget(
        noticeLabel(tr("Adds it to search, the sitemap and AI-readable guides."), discovery));
    addRow(tr("Discovery"), discovery, Qt::AlignTop);

    auto* publication = new QWidget;
    auto* publicationRow = new QHBoxLayout(publication);
    publicationRow->setContentsMargins(0, 0, 0, 0);
    publicationRow->setSpacing(12);
    setDate_ = new QCheckBox(tr("Set date"), publication);
    setDate_->setObjectName(QStringLiteral("set-date"));
    connect(setDate_, &QCheckBox::clicked, this, [this](bool on) { hasPublishedDateBinding(model_).set(on); });
    publicationRow->addWidget(setDate_);
    datePicker_ = new DateTimeField(publication);
    datePicker_->setObjectName(QStringLiteral("publication-date"));
    datePicker_->setAccessibleName(tr("Publication date"));
    datePicker_->setCalendarPopup(true);
    // With the calendar's drop-down, Qt reads a click on the field's text as a press of a
    // step button and moves the date a year; without step buttons a click only places
    // the cursor. The arrow keys and the calendar still change it.
    datePicker_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    datePicker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    datePicker_->setMinimumWidth(230);
    datePicker_->setMaximumWidth(300);
    connect(datePicker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& chosen) {
        const Date date{std::chrono::milliseconds(chosen.toMSecsSinceEpoch())};
        publishedDateBinding(model_).set(std::chrono::floor<std::chrono::seconds>(date));
    });
    publicationRow->addWidget(datePicker_, 1);
    addRow(tr("Publication"), publication, Qt::AlignVCenter);

    const QString titles[3] = {tr("Topics"), tr("Tags"), tr("Authors")};
    for (int row = 0; row < 3; ++row) addRow(titles[row], makeAssignmentPicker(row, content), Qt::AlignVCenter);

    restrictedNotice_ =
        symbolNotice("restricted-notice", "lock.fill",
                     tr("Restricted content stays in the project and is excluded from Build and Publish."), content);
    column->addWidget(restrictedNotice_);
    schedulingNotice_ = symbolNotice("scheduling-notice", "calendar.badge.clock",
                                     tr("This article goes online only after its publication date and the next "
                                        "Build or Publish. Automatic publishing is not performed while the app is "
                                        "closed."),
                                     content);
    column->addWidget(schedulingNotice_);

    publishing_ = new BraeDisclosureGroup(tr("Publishing"), content, card);
    publishing_->setObjectName(QStringLiteral("publishing-section"));
    publishing_->header()->setAccessibleName(tr("Publishing"));
    connect(publishing_, &BraeDisclosureGroup::expandedChanged, this,
            [this](bool expanded) { root_.publishingExpanded = expanded; });
    cardLayout->addWidget(publishing_);
    return card;
}

QToolButton* EntryEditorView::makeAssignmentPicker(int row, QWidget* parent) {
    // A long list of names is cut with an ellipsis rather than widening the form.
    auto* button = new ElidingToolButton(parent);
    static const char* const names[3] = {"topics-picker", "tags-picker", "authors-picker"};
    button->setObjectName(QString::fromLatin1(names[row]));
    button->setMaximumWidth(360);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    // The checkboxes follow the model each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, row] {
        menu->clear();
        const LoomwrightSite* site = model_.site() ? &*model_.site() : nullptr;
        if (!site) return;
        std::vector<std::pair<std::string, std::string>> records;
        if (row == 2) {
            for (const SiteAuthor& author : site->authors) records.emplace_back(author.id, author.name);
        } else {
            const std::vector<SiteTag>* list = row == 0 ? (site->topics ? &*site->topics : &site->tags)
                                                        : (site->topics ? &site->tags : nullptr);
            if (list)
                for (const SiteTag& tag : *list) records.emplace_back(tag.id, tag.name);
        }
        for (const auto& [id, name] : records) {
            Binding<bool> binding = row == 0   ? topicMembershipBinding(model_, id)
                                    : row == 1 ? membershipBinding(model_, id, &SiteEntry::tagIDs)
                                               : membershipBinding(model_, id, &SiteEntry::authorIDs);
            QAction* item = menu->addAction(controlText(name));
            item->setCheckable(true);
            item->setChecked(binding.get());
            connect(item, &QAction::toggled, this, [binding](bool on) { binding.set(on); });
        }
    });
    button->setMenu(menu);
    connect(button, &QToolButton::clicked, this, [this, button] {
        // Without records to choose from the button opens the settings window.
        if (button->popupMode() != QToolButton::InstantPopup && openSettings_) openSettings_();
    });
    pickers_[row] = button;
    return button;
}

QWidget* EntryEditorView::makeHTMLNotice(QWidget* parent) {
    htmlNotice_ = new QWidget(parent);
    styleCard(htmlNotice_, "html-notice", 10, QStringLiteral("rgba(255, 149, 0, 25)"), 0);
    auto* row = new QHBoxLayout(htmlNotice_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(htmlNotice_);
    Symbols::apply(icon, "chevron.left.forwardslash.chevron.right", 18);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(tr("This content is HTML"), htmlNotice_);
    title->setFont(TextStyles::headline());
    texts->addWidget(title);
    texts->addWidget(noticeLabel(
        tr("Convert it to editable Markdown. The original HTML remains in the project."), htmlNotice_));
    row->addLayout(texts, 1);
    auto* convert = new QPushButton(tr("Convert to Markdown"), htmlNotice_);
    convert->setObjectName(QStringLiteral("convert-to-markdown"));
    convert->setDefault(true);
    connect(convert, &QPushButton::clicked, this, [this] { model_.convertSelectedContentToMarkdown(undo_); });
    row->addWidget(convert);
    return htmlNotice_;
}

void EntryEditorView::makeTextEditor() {
    editor_ = new MarkdownTextEditor({}, editorFrame_);
    editorFrame_->layout()->addWidget(editor_);
    editor_->setMinimumHeight(minimumEditorHeight(height()));
    shownEntryID_.clear();
    shownBody_.clear();
    connect(editor_, &MarkdownTextEditor::textEdited, this, [this](const MarkdownTextEditor::Edit& edit) {
        const std::string inserted = edit.inserted.toStdString();
        typing_ = true;
        const auto replaced = model_.replaceSelectedContent(std::size_t(edit.location), std::size_t(edit.removed), inserted);
        if (!replaced) {
            shownBody_ = editor_->text().toStdString();
            model_.updateSelectedContent(shownBody_);
        } else if (replaced->offset + replaced->length <= shownBody_.size()) {
            shownBody_.replace(replaced->offset, replaced->length, inserted);
        }
        typing_ = false;
    });
    connect(editor_, &MarkdownTextEditor::selectionEdited, this, [this](MarkdownTextEditor::Range range) {
        root_.markdownSelection = {range.location, range.length};
    });
    // What changed in the model while the marked text showed (an outside editor's save, a
    // restored version) is shown as soon as it goes, before anything the input method commits
    // comes in: the commit then lands at the caret as that change moved it, and is stored
    // where it is shown.
    connect(editor_, &MarkdownTextEditor::markedTextRemoved, this, [this] {
        if (page_ == Page::form && std::exchange(textHeldBack_, false)) refreshText(Caret::movesWithText);
    });
    // The formatting commands given meanwhile run once the composition has ended, on the text
    // with what it committed.
    connect(editor_, &MarkdownTextEditor::compositionEnded, this, [this] {
        if (page_ != Page::form) return;
        for (const MarkdownFormatStyle& style : std::exchange(waitingFormats_, {})) applyMarkdownFormat(style);
    });
}

void EntryEditorView::applyMarkdownFormat(MarkdownFormatStyle style) {
    // While an input method composes, the body cannot show another text: the command waits
    // for the composition to end, so that what it commits and the command's text are both
    // stored and shown.
    if (page_ == Page::form && editor_->isComposing()) {
        waitingFormats_.push_back(style);
        return;
    }
    const SiteEntry* entry = model_.selectedEntry();
    const std::string text = entry ? entry->markdown.value_or(entry->html) : std::string();
    const WorkspaceState::TextRange selection = root_.markdownSelection;
    MarkdownFormatResult result =
        MarkdownFormatting::apply(style, text, {std::size_t(selection.location), std::size_t(selection.length)});
    root_.markdownSelection = {int(result.selection.location), int(result.selection.length)};
    // The command chose the selection: it is pushed, never moved with the text.
    const QScopedValueRollback formatting(formatting_, true);
    model_.updateSelectedContent(result.text);
    refreshText();
}

void EntryEditorView::refresh() {
    // A keystroke in the text editor changes the body alone: the form and the editor
    // already show everything else, so only the body's length waits to be shown.
    if (typing_) {
        scheduleToolbarRefresh();
        return;
    }
    const std::size_t selected = model_.selectedEntryIDs().size();
    const SiteEntry* entry = model_.selectedEntry();
    page_ = selected >= 2 ? Page::bulkSelection : entry ? Page::form : Page::empty;
    pages_->setCurrentIndex(int(page_));
    if (page_ != Page::form) {
        shownEntryID_.clear();
        formEntryID_.clear();
        return;
    }
    refreshForm();
    refreshText();
    scheduleToolbarRefresh();
}

void EntryEditorView::siteChanged() {
    using Change = AppModel::SiteChange;
    // Another version of the project: the fields and the body start afresh, so that no undo
    // of theirs writes part of the version replaced into this one.
    if (model_.siteChangeReplacesSite()) {
        versionReplaced_ = true;
        formEntryID_.clear();
    }
    const AppModel::SiteChanges scope = model_.siteChangeScope();
    if (scope & (AppModel::SiteChanges(Change::entryBody) | Change::entryFields | Change::entries | Change::taxonomy))
        return refresh();
    // Of the site's own fields the form shows only the language names and, on the sharing
    // card, the site's title; of its design nothing. The selection stands, and so does the page.
    if (!(scope & Change::settings) || page_ != Page::form) return;
    languageMenu_->refresh();
    if (searchAndSharing_->isExpanded()) sharingContent_->refresh();
}

void EntryEditorView::refreshForm() {
    const SiteEntry& entry = *model_.selectedEntry();
    const bool page = entry.kind == SiteEntryKind::page;
    kindLabel_->setText(page ? tr("Page") : tr("Post"));
    if (kindIcon_->property(Symbols::propertyName).toString() != (page ? "doc.fill" : "doc.text.fill"))
        Symbols::apply(kindIcon_, page ? "doc.fill" : "doc.text.fill", 14);
    {
        QSignalBlocker block(statusPicker_);
        statusPicker_->setCurrentIndex(statusPicker_->findData(int(entry.status)));
    }
    // Another entry's fields start without the typing done for the last one, which their
    // own undo would otherwise write into this entry where the texts happen to be equal.
    const ShownRecord shown = entry.id == formEntryID_ ? ShownRecord::same : ShownRecord::another;
    formEntryID_ = entry.id;
    for (const auto& [field, text] : {std::pair{titleField_, &entry.title}, std::pair{slugField_, &entry.slug},
                                      std::pair{excerptField_, &entry.excerpt}})
        showFieldText(field, *text, shown);
    languageMenu_->refresh();

    if (publishing_->isExpanded() != root_.publishingExpanded) publishing_->setExpanded(root_.publishingExpanded);
    if (searchAndSharing_->isExpanded() != root_.searchAndSharingExpanded)
        searchAndSharing_->setExpanded(root_.searchAndSharingExpanded);
    homepageRow_->setVisible(!page);
    featured_->setChecked(entry.featured);
    {
        QSignalBlocker block(accessPicker_);
        accessPicker_->setCurrentIndex(accessPicker_->findData(qstring(entry.visibility)));
    }
    discovery_->setChecked(!entry.excludeFromIndex.value_or(false));
    setDate_->setChecked(entry.publishedAt.has_value());
    datePicker_->setEnabled(entry.publishedAt.has_value());
    if (!datePicker_->hasFocus()) {
        QSignalBlocker block(datePicker_);
        datePicker_->setDateTime(toQDateTime(publishedDateBinding(model_).get()).toLocalTime());
    }
    restrictedNotice_->setVisible(entry.visibility != "public");
    schedulingNotice_->setVisible(entry.status == SiteEntryStatus::scheduled);

    const LoomwrightSite& site = *model_.site();
    for (int row = 0; row < 3; ++row) {
        std::vector<std::pair<std::string, std::string>> records;
        std::vector<std::string> ids;
        if (row == 2) {
            for (const SiteAuthor& author : site.authors) records.emplace_back(author.id, author.name);
            ids = entry.authorIDs;
        } else {
            const std::vector<SiteTag>* list =
                row == 0 ? (site.topics ? &*site.topics : &site.tags) : (site.topics ? &site.tags : nullptr);
            if (list)
                for (const SiteTag& tag : *list) records.emplace_back(tag.id, tag.name);
            ids = row == 0 ? entry.resolvedTopicIDs() : entry.resolvedTagIDs();
        }
        QToolButton* button = pickers_[row];
        const bool offers = !records.empty();
        button->setPopupMode(offers ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
        button->setText(offers ? controlText(assignmentSummary(ids, records, rowTexts[row][0]))
                               : tr(rowTexts[row][1]));
        button->setAutoRaise(false);
    }
    htmlNotice_->setVisible(model_.selectedContentLooksLikeHTML());
    if (searchAndSharing_->isExpanded()) sharingContent_->refresh();
}

void EntryEditorView::refreshText(Caret caret) {
    const SiteEntry* entry = model_.selectedEntry();
    if (!entry) return;
    if (editor_->hasMarkedText()) {
        textHeldBack_ = true;
        return;
    }
    const std::string& body = entry->markdown ? *entry->markdown : entry->html;
    const WorkspaceState::TextRange selection = root_.markdownSelection;
    const MarkdownTextEditor::Range range{selection.location, selection.length};
    // A body turned from HTML into Markdown (or back, by the window's undo) is another text,
    // not an edit of the one shown: the editor's own undo must not lead back across it. So is
    // another version of the project's body of the same entry.
    const bool sameEntry = entry->id == shownEntryID_ && entry->markdown.has_value() == shownIsMarkdown_;
    const bool anotherText = !sameEntry || versionReplaced_;
    if (anotherText) {
        shownEntryID_ = entry->id;
        shownIsMarkdown_ = entry->markdown.has_value();
        versionReplaced_ = false;
        // Commands given for the text shown before are not for this one.
        waitingFormats_.clear();
    }
    if (sameEntry && caret == Caret::movesWithText && (anotherText || body != shownBody_)) {
        // An input method is about to commit where its marked text stood: the caret keeps its
        // place in the text around it.
        const QString text = qstring(body);
        const int moved = caretMovedWith(editor_->text(), text, editor_->selection().location);
        shownBody_ = body;
        root_.markdownSelection = {moved, 0};
        if (anotherText) return editor_->resetDocument(text, {moved, 0});
        return editor_->update(text, {moved, 0});
    }
    if (anotherText) {
        shownBody_ = body;
        editor_->resetDocument(qstring(body), range);
    } else if (body != shownBody_) {
        shownBody_ = body;
        if (formatting_ || editor_->selection() != range) return editor_->update(qstring(body), range);
        // Changed elsewhere (an outside editor, an image added): the caret moves with the text
        // around it, as in a plain text box, so what is typed next goes on where it went. A
        // selection outside the text is not pushed.
        editor_->update(qstring(body), {-1, 0});
        const MarkdownTextEditor::Range moved = editor_->selection();
        root_.markdownSelection = {moved.location, moved.length};
    } else {
        // Equal text is left alone; only a moved selection is pushed, when it lies inside.
        const MarkdownTextEditor::Range current = editor_->selection();
        if (current != range) editor_->pushSelection(range, editor_->textLength());
    }
}

void EntryEditorView::scheduleToolbarRefresh() {
    // Counting words renders the body: while the person types it waits for a pause, so a
    // long entry never makes a keystroke wait for it.
    if (!typing_) {
        toolbarRefresh_->stop();
        toolbar_->refresh();
    } else {
        toolbarRefresh_->start();
    }
}

void EntryEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    editor_->setMinimumHeight(minimumEditorHeight(height()));
}

bool EntryEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slugField_) {
        if (event->type() == QEvent::FocusIn) model_.beginSlugEditing();
        if (event->type() == QEvent::FocusOut) model_.finishSlugEditing();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace loomwright
