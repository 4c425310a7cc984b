#include "shell/ProjectSettingsHost.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/AppController.h"
#include "views/Symbols.h"
#include "views/TextStyles.h"

namespace loomwright {

ProjectSettingsHost::ProjectSettingsHost(AppController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(controller) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);

    auto* placeholder = new QWidget(pages_);
    placeholder->setObjectName(QStringLiteral("noProjectWindow"));
    placeholder->setFixedSize(560, 300);
    auto* column = new QVBoxLayout(placeholder);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    auto* symbol = new QLabel(placeholder);
    Symbols::apply(symbol, "macwindow", 40);
    auto* title = new QLabel(QStringLiteral("No Project Window"), placeholder);
    title->setFont(TextStyles::scaled(17, QFont::Bold));
    auto* description = new QLabel(QStringLiteral("Create or open a site project to see its settings."), placeholder);
    TextStyles::setSecondary(description);
    for (QLabel* label : {symbol, title, description}) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    pages_->addWidget(placeholder);
    // The site settings' slot: the settings view fills it when it comes.
    auto* settingsSlot = new QWidget(pages_);
    settingsSlot->setObjectName(QStringLiteral("siteSettings"));
    settingsSlot->setMinimumSize(560, 300);
    pages_->addWidget(settingsSlot);
    layout->addWidget(pages_);

    connect(&controller_, &AppController::activeModelChanged, this, [this] { refresh(); });
    refresh();
}

bool ProjectSettingsHost::showsPlaceholder() const { return pages_->currentIndex() == 0; }

void ProjectSettingsHost::refresh() {
    pages_->setCurrentIndex(controller_.activeModel() ? 1 : 0);
    adjustSize();
}

}  // namespace loomwright
