/*
 * Builds the sidebar's controls and keeps them in step with AppModel in both directions. What the
 * user does goes straight to the model; the model's signals then bring the controls up to date, so
 * the model stays the one source of search, filter, folder and selection. refreshFolders rebuilds
 * the two folder menus, while refreshList chooses between list and placeholder, writes the count
 * and ends by showing the model's selection. Comparisons and the showingModelSelection_ flag stop
 * a change from going round between view and model.
 */
#include "app/views/EntrySidebarView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntryRowDelegate.h"
#include "app/views/SidebarActionsPopover.h"
#include "app/views/WorkspaceState.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The list's own handling of a right-button press would select the row under it: the row
// menu acts on the selection as it stands, so the press is kept from the list.
class RightPressFilter : public QObject {
public:
    using QObject::QObject;
    // Installed on the list's viewport, where mouse events arrive. Returning true ends the event
    // there; the context menu event is a separate one and still comes through, so the row menu
    // opens. Other buttons pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The order here is the order in the picker. Each filter value travels as item data, so rows can
// be moved freely, but a filter missing here would leave the picker blank when the model selects
// it, since findData then gives -1.
const std::vector<std::pair<AppModel::ContentFilter, const char*>> filterOptions{
    {AppModel::ContentFilter::all, "All Content"},   {AppModel::ContentFilter::posts, "Posts"},
    {AppModel::ContentFilter::pages, "Pages"},       {AppModel::ContentFilter::drafts, "Drafts"},
    {AppModel::ContentFilter::scheduled, "Scheduled"}, {AppModel::ContentFilter::restricted, "Restricted"},
};

}  // namespace

