#include "shell/ProjectSettingsHost.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/AppController.h"
#include "widgets/ContentUnavailableView.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

namespace loomwright {

ProjectSettingsHost::ProjectSettingsHost(AppController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(controller) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);

    auto* placeholder =
        makeContentUnavailableView("noProjectWindow", "macwindow", QStringLiteral("No Project Window"),
                                   QStringLiteral("Create or open a site project to see its settings."), pages_);
    placeholder->setFixedSize(560, 300);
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
