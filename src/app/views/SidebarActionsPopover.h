#pragma once

#include <functional>

#include <QFrame>
#include <QPointer>

class QLabel;
class QMenu;
class QPushButton;

namespace loomwright {

class AppModel;

// The popover of the sidebar's Actions button: duplicate, the five bulk menus and
// delete, for the list's multi-selection. A menu choice leaves it open so that several
// changes can be made in a row; Duplicate and Delete Selected… close it first.
class SidebarActionsPopover : public QFrame {
    Q_OBJECT

public:
    enum class Menu { status, topic, author, access, folder };

    // `closed` runs whenever the popover goes away, however it was dismissed.
    SidebarActionsPopover(AppModel& model, std::function<void()> closed, QWidget* parent = nullptr);

    // Shows it above `anchor`, its arrow side at the bottom, pointing at the button.
    void popUp(QWidget* anchor);
    QLabel* countLabel() const { return count_; }
    QPushButton* duplicateButton() const { return duplicate_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* menuButton(Menu which) const { return buttons_[int(which)]; }
    QMenu* menu(Menu which) const { return menus_[int(which)]; }
    // Reads the model again: the count, Duplicate's enabling and the menus' items.
    void refresh();

protected:
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    std::function<void()> closed_;
    QPointer<QWidget> anchor_;
    QLabel* count_ = nullptr;
    QPushButton* duplicate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* buttons_[5] = {};
    QMenu* menus_[5] = {};
};

}  // namespace loomwright
