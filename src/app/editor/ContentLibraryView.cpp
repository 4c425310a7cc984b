/*
 * Runs the dialog in which reusable blocks and shared sections are listed and edited, in two areas
 * built alike: a list beside a pane that shows a placeholder or the editor. The view holds
 * identifiers and looks the records up in the model when it needs them. A choice in a list sets
 * the selected identifier and refreshes that area; an edit copies the selected record, changes one
 * field and hands the copy to the model. Adding and deleting go through `apply`, which delays the
 * refresh until the new selection is set. The refresh compares before it writes, so typing is not
 * disturbed.
 */
#include "app/editor/ContentLibraryView.h"

#include <algorithm>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/ContentLibraryList.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/SwitchToggle.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

template <typename Record>
const std::vector<Record>& noRecords() {
    // Static, so the reference handed out stays valid after the call. It stands in for the records
    // when no site is open, and the refreshes then need no separate path.
    static const std::vector<Record> none;
    return none;
}

template <typename Record>
std::vector<LibraryItem> libraryItems(const std::vector<Record>& records) {
    std::vector<LibraryItem> items;
    items.reserve(records.size());
    for (const Record& record : records) items.push_back({record.id, record.name});
    return items;
}

template <typename Record>
const Record* firstWithID(const std::vector<Record>& records, const std::optional<std::string>& id) {
    // No identifier and an unknown one both give null. Otherwise the pointer leads into `records`
    // itself and holds only as long as that vector is unchanged, so callers that go on to change
    // the model copy the record first.
    if (!id) return nullptr;
    const auto found = std::ranges::find(records, *id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

// Brings a field up to date without disturbing the person typing in it: equal text is left
// alone, and changed text keeps a focused field's caret where it was (as far as the new
// text reaches).
void setTextIfChanged(QLineEdit* field, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (field->text() == value) return;
    // Read before `setText`, which moves the caret to the end. With the caret at 8 and a new text
    // of 5 characters, the caret lands on 5.
    const int cursor = field->cursorPosition();
    const QSignalBlocker block(field);
    field->setText(value);
    if (field->hasFocus()) field->setCursorPosition(std::min(cursor, int(value.size())));
}

// The editor of an item's Markdown. Another item starts a fresh document; the same item
// is changed in place, so the caret, selection and undo of the person typing survive.
void showMarkdown(MarkdownTextEditor* editor, const std::string& id, const std::string& markdown,
                  std::optional<std::string>& shownID) {
    const QString text = QString::fromStdString(markdown);
    // An empty `shownID` differs from any identifier, so the first item shown also gets a fresh
    // document. The identifier is stored here, which means a caller that wants to know whether the
    // item changed must compare before this call.
    if (shownID != id) {
        shownID = id;
        editor->resetDocument(text, {});
        return;
    }
    // A selection outside the text is ignored: the document keeps its own caret, which an
    // edit elsewhere in the text has already moved along.
    editor->update(text, {-1, 0});
}

// The Markdown editor's frame: the text background in rounded corners with a faint outline.
QWidget* editorFrame(MarkdownTextEditor* editor, QWidget* parent) {
    auto* frame = new RoundedPanel({.radius = 10,
                                    .fill = RoundedPanel::role(QPalette::Base),
                                    .outline = RoundedPanel::role(QPalette::WindowText, 0.16)},
                                   parent);
    auto* layout = new QVBoxLayout(frame);
    // The outline's width, and a little room so the text stays clear of the corners.
    layout->setContentsMargins(3, 3, 3, 3);
    // The layout makes the frame the editor's parent, in place of the pane the editor was created
    // with.
    layout->addWidget(editor);
    return frame;
}

MarkdownTextEditor* makeMarkdownEditor(const char* name, QWidget* parent) {
    auto* editor = new MarkdownTextEditor({}, parent);
    editor->setObjectName(QString::fromLatin1(name));
    editor->setAccessibleName(QStringLiteral("Markdown"));
    QFont font = TextStyles::monospaced();
    // Only the point size is taken from the scaled font; the family stays the monospaced one.
    font.setPointSizeF(TextStyles::scaled(13, QFont::Normal).pointSizeF());
    editor->setFont(font);
    editor->document()->setDocumentMargin(8);
    return editor;
}

QLineEdit* makeNameField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(TextStyles::scaled(15, QFont::DemiBold));
    return field;
}

QLabel* markdownCaption(QWidget* parent) {
    auto* caption = new QLabel(QStringLiteral("Markdown"), parent);
    caption->setFont(TextStyles::scaled(10.5, QFont::DemiBold));
    TextStyles::setSecondary(caption);
    return caption;
}

QVBoxLayout* editorColumn(QWidget* pane) {
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

std::string_view areaSymbol(ContentLibraryView::Area area) {
    switch (area) {
    case ContentLibraryView::Area::blocks: return "square.stack.3d.up";
    case ContentLibraryView::Area::sections: return "rectangle.3.group";
    }
    // Reached only by a value outside the listed areas, which gives an empty symbol name.
    return {};
}

}  // namespace

ContentLibraryView::ContentLibraryView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("contentLibrarySheet"));
    setWindowTitle(QStringLiteral("Content Library"));
    setFixedSize(sheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSheetHeader(this, "books.vertical", QStringLiteral("Content Library")));
    column->addWidget(Divider::horizontal(this));
    column->addWidget(makeAreaPicker());
    areas_ = new QStackedWidget(this);
    // The pages must be added in the order of the Area values, because `setArea` uses the number
    // of the area as the page index.
    areas_->addWidget(makeBlocksArea());
    areas_->addWidget(makeSectionsArea());
    column->addWidget(areas_, 1);

    connect(&model_, &AppModel::siteChanged, this, [this] {
        // While `apply` runs, the selection may still name the item from before the change. The
        // refresh is left to `apply`, which does it once the selection is right.
        if (!applying_) refresh();
    });
    connect(&model_, &AppModel::selectedEntryIDChanged, this, [this] { refreshInsertButton(); });
    // Both calls come after the picker and the two areas are built, as they use the button group,
    // the lists and the editors without checking for null.
    setArea(Area::blocks);
    refresh();
}

