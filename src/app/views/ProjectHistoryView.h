#pragma once

#include <QDialog>

#include "app/widgets/ProjectSnapshotList.h"

class QLabel;
class QListView;
class QStackedWidget;

namespace loomwright {

class AppModel;

// The sheet listing the project's earlier versions, from which one is restored. It shows
// the model's snapshots as they stand (whoever opens it refreshes them first) and stays
// open after a restore.
class ProjectHistoryView : public QDialog {
    Q_OBJECT

public:
    explicit ProjectHistoryView(AppModel& model, QWidget* parent = nullptr);

    // "1 saved version", "3 saved versions".
    static QString countLine(std::size_t count);

    QListView* list() const { return list_; }
    // Asks the model to restore the snapshot of a row, as the row's "Restore…" button does.
    void restoreRow(int row);
    // Whether the rows' "Restore…" buttons can be pressed now.
    bool canRestore() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    ProjectSnapshotList snapshots_;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLabel* countLine_ = nullptr;
    QListView* list_ = nullptr;
};

}  // namespace loomwright
