#pragma once

#include <QDialog>

class QLabel;
class QStackedWidget;

namespace loomwright {

class AppModel;
class SiteCheckFindingList;

// The warnings of the window's last build, listed as the site check lists its findings:
// each under the title of the entry it is about (the warning itself when it is about no
// one entry), with the warning as its detail. It keeps no state: it follows the last build
// report, and the entries' titles, whenever they change.
class BuildWarningsView : public QDialog {
    Q_OBJECT

public:
    BuildWarningsView(AppModel& model, QWidget* parent = nullptr);

    // "1 warning", "3 warnings".
    static QString countText(std::size_t count);

private:
    void refresh();

    AppModel& model_;
    QLabel* summary_ = nullptr;
    QStackedWidget* body_ = nullptr;
    SiteCheckFindingList* list_ = nullptr;
};

}  // namespace loomwright