// The order of the steps matters: the folder button, the list, the row menu and the bottom bar
// must exist before the refreshes at the end, which write to all of them.
EntrySidebarView::EntrySidebarView(AppModel& model, WorkspaceState& root, QWidget* parent)
    : QWidget(parent), model_(model), root_(root) {
    setObjectName(QStringLiteral("entrySidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("contentFilter"));
    filter_->setAccessibleName(QStringLiteral("Filter"));
    for (const auto& [value, text] : filterOptions) filter_->addItem(QString::fromUtf8(text), int(value));
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(12, 0, 12, 0);
    filterRow->addWidget(filter_);
    column->addLayout(filterRow);
    // activated comes only from a choice by the user, not from setCurrentIndex, so showing the
    // model's filter below does not call the model again.
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        model_.setContentFilter(AppModel::ContentFilter(filter_->itemData(index).toInt()));
    });

    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(12, 7, 12, 0);
    folderRow->addWidget(makeFolderButton());
    column->addLayout(folderRow);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("entrySearch"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 12);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);
    // textChanged also comes from setText, so text set from the model passes through here once
    // more; the comparison in the searchTextChanged handler ends that round.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setSearchText(text.toStdString());
    });

    column->addWidget(Divider::horizontal(this));

    listOrPlaceholder_ = new QStackedWidget(this);
    list_ = new QListView(listOrPlaceholder_);
    list_->setObjectName(QStringLiteral("entryList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Holds because EntryRowDelegate gives every row the same height; the view then measures one
    // row instead of all. A delegate with varying heights would need this removed.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter, the delegate and the list model are children of the list: neither
    // installEventFilter, setItemDelegate nor setModel takes ownership, so the parent is what
    // deletes them.
    list_->viewport()->installEventFilter(new RightPressFilter(list_));
    list_->setItemDelegate(new EntryRowDelegate(list_));
    // Made before this view connects to the model's signals. Slots run in the order of connection,
    // so the rows are already read again when the search handler below calls refreshList.
    listModel_ = new EntryListModel(model_, list_);
    list_->setModel(listModel_);
    listOrPlaceholder_->addWidget(list_);
    listOrPlaceholder_->addWidget(makePlaceholder());
    column->addWidget(listOrPlaceholder_, 1);

    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("entryRowMenu"));
    QAction* duplicate = rowMenu_->addAction(QStringLiteral("Duplicate"), this, [this] { model_.duplicateSelectedEntry(); });
    Symbols::apply(duplicate, "plus.square.on.square");
    // Left empty here; refreshFolders fills it together with the folder menu.
    moveMenu_ = rowMenu_->addMenu(QStringLiteral("Move to Folder"));
    Symbols::apply(moveMenu_->menuAction(), "folder");
    rowMenu_->addSeparator();
    QAction* remove = rowMenu_->addAction(QStringLiteral("Delete…"), this, [this] { model_.deleteSelectedEntries(); });
    Symbols::apply(remove, "trash");
    remove->setProperty("role", QStringLiteral("destructive"));
    // The position of this signal is in the viewport's coordinates for a scrolling view, hence the
    // mapping from the viewport and not from the list. The menu's actions work on the model's
    // selection, whichever row lies under the pointer.
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        rowMenu_->popup(list_->viewport()->mapToGlobal(at));
    });

    column->addWidget(Divider::horizontal(this));
    column->addWidget(makeBottomBar());

    // Must follow setModel, which gives the list a new selection model; a connection made earlier
    // would stay on the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EntrySidebarView::handViewSelectionToModel);
    // A model reset drops the view's selection without a selectionChanged, so the application
    // model's selection is untouched and refreshList can show it again.
    connect(listModel_, &EntryListModel::refreshed, this, &EntrySidebarView::refreshList);
    connect(&model_, &AppModel::selectedEntryIDsChanged, this, &EntrySidebarView::refreshList);
    connect(&model_, &AppModel::searchTextChanged, this, [this] {
        const QString text = QString::fromStdString(model_.searchText());
        // While the user types, the texts are equal and the field is left alone; setText would
        // move the cursor to the end and drop the undo history.
        if (search_->text() != text) search_->setText(text);
        // The placeholder reads the search as typed, which may leave the list as it was.
        refreshList();
    });
    // Sets the picker when the filter was changed from elsewhere; after the user's own choice it
    // is already on that row.
    connect(&model_, &AppModel::contentFilterChanged, this, [this] {
        filter_->setCurrentIndex(filter_->findData(int(model_.contentFilter())));
    });
    connect(&model_, &AppModel::siteChanged, this, [this] {
        // The folders belong to the entries: a change that leaves them alone keeps them.
        if (model_.siteChangeTouchesEntries()) refreshFolders();
    });
    // The folder filter decides the button's name and symbol and whether rename and delete are
    // offered, so it needs a rebuild even when the folders are the same.
    connect(&model_, &AppModel::contentFolderFilterIDChanged, this, &EntrySidebarView::refreshFolders);

    // The signals only tell of later changes, so what the model already holds is shown once here.
    search_->setText(QString::fromStdString(model_.searchText()));
    filter_->setCurrentIndex(filter_->findData(int(model_.contentFilter())));
    refreshFolders();
    refreshList();
}

QWidget* EntrySidebarView::makeHeader() {
    auto* header = new QWidget(this);
    header->setFixedHeight(52);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(9);
    auto* symbol = new QLabel(header);
    Symbols::apply(symbol, "doc.on.doc.fill", 16);
    auto* title = new QLabel(QStringLiteral("Content"), header);
    title->setFont(TextStyles::headline());
    row->addWidget(symbol);
    row->addWidget(title);
    row->addStretch(1);

    add_ = new QToolButton(header);
    add_->setObjectName(QStringLiteral("addContent"));
    add_->setAutoRaise(true);
    add_->setToolTip(QStringLiteral("Add Content"));
    add_->setAccessibleName(QStringLiteral("Add Content"));
    // The button has no action of its own: a press opens the menu at once, and the style sheet
    // below hides the arrow that Qt would draw for it.
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    Symbols::apply(add_, "plus.circle.fill");
    addMenu_ = new QMenu(add_);
    QAction* post = addMenu_->addAction(QStringLiteral("New Post"), this, [this] { model_.addEntry(SiteEntryKind::post); });
    Symbols::apply(post, "doc.text");
    QAction* page = addMenu_->addAction(QStringLiteral("New Page"), this, [this] { model_.addEntry(SiteEntryKind::page); });
    Symbols::apply(page, "doc");
    addMenu_->addSeparator();
    QAction* folder = addMenu_->addAction(QStringLiteral("New Folder…"), this, [this] { model_.createContentFolder(); });
    Symbols::apply(folder, "folder.badge.plus");
    add_->setMenu(addMenu_);
    row->addWidget(add_);
    return header;
}

