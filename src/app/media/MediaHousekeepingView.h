#pragma once

#include <QAbstractItemModel>
#include <QDialog>

#include "core/content/SiteMediaReport.h"

class QLabel;
class QPushButton;
class QTreeView;

namespace loomwright {

class AppModel;

// The media report as a list of three sections (missing files, web images, unused local
// images), each a header row with its count over one row per value, or one "None" row.
// Values are rows of a model, not widgets, so a report of ten thousand images costs no
// more to show than one of ten; each is shown whole, a long address wrapped.
class MediaReportList : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { symbolRole = Qt::UserRole + 1, isNoneRole };

    void setReport(SiteMediaReport report);

    // "Missing Files · 2": the section's title and its count.
    static QString sectionHeader(int section, std::size_t count);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const std::vector<std::string>& values(int section) const;

    SiteMediaReport report_;
};

// The sheet "Media Housekeeping": the state of the site's images as the last media scan
// found it, and the two clean-ups, copying web images into the project and moving unused
// images to the Trash, both operations of the model. While a scan runs, a cover with
// "Inspecting media…" hides the sheet.
class MediaHousekeepingView : public QDialog {
    Q_OBJECT

public:
    explicit MediaHousekeepingView(AppModel& model, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshReport();
    void refreshLoading();
    void copySelection() const;

    AppModel& model_;
    MediaReportList list_;
    QTreeView* view_ = nullptr;
    QPushButton* copyWebImages_ = nullptr;
    QPushButton* moveToTrash_ = nullptr;
    QWidget* cover_ = nullptr;
};

}  // namespace loomwright
