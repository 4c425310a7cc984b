#include "app/model/AppModel.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include <QPointer>
#include <QScopedValueRollback>

#include "app/model/FreedMemory.h"
#include "core/markdown/HTMLMarkdownConverter.h"

namespace loomwright {

void AppModel::updateSite(const std::function<void(LoomwrightSite&)>& change) {
    if (!site_) return;
    change(*site_);
    synchronizeActiveCustomThemeAppearance(*site_);
    // Comparing with the site before would mean keeping a copy of it: an edit through this
    // funnel counts as a change, whatever the closure did.
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::updateSite(SiteChanges scope, const std::function<void(LoomwrightSite&)>& change) {
    if (!site_) return;
    change(*site_);
    synchronizeActiveCustomThemeAppearance(*site_);
    siteChangedInPlace(scope);
    markContentChanged();
}

void AppModel::updateEntry(const std::function<void(SiteEntry&)>& change) {
    if (!site_) return;
    const std::optional<std::size_t> index = editedEntryIndex();
    if (!index) return;
    SiteEntry& stored = site_->entries[*index];
    SiteEntry edited = stored;
    change(edited);
    if (edited == stored) {
        siteChangedInPlace(false);
    } else {
        std::swap(stored, edited);
        entryFieldsChangedInPlace(edited, stored);
    }
    markContentChanged();
}

void AppModel::updateSelectedEntries(const std::function<void(SiteEntry&)>& change) {
    if (!site_ || selectedEntryIDs_.empty()) return;
    for (SiteEntry& entry : site_->entries) {
        if (selectedEntryIDs_.contains(entry.id)) change(entry);
    }
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::markContentChanged() {
    setIsDirty(true);
    setBuildNeedsUpdate(true);
    schedulePreview(std::nullopt);
    scheduleAutosave();
}

void AppModel::updateSelectedContent(const std::string& text) {
    if (!site_) return;
    const std::optional<std::size_t> index = editedEntryIndex();
    if (!index) return;
    SiteEntry& entry = site_->entries[*index];
    bool changed = false;
    // An imported body kept as HTML only stays HTML; anything else is Markdown from now on.
    if (!entry.markdown && HTMLMarkdownConverter::looksLikeHTML(entry.html)) {
        changed = entry.html != text;
        if (changed) entry.html = text;
    } else {
        changed = entry.markdown != text;
        if (changed) entry.markdown = text;
    }
    bodyChangedInPlace(changed);
    setIsDirty(true);
    setBuildNeedsUpdate(true);
    schedulePreview(entry.id);
    scheduleAutosave();
}

std::optional<AppModel::ByteRange> AppModel::replaceSelectedContent(std::size_t location, std::size_t length,
                                                                    std::string_view replacement) {
    if (!site_) return std::nullopt;
    const std::optional<std::size_t> index = editedEntryIndex();
    if (!index) return std::nullopt;
    SiteEntry& entry = site_->entries[*index];
    // The editor shows the Markdown, else the HTML: its offsets count in that text.
    const std::string& shown = entry.markdown ? *entry.markdown : entry.html;
    if (!bodyOffsets_ || bodyOffsetsRevision_ != contentRevision_ || bodyOffsetsEntryID_ != entry.id) {
        bodyOffsets_ = UTF8OffsetIndex::make(shown);
        bodyOffsetsRevision_ = contentRevision_;
        bodyOffsetsEntryID_ = entry.id;
    }
    if (!bodyOffsets_) return std::nullopt;
    const std::optional<std::size_t> start = bodyOffsets_->byteOffset(shown, location);
    const std::optional<std::size_t> end = length == 0 ? start : bodyOffsets_->byteOffset(shown, location + length);
    if (!start || !end) return std::nullopt;

    // Where the text goes follows updateSelectedContent: an HTML-only body stays HTML, and
    // anything else is Markdown from now on.
    std::string* body = &entry.html;
    bool changed = false;
    if (entry.markdown || !HTMLMarkdownConverter::looksLikeHTML(entry.html)) {
        if (!entry.markdown) {
            entry.markdown = entry.html;
            changed = true;
        }
        body = &*entry.markdown;
    }
    const ByteRange replaced{*start, *end - *start};
    if (std::string_view(*body).substr(replaced.offset, replaced.length) != replacement) {
        body->replace(replaced.offset, replaced.length, replacement);
        bodyOffsets_->replace(*start, *end, location, location + length, replacement);
        changed = true;
    }
    // The index follows the body into the revision this edit gives the content.
    bodyOffsetsRevision_ = contentRevision_ + 1;
    bodyChangedInPlace(changed);
    setIsDirty(true);
    setBuildNeedsUpdate(true);
    schedulePreview(entry.id);
    scheduleAutosave();
    return replaced;
}

void AppModel::synchronizeActiveCustomThemeAppearance(LoomwrightSite& site) {
    if (!site.activeCustomThemeID || !site.customThemes || site.customThemes->empty()) return;
    const auto theme = std::ranges::find(*site.customThemes, *site.activeCustomThemeID, &SiteCustomTheme::id);
    if (theme == site.customThemes->end()) return;
    // The heading scale, body size and navigation size are written by the design operations
    // that change them, never from here.
    theme->palette = site.palette;
    theme->customColors = site.customColors;
    theme->headingFont = site.headingFont;
    theme->bodyFont = site.bodyFont;
    theme->brandFont = site.brandFont;
    theme->navigationFont = site.navigationFont;
    theme->footerFont = site.footerFont;
    theme->brandFontSize = site.brandFontSize;
    theme->footerFontSize = site.footerFontSize;
    theme->brandStyle = site.brandStyle;
    theme->contentWidth = site.contentWidth;
    theme->headerStyle = site.headerStyle;
    theme->surfaceStyle = site.surfaceStyle;
    theme->imageShape = site.imageShape;
    theme->accentColor = site.accentColor;
}

std::optional<std::size_t> AppModel::editedEntryIndex() {
    if (!site_ || !selectedEntryID_) return std::nullopt;
    // Identifiers are unique, so the entry found here before is the one a search would find.
    const std::vector<SiteEntry>& entries = site_->entries;
    if (editedEntryIndexHint_ < entries.size() && entries[editedEntryIndexHint_].id == *selectedEntryID_)
        return editedEntryIndexHint_;
    const std::optional<std::size_t> found = selectedEntryIndex();
    if (found) editedEntryIndexHint_ = *found;
    return found;
}

void AppModel::siteChangedInPlace(bool changed) {
    ++contentRevision_;
    if (!changed) siteCopyFollowsEdit(std::nullopt);
    if (!changed) return;
    // An entry added, moved or given another slug may live where an offer redirects from.
    dropInapplicableSlugChanges();
    emit siteChanged();
}

void AppModel::bodyChangedInPlace(bool changed) {
    const bool listStands = filteredEntriesCacheRevision_ == contentRevision_;
    const bool countsStand = statusCountsRevision_ == contentRevision_;
    ++contentRevision_;
    if (listStands) filteredEntriesCacheRevision_ = contentRevision_;
    if (countsStand) statusCountsRevision_ = contentRevision_;
    // The body edited is the edited entry's, found through the hint just before.
    siteCopyFollowsEdit(editedEntryIndexHint_);
    if (!changed) return;
    const QScopedValueRollback bodyOnly(bodyOnlyChange_, true);
    const QScopedValueRollback scope(siteChangeScope_, SiteChanges(SiteChange::entryBody));
    emit siteChanged();
}

void AppModel::siteChangedInPlace(SiteChanges scope) {
    // A change that leaves the entries alone keeps the list's memo and the status counts,
    // as a body edit does: neither can have changed.
    const bool entriesStand = !(scope & (SiteChange::entryBody | SiteChange::entryFields | SiteChange::entries));
    const bool listStands = entriesStand && filteredEntriesCacheRevision_ == contentRevision_;
    const bool countsStand = entriesStand && statusCountsRevision_ == contentRevision_;
    ++contentRevision_;
    if (listStands) filteredEntriesCacheRevision_ = contentRevision_;
    if (countsStand) statusCountsRevision_ = contentRevision_;
    if (entriesStand) siteCopyFollowsSiteEdit();
    if (scope & (SiteChange::entryFields | SiteChange::entries)) dropInapplicableSlugChanges();
    const QScopedValueRollback scoped(siteChangeScope_, scope);
    emit siteChanged();
}

void AppModel::entryFieldsChangedInPlace(const SiteEntry& before, const SiteEntry& after) {
    // A title outside the search, an excerpt, a tag: the list keeps its rows and their order,
    // and only the edited row is shown again.
    const bool listStands =
        filteredEntriesCacheRevision_ == contentRevision_ && entryKeepsItsListPlace(before, after);
    const bool countsStand = statusCountsRevision_ == contentRevision_ && before.status == after.status;
    ++contentRevision_;
    if (listStands) filteredEntriesCacheRevision_ = contentRevision_;
    if (countsStand) statusCountsRevision_ = contentRevision_;
    // The entry edited is the edited entry, found through the hint just before.
    siteCopyFollowsEdit(editedEntryIndexHint_);
    const QScopedValueRollback scoped(siteChangeScope_, SiteChanges(SiteChange::entryFields));
    const QScopedValueRollback entry(siteChangeEntryID_, std::optional<std::string>(after.id));
    emit siteChanged();
}

namespace {

// How many times a copy begins again because the site changed under it before the rest is
// copied at once, so that a site that keeps changing still gets its job started.
constexpr int siteCopyRestarts = 3;

// A whole-site copy shared by the jobs that take it.
std::shared_ptr<const LoomwrightSite> sharedForJobs(std::unique_ptr<LoomwrightSite> site) {
    return std::shared_ptr<const LoomwrightSite>(site.release(), freeSiteAside);
}

}  // namespace

struct AppModel::SiteCopy {
    struct Waiting {
        std::function<void(std::shared_ptr<const LoomwrightSite>)> then;
        std::stop_token stop;
    };
    std::vector<Waiting> waiting;
    std::unique_ptr<LoomwrightSite, void (*)(const LoomwrightSite*)> site{nullptr, freeSiteAside};
    int revision = -1;
    int restarts = 0;
    // Nobody wants it for now: it stays, following the edits, for the next job to go on
    // with, rather than being freed and made again from the start a moment later.
    bool parked = false;

    bool isWanted() const {
        return std::ranges::any_of(waiting, [](const Waiting& job) { return !job.stop.stop_requested(); });
    }
};

std::shared_ptr<const LoomwrightSite> AppModel::siteForJob() {
    if (!site_) return nullptr;
    if (auto shared = siteForJobs_.lock(); shared && siteForJobsRevision_ == contentRevision_) return shared;
    std::shared_ptr<const LoomwrightSite> copy = sharedForJobs(std::make_unique<LoomwrightSite>(*site_));
    siteForJobs_ = copy;
    siteForJobsRevision_ = contentRevision_;
    return copy;
}

void AppModel::takeSiteForJob(std::function<void(std::shared_ptr<const LoomwrightSite>)> then, std::stop_token stop) {
    if (!site_) return then(nullptr);
    // A copy another job took of the site as it stands serves as well.
    if (auto shared = siteForJobs_.lock(); shared && siteForJobsRevision_ == contentRevision_)
        return then(std::move(shared));
    // So does one under way: jobs asked for together share it.
    if (siteCopyUnderWay_) {
        siteCopyUnderWay_->waiting.push_back({std::move(then), std::move(stop)});
        if (std::exchange(siteCopyUnderWay_->parked, false)) {
            siteCopyUnderWay_->restarts = 0;
            continueSiteCopy(siteCopyUnderWay_);
        }
        return;
    }
    siteCopyUnderWay_ = std::make_shared<SiteCopy>();
    siteCopyUnderWay_->waiting.push_back({std::move(then), std::move(stop)});
    continueSiteCopy(siteCopyUnderWay_);
}

void AppModel::continueSiteCopy(const std::shared_ptr<SiteCopy>& under) {
    // Held here: `under` may be the member that letting the copy go below resets.
    const std::shared_ptr<SiteCopy> copy = under;
    if (copy != siteCopyUnderWay_) return;
    if (!site_) {
        siteCopyUnderWay_.reset();
        return deliverSiteCopy(*copy, nullptr);
    }
    if (!copy->isWanted()) {
        copy->parked = true;
        return deliverSiteCopy(*copy, nullptr);
    }
    if (auto shared = siteForJobs_.lock(); shared && siteForJobsRevision_ == contentRevision_) {
        siteCopyUnderWay_.reset();
        return deliverSiteCopy(*copy, std::move(shared));
    }
    if (copy->revision != contentRevision_) {
        if (copy->site && ++copy->restarts > siteCopyRestarts) {
            siteCopyUnderWay_.reset();
            return deliverSiteCopy(*copy, siteForJob());
        }
        copy->site.reset(siteWithoutEntries().release());
        copy->site->entries.reserve(site_->entries.size());
        copy->revision = contentRevision_;
    }
    const std::vector<SiteEntry>& entries = site_->entries;
    std::vector<SiteEntry>& copied = copy->site->entries;
    const auto deadline = std::chrono::steady_clock::now() + siteCopySlice_;
    while (copied.size() < entries.size()) {
        copied.push_back(entries[copied.size()]);
        if (copied.size() % 16 == 0 && std::chrono::steady_clock::now() >= deadline) break;
    }
    if (copied.size() < entries.size()) {
        services_.scheduler->schedule(0, [model = QPointer<AppModel>(this), copy] {
            if (model) model->continueSiteCopy(copy);
        });
        return;
    }
    siteCopyUnderWay_.reset();
    std::shared_ptr<const LoomwrightSite> shared = sharedForJobs(std::unique_ptr<LoomwrightSite>(copy->site.release()));
    siteForJobs_ = shared;
    siteForJobsRevision_ = contentRevision_;
    deliverSiteCopy(*copy, std::move(shared));
}

void AppModel::deliverSiteCopy(SiteCopy& copy, std::shared_ptr<const LoomwrightSite> site) {
    // A job that no longer wants the copy is told the site is gone, as when it has closed.
    std::vector<SiteCopy::Waiting> waiting = std::exchange(copy.waiting, {});
    for (SiteCopy::Waiting& job : waiting) job.then(job.stop.stop_requested() ? nullptr : site);
}

void AppModel::siteCopyFollowsEdit(std::optional<std::size_t> editedEntry) {
    // Only a copy that was of the site as it stood just before this edit can follow it.
    if (!siteCopyUnderWay_ || !siteCopyUnderWay_->site || siteCopyUnderWay_->revision != contentRevision_ - 1) return;
    SiteCopy& copy = *siteCopyUnderWay_;
    if (editedEntry && *editedEntry < copy.site->entries.size())
        copy.site->entries[*editedEntry] = site_->entries[*editedEntry];
    copy.revision = contentRevision_;
}

void AppModel::siteCopyFollowsSiteEdit() {
    if (!siteCopyUnderWay_ || !siteCopyUnderWay_->site || siteCopyUnderWay_->revision != contentRevision_ - 1) return;
    SiteCopy& copy = *siteCopyUnderWay_;
    std::unique_ptr<LoomwrightSite> fresh = siteWithoutEntries();
    fresh->entries = std::move(copy.site->entries);
    copy.site.reset(fresh.release());
    copy.revision = contentRevision_;
}

std::unique_ptr<LoomwrightSite> AppModel::siteWithoutEntries() {
    // The entries step aside while the rest is copied. A moved vector keeps its storage, so
    // whatever points into the entries (the list's memo) stays valid.
    std::vector<SiteEntry> entries = std::move(site_->entries);
    std::unique_ptr<LoomwrightSite> copy;
    try {
        copy = std::make_unique<LoomwrightSite>(*site_);
    } catch (...) {
        site_->entries = std::move(entries);
        throw;
    }
    site_->entries = std::move(entries);
    return copy;
}

}  // namespace loomwright
