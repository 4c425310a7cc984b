#include "app/model/AppModel.h"

#include <algorithm>
#include <utility>

#include "app/model/ProjectFileWorker.h"
#include "core/content/SiteContentManager.h"

namespace loomwright {

namespace {

const SiteEntry* entryWithID(const LoomwrightSite& site, const std::string& id) {
    const auto found = std::ranges::find(site.entries, id, &SiteEntry::id);
    return found == site.entries.end() ? nullptr : &*found;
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

    PendingSlugChange& change = slugChanges_[entryID];
    change.check.request_stop();
    change.check = std::stop_source();
    const SlugChangeOffer counting{oldSlug, newSlug, std::nullopt};
    if (change.offer != counting) {
        change.offer = counting;
        emit slugChangeOffersChanged();
    }
    // An emptied address leads nowhere yet: nothing is offered, but the change keeps the
    // address it started from for the one typed next.
    if (newSlug.empty()) return;

    // Searching ten thousand bodies is work for the worker; the site it reads is the value
    // the other jobs of this revision share, not a fresh copy.
    const std::stop_token stop = change.check.get_token();
    projectFileWorker_->run<std::vector<std::string>>(
        [site = siteForJob(), oldSlug, entryID, stop]() -> std::vector<std::string> {
            if (stop.stop_requested()) return {};
            return SiteContentManager::internalLinks(oldSlug, *site, entryID);
        },
        this,
        [this, stop, entryID, oldSlug, newSlug](JobOutcome<std::vector<std::string>> outcome) {
            if (stop.stop_requested() || outcome.error) return;
            presentSlugChangeAlert(entryID, oldSlug, newSlug, *outcome.value);
        });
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
    return offer;
}

std::string AppModel::slugChangeInformativeText(const SlugChangeOffer& offer) {
    const std::size_t count = offer.linkedEntries ? offer.linkedEntries->size() : 0;
    // Only the count is shown: a list of titles would not fit on a large site.
    if (count > 0)
        return std::to_string(count) + " other " + (count == 1 ? "entry links" : "entries link") + " to /" +
               offer.oldSlug + "/. Add a redirect so those links continue to work.";
    return "Add a permanent redirect from /" + offer.oldSlug + "/ to /" + offer.newSlug +
           "/ so bookmarks and links continue to work.";
}

void AppModel::answerSlugChange(SlugChangeAnswer answer) {
    const SlugChangeOffer* shown = selectedSlugChangeOffer();
    if (!shown) return;
    const SlugChangeOffer offer = *shown;
    dropSlugChange(selectedEntry()->id);
    switch (answer) {
    case SlugChangeAnswer::addRedirect: {
        if (!site_->redirects) site_->redirects.emplace();
        std::vector<SiteRedirect>& redirects = *site_->redirects;
        // One redirect from an old slug: a second change of the same slug replaces it.
        std::erase_if(redirects, [&](const SiteRedirect& redirect) { return redirect.from == offer.oldSlug; });
        redirects.push_back({offer.oldSlug, offer.newSlug, services_.clock->now()});
        siteChangedInPlace(true);
        markContentChanged();
        return;
    }
    case SlugChangeAnswer::changeWithoutRedirect:
        return;
    case SlugChangeAnswer::cancelChange:
        updateEntry([&](SiteEntry& entry) { entry.slug = offer.oldSlug; });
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
    const std::size_t before = slugChanges_.size();
    std::erase_if(slugChanges_, [this](auto& pending) {
        auto& [entryID, change] = pending;
        // The slug being typed is settled when its field is left.
        if (slugBeforeEditing_ && entryID == slugEditingEntryID_ && site_ && entryWithID(*site_, entryID)) return false;
        const SiteEntry* entry = site_ ? entryWithID(*site_, entryID) : nullptr;
        if (entry && trimmedSlug(entry->slug) == change.offer.newSlug) return false;
        change.check.request_stop();
        return true;
    });
    if (slugChanges_.size() != before) emit slugChangeOffersChanged();
}

}  // namespace loomwright
