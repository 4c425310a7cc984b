#include "app/model/AppModel.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/model/ProjectFileWorker.h"
#include "core/content/SiteContentManager.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/support/URL.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

const SiteEntry* entryWithID(const LoomwrightSite& site, const std::string& id) {
    const auto found = std::ranges::find(site.entries, id, &SiteEntry::id);
    return found == site.entries.end() ? nullptr : &*found;
}

// The site path the build gives the entry's page were its slug `slug`, without outer
// slashes: a language version lives below its language's folder.
std::string addressOf(const SiteEntry& entry, std::string_view slug, const LoomwrightSite& site) {
    SiteEntry placed;
    placed.slug = std::string(slug);
    placed.languageCode = entry.languageCode;
    return std::string(trimmingSlashes(SiteLanguageSupport::route(placed, site)));
}

// The entries among `offers` (entry identifier and offer) whose old address, or a slug the
// build counts as the same, another entry holds: a redirect from there would send that
// entry's readers away, and a return to it would put two entries on one address. One pass
// over the site, however many offers wait.
std::set<std::string> oldAddressesHeld(const LoomwrightSite& site,
                                       const std::vector<std::pair<std::string, const AppModel::SlugChangeOffer*>>& offers) {
    std::set<std::string> held;
    if (offers.empty()) return held;
    std::unordered_multimap<std::string, const std::string*> offersByKey;
    for (const auto& [entryID, offer] : offers) {
        const std::string slugKey = StaticSiteGenerator::routeKey(trimmingSlashes(offer->oldSlug));
        const std::string addressKey = StaticSiteGenerator::routeKey(offer->oldAddress);
        offersByKey.emplace(slugKey, &entryID);
        if (addressKey != slugKey) offersByKey.emplace(addressKey, &entryID);
    }
    const auto holds = [&](const SiteEntry& entry, const std::string& key) {
        const auto [first, last] = offersByKey.equal_range(key);
        for (auto found = first; found != last; ++found)
            if (*found->second != entry.id) held.insert(*found->second);
    };
    for (const SiteEntry& entry : site.entries) {
        const std::string key = StaticSiteGenerator::routeKey(trimmingSlashes(entry.slug));
        if (key.empty()) continue;
        holds(entry, key);
        // Only an entry with a language of its own can live below a language folder.
        if (entry.languageCode) holds(entry, StaticSiteGenerator::routeKey(addressOf(entry, entry.slug, site)));
    }
    return held;
}

bool oldAddressHeldByAnother(const LoomwrightSite& site, const std::string& entryID,
                             const AppModel::SlugChangeOffer& offer) {
    return !oldAddressesHeld(site, {{entryID, &offer}}).empty();
}

// Addresses compare as the build reads a redirect: "/about-us/" and "about-us" are one.
std::string redirectKey(std::string_view address) {
    return UnicodeText::canonicalComposition(RedirectRules::normalizedPath(address));
}

// Lets the redirects follow an entry that moved from `left` to `lives`: a redirect from the
// address it holds would hide its page, and one that led to the address it left leads to it
// now, so that no chain of moves ends in a loop or nowhere. Whether anything changed.
bool redirectsFollowEntry(std::vector<SiteRedirect>& redirects, std::string_view left, std::string_view lives) {
    const std::string leftKey = redirectKey(left);
    const std::string livesKey = redirectKey(lives);
    bool changed = std::erase_if(redirects, [&](const SiteRedirect& redirect) {
        return redirectKey(redirect.from) == livesKey;
    }) > 0;
    for (SiteRedirect& redirect : redirects) {
        if (redirectKey(redirect.to) != leftKey) continue;
        redirect.to = std::string(lives);
        changed = true;
    }
    return changed;
}

}  // namespace

std::string AppModel::trimmedSlug(std::string_view slug) {
    const auto edge = [](char character) { return character == '/' || character == ' '; };
    while (!slug.empty() && edge(slug.front())) slug.remove_prefix(1);
    while (!slug.empty() && edge(slug.back())) slug.remove_suffix(1);
    return std::string(slug);
}

void AppModel::beginSlugEditing() {
    const SiteEntry* entry = selectedEntry();
    slugBeforeEditing_ = entry ? std::optional<std::string>(entry->slug) : std::nullopt;
    slugEditingEntryID_ = entry ? entry->id : std::string();
    if (!entry) return;
    // What the entry's offer offers is known again only once the field is left: it waits,
    // keeping the slug it redirects from, and is counted anew then.
    const auto pending = slugChanges_.find(entry->id);
    if (pending == slugChanges_.end()) return;
    pending->second.check.request_stop();
    if (!pending->second.offer.linkedEntries) return;
    pending->second.offer.linkedEntries.reset();
    emit slugChangeOffersChanged();
}