QWidget* ContentLibraryView::makeAreaPicker() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 18, 18, 18);
    auto* picker = new QWidget(bar);
    picker->setObjectName(QStringLiteral("area"));
    picker->setAccessibleName(QStringLiteral("Area"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    areaPicker_ = new QButtonGroup(picker);
    areaPicker_->setExclusive(true);
    for (Area area : allCases<Area>()) {
        auto* segment = new QToolButton(picker);
        segment->setText(qstring(rawValue(area)));
        segment->setObjectName(segment->text());
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Symbols::apply(segment, areaSymbol(area));
        // The area's number is the button's id. It comes back through `idClicked`, and `setArea`
        // finds the button by it.
        areaPicker_->addButton(segment, int(area));
        segments->addWidget(segment);
    }
    // `idClicked` follows a click and not `setChecked`, so `setArea` can check a button without
    // being called again.
    connect(areaPicker_, &QButtonGroup::idClicked, this, [this](int id) { setArea(Area(id)); });
    row->addWidget(picker);
    return bar;
}

QWidget* ContentLibraryView::makeBlocksArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("blocksArea"));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    blockList_ = new ContentLibraryList(
        QStringLiteral("Reusable Blocks"),
        QStringLiteral("Insert the same Markdown in several entries and update it in one place."),
        {.add = [this] { addBlock(); },
         .remove = [this](const std::string& id) { deleteBlock(id); },
         .select = [this](std::optional<std::string> id) { selectBlock(std::move(id)); }},
        area);
    blockList_->setObjectName(QStringLiteral("blockList"));
    row->addWidget(blockList_);
    auto* divider = Divider::horizontal(area);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    blockPane_ = new QStackedWidget(area);
    // The placeholder must be page 0 and the editor page 1: `refreshBlocks` and `showsBlockEditor`
    // go by these numbers.
    blockPane_->addWidget(makeContentUnavailableView(
        "noReusableBlocks", "square.stack.3d.up", QStringLiteral("No reusable blocks"),
        QStringLiteral("Add a block for content you use in more than one place."), blockPane_));
    blockPane_->addWidget(makeBlockEditor(blockPane_));
    row->addWidget(blockPane_, 1);
    return area;
}

QWidget* ContentLibraryView::makeSectionsArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("sectionsArea"));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sectionList_ = new ContentLibraryList(
        QStringLiteral("Shared Content"),
        QStringLiteral("Place shared Markdown on the homepage, in entries or in the footer."),
        {.add = [this] { addSection(); },
         .remove = [this](const std::string& id) { deleteSection(id); },
         .select = [this](std::optional<std::string> id) { selectSection(std::move(id)); }},
        area);
    sectionList_->setObjectName(QStringLiteral("sectionList"));
    row->addWidget(sectionList_);
    auto* divider = Divider::horizontal(area);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    sectionPane_ = new QStackedWidget(area);
    // The same page order as for the blocks: placeholder 0, editor 1, as `refreshSections` and
    // `showsSectionEditor` expect.
    sectionPane_->addWidget(makeContentUnavailableView(
        "noSharedContent", "rectangle.3.group", QStringLiteral("No shared content"),
        QStringLiteral("Add shared Markdown for content that belongs in more than one place."), sectionPane_));
    sectionPane_->addWidget(makeSectionEditor(sectionPane_));
    row->addWidget(sectionPane_, 1);
    return area;
}

