/*
 * Adds, duplicates, deletes and translates entries of the open site. The operations share one
 * order: change `site_->entries` in place, report it with `siteChangedInPlace(true)`, set the
 * single selection and the selection set to the same entry, and call `markContentChanged()` last.
 * Appending can move the whole vector, so pointers and iterators into it are used before the
 * append, and a new entry's ID is copied out before the entry is moved in.
 */
#include "app/model/AppModel.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "app/model/ModelIdentifiers.h"
#include "app/model/UserInteraction.h"
#include "core/content/SiteContentManager.h"
#include "core/content/SiteLanguageSupport.h"

namespace loomwright {

namespace {

// The first free of base, base-2, … among the slugs of every entry, of any kind and language.
std::string uniqueEntrySlug(const std::string& base, const std::vector<SiteEntry>& entries) {
    // The views point at the entries' own strings, so the set is good only while `entries` stays
    // unchanged; here it lives no longer than the call.
    std::unordered_set<std::string_view> slugs;
    slugs.reserve(entries.size());
    for (const SiteEntry& entry : entries) slugs.insert(entry.slug);
    return uniqueSlug(base, [&](const std::string& slug) { return slugs.contains(slug); });
}

}  // namespace

void AppModel::addEntry(SiteEntryKind kind) {
    if (!site_) return;
    const bool page = kind == SiteEntryKind::page;

    std::optional<std::string> folderID;
    // The folder filter decides where the entry is filed: a real folder gives its ID and Unfiled
    // gives none. With no filter the default folder of the kind is used, but only if the site
    // still has a folder with that ID; otherwise the entry stays unfiled.
    if (contentFolderFilterID_) {
        if (*contentFolderFilterID_ != unfiledFolderID) folderID = *contentFolderFilterID_;
    } else if (site_->contentFolders) {
        const std::string_view defaultID = SiteContentFolder::defaultID(kind);
        if (std::ranges::find(*site_->contentFolders, defaultID, &SiteContentFolder::id) != site_->contentFolders->end())
            folderID = std::string(defaultID);
    }

    SiteEntry entry;
    entry.id = newIdentifier();
    entry.title = page ? "New Page" : "New Post";
    // With new-post and new-post-2 already taken, by whatever kind of entry, the next post gets
    // new-post-3.
    entry.slug = uniqueEntrySlug(page ? "new-page" : "new-post", site_->entries);
    entry.kind = kind;
    entry.status = SiteEntryStatus::draft;
    entry.visibility = "public";
    entry.markdown = std::string();
    entry.topicIDs = std::vector<std::string>();
    entry.folderID = std::move(folderID);

    const std::string id = entry.id;
    site_->entries.push_back(std::move(entry));
    siteChangedInPlace(true);
    setSelectedEntryID(id);
    setSelectedEntryIDs({id});
    markContentChanged();
}

void AppModel::duplicateSelectedEntry() {
    if (!site_) return;
    const SiteEntry* selected = selectedEntry();
    if (!selected) return;
    // `selected` may point into the vector, so the copy is complete before the append, which can
    // reallocate and leave that pointer dangling.
    SiteEntry copy = SiteContentManager::duplicate(*selected, site_->entries);
    const std::string id = copy.id;
    site_->entries.push_back(std::move(copy));
    siteChangedInPlace(true);
    setSelectedEntryID(id);
    setSelectedEntryIDs({id});
    markContentChanged();
}

void AppModel::deleteSelectedEntries() {
    if (!site_ || selectedEntryIDs_.empty()) return;
    // Counted for the question only; the set of IDs to delete is read again after the answer.
    const std::size_t count = selectedEntryIDs_.size();
    const std::string message =
        "Delete " + std::to_string(count) + " selected " + (count == 1 ? "entry" : "entries") + "?";
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::warning,
        .message = QString::fromStdString(message),
        .informativeText = QStringLiteral("Only the selected local content is removed. The published website "
                                          "stays unchanged until the next Publish."),
        .buttons = {QStringLiteral("Delete Selected"), QStringLiteral("Cancel")},
    });
    // The alert ran an event loop: the site may have been closed meanwhile.
    if (answer.button != 0 || !site_) return;

    // Redirects, other language versions and the home-page choice stay as they are.
    const std::set<std::string> removed = selectedEntryIDs_;
    std::erase_if(site_->entries, [&](const SiteEntry& entry) { return removed.contains(entry.id); });
    dropInapplicableSlugChanges();
    siteChangedInPlace(true);
    // The selection falls to the first entry left in the whole site, whatever the folder filter
    // shows, or to nothing when none is left.
    if (site_->entries.empty()) {
        setSelectedEntryID(std::nullopt);
        setSelectedEntryIDs({});
    } else {
        const std::string first = site_->entries.front().id;
        setSelectedEntryID(first);
        setSelectedEntryIDs({first});
    }
    markContentChanged();
}

// Appends a draft copy of `source` in another language, tied to it by a shared
// `translationGroupID`. Nothing happens when the group already has that language, and the source
// itself counts: asking for "en" from an entry in "en" adds nothing.
void AppModel::createTranslation(const SiteEntry& source, const std::string& languageCode) {
    if (!site_) return;
    // A copy: `source` may be an entry of the site, which the append below can move.
    const SiteEntry original = source;
    const std::string code = SiteLanguageSupport::normalizedCode(languageCode);
    // A source without a group gets a new group ID, kept in this local until the search below has
    // found no existing version.
    const std::string group = original.translationGroupID ? *original.translationGroupID : newLowercaseIdentifier();

    std::vector<SiteEntry>& entries = site_->entries;
    // The end iterator when `source` is not an entry of the site; the version is then still
    // appended, but no entry takes over the group ID.
    const auto sourceInSite = std::ranges::find(entries, original.id, &SiteEntry::id);
    // Looked for as if the group were written already, so that a version that exists
    // leaves the site exactly as it was.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // The conditional yields a temporary, which the const reference keeps alive until the end
        // of this round of the loop.
        const std::optional<std::string>& entryGroup =
            entry == sourceInSite ? std::optional<std::string>(group) : entry->translationGroupID;
        if (entryGroup == group && SiteLanguageSupport::languageCode(*entry, *site_) == code) return;
    }

    SiteEntry version = original;
    version.id = newLowercaseIdentifier();
    version.title = original.title + " — " + SiteLanguageSupport::displayName(code);
    // The source normally holds its slug already, so a translation of about becomes about-2.
    version.slug = uniqueEntrySlug(original.slug, entries);
    version.status = SiteEntryStatus::draft;
    version.languageCode = code;
    version.translationGroupID = group;

    // Written before the append, which may reallocate the vector and invalidate `sourceInSite`.
    if (sourceInSite != entries.end()) sourceInSite->translationGroupID = group;
    const std::string id = version.id;
    entries.push_back(std::move(version));
    siteChangedInPlace(true);
    setSelectedEntryID(id);
    setSelectedEntryIDs({id});
    markContentChanged();
}

}  // namespace loomwright