// The button's face is made of labels in a layout, because a tool button shows just one icon and
// one text, while this one has a symbol, a name and a chevron. refreshFolders sets the first two.
QWidget* EntrySidebarView::makeFolderButton() {
    folder_ = new QToolButton(this);
    folder_->setObjectName(QStringLiteral("folderMenuButton"));
    folder_->setPopupMode(QToolButton::InstantPopup);
    folder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    folder_->setMinimumHeight(30);
    folder_->setStyleSheet(QStringLiteral(
        "QToolButton#folderMenuButton { border: none; border-radius: 7px; background: rgba(128, 128, 128, 36); }"
        "QToolButton#folderMenuButton::menu-indicator { image: none; width: 0; }"));
    auto* row = new QHBoxLayout(folder_);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    folderSymbol_ = new QLabel(folder_);
    folderName_ = showingPlainText(new QLabel(folder_));
    folderName_->setObjectName(QStringLiteral("folderName"));
    // The name's width is ignored by the layout, so a long folder name is cut off rather than
    // widening the sidebar.
    folderName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* chevron = new QLabel(folder_);
    Symbols::apply(chevron, "chevron.up.chevron.down", 10);
    TextStyles::setSecondary(chevron);
    row->addWidget(folderSymbol_);
    row->addWidget(folderName_, 1);
    row->addSpacing(8);
    row->addWidget(chevron);
    // The labels lie over the button and would otherwise take the mouse events, so that pressing
    // the name would not open the menu.
    for (QLabel* label : {folderSymbol_, folderName_, chevron}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    folderMenu_ = new QMenu(folder_);
    folderMenu_->setObjectName(QStringLiteral("folderMenu"));
    folder_->setMenu(folderMenu_);
    return folder_;
}

// Needs listOrPlaceholder_ as its parent, so that must be made first. The labels stay without
// content until refreshList finds the list empty.
QWidget* EntrySidebarView::makePlaceholder() {
    placeholder_ = new QWidget(listOrPlaceholder_);
    placeholder_->setObjectName(QStringLiteral("emptyContent"));
    auto* column = new QVBoxLayout(placeholder_);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    column->addStretch(1);
    placeholderSymbol_ = new QLabel(placeholder_);
    placeholderSymbol_->setAlignment(Qt::AlignCenter);
    TextStyles::setSecondary(placeholderSymbol_);
    placeholderTitle_ = new QLabel(placeholder_);
    placeholderTitle_->setFont(TextStyles::title3());
    placeholderTitle_->setAlignment(Qt::AlignCenter);
    placeholderTitle_->setWordWrap(true);
    placeholderDescription_ = new QLabel(placeholder_);
    placeholderDescription_->setAlignment(Qt::AlignCenter);
    placeholderDescription_->setWordWrap(true);
    TextStyles::setSecondary(placeholderDescription_);
    column->addWidget(placeholderSymbol_);
    column->addWidget(placeholderTitle_);
    column->addWidget(placeholderDescription_);
    column->addStretch(1);
    return placeholder_;
}

// count_ and actions_ are made here and kept up to date by refreshList, which enables Actions only
// while something is selected.
QWidget* EntrySidebarView::makeBottomBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    count_ = new QLabel(bar);
    count_->setObjectName(QStringLiteral("entryCount"));
    count_->setFont(TextStyles::caption());
    TextStyles::setSecondary(count_);
    actions_ = new QToolButton(bar);
    actions_->setObjectName(QStringLiteral("sidebarActions"));
    actions_->setText(QStringLiteral("Actions"));
    actions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actions_->setToolTip(QStringLiteral("Use Ctrl-click to select more than one entry"));
    Symbols::apply(actions_, "ellipsis.circle");
    actions_->setIconSize(QSize(14, 14));
    connect(actions_, &QToolButton::clicked, this, &EntrySidebarView::toggleActions);
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(actions_);
    return bar;
}