QWidget* ContentLibraryView::makeBlockEditor(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("blockEditor"));
    QVBoxLayout* column = editorColumn(pane);

    auto* top = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Block"), pane);
    heading->setFont(TextStyles::headline());
    insert_ = new QPushButton(QStringLiteral("Insert in Selected Entry"), pane);
    insert_->setObjectName(QStringLiteral("insertInSelectedEntry"));
    Symbols::apply(insert_, "plus.square.on.square");
    connect(insert_, &QPushButton::clicked, this, [this] {
        const SiteReusableBlock* block = selectedBlock();
        if (!block) return;
        // A copy: the insertion replaces the site the block lives in.
        const SiteReusableBlock inserted = *block;
        model_.insertReusableBlock(inserted);
    });
    top->addWidget(heading);
    top->addStretch(1);
    top->addWidget(insert_);
    column->addLayout(top);

    blockName_ = makeNameField(QStringLiteral("Block name"), pane);
    blockName_->setObjectName(QStringLiteral("blockName"));
    // `textEdited` comes from the user's typing and not from `setText`, so filling the field in a
    // refresh does not write the name back to the model.
    connect(blockName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { writeBlock(&SiteReusableBlock::name, text.toStdString()); });
    column->addWidget(blockName_);
    column->addWidget(markdownCaption(pane));
    blockMarkdown_ = makeMarkdownEditor("blockMarkdown", pane);
    connect(blockMarkdown_, &MarkdownTextEditor::textEdited, this,
            [this] { writeBlock(&SiteReusableBlock::markdown, blockMarkdown_->text().toStdString()); });
    column->addWidget(editorFrame(blockMarkdown_, pane), 1);

    auto* note = new QLabel(
        QStringLiteral("Entries store a small block reference. The generated site uses the current block content."),
        pane);
    note->setWordWrap(true);
    note->setFont(TextStyles::caption());
    TextStyles::setSecondary(note);
    column->addWidget(note);
    return pane;
}

QWidget* ContentLibraryView::makeSectionEditor(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("sectionEditor"));
    QVBoxLayout* column = editorColumn(pane);

    auto* top = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Shared Content"), pane);
    heading->setFont(TextStyles::headline());
    included_ = new SwitchToggle(QStringLiteral("Included"), pane);
    included_->setObjectName(QStringLiteral("included"));
    // `clicked` rather than `toggled`: setting the switch from the model in `refreshSections` must
    // not count as the user's choice and write the section again.
    connect(included_, &QCheckBox::clicked, this, [this](bool on) { writeSection(&SiteGlobalSection::isEnabled, on); });
    top->addWidget(heading);
    top->addStretch(1);
    top->addWidget(included_);
    column->addLayout(top);

    sectionName_ = makeNameField(QStringLiteral("Section name"), pane);
    sectionName_->setObjectName(QStringLiteral("sectionName"));
    connect(sectionName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { writeSection(&SiteGlobalSection::name, text.toStdString()); });
    column->addWidget(sectionName_);

    auto* placementRow = new QHBoxLayout;
    placementRow->setSpacing(8);
    auto* placementLabel = new QLabel(QStringLiteral("Placement"), pane);
    placement_ = new QComboBox(pane);
    placement_->setObjectName(QStringLiteral("placement"));
    placement_->setAccessibleName(QStringLiteral("Placement"));
    placementLabel->setBuddy(placement_);
    // Every item carries its placement as a number. The handler below reads it back from the
    // chosen item, and `refreshSections` finds the item by it, so neither depends on the order of
    // the items.
    for (SiteGlobalSectionPlacement placement : allCases<SiteGlobalSectionPlacement>())
        placement_->addItem(qstring(label(placement)), int(placement));
    // `activated` is sent when the user picks an item, not when `refreshSections` sets the index.
    connect(placement_, &QComboBox::activated, this, [this](int index) {
        writeSection(&SiteGlobalSection::placement, SiteGlobalSectionPlacement(placement_->itemData(index).toInt()));
    });
    placementRow->addWidget(placementLabel);
    placementRow->addWidget(placement_, 1);
    column->addLayout(placementRow);

    column->addWidget(markdownCaption(pane));
    sectionMarkdown_ = makeMarkdownEditor("sectionMarkdown", pane);
    connect(sectionMarkdown_, &MarkdownTextEditor::textEdited, this,
            [this] { writeSection(&SiteGlobalSection::markdown, sectionMarkdown_->text().toStdString()); });
    column->addWidget(editorFrame(sectionMarkdown_, pane), 1);
    return pane;
}

