/*
 * Offers actions on the selected entries in a popup window that stays in step with the model. The
 * constructor builds the controls with empty menus, and refresh() fills them, both when the model
 * reports a change and each time popUp() is about to show the window. popUp() also remembers the
 * anchor button, which mousePressEvent() needs to recognise a press on it. Every way of closing
 * ends in hideEvent(), which tells the owner through its callback.
 */
#include "app/views/SidebarActionsPopover.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/BulkMenus.h"
#include "app/widgets/Divider.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// Without a compositor a see-through window shows black corners: the popover is an opaque
// panel with a frame, its arrow drawn inside its bottom edge.
constexpr int arrowHeight = 6;

}  // namespace

// Qt::Popup makes this a top-level window that closes on a press outside it, even though it has a
// parent.
SidebarActionsPopover::SidebarActionsPopover(AppModel& model, std::function<void()> closed, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("sidebarActionsPopover"));
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    // The extra 6 pixels at the bottom keep the controls clear of the arrow that paintEvent()
    // draws there.
    column->setContentsMargins(16, 16, 16, 16 + arrowHeight);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* symbol = new QLabel(this);
    Symbols::apply(symbol, "checkmark.circle", 16);
    auto* title = new QLabel(QStringLiteral("Selected Content"), this);
    title->setFont(TextStyles::headline());
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("selectedCount"));
    TextStyles::setSecondary(count_);
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(count_);
    column->addLayout(header);

    duplicate_ = new QPushButton(QStringLiteral("Duplicate"), this);
    Symbols::apply(duplicate_, "plus.square.on.square");
    connect(duplicate_, &QPushButton::clicked, this, [this] {
        // Hiding first runs the owner's callback before the model changes, and the refresh caused
        // by that change then happens out of sight.
        hide();
        model_.duplicateSelectedEntry();
    });
    column->addWidget(duplicate_, 0, Qt::AlignLeft);
    column->addWidget(Divider::horizontal(this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // The order must be that of the Menu enum, whose values index buttons_ and menus_. Row 2, for
    // instance, is "Author", gets the object name "bulkAuthorMenu" and is found as Menu::author.
    const char* labels[] = {"Status", "Topic", "Author", "Access", "Folder"};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[row]), this), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* button = new QPushButton(QStringLiteral("Choose…"), this);
        button->setObjectName(QStringLiteral("bulk%1Menu").arg(QString::fromLatin1(labels[row])));
        // setMenu() does not take ownership, so the menu is made a child of its button.
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        grid->addWidget(button, row, 1, Qt::AlignLeft);
        buttons_[row] = button;
        menus_[row] = menu;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addWidget(Divider::horizontal(this));

    delete_ = new QPushButton(QStringLiteral("Delete Selected…"), this);
    Symbols::apply(delete_, "trash");
    delete_->setProperty("role", QStringLiteral("destructive"));
    connect(delete_, &QPushButton::clicked, this, [this] {
        hide();
        model_.deleteSelectedEntries();
    });
    column->addWidget(delete_, 0, Qt::AlignLeft);

    for (auto signal : {&AppModel::selectedEntryIDsChanged, &AppModel::siteChanged}) {
        connect(&model_, signal, this, [this] {
            // A change the model reports as body-only is skipped, which spares filling all five
            // menus again.
            if (!model_.isBodyOnlyChange()) refresh();
        });
    }
    refresh();
}

void SidebarActionsPopover::refresh() {
    const std::size_t selected = model_.selectedEntryIDs().size();
    count_->setText(QString::number(selected));
    // Enabled for exactly one entry: a selection of none or of three turns it off.
    duplicate_->setEnabled(selected == 1);
    BulkMenus::fillStatus(menus_[int(Menu::status)], model_);
    BulkMenus::fillTopic(menus_[int(Menu::topic)], model_);
    BulkMenus::fillAuthor(menus_[int(Menu::author)], model_);
    BulkMenus::fillAccess(menus_[int(Menu::access)], model_);
    BulkMenus::fillFolder(menus_[int(Menu::folder)], model_);
}

void SidebarActionsPopover::popUp(QWidget* anchor) {
    anchor_ = anchor;
    // The order matters: the contents are brought up to date first, then the window is sized to
    // them, and only then is its height right for the position below.
    refresh();
    adjustSize();
    const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    // Centred on the button with its bottom edge at the button's top. A button 80 wide at (100,
    // 700) and a popover of 320 by 300 give (-20, 400), which the clamp moves to x 0 on a screen
    // starting there.
    QPoint at(top.x() - width() / 2, top.y() - height());
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // The inner maximum keeps the upper bound from falling below the lower one on a screen
        // narrower than the popover, where std::clamp would be undefined.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
        at.setY(std::max(at.y(), available.top()));
    }
    move(at);
    show();
}

void SidebarActionsPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // An empty callback is allowed; calling it unchecked would throw.
    if (closed_) closed_();
}

void SidebarActionsPopover::mousePressEvent(QMouseEvent* event) {
    // A press on the Actions button closes the popover; replayed, it would open it again.
    if (!rect().contains(event->position().toPoint()) && anchor_ &&
        anchor_->rect().contains(anchor_->mapFromGlobal(event->globalPosition().toPoint()))) {
        setAttribute(Qt::WA_NoMouseReplay);
    }
    // The base class closes a popup on a press outside it, so the attribute has to be set before
    // this call.
    QFrame::mousePressEvent(event);
}

void SidebarActionsPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // An outline is drawn one pixel beyond the rectangle's size, so without the adjustment its
    // right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Switched on only after the frame, whose straight lines stay crisp without it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette().color(QPalette::Mid));
    const double middle = width() / 2.0;
    const double bottom = height() - 1;
    const QPointF arrow[] = {{middle - arrowHeight, bottom}, {middle, bottom - arrowHeight}, {middle + arrowHeight, bottom}};
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(arrow, 3);
}

}  // namespace loomwright