// Returns early when neither the folders nor the filter differ from those last shown.
// shownFolders_ starts without a value, so the first call builds the menus even for a site with no
// folders.
void EntrySidebarView::refreshFolders() {
    const std::optional<std::string>& filter = model_.contentFolderFilterID();
    std::vector<SiteContentFolder> folders = model_.contentFolders();
    // Most changes of the site (every keystroke in an entry) leave the folders alone.
    if (shownFolders_ && *shownFolders_ == folders && shownFolderFilter_ == filter) return;
    // Recorded before the menus are rebuilt; anything else the menus come to depend on must be
    // kept and compared in the same way, or they would go stale.
    shownFolders_ = folders;
    shownFolderFilter_ = filter;
    Symbols::apply(folderSymbol_, filter ? "folder" : "tray.full", 14);
    folderName_->setText(QString::fromStdString(model_.selectedContentFolderName()));

    // Clearing deletes the actions the menu owns, and their connections with them, so a rebuild
    // leaves no doubled entries.
    folderMenu_->clear();
    QAction* all = folderMenu_->addAction(QStringLiteral("All Folders"), this, [this] { model_.selectContentFolder(std::nullopt); });
    Symbols::apply(all, "tray.full");
    // The folder filter has three forms: no value for all folders, unfiledFolderID for entries
    // without a folder, and otherwise a folder's identifier.
    QAction* unfiled = folderMenu_->addAction(QStringLiteral("Unfiled"), this, [this] {
        model_.selectContentFolder(std::string(AppModel::unfiledFolderID));
    });
    Symbols::apply(unfiled, "tray");
    if (!folders.empty()) {
        folderMenu_->addSeparator();
        for (const SiteContentFolder& folder : folders) {
            // The identifier is captured by value, since `folders` is a local that is gone by the
            // time the item is chosen.
            QAction* item = folderMenu_->addAction(controlText(folder.name), this,
                                                   [this, id = folder.id] { model_.selectContentFolder(id); });
            Symbols::apply(item, "folder");
        }
    }
    folderMenu_->addSeparator();
    QAction* create = folderMenu_->addAction(QStringLiteral("New Folder…"), this, [this] { model_.createContentFolder(); });
    Symbols::apply(create, "folder.badge.plus");
    // Rename and delete work on the current folder, so they are offered only when a real one is
    // selected, not under All Folders or Unfiled.
    if (filter && *filter != AppModel::unfiledFolderID) {
        QAction* rename = folderMenu_->addAction(QStringLiteral("Rename Folder…"), this,
                                                 [this] { model_.renameCurrentContentFolder(); });
        Symbols::apply(rename, "pencil");
        QAction* remove = folderMenu_->addAction(QStringLiteral("Delete Folder…"), this,
                                                 [this] { model_.deleteCurrentContentFolder(); });
        Symbols::apply(remove, "trash");
        remove->setProperty("role", QStringLiteral("destructive"));
    }

    moveMenu_->clear();
    // No value means Unfiled here, while for selectContentFolder it means all folders.
    moveMenu_->addAction(QStringLiteral("Unfiled"), this, [this] { model_.moveSelectedEntries(std::nullopt); });
    for (const SiteContentFolder& folder : folders) {
        moveMenu_->addAction(controlText(folder.name), this,
                             [this, id = folder.id] { model_.moveSelectedEntries(id); });
    }
}

