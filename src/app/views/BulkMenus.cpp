/*
 * Builds menus whose items each carry their own value into a lambda that calls one operation of
 * the model. The model is also the context object of every connection, so Qt drops the connections
 * when the model is destroyed and no lambda uses a dead reference.
 */
#include "app/views/BulkMenus.h"

#include <QMenu>

#include "app/model/AppModel.h"
#include "app/views/EntryListModel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"

namespace loomwright::BulkMenus {
namespace {

// Returns null without a site. A topics list that is present but empty still takes precedence over
// the tags. The pointer leads into the model's site, so it must not be kept once the site may
// change.
const std::vector<SiteTag>* topicsOf(const AppModel& model) {
    if (!model.site()) return nullptr;
    const LoomwrightSite& site = *model.site();
    return site.topics ? &*site.topics : &site.tags;
}

}  // namespace

void fillStatus(QMenu* menu, AppModel& model) {
    menu->clear();
    for (SiteEntryStatus status : {SiteEntryStatus::draft, SiteEntryStatus::published, SiteEntryStatus::scheduled}) {
        // The status is captured by value, because the loop variable is gone when the item is
        // clicked.
        menu->addAction(EntryListModel::statusText(status), &model, [&model, status] { model.bulkSetStatus(status); });
    }
}

void fillTopic(QMenu* menu, AppModel& model) {
    menu->clear();
    menu->addAction(QStringLiteral("No Topic"), &model, [&model] { model.bulkSetTopic(std::nullopt); });
    if (const std::vector<SiteTag>* topics = topicsOf(model)) {
        for (const SiteTag& topic : *topics) {
            // The identifier is copied, so the item does not depend on the list it was built from.
            menu->addAction(controlText(topic.name), &model, [&model, id = topic.id] { model.bulkSetTopic(id); });
        }
    }
}

void fillAuthor(QMenu* menu, AppModel& model) {
    menu->clear();
    menu->addAction(QStringLiteral("No Author"), &model, [&model] { model.bulkSetAuthor(std::nullopt); });
    // Without a site the menu holds only "No Author".
    if (!model.site()) return;
    for (const SiteAuthor& author : model.site()->authors) {
        menu->addAction(controlText(author.name), &model, [&model, id = author.id] { model.bulkSetAuthor(id); });
    }
}

void fillAccess(QMenu* menu, AppModel& model) {
    menu->clear();
    menu->addAction(QStringLiteral("Public"), &model, [&model] { model.bulkSetVisibility("public"); });
    // The label and the stored value differ: "Restricted" sets "members".
    menu->addAction(QStringLiteral("Restricted"), &model, [&model] { model.bulkSetVisibility("members"); });
}

void fillFolder(QMenu* menu, AppModel& model) {
    menu->clear();
    // No folder is passed here, which stands for entries outside every folder.
    QAction* unfiled = menu->addAction(QStringLiteral("Unfiled"), &model, [&model] { model.moveSelectedEntries(std::nullopt); });
    Symbols::apply(unfiled, "tray");
    for (const SiteContentFolder& folder : model.contentFolders()) {
        QAction* item = menu->addAction(controlText(folder.name), &model,
                                        [&model, id = folder.id] { model.moveSelectedEntries(id); });
        Symbols::apply(item, "folder");
    }
}

}  // namespace loomwright::BulkMenus
