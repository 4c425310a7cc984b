/*
 * Turns single edits of the site's settings, tags, topics, authors and navigation into changes of
 * the site record. Every method wraps its edit in a lambda and hands it to updateSite with a
 * SiteChange value, settings or taxonomy. Text fields arrive as pointers to members, so one method
 * can serve many string fields of a type. An edit that names a record by identifier changes
 * nothing when no record carries it.
 */
#include "app/model/AppModel.h"

#include <algorithm>

namespace loomwright {
namespace {

// The first record of `list` with that identifier; null when there is none.
template <typename Record>
Record* firstWithID(std::vector<Record>& list, const std::string& id) {
    // With duplicate identifiers the first record wins. The pointer leads into the vector itself,
    // so it must not be kept once the list grows or shrinks.
    const auto found = std::ranges::find(list, id, &Record::id);
    return found == list.end() ? nullptr : &*found;
}

// An announcement is made switched off and empty before any of its parts is set.
SiteAnnouncement& announcementOf(LoomwrightSite& site) {
    if (!site.announcement) site.announcement.emplace();
    return *site.announcement;
}

}  // namespace

void AppModel::editSiteText(std::string LoomwrightSite::*field, const std::string& text) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { site.*field = text; });
}

void AppModel::setHomepageEntryLimit(std::int64_t limit) {
    // Stored as passed, without clamping: a caller that needs a range applies it before the call.
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { site.homepageEntryLimit = limit; });
}

void AppModel::setArchivePageSize(std::int64_t size) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { site.archivePageSize = size; });
}

void AppModel::setHomepagePage(const std::string& pageID) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        // An empty identifier means that no page is chosen and clears the optional, so an empty
        // string is never stored as a page.
        site.homepagePageID = pageID.empty() ? std::nullopt : std::optional<std::string>(pageID);
    });
}

void AppModel::setAnnouncementEnabled(bool enabled) {
    // Switching off a site that has no announcement still creates one, disabled and without text.
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { announcementOf(site).enabled = enabled; });
}

void AppModel::editAnnouncementText(std::string SiteAnnouncement::*field, const std::string& text) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { announcementOf(site).*field = text; });
}

void AppModel::addRedirect() {
    const Date now = services_.clock->now();
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        // The list is optional and comes into being with the first redirect.
        if (!site.redirects) site.redirects.emplace();
        // Both addresses are starting texts. Each call appends without comparing, so two calls
        // leave two records with the same pair.
        site.redirects->push_back(SiteRedirect{"old-address", "new-address", now});
    });
}

void AppModel::editCloudflareText(std::string CloudflareConfiguration::*field, const std::string& text) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) { site.cloudflare.*field = text; });
}

void AppModel::connectCloudflare(const std::string& accountID, const std::string& projectName,
                                 const std::string& productionBranch, const std::string& customDomain) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        // All four fields go through one updateSite call, so the connection changes as a whole
        // instead of in four separate updates.
        site.cloudflare.accountID = accountID;
        site.cloudflare.projectName = projectName;
        site.cloudflare.productionBranch = productionBranch;
        site.cloudflare.customDomain = customDomain;
    });
}

void AppModel::editTag(const std::string& id, std::string SiteTag::*field, const std::string& text) {
    updateSite(SiteChange::taxonomy, [&](LoomwrightSite& site) {
        if (SiteTag* tag = firstWithID(site.tags, id)) tag->*field = text;
    });
}

void AppModel::editTopic(const std::string& id, std::string SiteTag::*field, const std::string& text) {
    updateSite(SiteChange::taxonomy, [&](LoomwrightSite& site) {
        // Projects from before topics: the first edit copies the tags into `topics`.
        std::vector<SiteTag> topics = site.resolvedTopics();
        SiteTag* topic = firstWithID(topics, id);
        // An unknown identifier leaves before the assignment below, so a failed lookup does not
        // turn the tags into topics.
        if (!topic) return;
        topic->*field = text;
        site.topics = std::move(topics);
    });
}

void AppModel::editAuthor(const std::string& id, std::string SiteAuthor::*field, const std::string& text) {
    updateSite(SiteChange::taxonomy, [&](LoomwrightSite& site) {
        if (SiteAuthor* author = firstWithID(site.authors, id)) author->*field = text;
    });
}

// The type of the member pointer selects this overload. Here empty text clears the field to no
// value, where the plain string overload stores the empty string.
void AppModel::editAuthor(const std::string& id, std::optional<std::string> SiteAuthor::*field,
                          const std::string& text) {
    updateSite(SiteChange::taxonomy, [&](LoomwrightSite& site) {
        if (SiteAuthor* author = firstWithID(site.authors, id))
            author->*field = text.empty() ? std::nullopt : std::optional<std::string>(text);
    });
}

void AppModel::editDiscovery(const std::function<void(SiteDiscoverySettings&)>& change) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        SiteDiscoverySettings discovery = site.resolvedDiscovery();
        change(discovery);
        // Applied after the caller's change, so the full text cannot stay on without the shorter
        // one. Switching the shorter one on again later does not bring the full text back.
        if (!discovery.generatesLLMSText) discovery.generatesLLMSFullText = false;
        site.discovery = std::move(discovery);
    });
}

void AppModel::editNavigationItem(const UUID& id, int occurrence, bool secondary,
                                  std::string SiteNavigationItem::*field, const std::string& text) {
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        int seen = 0;
        for (SiteNavigationItem& item : secondary ? site.secondaryNavigation : site.navigation) {
            // Items can share an identifier, and `occurrence` counts from zero among those. The
            // short circuit keeps other items out of the count: with A, B, A and occurrence 1, the
            // first A raises `seen` to 1, B is passed over, and the second A is edited. An
            // occurrence that is negative or too high edits nothing.
            if (item.id != id || seen++ != occurrence) continue;
            item.*field = text;
            return;
        }
    });
}

}  // namespace loomwright
