#pragma once

#include <QWidget>

#include "app/widgets/FormRows.h"

namespace loomwright {

class AppModel;
class GroupedForm;

// What the forms of the settings tabs share: a grouped form, the table of its rows over the
// window's model, and a refresh at each change of the site that can concern the tab.
class SettingsTab : public QWidget {
    Q_OBJECT

public:
    SettingsTab(AppModel& model, const char* objectName, QWidget* parent);

protected:
    // Subscribes `refresh` to the changes of the site; call once the rows are made.
    void followSite();
    // Whether the change being delivered can concern this tab.
    virtual bool concerns() const;
    virtual void refresh() { rows_.refresh(); }

    AppModel& model_;
    GroupedForm* form_;
    FormRows rows_;
};

}  // namespace loomwright
