#pragma once

#include "app/settings/SettingsTab.h"

namespace loomwright {

// The General tab: the site's title, description, public address, language and time zone,
// and the announcement bar above every page's header. Every keystroke is one edit of the
// site; texts are stored as typed.
class GeneralSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    explicit GeneralSettingsTab(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace loomwright
