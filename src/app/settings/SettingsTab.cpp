/*
 * Lays out a settings tab as one grouped form filling the widget, and calls the virtual refresh()
 * for those site changes that concerns() accepts.
 */
#include "app/settings/SettingsTab.h"

#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/GroupedForm.h"

namespace loomwright {

SettingsTab::SettingsTab(AppModel& model, const char* objectName, QWidget* parent)
    : QWidget(parent), model_(model), form_(new GroupedForm(this)), rows_(form_->content()) {
    setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
}

void SettingsTab::followSite() {
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (concerns()) refresh();
    });
}

// A change to body text alone is turned away first, whatever its scope says.
bool SettingsTab::concerns() const {
    return !model_.isBodyOnlyChange() && (model_.siteChangeScope() & AppModel::SiteChange::settings);
}

}  // namespace loomwright
