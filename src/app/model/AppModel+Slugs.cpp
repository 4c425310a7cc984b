#include "app/model/AppModel.h"

#include <algorithm>

#include <QPointer>

#include "app/model/ProjectFileWorker.h"
#include "app/model/UserInteraction.h"
#include "core/content/SiteContentManager.h"

namespace loomwright {

std::string AppModel::trimmedSlug(std::string_view slug) {
    const auto edge = [](char character) { return character == '/' || character == ' '; };
    while (!slug.empty() && edge(slug.front())) slug.remove_prefix(1);
    while (!slug.empty() && edge(slug.back())) slug.remove_suffix(1);
    return std::string(slug);
}

void AppModel::beginSlugEditing() {
    cancel(slugLinkCheckTask_);
    const SiteEntry* entry = selectedEntry();
    slugBeforeEditing_ = entry ? std::optional<std::string>(entry->slug) : std::nullopt;
}

void AppModel::finishSlugEditing() {
    if (!slugBeforeEditing_) return;
    const std::string oldSlug = std::move(*slugBeforeEditing_);
    slugBeforeEditing_.reset();
    const SiteEntry* entry = selectedEntry();
    if (!entry || entry->slug == oldSlug) return;

    // The entry keeps the slug as typed; the redirect and the checks use it trimmed.
    std::string newSlug = trimmedSlug(entry->slug);
    if (oldSlug.empty() || newSlug.empty() || !site_) return;

    const int revision = contentRevision_;
    const std::string entryID = entry->id;
    cancel(slugLinkCheckTask_);
    TaskHandle task;
    const std::stop_token stop = task.stop.get_token();
    slugLinkCheckTask_ = std::move(task);

    // Searching ten thousand bodies is work for the worker; the site it reads is the value
    // the other jobs of this revision share, not a fresh copy.
    projectFileWorker_->run<std::vector<std::string>>(
        [site = siteForJob(), oldSlug, entryID, stop]() -> std::vector<std::string> {
            if (stop.stop_requested()) return {};
            return SiteContentManager::internalLinks(oldSlug, *site, entryID);
        },
        this,
        [this, stop, offer = SlugOffer{oldSlug, newSlug, entryID, revision, {}}](
            JobOutcome<std::vector<std::string>> outcome) mutable {
            if (stop.stop_requested() || outcome.error) return;
            offer.linkedEntries = std::move(*outcome.value);
            offerSlugRedirectOncePaused(std::move(offer), stop);
        });
}

void AppModel::noteInput() { lastInputAt_ = services_.scheduler->now(); }

bool AppModel::slugOfferIsCurrent(const SlugOffer& offer) const {
    // Any edit since, another entry or another slug makes the offer stale.
    if (contentRevision_ != offer.revision) return false;
    const SiteEntry* selected = selectedEntry();
    return selected && selected->id == offer.entryID && trimmedSlug(selected->slug) == offer.newSlug;
}

void AppModel::offerSlugRedirectOncePaused(SlugOffer offer, std::stop_token stop) {
    if (stop.stop_requested() || !slugOfferIsCurrent(offer)) return;
    // A modal alert that comes up while the person types takes their keys, and a Space
    // among them would answer it: it waits until they have paused, and is checked again
    // then, since what they typed meanwhile may have changed the site.
    const double wait = lastInputAt_ + slugOfferPause - services_.scheduler->now();
    if (wait <= 0) return presentSlugChangeAlert(offer.oldSlug, offer.newSlug, offer.linkedEntries);
    if (!slugLinkCheckTask_) return;
    slugLinkCheckTask_->delay = services_.scheduler->schedule(
        wait, [model = QPointer<AppModel>(this), offer = std::move(offer), stop]() mutable {
            if (model) model->offerSlugRedirectOncePaused(std::move(offer), stop);
        });
}

void AppModel::presentSlugChangeAlert(const std::string& oldSlug, const std::string& newSlug,
                                      const std::vector<std::string>& linkedEntries) {
    const std::size_t count = linkedEntries.size();
    // Only the count is shown: a list of titles would not fit an alert on a large site.
    const std::string informative =
        count > 0 ? std::to_string(count) + " other " + (count == 1 ? "entry links" : "entries link") + " to /" +
                        oldSlug + "/. Add a redirect so those links continue to work."
                  : "Add a permanent redirect from /" + oldSlug + "/ to /" + newSlug +
                        "/ so bookmarks and links continue to work.";
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::warning,
        .message = QStringLiteral("The public URL changed"),
        .informativeText = QString::fromStdString(informative),
        .buttons = {QStringLiteral("Add Redirect"), QStringLiteral("Change Without Redirect"),
                    QStringLiteral("Cancel Change")},
        .arrivesUnasked = true,
    });
    switch (answer.button) {
    case 0: {
        if (!site_) return;
        if (!site_->redirects) site_->redirects.emplace();
        std::vector<SiteRedirect>& redirects = *site_->redirects;
        // One redirect from an old slug: a second change of the same slug replaces it.
        std::erase_if(redirects, [&](const SiteRedirect& redirect) { return redirect.from == oldSlug; });
        redirects.push_back({oldSlug, newSlug, services_.clock->now()});
        siteChangedInPlace(true);
        markContentChanged();
        return;
    }
    case 2:
        updateEntry([&](SiteEntry& entry) { entry.slug = oldSlug; });
        return;
    default:
        // "Change Without Redirect", or the alert closed without an answer: the new slug stays.
        return;
    }
}

}  // namespace loomwright