// Safe to call repeatedly: it derives everything from the model and the rows. It runs after the
// list was read, after a change of selection and after a change of search text.
void EntrySidebarView::refreshList() {
    const bool empty = listModel_->rowCount() == 0;
    listOrPlaceholder_->setCurrentWidget(empty ? placeholder_ : static_cast<QWidget*>(list_));
    if (empty) {
        const QString typed = QString::fromStdString(model_.searchText());
        Symbols::apply(placeholderSymbol_, typed.isEmpty() ? "line.3.horizontal.decrease.circle" : "magnifyingglass", 40);
        // Looks at the whole site, not the filtered rows, to tell a site without entries from a
        // filter that hides them all. With no site open it is false.
        const bool noEntries = model_.site() && model_.site()->entries.empty();
        // A search comes first, then a site without entries, then the filter. Blanks alone do not
        // count as a search here: typing two spaces in an empty site gives "No Content Yet".
        if (!typed.trimmed().isEmpty()) {
            placeholderTitle_->setText(QStringLiteral("No Search Results"));
            placeholderDescription_->setText(QStringLiteral("Try another title or URL name."));
        } else if (noEntries) {
            placeholderTitle_->setText(QStringLiteral("No Content Yet"));
            placeholderDescription_->setText(QStringLiteral("Use the add button to create a post or page."));
        } else {
            placeholderTitle_->setText(QStringLiteral("No Matching Content"));
            placeholderDescription_->setText(QStringLiteral("Choose another content filter."));
        }
    }
    // Counts the model's selection, not the view's. Three selected entries give "3 selected"; none
    // selected with 12 rows gives "12 entries".
    const std::size_t selected = model_.selectedEntryIDs().size();
    count_->setText(selected > 0 ? QStringLiteral("%1 selected").arg(selected)
                                 : QStringLiteral("%1 entries").arg(listModel_->rowCount()));
    actions_->setEnabled(selected > 0);
    // Comes last, once the rows and the visible page are settled.
    showModelSelection();
}

// Turns the model's set of identifiers into ranges of rows and selects them in the list.
// Identifiers without a row in the list are passed over, and the model's set is left as it is.
void EntrySidebarView::showModelSelection() {
    const std::set<std::string>& ids = model_.selectedEntryIDs();
    QItemSelection selection;
    int first = -1;
    if (!ids.empty()) {
        const int rows = listModel_->rowCount();
        int start = -1;
        // Runs one step past the last row, so that a range reaching the end is closed too. With
        // five rows and 1, 2 and 4 selected, row 3 closes the range 1 to 2 and the extra step
        // closes 4 to 4; `first` stays 1.
        for (int row = 0; row <= rows; ++row) {
            const bool in = row < rows && ids.contains(listModel_->idAt(row));
            if (in && start < 0) start = row;
            if (!in && start >= 0) {
                selection.select(listModel_->index(start), listModel_->index(row - 1));
                if (first < 0) first = start;
                start = -1;
            }
        }
    }
    // An equal selection ends the call here, which leaves the current row and the scroll position
    // alone.
    QItemSelectionModel* selectionModel = list_->selectionModel();
    if (selectionModel->selection() == selection) return;
    // select emits selectionChanged before it returns, which calls handViewSelectionToModel.
    // Without the flag the model's set would be replaced by the identifiers of the rows shown,
    // losing those the list does not show.
    showingModelSelection_ = true;
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) {
        // NoUpdate moves only the current row, from which the arrow keys go on, and keeps the
        // selection just made.
        selectionModel->setCurrentIndex(listModel_->index(first), QItemSelectionModel::NoUpdate);
        list_->scrollTo(listModel_->index(first));
    }
    showingModelSelection_ = false;
}

// Replaces the model's whole selection by the rows selected in the list; an empty selection hands
// over an empty set.
void EntrySidebarView::handViewSelectionToModel() {
    if (showingModelSelection_) return;
    std::set<std::string> ids;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) ids.insert(listModel_->idAt(row));
    }
    // The set is complete before this call, because the model's answer may come back into
    // refreshList before it returns.
    model_.setEntrySelection(std::move(ids));
}

// popover_ is a QPointer: null before the popover is first opened, and null again if it is ever
// destroyed.
SidebarActionsPopover* EntrySidebarView::actionsPopover() const {
    return popover_;
}

void EntrySidebarView::toggleActions() {
    if (popover_ && popover_->isVisible()) {
        popover_->hide();
        return;
    }
    // Made at the first opening and used again as long as it exists. The callback it receives
    // clears the root's flag; the branch above, which hides the popover, does not touch the flag
    // itself.
    if (!popover_) {
        popover_ = new SidebarActionsPopover(model_, [this] { root_.showingSidebarActions = false; }, this);
    }
    // Set before the popover appears, so the root's state already says so while popUp runs.
    root_.showingSidebarActions = true;
    popover_->popUp(actions_);
}

}  // namespace loomwright