void ContentLibraryView::setArea(Area area) {
    area_ = area;
    // After a click the button is already checked, so this matters when the area is set from code,
    // as in the constructor. The exclusive group unchecks the other button.
    if (QAbstractButton* segment = areaPicker_->button(int(area)); !segment->isChecked()) segment->setChecked(true);
    areas_->setCurrentIndex(int(area));
}

void ContentLibraryView::selectBlock(std::optional<std::string> id) {
    selectedBlockID_ = std::move(id);
    // The refresh pushes the same identifier back into the list the choice came from. The list
    // does not report pushed selections, so this ends here and does not go round in a circle.
    refreshBlocks();
}

void ContentLibraryView::selectSection(std::optional<std::string> id) {
    selectedSectionID_ = std::move(id);
    refreshSections();
}

const SiteReusableBlock* ContentLibraryView::selectedBlock() const {
    // The record is looked up anew on each call, so the result follows the model's current site.
    // It is null without a site, without a selection or when the selected block is gone; do not
    // keep it across a change to the model.
    if (!model_.site()) return nullptr;
    return firstWithID(model_.site()->resolvedReusableBlocks(), selectedBlockID_);
}

const SiteGlobalSection* ContentLibraryView::selectedSection() const {
    if (!model_.site()) return nullptr;
    return firstWithID(model_.site()->resolvedGlobalSections(), selectedSectionID_);
}

bool ContentLibraryView::showsBlockEditor() const { return blockPane_->currentIndex() == 1; }
bool ContentLibraryView::showsSectionEditor() const { return sectionPane_->currentIndex() == 1; }

void ContentLibraryView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each area opens on its first item unless it already has a selection.
    if (model_.site()) {
        const auto& blocks = model_.site()->resolvedReusableBlocks();
        const auto& sections = model_.site()->resolvedGlobalSections();
        // Only a missing selection is filled in. A dialog that is closed and shown again with its
        // second block selected stays on that block.
        if (!selectedBlockID_ && !blocks.empty()) selectedBlockID_ = blocks.front().id;
        if (!selectedSectionID_ && !sections.empty()) selectedSectionID_ = sections.front().id;
    }
    refresh();
}

void ContentLibraryView::refresh() {
    refreshBlocks();
    refreshSections();
}

void ContentLibraryView::refreshBlocks() {
    const auto& blocks = model_.site() ? model_.site()->resolvedReusableBlocks() : noRecords<SiteReusableBlock>();
    // The list gets its rows and selection first, then the pane follows from the same identifier.
    // If that identifier names no block, the list shows no selection and the pane shows the
    // placeholder.
    blockList_->refresh(libraryItems(blocks), selectedBlockID_);
    refreshInsertButton();
    const SiteReusableBlock* block = selectedBlock();
    blockPane_->setCurrentIndex(block ? 1 : 0);
    if (!block) {
        // Forgetting the identifier makes the next block count as a new one, even if it is the
        // same block coming back, so its name and Markdown start afresh.
        editedBlockID_.reset();
        return;
    }
    // Another block's name starts afresh, as its Markdown does: the field's undo would
    // otherwise write what was typed for the last block into this one where the names are equal.
    if (editedBlockID_ != block->id) startFieldText(blockName_, block->name);
    else setTextIfChanged(blockName_, block->name);
    // Last, because this call stores the block's identifier in `editedBlockID_`. Done before the
    // name check above, it would make a newly chosen block look like the one already being edited.
    showMarkdown(blockMarkdown_, block->id, block->markdown, editedBlockID_);
}

