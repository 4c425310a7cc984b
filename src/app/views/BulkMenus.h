#pragma once

class QMenu;

namespace loomwright {

class AppModel;

// The menus shared by the sidebar's actions popover and the bulk-selection panel. Each
// fills `menu` afresh from the model and calls one model operation per item; all of them
// act on the whole multi-selection.
namespace BulkMenus {

void fillStatus(QMenu* menu, AppModel& model);
// "No Topic", then the site's topics (its tags in sites from before topics).
void fillTopic(QMenu* menu, AppModel& model);
// "No Author", then the site's authors.
void fillAuthor(QMenu* menu, AppModel& model);
// "Public" and "Restricted".
void fillAccess(QMenu* menu, AppModel& model);
// "Unfiled", then the folders.
void fillFolder(QMenu* menu, AppModel& model);

}  // namespace BulkMenus
}  // namespace loomwright
