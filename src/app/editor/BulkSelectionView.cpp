/*
 * Lays out a centred panel for acting on many entries at once: a count, four drop-down menus and a
 * delete button. The widgets are built once, while the title and the contents of the menus come
 * from refresh(), which runs at the end of construction, on a change of the selection and on some
 * changes of the site. The model does the work behind the menus and the delete button.
 */
#include "app/editor/BulkSelectionView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/BulkMenus.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

BulkSelectionView::BulkSelectionView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("bulkSelection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    // This stretch and the one at the end share the spare height, which keeps the contents in the
    // middle.
    column->addStretch(1);

    auto* symbol = new QLabel(this);
    Symbols::apply(symbol, "checklist.checked", 42);
    TextStyles::setSecondary(symbol);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    title_ = new QLabel(this);
    QFont bold = TextStyles::title2();
    bold.setBold(true);
    title_->setFont(bold);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    auto* explanation = new QLabel(QStringLiteral("Change status, topic, author or access for the complete selection."), this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    TextStyles::setSecondary(explanation);
    column->addWidget(explanation);

    auto* menus = new QHBoxLayout;
    menus->addStretch(1);
    const char* titles[] = {"Status", "Topic", "Author", "Access"};
    // The position in titles must match the order of the Menu enum, because refresh() and the
    // accessors turn an enum value into an index: Menu::author is 2, the "Author" button. Each
    // menu is a child of its button, since setMenu() takes no ownership.
    for (int index = 0; index < 4; ++index) {
        // Menu buttons as narrow as their titles, so that the four fit the narrowest pane.
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(titles[index]));
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        menus->addWidget(button);
        buttons_[index] = button;
        menus_[index] = menu;
    }
    menus->addStretch(1);
    column->addLayout(menus);

    delete_ = new QPushButton(QStringLiteral("Delete Selected…"), this);
    Symbols::apply(delete_, "trash");
    delete_->setProperty("role", QStringLiteral("destructive"));
    connect(delete_, &QPushButton::clicked, this, [this] { model_.deleteSelectedEntries(); });
    column->addWidget(delete_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&model_, &AppModel::selectedEntryIDsChanged, this, &BulkSelectionView::refresh);
    // The panel shows only for two entries or more: with one, every keystroke in its body
    // would otherwise fill four hidden menus again. A wider selection refreshes it first.
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (model_.selectedEntryIDs().size() >= 2) refresh();
    });
    refresh();
}

// Sets the title from the current number of selected entries and hands each menu to its own fill
// function. It does not check for two entries itself; that test belongs to the siteChanged
// connection.
void BulkSelectionView::refresh() {
    title_->setText(QStringLiteral("%1 Entries Selected").arg(model_.selectedEntryIDs().size()));
    BulkMenus::fillStatus(menus_[int(Menu::status)], model_);
    BulkMenus::fillTopic(menus_[int(Menu::topic)], model_);
    BulkMenus::fillAuthor(menus_[int(Menu::author)], model_);
    BulkMenus::fillAccess(menus_[int(Menu::access)], model_);
}

}  // namespace loomwright