void ContentLibraryView::refreshSections() {
    const auto& sections = model_.site() ? model_.site()->resolvedGlobalSections() : noRecords<SiteGlobalSection>();
    sectionList_->refresh(libraryItems(sections), selectedSectionID_);
    const SiteGlobalSection* section = selectedSection();
    sectionPane_->setCurrentIndex(section ? 1 : 0);
    if (!section) {
        editedSectionID_.reset();
        return;
    }
    // Compared before `showMarkdown` below stores the new identifier. Another section's name
    // starts with a fresh field, while the same section's name is changed in place and keeps the
    // caret.
    if (editedSectionID_ != section->id) startFieldText(sectionName_, section->name);
    else setTextIfChanged(sectionName_, section->name);
    // `findData` gives -1 for a placement that is not in the box, and the box then shows no
    // choice.
    const int placement = placement_->findData(int(section->placement));
    if (placement_->currentIndex() != placement) {
        const QSignalBlocker block(placement_);
        placement_->setCurrentIndex(placement);
    }
    if (included_->isChecked() != section->isEnabled) {
        // Keeps the change quiet for whatever listens to the switch, since it comes from the model
        // and not from the user.
        const QSignalBlocker block(included_);
        included_->setChecked(section->isEnabled);
    }
    showMarkdown(sectionMarkdown_, section->id, section->markdown, editedSectionID_);
}

// Depends on the selected entry alone. Without a selected block the button needs no disabling, as
// its pane is hidden behind the placeholder.
void ContentLibraryView::refreshInsertButton() { insert_->setEnabled(model_.selectedEntry() != nullptr); }

template <typename Operation>
void ContentLibraryView::apply(Operation operation) {
    // The operation changes the model and then picks the selection. A refresh between these steps
    // would look for the old selection: after a deletion it would find nothing, switch to the
    // placeholder and forget the edited item. Do not nest these calls, since the inner one would
    // lower the flag while the outer one is still at work.
    applying_ = true;
    operation();
    applying_ = false;
    refresh();
}

void ContentLibraryView::addBlock() {
    apply([this] {
        model_.addReusableBlock();
        const auto& blocks = model_.site() ? model_.site()->resolvedReusableBlocks() : noRecords<SiteReusableBlock>();
        // The last block is taken to be the new one, which relies on the model adding at the end.
        // With A and B there and C added, C is selected and `apply` then opens it in the editor.
        selectedBlockID_ = blocks.empty() ? std::nullopt : std::optional(blocks.back().id);
    });
}

void ContentLibraryView::deleteBlock(const std::string& id) {
    // The identifier is captured by value, so it does not depend on the caller's string while the
    // model changes.
    apply([this, id] {
        model_.deleteReusableBlock(id);
        const auto& blocks = model_.site() ? model_.site()->resolvedReusableBlocks() : noRecords<SiteReusableBlock>();
        // The first block left is selected, whichever one was selected before: deleting C from A,
        // B and C selects A. After the last deletion nothing is selected and the placeholder
        // appears.
        selectedBlockID_ = blocks.empty() ? std::nullopt : std::optional(blocks.front().id);
    });
}

void ContentLibraryView::addSection() {
    apply([this] {
        model_.addGlobalSection();
        const auto& sections = model_.site() ? model_.site()->resolvedGlobalSections() : noRecords<SiteGlobalSection>();
        // Read from the model after the addition, so the last section is the new one if the model
        // adds at the end. Without a site the list is empty and the selection becomes none.
        selectedSectionID_ = sections.empty() ? std::nullopt : std::optional(sections.back().id);
    });
}

void ContentLibraryView::deleteSection(const std::string& id) {
    apply([this, id] {
        model_.deleteGlobalSection(id);
        const auto& sections = model_.site() ? model_.site()->resolvedGlobalSections() : noRecords<SiteGlobalSection>();
        // As for blocks, the selection moves to the first section left, or to none when the
        // deleted one was the last.
        selectedSectionID_ = sections.empty() ? std::nullopt : std::optional(sections.front().id);
    });
}

// `T` is deduced from both the member and the value, so the two types must match exactly; this is
// why the callers convert a QString to std::string first.
template <typename T>
void ContentLibraryView::writeBlock(T SiteReusableBlock::*field, T value) {
    const SiteReusableBlock* block = selectedBlock();
    if (!block) return;
    // A copy, because the found block belongs to the model's site. The model gets the whole record
    // with one field replaced. If it answers with `siteChanged`, the refresh finds the same text
    // in the field and leaves the caret alone.
    SiteReusableBlock edited = *block;
    edited.*field = std::move(value);
    model_.updateReusableBlock(edited);
}

template <typename T>
void ContentLibraryView::writeSection(T SiteGlobalSection::*field, T value) {
    const SiteGlobalSection* section = selectedSection();
    if (!section) return;
    // The other fields go back as they were: switching a section off sends its name, placement and
    // Markdown unchanged, with `isEnabled` false. Without a selected section nothing is written.
    SiteGlobalSection edited = *section;
    edited.*field = std::move(value);
    model_.updateGlobalSection(edited);
}

}  // namespace loomwright
