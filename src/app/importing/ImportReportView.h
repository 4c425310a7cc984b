#pragma once

#include <optional>

#include <QDialog>

#include "core/model/SiteContentRecords.h"

class QScrollArea;
class QStackedWidget;

namespace loomwright {

class AppModel;

// The sheet "Import Summary": the import record the site keeps, read-only: where the site
// came from and when, its counts, the review notes and reminders about restricted content
// and web images. It follows the site, and rebuilds its content only when the record shown
// changes.
class ImportReportView : public QDialog {
    Q_OBJECT

public:
    explicit ImportReportView(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* makeReport(const SiteImportReport& report);

    AppModel& model_;
    QStackedWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::optional<std::optional<SiteImportReport>> shown_;
};

}  // namespace loomwright
