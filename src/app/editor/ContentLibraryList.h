#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QWidget>

class QListView;
class QToolButton;

namespace loomwright {

// One row of a library list: a block or a shared section, by identifier and name.
struct LibraryItem {
    std::string id;
    std::string name;
    bool operator==(const LibraryItem&) const = default;
};

// The rows of a library list. Rows whose identifiers stay as they were are changed in
// place, so that renaming an item keeps the list's selection and scroll position.
class LibraryItemList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { identifierRole = Qt::UserRole + 1, deleteLabelRole };

    void setItems(std::vector<LibraryItem> items);
    const std::vector<LibraryItem>& items() const { return items_; }
    // The row of the first item with `id`.
    std::optional<int> row(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<LibraryItem> items_;
};

// The list column of the content library: a title with its add button, an explanation and
// the items, each row with a trash button that deletes it at once. It keeps no selection
// of its own: the owner pushes the selected identifier in with `refresh` and hears of the
// user's choices through `Actions::select`.
class ContentLibraryList : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> add;
        std::function<void(const std::string& id)> remove;
        // A row chosen in the list, or none when the user cleared the selection.
        std::function<void(std::optional<std::string> id)> select;
    };

    static constexpr int columnWidth = 280;

    ContentLibraryList(const QString& title, const QString& explanation, Actions actions,
                       QWidget* parent = nullptr);

    // Shows `items` in their order and selects the row of `selection`, or no row when none
    // has that identifier.
    void refresh(std::vector<LibraryItem> items, const std::optional<std::string>& selection);

    QListView* list() const { return list_; }
    QToolButton* addButton() const { return add_; }
    const LibraryItemList& rows() const { return rows_; }
    // What the row's trash button does.
    void deleteRow(int row);
    // Where a row draws its trash button.
    static QRect trashRect(const QRect& row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Actions actions_;
    LibraryItemList rows_;
    QListView* list_ = nullptr;
    QToolButton* add_ = nullptr;
    bool pushing_ = false;
};

}  // namespace loomwright
