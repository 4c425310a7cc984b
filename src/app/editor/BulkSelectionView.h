#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace loomwright {

class AppModel;

// The panel the editor column shows in place of the entry form while two or more entries
// are selected: status, topic, author and access for the whole selection, and delete.
class BulkSelectionView : public QWidget {
    Q_OBJECT

public:
    enum class Menu { status, topic, author, access };

    explicit BulkSelectionView(AppModel& model, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QToolButton* menuButton(Menu which) const { return buttons_[int(which)]; }
    QMenu* menu(Menu which) const { return menus_[int(which)]; }
    QPushButton* deleteButton() const { return delete_; }

private:
    void refresh();

    AppModel& model_;
    QLabel* title_ = nullptr;
    QToolButton* buttons_[4] = {};
    QMenu* menus_[4] = {};
    QPushButton* delete_ = nullptr;
};

}  // namespace loomwright
