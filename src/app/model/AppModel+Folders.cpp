/*
 * Creates, renames and deletes the folders that group entries inside a project, and applies one
 * change to all selected entries. An entry refers to its folder by ID, and the folder acted on is
 * the one named by `contentFolderFilterID_`, where `unfiledFolderID` stands for entries without a
 * folder. Prompts and alerts let the event loop run, so the site and its folder list are checked
 * again after each answer, and iterators from before it are not used again. The bulk setters only
 * describe the change to one entry and leave the walk over the selection to
 * `updateSelectedEntries`.
 */
#include "app/model/AppModel.h"

#include <algorithm>

#include "app/model/ModelIdentifiers.h"
#include "app/model/UserInteraction.h"
#include "core/support/UnicodeText.h"

namespace loomwright {
namespace {

// Names that differ only in case count as the same, so "News" is refused while "news" exists.
bool sameFolderName(std::string_view left, std::string_view right) {
    return UnicodeText::localizedCaseInsensitiveCompare(left, right) == 0;
}

// Whether a folder other than `exceptID` is called `name`.
bool folderNameTaken(const LoomwrightSite& site, std::string_view name, std::string_view exceptID = {}) {
    if (!site.contentFolders) return false;
    return std::ranges::any_of(*site.contentFolders, [&](const SiteContentFolder& folder) {
        // Leaving out `exceptID` lets a folder keep its own name in another case, such as "news"
        // renamed to "News". The empty default leaves out no folder that has an ID.
        return folder.id != exceptID && sameFolderName(folder.name, name);
    });
}

}  // namespace

// Gives the typed name without surrounding white space. Cancelling and a blank name both give no
// value, and the callers then stop without a message.
std::optional<std::string> AppModel::promptForFolderName(const std::string& title, const std::string& action,
                                                         const std::string& currentName) {
    AlertRequest request;
    request.message = QString::fromStdString(title);
    request.informativeText = "Folders organise entries inside this project. They do not change the published site or its URLs.";
    request.buttons = {QString::fromStdString(action), "Cancel"};
    request.textField = AlertRequest::TextField{"Folder name", QString::fromStdString(currentName), 320};
    const AlertResponse response = services_.interaction->runAlert(request);
    if (response.button != 0) return std::nullopt;
    const std::string typed = response.text.toStdString();
    // `name` is a view into `typed`, so the result is copied into a string of its own before
    // returning.
    const std::string_view name = UnicodeText::trimmingWhiteSpace(typed);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

void AppModel::createContentFolder() {
    if (!site_) return;
    const std::optional<std::string> name = promptForFolderName("New Folder", "Create Folder", "");
    // The prompt is modal: the window's site may have gone meanwhile.
    if (!name || !site_) return;
    if (folderNameTaken(*site_, *name)) {
        setAlertTitle("Folder already exists");
        setAlertMessage("Choose a different folder name.");
        setShowingAlert(true);
        return;
    }
    std::string id = newIdentifier();
    // A site may have no folder list at all; the first folder creates it.
    if (!site_->contentFolders) site_->contentFolders.emplace();
    site_->contentFolders->push_back(SiteContentFolder{id, *name});
    siteChangedInPlace(true);
    // `id` can be moved from here because the folder above took a copy. The new folder has no
    // entries yet, so the selection is cleared along with the change of filter.
    setContentFolderFilterID(std::move(id));
    setSelectedEntryID(std::nullopt);
    setSelectedEntryIDs({});
    markContentChanged();
}

void AppModel::renameCurrentContentFolder() {
    // Without a filter there is no current folder, and Unfiled is a filter value with no name to
    // change.
    if (!site_ || !contentFolderFilterID_ || *contentFolderFilterID_ == unfiledFolderID || !site_->contentFolders)
        return;
    // A copy, so that the rename still reaches the folder it was asked for if the filter changes
    // while the prompt is open.
    const std::string id = *contentFolderFilterID_;
    const auto found = std::ranges::find(*site_->contentFolders, id, &SiteContentFolder::id);
    if (found == site_->contentFolders->end()) return;
    const std::optional<std::string> name = promptForFolderName("Rename Folder", "Rename", found->name);
    if (!name || !site_ || !site_->contentFolders) return;
    if (folderNameTaken(*site_, *name, id)) {
        setAlertTitle("Folder already exists");
        setAlertMessage("Choose a different folder name.");
        setShowingAlert(true);
        return;
    }
    // Looked up again: the prompt let the event loop run.
    const auto folder = std::ranges::find(*site_->contentFolders, id, &SiteContentFolder::id);
    if (folder == site_->contentFolders->end()) return;
    // Entries hold the folder's ID, so none of them needs a change when the name does.
    folder->name = *name;
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::deleteCurrentContentFolder() {
    if (!site_ || !contentFolderFilterID_ || *contentFolderFilterID_ == unfiledFolderID || !site_->contentFolders)
        return;
    const std::string id = *contentFolderFilterID_;
    const auto found = std::ranges::find(*site_->contentFolders, id, &SiteContentFolder::id);
    if (found == site_->contentFolders->end()) return;
    const std::string name = found->name;
    // `folderID` is optional, so the ID is wrapped to compare like with like; unfiled entries do
    // not match. The number is used for the alert text alone.
    const auto count = std::ranges::count(site_->entries, std::optional<std::string>(id), &SiteEntry::folderID);

    AlertRequest request;
    request.style = AlertRequest::Style::warning;
    request.message = QString::fromStdString("Delete \u201C" + name + "\u201D folder?");
    request.informativeText =
        count == 0 ? QString("The empty project folder will be removed.")
                   : QString::fromStdString(std::to_string(count) + (count == 1 ? " entry" : " entries") +
                                            " will move to Unfiled. No content or published URLs will be deleted.");
    request.buttons = {"Delete Folder", "Cancel"};
    if (services_.interaction->runAlert(request).button != 0) return;
    if (!site_ || !site_->contentFolders) return;

    // Both steps go by ID and need no new lookup: if the folder or an entry went away during the
    // alert, they find nothing to do there. Clearing `folderID` keeps entries from naming a folder
    // that is gone.
    std::erase_if(*site_->contentFolders, [&](const SiteContentFolder& folder) { return folder.id == id; });
    for (SiteEntry& entry : site_->entries)
        if (entry.folderID == id) entry.folderID.reset();
    siteChangedInPlace(true);
    // The filter moves to where the entries went, and must be set before `filteredEntries()` is
    // read, so that the selection is taken from the Unfiled list and not from the deleted
    // folder's.
    setContentFolderFilterID(std::string(unfiledFolderID));
    const std::vector<const SiteEntry*>& visible = filteredEntries();
    if (visible.empty()) {
        setSelectedEntryID(std::nullopt);
        setSelectedEntryIDs({});
    } else {
        // Copied out of the entry, so the ID does not depend on the visible list while the
        // selection changes.
        const std::string first = visible.front()->id;
        setSelectedEntryID(first);
        setSelectedEntryIDs({first});
    }
    markContentChanged();
}

// No value for `to` moves the entries to Unfiled.
void AppModel::moveSelectedEntries(const std::optional<std::string>& to) {
    updateSelectedEntries([&](SiteEntry& entry) { entry.folderID = to; });
    if (!site_) return;
    // The filter stays; the selection follows it as when the folder was chosen.
    selectContentFolder(contentFolderFilterID_);
}

void AppModel::bulkSetStatus(SiteEntryStatus status) {
    updateSelectedEntries([&](SiteEntry& entry) { entry.status = status; });
}

void AppModel::bulkSetVisibility(const std::string& visibility) {
    updateSelectedEntries([&](SiteEntry& entry) { entry.visibility = visibility; });
}

// Replaces the whole list instead of adding to it: an entry with topics a and b, given c, ends
// with c alone. No value clears the topics.
void AppModel::bulkSetTopic(const std::optional<std::string>& topicID) {
    updateSelectedEntries([&](SiteEntry& entry) {
        entry.topicIDs = topicID ? std::vector<std::string>{*topicID} : std::vector<std::string>{};
    });
}

// Works like the topic setter: the chosen author becomes the only one, and no value leaves the
// entry without authors.
void AppModel::bulkSetAuthor(const std::optional<std::string>& authorID) {
    updateSelectedEntries([&](SiteEntry& entry) {
        entry.authorIDs = authorID ? std::vector<std::string>{*authorID} : std::vector<std::string>{};
    });
}

}  // namespace loomwright
