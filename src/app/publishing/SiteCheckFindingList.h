#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class QListView;

#include "core/publishing/SiteCheckReport.h"

namespace loomwright {

// The rows of the site check sheet's list: a section title, then its findings in report
// order, for the errors ("Fix before publishing") and then the warnings ("Worth
// reviewing"); a section without findings is left out.
class SiteCheckFindingList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { titleRole = Qt::DisplayRole, detailRole = Qt::UserRole, severityRole, isSectionRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    void setReport(const SiteCheckReport& report);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        bool isSection = false;
        QString title;
        QString detail;
        SiteCheckSeverity severity = SiteCheckSeverity::warning;
        QString id;
    };
    std::vector<Row> rows_;
};

// Paints a section title, or a finding: its severity symbol at the top left, its title in
// the headline font and its detail below, wrapped, in the secondary colour.
class SiteCheckFindingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list view of a sheet of findings, named `objectName`, showing a new
// SiteCheckFindingList (returned in `list`) through the delegate above: no frame, no
// selection, no focus, scrolled by the pixel, rows wrapped to its width.
QListView* makeFindingListView(const char* objectName, SiteCheckFindingList*& list, QWidget* parent);

}  // namespace loomwright
