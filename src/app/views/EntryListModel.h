#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>

#include "core/model/SiteEntry.h"

namespace loomwright {

class AppModel;

// The rows of the entry sidebar: the model's `filteredEntries`, one row per entry, read in
// place (no copies of the entries). It follows the model's list signals by itself: a list
// whose rows keep their identifiers is refreshed row by row, any other change resets it.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1, kindRole, statusRole };

    explicit EntryListModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::string& idAt(int row) const { return ids_[std::size_t(row)]; }
    // The row of an entry, or -1 when the list does not show it.
    int rowOf(const std::string& id) const;
    // Reads the model's list again, unless the model kept it since the last read (a body
    // edited, or a field that leaves the entry's place): then at most the edited entry's
    // row is shown again, and `refreshed` is not emitted.
    void refresh();

    // What a row shows of an entry: the title, or "Untitled" when it is empty.
    static QString displayTitle(const SiteEntry& entry);
    // "Draft", "Published" or "Scheduled".
    static QString statusText(SiteEntryStatus status);

signals:
    // After every refresh that read the list, reset or not, so that the view can show the
    // selection again.
    void refreshed();

private:
    AppModel& model_;
    std::vector<const SiteEntry*> rows_;
    std::vector<std::string> ids_;
    // The row of each identifier in `ids_`, whose strings it views.
    std::unordered_map<std::string_view, int> rowsByID_;
    // The model's filteredEntriesGeneration when the rows were read; -1 before the first read.
    int generation_ = -1;
};

}  // namespace loomwright
