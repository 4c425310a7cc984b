#pragma once

#include <vector>

#include <QAbstractListModel>

#include "core/project/ProjectHistoryStore.h"

namespace loomwright {

// The model's history snapshots as list rows.
class ProjectSnapshotList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { dateRole = Qt::UserRole + 1, entriesRole, publishedRole };

    void setSnapshots(std::vector<ProjectSnapshot> snapshots);
    const ProjectSnapshot& snapshot(int row) const { return snapshots_.at(std::size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The date as the user's locale writes it with an abbreviated date and a short time, or
    // a time to the second.
    enum class TimeDetail { minutes, seconds };
    static QString dateText(Date createdAt, TimeDetail detail = TimeDetail::minutes);

    // The row of the snapshot of that file name; -1 when none.
    int row(const std::string& id) const;

private:
    std::vector<ProjectSnapshot> snapshots_;
    // Each row's date: with seconds where another row's would read the same without.
    std::vector<QString> dateTexts_;
};

}  // namespace loomwright
