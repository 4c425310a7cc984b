/*
 * Adds and removes topics, tags, authors and navigation links, and moves links within their menu.
 * Each public method makes its change in one lambda given to updateSite. Removing a topic, tag or
 * author also strips its identifier from the entries in that same update, which is why those calls
 * name entryFields beside taxonomy. New taxonomy records get an identifier of their own and a slug
 * that is unique in their list.
 */
#include "app/model/AppModel.h"

#include <algorithm>
#include <unordered_set>

#include "app/model/ModelIdentifiers.h"

namespace loomwright {
namespace {

// "prefix" + (records + 1), made unique among the slugs of the same list only.
template <typename Record>
std::string newSlug(const std::string& prefix, const std::vector<Record>& records) {
    // The count alone can collide after a removal: with "tag-1" and "tag-3" left, two records
    // suggest "tag-3", which is taken, so the set lets uniqueSlug see that.
    std::unordered_set<std::string> slugs;
    for (const Record& record : records) slugs.insert(record.slug);
    return uniqueSlug(prefix + std::to_string(records.size() + 1),
                      [&](const std::string& slug) { return slugs.contains(slug); });
}

SiteTag newTag(const std::string& name, const std::string& slugPrefix, const std::vector<SiteTag>& list) {
    SiteTag tag;
    tag.id = newIdentifier();
    tag.name = name;
    tag.slug = newSlug(slugPrefix, list);
    return tag;
}

void removeID(std::vector<std::string>& ids, const std::string& id) { std::erase(ids, id); }

// Returns a reference, so that changes by the callers land in the site and not in a copy.
std::vector<SiteNavigationItem>& navigationList(LoomwrightSite& site, bool secondary) {
    return secondary ? site.secondaryNavigation : site.navigation;
}

void moveItem(const UUID& id, int offset, std::vector<SiteNavigationItem>& in) {
    const auto found = std::ranges::find(in, id, &SiteNavigationItem::id);
    if (found == in.end()) return;
    const auto from = found - in.begin();
    const auto target = from + offset;
    // A step past either end leaves the list as it was; the item is not wrapped round or held at
    // the edge.
    if (target < 0 || target >= std::ssize(in)) return;
    // Taken out before the erase, which destroys the element. `target` is the place in the
    // finished list and needs no correction: moving A by 1 in A, B, C leaves B, C after the erase,
    // and inserting at 1 gives B, A, C.
    SiteNavigationItem item = std::move(*found);
    in.erase(found);
    in.insert(in.begin() + target, std::move(item));
}

}  // namespace

void AppModel::addTopic() {
    updateSite(SiteChange::taxonomy, [](LoomwrightSite& site) {
        // Projects from before topics: the tags stand in for the topics and become them.
        std::vector<SiteTag> topics = site.resolvedTopics();
        topics.push_back(newTag("New Topic", "topic-", topics));
        site.topics = std::move(topics);
    });
}

void AppModel::addTag() {
    // newTag reads the list before push_back extends it, so the number in the slug counts the tags
    // already there plus one.
    updateSite(SiteChange::taxonomy, [](LoomwrightSite& site) { site.tags.push_back(newTag("New Tag", "tag-", site.tags)); });
}

void AppModel::addAuthor() {
    updateSite(SiteChange::taxonomy, [](LoomwrightSite& site) {
        SiteAuthor author;
        author.id = newIdentifier();
        author.name = "New Author";
        author.slug = newSlug("author-", site.authors);
        site.authors.push_back(std::move(author));
    });
}

void AppModel::removeTopic(const std::string& id) {
    updateSite(SiteChange::taxonomy | SiteChange::entryFields, [&](LoomwrightSite& site) {
        std::vector<SiteTag> topics = site.resolvedTopics();
        std::erase_if(topics, [&](const SiteTag& topic) { return topic.id == id; });
        // Stored even when no topic matched. Where tags stood in for topics, the remaining copies
        // become the topics and `tags` itself keeps the record.
        site.topics = std::move(topics);
        for (SiteEntry& entry : site.entries)
            if (entry.topicIDs) removeID(*entry.topicIDs, id);
    });
}

void AppModel::removeTag(const std::string& id) {
    updateSite(SiteChange::taxonomy | SiteChange::entryFields, [&](LoomwrightSite& site) {
        std::erase_if(site.tags, [&](const SiteTag& tag) { return tag.id == id; });
        for (SiteEntry& entry : site.entries) removeID(entry.tagIDs, id);
    });
}

void AppModel::removeAuthor(const std::string& id) {
    updateSite(SiteChange::taxonomy | SiteChange::entryFields, [&](LoomwrightSite& site) {
        std::erase_if(site.authors, [&](const SiteAuthor& author) { return author.id == id; });
        for (SiteEntry& entry : site.entries) removeID(entry.authorIDs, id);
    });
}

void AppModel::addNavigationItem(bool secondary) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        navigationList(site, secondary).push_back(SiteNavigationItem{UUID::random(), "New link", "/"});
    });
}

void AppModel::removeNavigationItem(const UUID& id, bool secondary) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        // Removes every item with this identifier, whereas a move takes only the first.
        std::erase_if(navigationList(site, secondary), [&](const SiteNavigationItem& item) { return item.id == id; });
    });
}

void AppModel::moveNavigationItem(const UUID& id, bool secondary, int offset) {
    // A negative offset moves towards the front, a positive one towards the end.
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { moveItem(id, offset, navigationList(site, secondary)); });
}

}  // namespace loomwright