void AppModel::finishSlugEditing() {
    if (!slugBeforeEditing_) return;
    // The slug typed is settled now: an offer whose old address it took goes. The offer of
    // the entry itself is settled below.
    dropInapplicableSlugChanges();
    const std::string before = std::move(*slugBeforeEditing_);
    slugBeforeEditing_.reset();
    const std::string entryID = std::exchange(slugEditingEntryID_, std::string());
    // The entry whose field had the focus, even where a command has selected another since.
    const SiteEntry* selected = selectedEntry();
    const SiteEntry* entry = selected && selected->id == entryID ? selected
                             : site_                             ? entryWithID(*site_, entryID)
                                                                 : nullptr;
    if (!entry) return;
    const auto pending = slugChanges_.find(entryID);
    if (pending == slugChanges_.end() && entry->slug == before) return;

    // The address readers know is the one the entry had before the first change nobody
    // answered, however often the field was entered and left since.
    const std::string oldSlug = pending != slugChanges_.end() ? pending->second.offer.oldSlug : before;
    // The entry keeps the slug as typed; the redirect and the checks use it trimmed.
    const std::string newSlug = trimmedSlug(entry->slug);
    // No address to protect, or the address it had: nothing to offer.
    if (oldSlug.empty() || newSlug == trimmedSlug(oldSlug)) return dropSlugChange(entryID);

    // The old address is where the page was when the first unanswered change was made.
    const std::string oldAddress =
        pending != slugChanges_.end() ? pending->second.offer.oldAddress : addressOf(*entry, trimmedSlug(oldSlug), *site_);
    PendingSlugChange& change = slugChanges_[entryID];
    change.check.request_stop();
    change.check = std::stop_source();
    const SlugChangeOffer counting{oldSlug, newSlug, std::nullopt, oldAddress, addressOf(*entry, newSlug, *site_)};
    if (change.offer != counting) {
        change.offer = counting;
        emit slugChangeOffersChanged();
    }
    // Another entry lives at the old address now: it is no longer this entry's to redirect
    // from or return to.
    if (oldAddressHeldByAnother(*site_, entryID, change.offer)) return dropSlugChange(entryID);
    // An emptied address leads nowhere yet: nothing is offered, but the change keeps the
    // address it started from for the one typed next.
    if (newSlug.empty()) return;
    countSlugChangeLinks(entryID);
}

void AppModel::countSlugChangeLinks(const std::string& entryID) {
    const auto pending = slugChanges_.find(entryID);
    if (pending == slugChanges_.end() || !site_) return;
    PendingSlugChange& change = pending->second;
    change.check.request_stop();
    change.check = std::stop_source();
    change.countedChanges = siteChangesMade_;
    const SlugChangeOffer& offer = change.offer;

    // Searching ten thousand bodies is work for the worker; the site it reads is the value
    // the other jobs of this revision share, not a fresh copy.
    const std::stop_token stop = change.check.get_token();
    projectFileWorker_->run<std::vector<std::string>>(
        [site = siteForJob(), oldAddress = offer.oldAddress, entryID, stop]() -> std::vector<std::string> {
            if (stop.stop_requested()) return {};
            return SiteContentManager::internalLinks(oldAddress, *site, entryID);
        },
        this,
        [this, stop, entryID, oldSlug = offer.oldSlug,
         newSlug = offer.newSlug](JobOutcome<std::vector<std::string>> outcome) {
            if (stop.stop_requested() || outcome.error) return;
            presentSlugChangeAlert(entryID, oldSlug, newSlug, *outcome.value);
        });
}

void AppModel::recountSelectedSlugChange() {
    const SiteEntry* entry = selectedEntry();
    if (!entry) return;
    const auto pending = slugChanges_.find(entry->id);
    if (pending == slugChanges_.end()) return;
    PendingSlugChange& change = pending->second;
    // A slug being typed is counted when its field is left; an emptied one is not offered.
    if (slugBeforeEditing_ && slugEditingEntryID_ == entry->id) return;
    if (change.offer.newSlug.empty() || change.countedChanges == siteChangesMade_) return;
    // The links were counted on an older site: the count shown is the current one or none.
    if (change.offer.linkedEntries) {
        change.offer.linkedEntries.reset();
        emit slugChangeOffersChanged();
    }
    countSlugChangeLinks(entry->id);
}

void AppModel::presentSlugChangeAlert(const std::string& entryID, const std::string& oldSlug,
                                      const std::string& newSlug, const std::vector<std::string>& linkedEntries) {
    // Typing elsewhere or another selection since leaves the offer standing: it is the
    // entry's, and the links counted are those to its old address in the other entries.
    const auto pending = slugChanges_.find(entryID);
    if (pending == slugChanges_.end()) return;
    SlugChangeOffer& offer = pending->second.offer;
    if (offer.oldSlug != oldSlug || offer.newSlug != newSlug || offer.linkedEntries == linkedEntries) return;
    offer.linkedEntries = linkedEntries;
    emit slugChangeOffersChanged();
}

