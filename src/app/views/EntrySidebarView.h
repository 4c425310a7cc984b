#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/model/SiteContentRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace loomwright {

class AppModel;
class WorkspaceState;
class EntryListModel;
class SidebarActionsPopover;

// The left column of a project window: the Add Content menu, the content filter, the
// folder menu, the search field, the list of entries (or a placeholder when it is empty)
// and a bottom bar with the count and the Actions button. It reads and calls the model
// only; its one state of its own, whether the actions popover shows, lives in the root view.
class EntrySidebarView : public QWidget {
    Q_OBJECT

public:
    EntrySidebarView(AppModel& model, WorkspaceState& root, QWidget* parent = nullptr);

    QToolButton* addButton() const { return add_; }
    QMenu* addMenu() const { return addMenu_; }
    QComboBox* filterPicker() const { return filter_; }
    QToolButton* folderButton() const { return folder_; }
    QMenu* folderMenu() const { return folderMenu_; }
    QLabel* folderSymbol() const { return folderSymbol_; }
    QLabel* folderName() const { return folderName_; }
    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    EntryListModel* listModel() const { return listModel_; }
    QMenu* rowMenu() const { return rowMenu_; }
    // The placeholder shown in the list's place while the list is empty.
    QWidget* placeholder() const { return placeholder_; }
    QLabel* placeholderSymbol() const { return placeholderSymbol_; }
    QLabel* placeholderTitle() const { return placeholderTitle_; }
    QLabel* placeholderDescription() const { return placeholderDescription_; }
    QLabel* countLabel() const { return count_; }
    QToolButton* actionsButton() const { return actions_; }
    // The actions popover while it shows, else null.
    SidebarActionsPopover* actionsPopover() const;

private:
    QWidget* makeHeader();
    QWidget* makeFolderButton();
    QWidget* makePlaceholder();
    QWidget* makeBottomBar();
    void refreshFolders();
    void refreshList();
    void showModelSelection();
    void handViewSelectionToModel();
    void toggleActions();

    AppModel& model_;
    WorkspaceState& root_;
    QToolButton* add_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QComboBox* filter_ = nullptr;
    QToolButton* folder_ = nullptr;
    QMenu* folderMenu_ = nullptr;
    QLabel* folderSymbol_ = nullptr;
    QLabel* folderName_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* listOrPlaceholder_ = nullptr;
    QListView* list_ = nullptr;
    EntryListModel* listModel_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QMenu* moveMenu_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* placeholderSymbol_ = nullptr;
    QLabel* placeholderTitle_ = nullptr;
    QLabel* placeholderDescription_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* actions_ = nullptr;
    QPointer<SidebarActionsPopover> popover_;
    // Set while the view shows the model's selection, so that it is not handed back.
    bool showingModelSelection_ = false;
    // The folders and folder filter the folder menus were made for.
    std::optional<std::vector<SiteContentFolder>> shownFolders_;
    std::optional<std::string> shownFolderFilter_;
};

}  // namespace loomwright
