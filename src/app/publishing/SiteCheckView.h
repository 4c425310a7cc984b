#pragma once

#include <QDialog>

#include "core/publishing/SiteCheckReport.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace loomwright {

class AppModel;
class CapsuleLabel;
class SiteCheckFindingList;

// The site check sheet: the model's current report, its verdict, its two counts and its
// findings in two sections, "Fix before publishing" and "Worth reviewing". It keeps no
// state: it follows `siteCheckReport` whenever it changes. Check Again closes the sheet and
// runs the check again, which opens it anew; Build Site saves and builds while it stays.
class SiteCheckView : public QDialog {
    Q_OBJECT

public:
    SiteCheckView(AppModel& model, QWidget* parent = nullptr);

    // "No problems found." for a report without findings, else "2 blocking · 5 to review".
    static QString summary(const SiteCheckReport& report);

private:
    QWidget* makeHeader();
    QWidget* makeStatusRow();
    QWidget* makeFooter();
    void refresh();

    AppModel& model_;
    QLabel* headerSymbol_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusDetail_ = nullptr;
    CapsuleLabel* errorBadge_ = nullptr;
    CapsuleLabel* warningBadge_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* findings_ = nullptr;
    SiteCheckFindingList* list_ = nullptr;
    QLabel* footerText_ = nullptr;
    QPushButton* buildSite_ = nullptr;
};

}  // namespace loomwright
