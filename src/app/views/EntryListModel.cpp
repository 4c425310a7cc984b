#include "app/views/EntryListModel.h"

#include <algorithm>

#include "app/model/AppModel.h"

namespace loomwright {

EntryListModel::EntryListModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    for (auto signal : {&AppModel::siteChanged, &AppModel::searchTextChanged, &AppModel::contentFilterChanged,
                        &AppModel::contentFolderFilterIDChanged}) {
        connect(&model_, signal, this, &EntryListModel::refresh);
    }
    refresh();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const SiteEntry& entry = *rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayTitle(entry);
    case idRole:
        return QString::fromStdString(entry.id);
    case kindRole:
        return int(entry.kind);
    case statusRole:
        return int(entry.status);
    default:
        return {};
    }
}

int EntryListModel::rowOf(const std::string& id) const {
    const auto found = rowsByID_.find(id);
    return found == rowsByID_.end() ? -1 : found->second;
}

void EntryListModel::refresh() {
    const std::vector<const SiteEntry*>& entries = model_.filteredEntries();
    // The same list at the same places: what changed (the body of the edited entry, at a
    // keystroke) is nothing a row shows, so no row is read or painted again; a field of
    // one entry (its title) is shown again in that entry's row alone.
    if (model_.site() && model_.filteredEntriesGeneration() == generation_) {
        if (const std::optional<std::string>& edited = model_.siteChangeEntryID()) {
            if (const int row = rowOf(*edited); row >= 0) emit dataChanged(index(row), index(row));
        }
        return;
    }
    generation_ = model_.filteredEntriesGeneration();
    // The old pointers may lead into a site that is gone: compare by the identifiers kept.
    const bool sameRows = entries.size() == ids_.size() &&
                          std::equal(entries.begin(), entries.end(), ids_.begin(),
                                     [](const SiteEntry* entry, const std::string& id) { return entry->id == id; });
    if (sameRows) {
        rows_ = entries;
        if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
    } else {
        beginResetModel();
        rows_ = entries;
        ids_.clear();
        ids_.reserve(rows_.size());
        for (const SiteEntry* entry : rows_) ids_.push_back(entry->id);
        rowsByID_.clear();
        rowsByID_.reserve(ids_.size());
        for (std::size_t row = 0; row < ids_.size(); ++row) rowsByID_.emplace(ids_[row], int(row));
        endResetModel();
    }
    emit refreshed();
}

QString EntryListModel::displayTitle(const SiteEntry& entry) {
    return entry.title.empty() ? QStringLiteral("Untitled") : QString::fromStdString(entry.title);
}

QString EntryListModel::statusText(SiteEntryStatus status) {
    switch (status) {
    case SiteEntryStatus::published:
        return QStringLiteral("Published");
    case SiteEntryStatus::scheduled:
        return QStringLiteral("Scheduled");
    case SiteEntryStatus::draft:
        break;
    }
    return QStringLiteral("Draft");
}

}  // namespace loomwright