const AppModel::SlugChangeOffer* AppModel::slugChangeOffer(const std::string& entryID) const {
    const auto pending = slugChanges_.find(entryID);
    return pending == slugChanges_.end() ? nullptr : &pending->second.offer;
}

const AppModel::SlugChangeOffer* AppModel::selectedSlugChangeOffer() const {
    const SiteEntry* entry = selectedEntry();
    if (!entry) return nullptr;
    const SlugChangeOffer* offer = slugChangeOffer(entry->id);
    // An offer for a slug the entry no longer holds would redirect to an address it has not.
    if (!offer || !offer->linkedEntries || trimmedSlug(entry->slug) != offer->newSlug) return nullptr;
    if (addressOf(*entry, offer->newSlug, *site_) != offer->newAddress) return nullptr;
    return offer;
}

std::string AppModel::slugChangeInformativeText(const SlugChangeOffer& offer) {
    const std::size_t count = offer.linkedEntries ? offer.linkedEntries->size() : 0;
    // Only the count is shown: a list of titles would not fit on a large site.
    if (count > 0)
        return std::to_string(count) + " other " + (count == 1 ? "entry links" : "entries link") + " to /" +
               offer.oldAddress + "/. Add a redirect so those links continue to work.";
    return "Add a permanent redirect from /" + offer.oldAddress + "/ to /" + offer.newAddress +
           "/ so bookmarks and links continue to work.";
}

void AppModel::answerSlugChange(SlugChangeAnswer answer) {
    const SlugChangeOffer* shown = selectedSlugChangeOffer();
    if (!shown) return;
    const SlugChangeOffer offer = *shown;
    const std::string entryID = selectedEntry()->id;
    dropSlugChange(entryID);
    // Neither a redirect from an address another entry holds nor a return to it.
    if (oldAddressHeldByAnother(*site_, entryID, offer)) return;
    std::vector<SiteRedirect> redirects = site_->redirects.value_or(std::vector<SiteRedirect>{});
    switch (answer) {
    case SlugChangeAnswer::addRedirect: {
        const std::string oldKey = redirectKey(offer.oldAddress);
        // One redirect from an old address, however it was written: a second change of the
        // same address replaces it.
        std::erase_if(redirects, [&](const SiteRedirect& redirect) { return redirectKey(redirect.from) == oldKey; });
        redirectsFollowEntry(redirects, offer.oldAddress, offer.newAddress);
        redirects.push_back({offer.oldAddress, offer.newAddress, services_.clock->now()});
        site_->redirects = std::move(redirects);
        siteChangedInPlace(true);
        markContentChanged();
        return;
    }
    case SlugChangeAnswer::changeWithoutRedirect:
        if (!redirectsFollowEntry(redirects, offer.oldAddress, offer.newAddress)) return;
        site_->redirects = std::move(redirects);
        siteChangedInPlace(true);
        markContentChanged();
        return;
    case SlugChangeAnswer::cancelChange:
        updateEntry([&](SiteEntry& entry) { entry.slug = offer.oldSlug; });
        if (!redirectsFollowEntry(redirects, offer.newAddress, offer.oldAddress)) return;
        site_->redirects = std::move(redirects);
        siteChangedInPlace(true);
        markContentChanged();
        return;
    }
}

void AppModel::dropSlugChange(const std::string& entryID) {
    const auto pending = slugChanges_.find(entryID);
    if (pending == slugChanges_.end()) return;
    pending->second.check.request_stop();
    slugChanges_.erase(pending);
    emit slugChangeOffersChanged();
}

void AppModel::dropInapplicableSlugChanges() {
    if (slugChanges_.empty()) return;
    std::vector<std::pair<std::string, const SlugChangeOffer*>> offers;
    for (const auto& [entryID, change] : slugChanges_) offers.emplace_back(entryID, &change.offer);
    const std::set<std::string> held = site_ ? oldAddressesHeld(*site_, offers) : std::set<std::string>();
    const std::size_t before = slugChanges_.size();
    std::erase_if(slugChanges_, [&](auto& pending) {
        auto& [entryID, change] = pending;
        // The slug being typed is settled when its field is left.
        if (slugBeforeEditing_ && entryID == slugEditingEntryID_ && site_ && entryWithID(*site_, entryID)) return false;
        const SiteEntry* entry = site_ ? entryWithID(*site_, entryID) : nullptr;
        if (entry && trimmedSlug(entry->slug) == change.offer.newSlug && !held.contains(entryID)) return false;
        change.check.request_stop();
        return true;
    });
    if (slugChanges_.size() != before) emit slugChangeOffersChanged();
}

}  // namespace loomwright
