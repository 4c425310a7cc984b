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

    // The date as the user's locale writes it with an abbreviated date and a short time.
    static QString dateText(Date createdAt);

private:
    std::vector<ProjectSnapshot> snapshots_;
};

}  // namespace loomwright
